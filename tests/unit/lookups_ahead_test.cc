// The lookups sent ahead, against a stand-in host whose program answers
// posted calls when they are taken. The messages of a request file are
// played as the reader sees them: each message's header, and the header
// lines after it (some of them body lines that only look like headers).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lookup/lookups_ahead.h"
#include "platform/env.h"
#include "support/call_by_call.h"

namespace vandrel::lookup {
namespace {

using platform::MultiplexAnswer;
using platform::MultiplexCall;

// A callsign database under number 153 that knows a few call signs, while
// `answering` holds; a host that sends calls ahead unless `posts_ahead` is
// cleared.
class PostingHost : public testing::CallByCall<platform::MultiplexHost> {
 public:
  std::map<std::string, std::string> names{{"Q1AAA", "JOHN"}, {"Q3CCC", "ANNE"}};
  bool answering = true;
  size_t post_count = 0;
  size_t sends_ahead = 0;  // posts that leave more than one lookup waiting
  size_t most_posted = 0;  // calls outstanding at once, at most
  std::vector<std::string> looked_up;  // call signs of lookup records the program saw
  std::vector<std::string> seen;       // each call taken: AX in hexadecimal, the buffers' sizes

  bool known_absent = false;  // the host knows the program absent for now
  std::vector<unsigned> absent_asked;  // the numbers asked about

  PostingHost() { posts_ahead = true; }

  std::string get_env(std::string_view) override { return {}; }

  bool multiplex_absent(unsigned mux) override {
    absent_asked.push_back(mux);
    return known_absent;
  }

  bool multiplex_post(std::vector<MultiplexCall> calls) override {
    bool sent = !calls.empty();
    bool ahead = CallByCall::multiplex_post(std::move(calls));
    if (!sent) return ahead;
    ++post_count;
    if (waiting() > 3) ++sends_ahead;
    most_posted = std::max(most_posted, waiting());
    return ahead;
  }

 protected:
  MultiplexAnswer answer(MultiplexCall c) override {
    uint16_t ax = c.ax;
    std::string_view ds_si = c.ds_si;
    std::string es_di = std::move(c.es_di);
    char line[40];
    std::snprintf(line, sizeof line, "%04X %zu %zu", ax, ds_si.size(), es_di.size());
    seen.emplace_back(line);
    if (!answering) return {ax, std::move(es_di)};
    if ((ax & 0xFF) == 0) return {static_cast<uint16_t>(ax | 1), std::move(es_di)};
    if (ds_si.size() > 6 && ds_si[0] == '\x04') {
      std::string call(ds_si.substr(6, ds_si.find(' ', 6) - 6));
      looked_up.push_back(call);
      if (auto found = names.find(call); found != names.end()) {
        es_di.replace(0, call.size(), call);
        es_di.replace(70, found->second.size() + 1, found->second + '\0');
      }
    }
    return {ax, std::move(es_di)};
  }
};

// The header lines of a request file: the message's own, or a body line
// that looks like one.
struct HeaderLine {
  std::string call;
  bool message;
};

std::vector<HeaderLine> request_file(size_t messages) {
  const char* calls[] = {"q1aaa", "Q9ZZZ", "Q3CCC", "Q1AAA", "Q8YYY", "q3ccc"};
  std::vector<HeaderLine> lines;
  for (size_t i = 0; i < messages; ++i) {
    lines.push_back({calls[(i * 7 + i / 5) % 6], true});
    if (i % 4 == 1) lines.push_back({"Q3CCC", false});  // a quoted header in the body
  }
  return lines;
}

// Reads the file's messages in order, each looked up with up to `guess`
// header lines ahead; the names found, "-" where none was set.
std::vector<std::string> play(PostingHost& host, const std::vector<HeaderLine>& lines, size_t guess) {
  LookupsAhead lookups(host);
  std::vector<std::string> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].message) continue;
    CallsAhead ahead = [&](const std::function<bool(std::string_view)>& each) {
      for (size_t j = i + 1; j < lines.size() && j <= i + guess; ++j) {
        if (!each(lines[j].call)) return;
      }
    };
    std::string call = lines[i].call, name = "-";
    lookups.look_up(call, name, ahead);
    found.push_back(call + " " + name);
  }
  return found;
}

std::vector<std::string> expected_names(const std::vector<HeaderLine>& lines, bool present) {
  std::vector<std::string> names;
  for (const HeaderLine& line : lines) {
    if (!line.message) continue;
    if (!present) {
      names.push_back(line.call + " -");
      continue;
    }
    std::string upper = line.call;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    names.push_back(upper + " " + (upper == "Q1AAA" ? "John" : upper == "Q3CCC" ? "Anne" : ""));
  }
  return names;
}

