// The reply form with a known sender name: the greeting and apology, the
// part counter's start value and the part break they shift. Written through
// the host system into a temporary folder.

#include "reply/reply.h"

#include <gtest/gtest.h>

#include "intake/not_recognized_reply.h"
#include "platform/env.h"
#include "intake/answer_request.h"
#include "run/run_record.h"
#include "support/installation.h"
#include "support/platform_temp_folder.h"

namespace vandrel {
namespace {

using platform::testing::read_host_file;
using platform::testing::TempFolder;
using testing::crlf;

// GoogleTest builds this fixture anew for each test, so a changed PartSize or Subject never
// carries over. Within one test, though, all replies go to the same REQDIR.OUT and add up there.
class ReplyWithName : public ::testing::Test {
 protected:
  ReplyWithName() : env(platform::make_host_env(0, nullptr)), record(*env), run{*env, {}, {}, record} {
    run.values.reply_file = folder / "REQDIR.OUT";
    run.values.signature_line = "SIG";
    run.setup.reply_from = "REQDIR";
    run.setup.bbs_call = "Q5ZZZ";
    run.setup.vandhome_dir = folder.path() + "/";
    request.SenderCall = "Q1AAA";
    request.ReturnAddress = "Q1AAA";
    request.Subject = "W";
    // Small enough that a few catalogue rows fill a part; a test that wants its rows unbroken
    // raises it.
    settings.PartSize = 100;
    settings.FilesizeLimit = 500;
  }

  // The catalogue heading holds the date and time of the run, so the clock is masked to MM-DD-YYYY
  // and HH:MM:SS before the text is compared with a fixed one.
  std::string reply_text() { return testing::mask_clock(read_host_file(folder / "REQDIR.OUT")); }

  // The order of these members matters: they are initialised as declared, record needs *env, and
  // run is given both. The folder comes first and so is destroyed last, after everything that may
  // use its files.
  TempFolder folder;
  std::unique_ptr<platform::Env> env;
  RunRecord record;
  vandrel::Run run;
  RequestMessage request;
  MessageSettings settings;
};

TEST_F(ReplyWithName, PartCountStartsAtNameLengthPlus40) {
  struct Case {
    // A name counts from two characters on: "Jo" gives 2 + 40 = 42 and the twelve letters 12 + 40
    // = 52, while "J" starts at 0 just as no name does.
    const char* name;
    float start;
  } cases[] = {{"", 0}, {"J", 0}, {"Jo", 42}, {"Abcdefghijkl", 52}};
  for (const Case& c : cases) {
    request.SenderName = c.name;
    Reply reply(run, request, settings);
    EXPECT_FLOAT_EQ(reply.PartCount, c.start) << "name '" << c.name << "'";
    reply.close(TrailerSelector::Normal);
  }
}

TEST_F(ReplyWithName, GreetingAndApologyNeedTwoCharacters) {
  for (const char* name : {"", "J"}) {
    request.SenderName = name;
    Reply reply(run, request, settings);
    reply.write_greeting();
    reply.write_apology();
    reply.close(TrailerSelector::Normal);
  }
  request.SenderName = "Jo";
  Reply reply(run, request, settings);
  reply.write_greeting();
  reply.write_apology();
  reply.close(TrailerSelector::Normal);
  std::string empty_reply = crlf({"SP Q1AAA < REQDIR", "", "SIG", "", "/EX"});
  // The file holds all three replies in turn. For the first two names the greeting and apology
  // leave no trace, not even a blank line; for "Jo" each writes its line and a blank one.
  EXPECT_EQ(reply_text(), empty_reply + empty_reply +
                              crlf({"SP Q1AAA < REQDIR", "Hello, Jo here is the information you requested", "",
                                    "Sorry, Jo", "", "", "SIG", "", "/EX"}));
}

TEST_F(ReplyWithName, NameShiftsTheFirstPartBreakOfTheCatalogue) {
  // Start 40 + 10 = 50; rows of 30 bring it to 80 and then 110: the break
  // comes before the second row, where without a name it would come before
  // the fourth.
  request.SenderName = "John Smith";
  // Each row is 9 + 1 + 20 = 30 characters. Without a name the three rows reach only 90, under the
  // part size of 100, so the break seen here comes from the name alone.
  run.setup.directories = {{"A", "a/", std::string(20, 'a')},
                           {"B", "b/", std::string(20, 'b')},
                           {"C", "c/", std::string(20, 'c')}};
  EXPECT_EQ(AnswerRequest(run, classify(request.Subject), request, settings), "OK");
  // The greeting stands only in the first part and the signature only in the last, while every
  // part has its own SP line and /EX. The heading lines add nothing to the count, or the break
  // would come before the first row.
  EXPECT_EQ(reply_text(),
            crlf({"SP Q1AAA < REQDIR", "Accepted > W", "Hello, John Smith here is the information you requested", "",
                  "Databases available from REQDIR@Q5ZZZ on MM-DD-YYYY at HH:MM:SS", "========  ===========",
                  "DBNAME    DESCRIPTION", "========  ===========", "A         " + std::string(20, 'a'),
                  "", "Continued in Vandpart # 2",
                  "/EX", "SP Q1AAA < REQDIR", "Vandpart # 2 > W", "Continued from Vandpart # 1", "",
                  "B         " + std::string(20, 'b'), "C         " + std::string(20, 'c'), "", "SIG", "", "/EX"}));
}

// Each catalogue row: the area's name upper-cased (a-z only) and cut or
// padded to nine columns, a blank, the description as it stands.
TEST_F(ReplyWithName, CatalogueRowsHoldTheNameInNineColumns) {
  // The rows come to 339 characters, so at the fixture's 100 part breaks would fall between them.
  settings.PartSize = 10000;
  run.setup.directories = {{"misc", "m/", "Lower case name"},
                           {"LONGAREANAME", "l/", "cut to nine"},
                           {"NINECHARS", "n/", ""},
                           {"a\xe9z", "x/", "bytes kept \xe9"},
                           {"long", "g/", std::string(120, 'd')},
                           {"longer", "h/", std::string(121, 'e')}};
  EXPECT_EQ(AnswerRequest(run, classify(request.Subject), request, settings), "OK");
  std::string text = reply_text();
  // The heading rule before the rows and the empty line after them are part of the search, so an
  // extra row at either end fails too.
  EXPECT_NE(text.find(crlf({"========  ===========", "MISC      Lower case name", "LONGAREAN cut to nine",
                            "NINECHARS ", "A\xe9Z       bytes kept \xe9", "LONG      " + std::string(120, 'd'),
                            "LONGER    " + std::string(121, 'e'), ""})),
            std::string::npos)
      << text;
}

TEST_F(ReplyWithName, NotRecognizedReplyApologisesByName) {
  request.SenderName = "Jo";
  request.Subject = "HELLO";
  EXPECT_EQ(ReplyNotRecognized(run, request, settings), "Not recognized");
  // The fixed text is longer than the part size of 100 and still stays in one part.
  EXPECT_EQ(reply_text(), crlf({"SP Q1AAA < REQDIR", "Not recognized > HELLO", "Sorry, Jo", "",
                                "REQFIL@Q5ZZZ has found a message from you we cannot process ", "",
                                "  Possibly your request is not formatted properly, please try again",
                                "  or use REQDIR for files and directories available. ", "", "SIG", "", "/EX"}));
}

}  // namespace
}  // namespace vandrel
