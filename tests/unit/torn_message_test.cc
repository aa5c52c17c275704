// The end of a reply or hold file before a run appends to it: a message
// torn by an earlier run is cut back to the end of the last whole message,
// a last "/EX" without its whole line end gets it, and nothing else is
// touched. Only the file's tail is read.

#include <gtest/gtest.h>

#include "reply/torn_message.h"
#include "run/run_record.h"
#include "support/installation.h"
#include "support/memory_env.h"

namespace vandrel::testing {
namespace {

const std::string kWhole = crlf({"SP Q1AAA@Q9BBS < REQDIR", "Accepted > W", "", "DOCS      Manuals", "",
                                 "Vandrel V2.12F", "", "/EX"});
const std::string kWholeLf = "SP Q1AAA < REQDIR\nAccepted > W\nbody\n/EX\n";

// The file as the mend leaves it.
std::string mended(std::string file) {
  TailMend mend = find_tail_mend(file.size(), [&](uint64_t offset, size_t size) {
    return file.substr(static_cast<size_t>(offset), size);
  });
  if (mend.kind == TailMend::Kind::kCut) file.resize(static_cast<size_t>(mend.length));
  if (mend.kind == TailMend::Kind::kEndLine) file += mend.line_end;
  return file;
}

TEST(TornMessage, OnlyATornTailIsCutBack) {
  const std::string big_body(200 * 1024, 'x');  // a torn part longer than the first look
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"an empty file", "", ""},
      {"one whole message", kWhole, kWhole},
      {"whole messages with LF line ends", kWholeLf + kWholeLf, kWholeLf + kWholeLf},
      {"blank lines after the last message", kWhole + "\r\n\r\n", kWhole + "\r\n\r\n"},
      {"torn in its header line", kWhole + "SP Q2BB", kWhole},
      {"torn after whole lines", kWhole + crlf({"SP Q2BBB < REQDIR", "Accepted > I", "text"}), kWhole},
      {"torn in the end line", kWhole + crlf({"SP Q2BBB < REQDIR", "x"}) + "/E", kWhole},
      {"torn in a line end", kWhole + crlf({"SP Q2BBB < REQDIR"}) + "x\r", kWhole},
      {"blanks without a line end", kWhole + "   ", kWhole},
      {"the only message torn", crlf({"SP Q1AAA < REQDIR", "Accepted > W"}) + "DO", ""},
      {"a second part torn, the first whole",
       kWhole + crlf({"SP Q2BBB < REQDIR", "Accepted > W", "row", "", "Continued in Vandpart # 2", "/EX",
                      "SP Q2BBB < REQDIR", "Vandpart # 2 > W"}) + "ro",
       kWhole + crlf({"SP Q2BBB < REQDIR", "Accepted > W", "row", "", "Continued in Vandpart # 2", "/EX"})},
      {"a torn part longer than the first look", kWhole + "SP Q2BBB < REQDIR\r\n" + big_body, kWhole},
      {"a torn part that is all the file", "SP Q2BBB < REQDIR\r\n" + big_body, ""},
      {"the end line without its line end", kWhole.substr(0, kWhole.size() - 2),  kWhole},
      {"the end line without its LF", kWhole.substr(0, kWhole.size() - 1), kWhole},
      // A line the BBS takes as the end of a message is one, in any case
      // and with leading blanks: no message it could import is cut.
      {"an end line in lower case", crlf({"SP Q1AAA < REQDIR", "x", "  /ex"}),
       crlf({"SP Q1AAA < REQDIR", "x", "  /ex"})},
  };
  for (const Case& c : cases) {
    std::string got = mended(c.file);
    EXPECT_EQ(got.size(), c.want.size()) << c.name;
    EXPECT_TRUE(got == c.want) << c.name;
  }
}

TEST(TornMessage, AWholeFileIsJudgedByItsTailAlone) {
  std::string file;
  while (file.size() < 4 * 1024 * 1024) file += kWhole;
  uint64_t bytes_read = 0;
  TailMend mend = find_tail_mend(file.size(), [&](uint64_t offset, size_t size) {
    bytes_read += size;
    return file.substr(static_cast<size_t>(offset), size);
  });
  EXPECT_EQ(mend.kind, TailMend::Kind::kNone);
  EXPECT_LE(bytes_read, 64u * 1024);
}

TEST(TornMessage, EachFileIsMendedOnceARunAndTheMendIsRecorded) {
  MemoryEnv env;
  RunRecord record(env);
  vandrel::Run run{env, {}, {}, record};
  const std::string torn = crlf({"SP Q2BBB < REQDIR", "Accepted > I"}) + "tex";
  env.files["REQDIR.OUT"] = kWhole + torn;
  env.files["3000.OUT"] = kWhole.substr(0, kWhole.size() - 2);
  mend_before_first_reply(run, "REQDIR.OUT");
  mend_before_first_reply(run, "3000.OUT");
  mend_before_first_reply(run, "NEW.OUT");  // missing: nothing to mend, nothing made
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole);
  EXPECT_EQ(env.read("3000.OUT"), kWhole);
  EXPECT_FALSE(env.file_exists("NEW.OUT"));

  std::string log = env.read("ERROR.LOG");
  EXPECT_NE(log.find(crlf({"*** Vandrel *** Repair of a reply file )", "File > REQDIR.OUT",
                           "Repair > cut back " + std::to_string(torn.size()) +
                               " bytes at its end, a message without its /EX, from byte " +
                               std::to_string(kWhole.size()),
                           "Date > 12-24-2026 09:05:07", std::string(66, '-')})),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("File > 3000.OUT\r\nRepair > ended its last line /EX with the 2 bytes of its line end\r\n"),
            std::string::npos)
      << log;

  // A torn tail that turns up later in the same run is this run's own
  // reply being written: it is not the mend's to touch.
  env.files["REQDIR.OUT"] += "SP Q3";
  mend_before_first_reply(run, "REQDIR.OUT");
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole + "SP Q3");
}

}  // namespace
}  // namespace vandrel::testing