TEST(LookupsAhead, EveryMessageGetsTheAnswerToItsOwnCallSign) {
  struct Case {
    const char* what;
    bool posts;
    size_t guess;  // header lines the reader holds ahead
  } cases[] = {
      {"the reader holding the whole file", true, 10000},
      {"the reader holding little ahead", true, 2},
      {"the reader holding nothing ahead", true, 0},
      {"a host that makes its calls one by one", false, 10000},
  };
  std::vector<HeaderLine> lines = request_file(300);
  for (const Case& c : cases) {
    PostingHost host;
    host.posts_ahead = c.posts;
    EXPECT_EQ(play(host, lines, c.guess), expected_names(lines, true)) << c.what;
    EXPECT_LE(host.most_posted, 3 * LookupsAhead::kWindow) << c.what;
    if (!c.posts) {
      EXPECT_EQ(host.sends_ahead, 0u) << c.what << ": nothing is posted before its need";
    }
    // Every message had its own lookup; what was sent for body lines (and
    // now and then sent twice after one) is extra, but never runs away.
    EXPECT_GE(host.looked_up.size(), 300u) << c.what;
    EXPECT_LE(host.looked_up.size(), 2 * lines.size()) << c.what;
  }
}

TEST(LookupsAhead, LookupsGoAheadInFewSendsOnceTheProgramAnswers) {
  std::vector<HeaderLine> lines = request_file(300);
  PostingHost host;
  play(host, lines, 10000);
  EXPECT_GT(host.post_count, 1u);
  EXPECT_LT(host.post_count, 300u / 16) << "a send for every few messages";
}

TEST(LookupsAhead, WithoutTheProgramNothingIsSentAhead) {
  std::vector<HeaderLine> lines = request_file(50);
  PostingHost host;
  host.answering = false;
  EXPECT_EQ(play(host, lines, 10000), expected_names(lines, false));
  EXPECT_EQ(host.sends_ahead, 0u);
  LookupsAhead lookups(host);
  std::string call = "Q1AAA", name;
  lookups.look_up(call, name, [](const auto&) {});
  EXPECT_FALSE(lookups.outcome().answered);
  EXPECT_EQ(lookups.outcome().unanswered_since, 0u) << "a program never there is no silence";
}

// Until the program answers, a lookup asks whether it is there before it
// sends the records: without it a message costs the presence check alone,
// and the first lookup that finds it makes the three calls in their order.
TEST(LookupsAhead, ALookupMadeAloneSendsThePresenceCheckFirst) {
  std::vector<HeaderLine> lines = request_file(20);
  PostingHost absent;
  absent.answering = false;
  play(absent, lines, 10000);
  EXPECT_EQ(absent.seen, std::vector<std::string>(20, "9900 0 0"));

  PostingHost present;
  play(present, lines, 10000);
  ASSERT_GE(present.seen.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(present.seen.begin(), present.seen.begin() + 3),
            (std::vector<std::string>{"9900 0 0", "9901 1 100", "9901 512 600"}));
  EXPECT_EQ(present.looked_up.front(), "Q1AAA");
}

// A host that knows the program absent for now is asked that, and no call
// is made: the messages go without names, counted as lookups that found no
// program. Once the host no longer knows, the calls are made again.
TEST(LookupsAhead, AProgramTheHostKnowsAbsentIsNotCalled) {
  std::vector<HeaderLine> lines = request_file(20);
  PostingHost host;
  host.known_absent = true;
  LookupsAhead lookups(host);
  for (const char* sign : {"q1aaa", "Q3CCC"}) {
    std::string call = sign, name = "-";
    lookups.look_up(call, name, [](const auto&) {});
    EXPECT_EQ(call + " " + name, std::string(sign) + " -");
  }
  EXPECT_TRUE(host.seen.empty()) << "a call made to a program known absent";
  EXPECT_EQ(host.absent_asked, (std::vector<unsigned>{153, 153}));
  EXPECT_EQ(lookups.outcome().unanswered, 2u);
  EXPECT_FALSE(lookups.outcome().answered);

  host.known_absent = false;
  std::string call = "q1aaa", name = "-";
  lookups.look_up(call, name, [](const auto&) {});
  EXPECT_EQ(call + " " + name, "Q1AAA John");
  EXPECT_TRUE(lookups.outcome().answered);
}

// A program that stops answering mid-run: the messages after it go without
// names, and lookups are made one at a time again.
TEST(LookupsAhead, AProgramThatStopsAnsweringIsAskedOneAtATimeAgain) {
  std::vector<HeaderLine> lines = request_file(200);
  PostingHost host;
  LookupsAhead lookups(host);
  size_t messages = 0, named = 0, posts_when_stopped = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].message) continue;
    if (++messages == 100) {
      host.answering = false;
      posts_when_stopped = host.sends_ahead;
    }
    CallsAhead ahead = [&](const std::function<bool(std::string_view)>& each) {
      for (size_t j = i + 1; j < lines.size() && each(lines[j].call); ++j) {}
    };
    std::string call = lines[i].call, name = "-";
    lookups.look_up(call, name, ahead);
    if (messages >= 100) {
      EXPECT_EQ(name, "-") << "message " << messages;
    }
    if (name != "-") ++named;
  }
  EXPECT_EQ(named, 99u);
  EXPECT_EQ(host.sends_ahead, posts_when_stopped);
  EXPECT_TRUE(lookups.outcome().answered);
  EXPECT_EQ(lookups.outcome().unanswered_since, messages - named)
      << "each message after the stop went without a name because of it";
}

}  // namespace
}  // namespace vandrel::lookup
