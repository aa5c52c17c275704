// The name lookup against a recording stand-in for the multiplex call: every
// call is kept byte by byte, and the answers are scripted per test.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lookup/sender_name_lookup.h"
#include "platform/env.h"
#include "support/call_by_call.h"

namespace vandrel::lookup {
namespace {

// One recorded call. The buffers are held as strings of their own, so they can be compared after
// the lookup has returned.
struct Call {
  uint16_t ax;
  std::string ds_si;
  std::string es_di;
};

// The environment and the multiplex call, all the lookup is given; its calls
// are made one by one.
class RecordingEnv : public testing::CallByCall<platform::MultiplexHost> {
 public:
  using Program = std::function<platform::MultiplexAnswer(const Call&)>;

  std::map<std::string, std::string> vars;
  std::vector<Call> calls;
  Program program;  // empty: no program answers

  // An unset variable reads as an empty string, so the lookup cannot tell it from one set to
  // nothing.
  std::string get_env(std::string_view name) override {
    auto found = vars.find(std::string(name));
    return found == vars.end() ? std::string() : found->second;
  }
 protected:
  platform::MultiplexAnswer answer(platform::MultiplexCall call) override {
    // The record is copied before the next line moves es_di out of the call. With no program, AX
    // goes back as it came: its low byte is still 0, which the lookup takes as nobody there.
    calls.push_back({call.ax, call.ds_si, call.es_di});
    if (!program) return {call.ax, std::move(call.es_di)};
    return program(calls.back());
  }
};

// A database program under multiplex number `mux` that knows one call sign
// and writes `field` (12 bytes or fewer) into the name field of the reply.
RecordingEnv::Program database(unsigned mux, std::string known_call, std::string field) {
  return [=](const Call& call) -> platform::MultiplexAnswer {
    // A low byte of 0 in AX is the presence check. The answer has the number in the high byte and
    // 1 in the low one: 153 gives 0x9901.
    if ((call.ax & 0xFF) == 0) return {static_cast<uint16_t>(mux << 8 | 1), call.es_di};
    std::string buffer = call.es_di;
    // A lookup record starts with 04h and has the call sign at offset 6. The size is tested first,
    // because the one-byte record of the second call has no offset 6 and compare would throw
    // there. That call, or an unknown call sign, gets its buffer back unchanged.
    if (call.ds_si.size() > 6 && call.ds_si[0] == '\x04' && buffer.size() == 600 &&
        call.ds_si.compare(6, known_call.size(), known_call) == 0) {
      buffer.replace(0, known_call.size(), known_call);
      buffer.replace(70, field.size(), field);
    }
    return {call.ax, buffer};
  };
}

// Adds the 00h as a character, since a zero inside a plain literal would end the string there.
std::string with_nul(std::string name) { return name + '\0'; }

struct Lookup {
  std::string call;
  std::string name;
};

// The lookup changes both strings in place, so they are passed on as copies and returned together.
// A name still "unset" afterwards was not touched.
Lookup run_lookup(RecordingEnv& env, std::string call, std::string name = "unset") {
  LookupSenderName(env, call, name);
  return {call, name};
}

// The number goes into the high byte of AX: 12 is 0x0C and the default 153 is 0x99. Halves round
// to the even neighbour, so "12.5" gives 12 but "13.5" gives 14 (0x0E). No program answers here,
// so the presence check is the one call made.
TEST(LookupSenderName, SamapiGivesTheMultiplexNumberOfThePresenceCheck) {
  struct Case {
    const char* samapi;  // nullptr: not set
    uint16_t presence_ax;
  };
  const Case cases[] = {
      {nullptr, 0x9900}, {"", 0x9900},    {"0", 0x9900},     {"-5", 0x9900},
      {"text", 0x9900},  {"12", 0x0C00},  {"&H0C", 0x0C00},  {"  12", 0x0C00},
      {"12abc", 0x0C00}, {"&h0c", 0x0C00}, {"1.2E1", 0x0C00}, {"255", 0xFF00},
      {"&HFF", 0xFF00},  {"12.5", 0x0C00}, {"13.5", 0x0E00},  {"1", 0x0100},
  };
  for (const Case& c : cases) {
    RecordingEnv env;
    if (c.samapi) env.vars["SAMAPI"] = c.samapi;
    run_lookup(env, "Q1AAA");
    ASSERT_EQ(env.calls.size(), 1u) << "SAMAPI=" << (c.samapi ? c.samapi : "(unset)");
    EXPECT_EQ(env.calls[0].ax, c.presence_ax) << "SAMAPI=" << (c.samapi ? c.samapi : "(unset)");
  }
}

// The range is tested on the rounded number: "0.5" becomes 0 and "255.5" becomes 256, both
// outside. The very large values must not wrap round into a number that looks valid.
TEST(LookupSenderName, SamapiOutsideOneTo255AfterRoundingFallsBackTo153) {
  for (const char* samapi : {"0.3", "0.5", "255.5", "256", "300", "&H100", "1E39", "&HFFFFFFFFFF"}) {
    RecordingEnv env;
    env.vars["SAMAPI"] = samapi;
    run_lookup(env, "Q1AAA");
    ASSERT_EQ(env.calls.size(), 1u) << "SAMAPI=" << samapi;
    EXPECT_EQ(env.calls[0].ax, 0x9900) << "SAMAPI=" << samapi;
  }
}

TEST(LookupSenderName, SamapiIsReadAtEveryCall) {
  RecordingEnv env;
  env.vars["SAMAPI"] = "12";
  run_lookup(env, "Q1AAA");
  env.vars["SAMAPI"] = "13";
  run_lookup(env, "Q1AAA");
  ASSERT_EQ(env.calls.size(), 2u);
  EXPECT_EQ(env.calls[0].ax, 0x0C00);
  EXPECT_EQ(env.calls[1].ax, 0x0D00);
}

// The high byte need not be the number that was called: 0x0C01 and 0x0101 count as present
// although 153 was asked. When present, the call sign is upper-cased and the name emptied, because
// this program returns the reply buffer unfilled.
TEST(LookupSenderName, PresenceNeedsAlOneAndAhNotZero) {
  struct Case {
    uint16_t answer;
    bool present;
  };
  const Case cases[] = {
      {0x9901, true},  {0x0C01, true},  {0x0001, false}, {0x9900, false},
      {0x9902, false}, {0x99FF, false}, {0x0000, false}, {0x0101, true},
  };
  for (const Case& c : cases) {
    RecordingEnv env;
    env.program = [&](const Call& call) -> platform::MultiplexAnswer {
      if ((call.ax & 0xFF) == 0) return {c.answer, call.es_di};
      return {call.ax, call.es_di};
    };
    Lookup result = run_lookup(env, "q1aaa");
    SCOPED_TRACE(::testing::Message() << "presence answer AX=" << std::hex << c.answer);
    EXPECT_EQ(env.calls.size(), c.present ? 3u : 1u);
    EXPECT_EQ(result.call, c.present ? "Q1AAA" : "q1aaa");
    EXPECT_EQ(result.name, c.present ? "" : "unset");
  }
}

TEST(LookupSenderName, MakesTheThreeCallsWithTheirRecords) {
  RecordingEnv env;
  env.vars["SAMAPI"] = "12";
  env.program = database(12, "Q1AAA", with_nul("JOHN"));
  run_lookup(env, "q1aaa");
  ASSERT_EQ(env.calls.size(), 3u);

  EXPECT_EQ(env.calls[0].ax, 0x0C00);
  EXPECT_EQ(env.calls[0].ds_si, "");
  EXPECT_EQ(env.calls[0].es_di, "");

  EXPECT_EQ(env.calls[1].ax, 0x0C01);
  EXPECT_EQ(env.calls[1].ds_si, std::string(1, '\x03'));
  EXPECT_EQ(env.calls[1].es_di, std::string(100, ' '));

  // The length is given because the zero bytes would end the literal early: 04h, four zeros, "?"
  // and five letters make 11. With 500 blanks and the closing 00h that is 512, or 507 plus the
  // length of the call sign.
  std::string record{"\x04\0\0\0\0?Q1AAA", 11};
  record += std::string(500, ' ');
  record += '\0';
  EXPECT_EQ(env.calls[2].ax, 0x0C01);
  EXPECT_EQ(env.calls[2].ds_si.size(), 507u + 5u);
  EXPECT_EQ(env.calls[2].ds_si, record);
  EXPECT_EQ(env.calls[2].es_di, std::string(600, ' '));
}

// The name field is 12 bytes and must hold its 00h: eleven letters fit, twelve give no name. A
// letter is a capital at the start or after a blank, and small elsewhere, so "O'BRIEN" becomes
// "O'brien". Control bytes turn into one blank apiece, and a letter after them is a capital again,
// as in "Jo  Hn".
TEST(LookupSenderName, NameFieldIsCleaned) {
  struct Case {
    const char* what;
    std::string field;
    std::string name;
  };
  const Case cases[] = {
      {"plain name", with_nul("JOHN"), "John"},
      {"two words", with_nul("AB CD"), "Ab Cd"},
      {"lower case from the program", with_nul("john smith"), "John Smith"},
      {"mixed case", with_nul("mAcDoNaLd"), "Macdonald"},
      {"00h first", with_nul(""), ""},
      {"one character", with_nul("j"), "J"},
      {"eleven characters and 00h", with_nul("ABCDEFGHIJK"), "Abcdefghijk"},
      {"no 00h in the field", "ABCDEFGHIJKL", ""},
      {"blanks in the field", with_nul(" A  B"), " A  B"},
      {"bytes after the 00h are ignored", std::string("JO\0HN", 5), "Jo"},
      {"other bytes pass unchanged", with_nul("O'BRIEN-X1"), "O'brien-x1"},
      {"eight-bit bytes are not cased", with_nul("J\xC4RG"), "J\xC4rg"},
      {"a line end cannot reach the reply", with_nul("JO\r\n/EX"), "Jo  /ex"},
      {"control bytes become blanks", with_nul("JO\x1A\x7FHN"), "Jo  Hn"},
  };
  for (const Case& c : cases) {
    RecordingEnv env;
    env.program = database(153, "Q1AAA", c.field);
    EXPECT_EQ(run_lookup(env, "Q1AAA").name, c.name) << c.what;
  }
}

TEST(LookupSenderName, CallSignIsUpperCasedOnlyWhenTheProgramIsPresent) {
  RecordingEnv absent;
  Lookup unanswered = run_lookup(absent, "q1aaa", "kept");
  EXPECT_EQ(unanswered.call, "q1aaa");
  EXPECT_EQ(unanswered.name, "kept");
  EXPECT_EQ(absent.calls.size(), 1u);

  RecordingEnv present;
  present.program = database(153, "Q1AAA", with_nul("JOHN"));
  Lookup answered = run_lookup(present, "q1aaa", "kept");
  EXPECT_EQ(answered.call, "Q1AAA");
  EXPECT_EQ(answered.name, "John");
}

TEST(LookupSenderName, CallSignMissingFromTheReplyGivesNoName) {
  RecordingEnv env;
  // Writes a name but not the call sign that was asked for.
  env.program = [](const Call& call) -> platform::MultiplexAnswer {
    // Says it is present, so the lookup goes on to ask for the name.
    if ((call.ax & 0xFF) == 0) return {0x9901, call.es_di};
    std::string buffer = call.es_di;
    if (buffer.size() == 600) buffer.replace(70, 5, with_nul("JOHN"));
    return {call.ax, buffer};
  };
  // The old name is emptied, not kept as it is when no program answers. A name in a reply without
  // the call sign may belong to someone else.
  EXPECT_EQ(run_lookup(env, "Q1AAA", "kept").name, "");
}

TEST(LookupSenderName, CallSignIsFoundAnywhereInTheReplyWhateverItsCase) {
  RecordingEnv env;
  env.program = [](const Call& call) -> platform::MultiplexAnswer {
    if ((call.ax & 0xFF) == 0) return {0x9901, call.es_di};
    std::string buffer = call.es_di;
    if (buffer.size() == 600) {
      buffer.replace(300, 5, "q1aaa");
      buffer.replace(70, 6, with_nul("SMITH"));
    }
    return {call.ax, buffer};
  };
  EXPECT_EQ(run_lookup(env, "Q1AAA").name, "Smith");
}

}  // namespace
}  // namespace vandrel::lookup
