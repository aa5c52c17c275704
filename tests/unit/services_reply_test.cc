// The services writing whole replies through the real reply form, over an
// operating system in memory: what a known sender name changes (greeting,
// apology, the part counter's start), and the search going on past a
// database whose index cannot be read.

#include <gtest/gtest.h>

#include "platform/whole_file.h"
#include "reply/reply.h"
#include "run/run_record.h"
#include "services/catalogue.h"
#include "services/directory_listing.h"
#include "services/index_search.h"
#include "services/information.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/string_file.h"

namespace vandrel {
namespace {

using testing::crlf;

// Must agree with the SenderName that the fixture sets.
const char* const kGreeting = "Hello, John Smith here is the information you requested";

// Files in memory whose reads may come held in memory, as the kept files
// of a run do (the fault layer in front reads them through `open_read`).
struct HoldingMemoryEnv : testing::MemoryEnv {
  bool hold = false;
  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    std::unique_ptr<platform::InputFile> plain = MemoryEnv::open_read(path);
    if (!hold) return plain;
    return std::make_unique<testing::StringInputFile>(*platform::read_whole(*plain), testing::kHeldInMemory);
  }
};

class ServiceReply : public ::testing::Test {
 protected:
  ServiceReply() : env(files), record(env), run{env, {}, {}, record} {
    run.values.reply_file = "REQDIR.OUT";
    run.values.signature_line = "SIG";
    run.setup.reply_from = "REQDIR";
    run.setup.bbs_call = "Q5ZZZ";
    run.setup.vandhome_dir = "HOME/";
    run.setup.directories = {{"Alpha", "A/", "First"}, {"Beta", "B/", "Second"}};
    request.SenderCall = "Q1AAA";
    request.SenderName = "John Smith";  // the part counter starts at 10 + 40
    request.ReturnAddress = "Q1AAA";
    settings.PartSize = 100;
    settings.FilesizeLimit = 50000;
  }

  // The reply the service writes to `subject`; its outcome goes to `outcome`.
  template <class Service>
  std::string reply_with(const std::string& subject, Service service) {
    request.Subject = subject;
    Reply reply(run, request, settings);
    outcome = service(reply, request.Subject);
    reply.close(outcome.trailer);
    return files.read("REQDIR.OUT");
  }

  // The lines that end part n - 1 and open part n, from the blank line before the notice to the
  // one after it. The tail is what the title of the new part repeats: the search text, or the area
  // with its pattern.
  static std::vector<std::string> part_break(int n, const std::string& tail) {
    return {"",
            "Continued in Vandpart # " + std::to_string(n),
            "/EX",
            "SP Q1AAA < REQDIR",
            "Vandpart # " + std::to_string(n) + " > " + tail,
            "Continued from Vandpart # " + std::to_string(n - 1),
            ""};
  }

  static std::string line_of(char c, size_t length) { return std::string(length, c); }

  HoldingMemoryEnv files;
  testing::FaultEnv env;
  RunRecord record;
  vandrel::Run run;
  RequestMessage request;
  MessageSettings settings;
  Outcome outcome;
};

// Joins pieces of an expected reply around a part_break before crlf() adds the line ends. The left
// piece has to be spelled out as a vector, since a braced list cannot be an operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ServiceReply, InformationGreetsOrApologises) {
  files.files["HOME/LIST.TRL"] = "list trailer\r\n";
  files.files["HOME/VANDREL.REP"] = "Info\r\n";
  EXPECT_EQ(reply_with("I", [](Reply& r, std::string_view) { return SendInformation(r); }),
            crlf({"SP Q1AAA < REQDIR", "Accepted > Information", kGreeting, "", "Info", "list trailer", "",
                  "SIG", "", "/EX"}));
  EXPECT_EQ(outcome.status, "OK");
  files.files.erase("HOME/VANDREL.REP");
  files.files.erase("REQDIR.OUT");
  EXPECT_EQ(reply_with("I", [](Reply& r, std::string_view) { return SendInformation(r); }),
            crlf({"SP Q1AAA < REQDIR", "File not found > Information", "Sorry, John Smith", "",
                  "The sysop has not provided the information file at this time", "list trailer", "", "SIG", "",
                  "/EX"}));
  EXPECT_EQ(outcome.status, "File not found");
}

