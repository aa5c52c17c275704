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

  // Options left out stay nullopt, so the caller can tell "not given" from a value.
  Command plain = parse_command_line({"serve", "--db", "cb.db"});
  EXPECT_EQ(plain.mux, std::nullopt);
  EXPECT_EQ(plain.dir, std::nullopt);
}

TEST(CallbookdCommandLine, ImportTakesCsvAndUlsFilesInTheirOrder) {
  using Format = ImportFile::Format;
  // --uls holds for the one file behind it: b.csv is read as CSV again. The order matters because
  // a later file can overwrite names from an earlier one.
  Command c = parse_command_line({"import", "--db", "cb.db", "a.csv", "--uls", "EN.dat", "b.csv"});
  EXPECT_EQ(c.kind, Command::Kind::kImport);
  EXPECT_EQ(c.files, (std::vector<ImportFile>{
                         {Format::kCsv, "a.csv"}, {Format::kUls, "EN.dat"}, {Format::kCsv, "b.csv"}}));
  // After "--" a leading dash no longer marks an option, so such a file name can still be given.
  EXPECT_EQ(parse_command_line({"import", "--db", "d", "--", "-odd.csv"}).files,
            (std::vector<ImportFile>{{Format::kCsv, "-odd.csv"}}));
}

TEST(CallbookdCommandLine, QueryTakesCallSignsAndRepeat) {
  Command c = parse_command_line({"query", "--repeat", "1000", "Q1AAA", "q2bbb"});
  EXPECT_EQ(c.kind, Command::Kind::kQuery);
  // Call signs are passed on as typed; the parser does not raise "q2bbb" to upper case.
  EXPECT_EQ(c.calls, (Args{"Q1AAA", "q2bbb"}));
  EXPECT_EQ(c.repeat, 1000);
}

TEST(CallbookdCommandLine, ReplaceDryRunShowAndStats) {
  Command replace = parse_command_line({"import", "--db", "cb.db", "--replace", "--uls", "EN.dat"});
  EXPECT_TRUE(replace.replace);
  EXPECT_FALSE(replace.dry_run);
  // The same line without --dry-run is refused further down for want of --db.
  Command dry = parse_command_line({"import", "--dry-run", "a.csv"});
  EXPECT_TRUE(dry.dry_run);
  EXPECT_EQ(dry.db, "") << "a dry run needs no database";
  Command show = parse_command_line({"show", "--db", "cb.db", "Q1AAA", "q2bbb"});
  EXPECT_EQ(show.kind, Command::Kind::kShow);
  EXPECT_EQ(show.calls, (Args{"Q1AAA", "q2bbb"}));
  Command stats = parse_command_line({"stats", "--dir", "/tmp/s", "--mux", "12"});
  EXPECT_EQ(stats.kind, Command::Kind::kStats);
  EXPECT_EQ(stats.dir, "/tmp/s");
  EXPECT_EQ(stats.mux, 12u);
}

TEST(CallbookdCommandLine, HelpAndVersionWhenAsked) {
  EXPECT_EQ(parse_command_line({"--help"}).kind, Command::Kind::kHelp);
  EXPECT_EQ(parse_command_line({"--version"}).kind, Command::Kind::kVersion);
}

TEST(CallbookdCommandLine, WrongCommandLinesAreRefused) {
  // The multiplex number has to fit one byte and not be zero, hence 0 and 256 as the nearest wrong
  // values; "12x" shows that digits followed by other text are not cut to 12. Several cases give
  // an option that is right for another command, such as --uls with serve or --db with query: each
  // command takes its own options and refuses the rest. --replace and --dry-run exclude each
  // other.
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
      {"import", "--db", "x", "--replace", "--dry-run", "a.csv"},
      {"import", "--replace", "a.csv"},
      {"show", "Q1AAA"},
      {"show", "--db", "x"},
      {"show", "--db", "x", "--replace", "Q1AAA"},
      {"stats", "Q1AAA"},
      {"stats", "--dry-run"},
  };
  for (const Args& args : cases) {
    // The arguments are joined for the failure message, as the cases carry no names of their own.
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    // The type counts: another exception, say one let through from a number conversion, fails the
    // test too.
    EXPECT_THROW(parse_command_line(args), Error) << shown;
  }
}

}  // namespace
}  // namespace vandrel::callbook
