// callbookd's command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbookd/command_line.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

using Args = std::vector<std::string>;

TEST(CallbookdCommandLine, ServeTakesDbMuxAndDir) {
  Command c = parse_command_line({"serve", "--db", "cb.db", "--mux", "12", "--dir", "/tmp/s"});
  EXPECT_EQ(c.kind, Command::Kind::kServe);
  EXPECT_EQ(c.db, "cb.db");
  EXPECT_EQ(c.mux, 12u);
  EXPECT_EQ(c.dir, "/tmp/s");

  // Left-out options stay nullopt instead of getting a default from the parser, so the caller can
  // tell them from given ones.
  Command plain = parse_command_line({"serve", "--db", "cb.db"});
  EXPECT_EQ(plain.mux, std::nullopt);
  EXPECT_EQ(plain.dir, std::nullopt);
}

// The order must be kept because a later name for the same call sign replaces an earlier one in
// the store. "--uls" covers just the file after it: b.csv is CSV again.
TEST(CallbookdCommandLine, ImportTakesCsvAndUlsFilesInTheirOrder) {
  using Format = ImportFile::Format;
  Command c = parse_command_line({"import", "--db", "cb.db", "a.csv", "--uls", "EN.dat", "b.csv"});
  EXPECT_EQ(c.kind, Command::Kind::kImport);
  EXPECT_EQ(c.files, (std::vector<ImportFile>{
                         {Format::kCsv, "a.csv"}, {Format::kUls, "EN.dat"}, {Format::kCsv, "b.csv"}}));
  // After "--" a leading hyphen no longer marks an option, so "-odd.csv" is taken as a file name.
  EXPECT_EQ(parse_command_line({"import", "--db", "d", "--", "-odd.csv"}).files,
            (std::vector<ImportFile>{{Format::kCsv, "-odd.csv"}}));
}

// Call signs are passed on as typed; "q2bbb" is not made upper-case at this stage.
TEST(CallbookdCommandLine, QueryTakesCallSignsAndRepeat) {
  Command c = parse_command_line({"query", "--repeat", "1000", "Q1AAA", "q2bbb"});
  EXPECT_EQ(c.kind, Command::Kind::kQuery);
  EXPECT_EQ(c.calls, (Args{"Q1AAA", "q2bbb"}));
  EXPECT_EQ(c.repeat, 1000);
}

TEST(CallbookdCommandLine, HelpAndVersionWhenAsked) {
  EXPECT_EQ(parse_command_line({"--help"}).kind, Command::Kind::kHelp);
  EXPECT_EQ(parse_command_line({"--version"}).kind, Command::Kind::kVersion);
}

// Besides missing parts, this covers numbers out of range (0 and 256 for the multiplex number, 0
// for the repeat count), digits with text after them, and options that belong to another command,
// such as "--mux" with import.
TEST(CallbookdCommandLine, WrongCommandLinesAreRefused) {
  const Args cases[] = {
      {},
      {"start"},
      {"--frob"},
      {"serve"},
      {"serve", "--db"},
      {"serve", "--db", "x", "--mux", "0"},
      {"serve", "--db", "x", "--mux", "256"},
      {"serve", "--db", "x", "--mux", "12x"},
      {"serve", "--db", "x", "extra"},
      {"serve", "--db", "x", "--uls", "EN.dat"},
      {"import", "--db", "x"},
      {"import", "a.csv"},
      {"import", "--db", "x", "--mux", "12", "a.csv"},
      {"query"},
      {"query", "--repeat", "0", "Q1AAA"},
      {"query", "--db", "x", "Q1AAA"},
  };
  for (const Args& args : cases) {
    // The arguments are joined so that a failure names the command line that was accepted; it is
    // blank for the empty one.
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_THROW(parse_command_line(args), Error) << shown;
  }
}

}  // namespace
}  // namespace vandrel::callbook