// An information file and the trailer file, held in memory, go out as the
// same bytes as read line by line, whatever their line ends. One reply after
// another, as a run reads the files for each request, some of the same
// length: each reply follows the files as they are then.
TEST_F(ServiceReply, InformationAndTrailerHeldInMemoryGiveTheSameReply) {
  struct Case {
    std::string info;
    std::string trailer;
  } cases[] = {
      {"Info\r\n\r\nmore\r\n", "list trailer\r\n"},
      {"Info\r\nno end", "list trailer\r\n"},
      {"lone\nLF\r\n", "list trailer\r\n"},
      {"lone\rCR\r\n", "list trailer\r\n"},
      {"\x1a", "list trailer\r\n"},
      {"\r\n", "list trailer\r\n"},
      {"Info\r\nA\r\n", "list trailer\r\n"},
      {"Info\r\nA\n\r", "list trailer\r\n"},
      {"Info\r\nA\r\n", "list trailer\r\n"},
      {"Info\r\n", "list\ntrailer"},
      {"Info\r\n", "list\rtrailer\r\n"},
      {"Info\r\n", ""},
      {"Info\r\n", "\r\n"},
      {"Info\r\n", "list\r\ntrailer\n\r"},
      {"Info\r\n", "list\r\ntrailer\r\n"},
  };
  for (const Case& c : cases) {
    files.files["HOME/VANDREL.REP"] = c.info;
    files.files["HOME/LIST.TRL"] = c.trailer;
    std::string replies[2];
    for (bool hold : {false, true}) {
      files.hold = hold;
      files.files.erase("REQDIR.OUT");
      replies[hold] = reply_with("I", [](Reply& r, std::string_view) { return SendInformation(r); });
    }
    EXPECT_EQ(replies[1], replies[0]) << "'" << c.info << "', '" << c.trailer << "'";
    EXPECT_NE(replies[0].find(crlf({"Accepted > Information", kGreeting, ""})), std::string::npos);
  }
  EXPECT_NE(files.read("REQDIR.OUT").find(crlf({"Info", "list", "trailer", "", "SIG"})), std::string::npos);
  files.hold = false;
}

// One reply after another, of sizes about the room a reply starts with and
// the most that is handed on to the next: each goes out whole, line by line
// and as whole lines, whatever the one before held.
TEST_F(ServiceReply, RepliesOfEverySizeGoOutWholeOneAfterAnother) {
  files.files["HOME/LIST.TRL"] = "list trailer\r\n";
  bool hold = false;
  for (size_t size : {size_t{10}, size_t{4000}, size_t{4096}, size_t{5000}, size_t{70000}, size_t{3},
                      size_t{200000}, size_t{100}}) {
    files.hold = hold = !hold;
    std::string info;
    for (size_t n = 0; info.size() < size; ++n) info += std::string(n % 70, static_cast<char>('a' + n % 26)) + "\r\n";
    files.files["HOME/VANDREL.REP"] = info;
    std::string before = files.read("REQDIR.OUT");
    std::string reply = reply_with("I", [](Reply& r, std::string_view) { return SendInformation(r); });
    EXPECT_EQ(reply.substr(0, before.size()), before) << size;
    EXPECT_EQ(reply.substr(before.size()),
              crlf({"SP Q1AAA < REQDIR", "Accepted > Information", kGreeting, ""}) + info +
                  crlf({"list trailer", "", "SIG", "", "/EX"}))
        << size;
  }
  files.hold = false;
}

TEST_F(ServiceReply, TheNameMovesTheSearchsFirstPartBreak) {
  // Start 50: a line of 30 makes 80, the next 110, so the second line
  // opens part 2 (without a name it would be the fourth).
  const std::string x1 = "X" + line_of('1', 29), x2 = "X" + line_of('2', 29), x3 = "X" + line_of('3', 29);
  files.files["A/INDEX"] = crlf({x1, x2, x3});
  std::string out = reply_with("FIND X", [](Reply& r, std::string_view s) { return SearchIndexes(r, s, "X", "X"); });
  EXPECT_EQ(out, crlf(std::vector<std::string>{"SP Q1AAA < REQDIR", "Accepted >FIND X", kGreeting, "",
                                               "A search of the database indexes at Q5ZZZ on 12-24-2026 at 09:05:07",
                                               "for { X } found the following ", "",
                                               "In the database  Alpha             Description ", x1} +
                      part_break(2, "X X") + std::vector<std::string>{x2, x3, "", "SIG", "", "/EX"}));
}

TEST_F(ServiceReply, NothingFoundGreetsToo) {
  EXPECT_EQ(reply_with("FIND Q", [](Reply& r, std::string_view s) { return SearchIndexes(r, s, "Q", "Q"); }),
            crlf({"SP Q1AAA < REQDIR", "Accepted > FIND Q", kGreeting, "",
                  "A search of the database indexes at Q5ZZZ on 12-24-2026 at 09:05:07",
                  "found nothing matching your search criteria of Q", "", "SIG", "", "/EX"}));
}

TEST_F(ServiceReply, AReadErrorEndsOnlyThatDatabasesShare) {
  settings.PartSize = 5000;
  files.files["A/INDEX"] = crlf({"x one", "x two", "x three"});
  files.files["B/INDEX"] = crlf({"x four"});
  env.fail_read("A/INDEX", 14, kDeviceIoError);  // after "x one" and "x two"
  std::string out = reply_with("FIND X", [](Reply& r, std::string_view s) { return SearchIndexes(r, s, "X", "X"); });
  EXPECT_EQ(out, crlf({"SP Q1AAA < REQDIR", "Accepted >FIND X", kGreeting, "",
                       "A search of the database indexes at Q5ZZZ on 12-24-2026 at 09:05:07",
                       "for { X } found the following ", "", "In the database  Alpha             Description ",
                       "x one", "x two", "", "In the database  Beta             Description ", "x four", "", "SIG",
                       "", "/EX"}));
  EXPECT_EQ(outcome.status, "OK");
}

TEST_F(ServiceReply, AnIndexThatCannotBeOpenedIsPassedOver) {
  files.files["A/INDEX"] = crlf({"x one"});
  files.files["B/INDEX"] = crlf({"x two"});
  env.fail_open("A/INDEX", kPermissionDenied);
  std::string out = reply_with("FIND X", [](Reply& r, std::string_view s) { return SearchIndexes(r, s, "X", "X"); });
  EXPECT_EQ(out.find("Alpha"), std::string::npos) << out;
  EXPECT_NE(out.find(crlf({"In the database  Beta             Description ", "x two"})), std::string::npos) << out;
}

TEST_F(ServiceReply, TheListingCountsFrom120WhateverTheName) {
  // Part size 150: 120 + 20 + 20 passes it at the second cell, name or not.
  settings.PartSize = 150;
  files.files["A/ONE.ZIP"] = "1";
  files.files["A/TWO.ZIP"] = "22";
  const DirectoryEntry& area = run.setup.directories[0];
  std::string out =
      reply_with("W ALPHA", [&](Reply& r, std::string_view s) { return ListArea(r, s, area, "A/", "ALPHA", ""); });
  EXPECT_EQ(out, crlf(std::vector<std::string>{"SP Q1AAA < REQDIR", "Accepted > W ALPHA", kGreeting, "",
                                               "Files available in the Alpha Directory at Q5ZZZ on 12-24-2026 at "
                                               "09:05:07",
                                               ""} +
                      part_break(2, "ALPHA *.*") +
                      std::vector<std::string>{"ONE.ZIP      1      TWO.ZIP      2      ", "", "SIG", "", "/EX"}));
  EXPECT_EQ(outcome.status, "OK");
  EXPECT_EQ(outcome.trailer, TrailerSelector::Normal);
}

// The area word picks the first area of that name, in either case; names
// alike but for one byte, or longer or shorter, are other areas.
TEST_F(ServiceReply, TheAreaWordPicksTheFirstAreaOfThatName) {
  run.setup.directories = {{"M01", "m1/", "one"},  {"m02", "m2/", "two"},   {"X02", "x2/", "ex"},
                           {"M0", "m0/", "short"}, {"M02", "dup/", "again"}, {"M2", "n2/", "other"},
                           {"M0A", "ma/", "letter"}};
  struct Case {
    const char* word;
    const char* line;  // the line that shows the area taken, or the refusal
  } cases[] = {
      {"M02", "in the m02 Directory at"}, {"m02", "in the m02 Directory at"}, {"x02", "in the X02 Directory at"},
      {"M0", "in the M0 Directory at"},   {"m2", "in the M2 Directory at"},   {"M03", "Invalid directory > W M03"},
      {"M002", "Invalid directory > W M002"}, {"N02", "Invalid directory > W N02"},
      {"m0a", "in the M0A Directory at"},
  };
  for (const Case& c : cases) {
    files.files.erase("REQDIR.OUT");
    std::string word = c.word;
    std::string out = reply_with("W " + word, [&](Reply& r, std::string_view s) {
      return ValidateArea(r, s, word, "");
    });
    EXPECT_NE(out.find(c.line), std::string::npos) << c.word << ": " << out;
  }
}

TEST_F(ServiceReply, TheSubstitutedIndexCountsFromTheStartPlus70) {
  // 199 files and an INDEX: start 50 + 70 = 120; lines of 20 make 140, then
  // 160, so the second line opens part 2.
  settings.PartSize = 150;
  for (int i = 0; i < 199; ++i) files.files["A/F" + std::to_string(1000 + i)] = "x";
  files.files["A/INDEX"] = crlf({line_of('a', 20), line_of('b', 20)});
  const DirectoryEntry& area = run.setup.directories[0];
  std::string out = reply_with(
      "W ALPHA *.*", [&](Reply& r, std::string_view s) { return ListArea(r, s, area, "A/", "ALPHA", "*.*"); });
  EXPECT_EQ(out, crlf(std::vector<std::string>{"SP Q1AAA < REQDIR", "Accepted > W ALPHA *.*", kGreeting, "",
                                               "This directory listing was too long, we have sent an INDEX if "
                                               "available",
                                               line_of('a', 20)} +
                      part_break(2, "ALPHA *.*") + std::vector<std::string>{line_of('b', 20), "", "SIG", "", "/EX"}));
  EXPECT_EQ(outcome.status, "Substituted ");
}

}  // namespace
}  // namespace vandrel
