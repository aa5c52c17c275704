// callbookd's store and its imports, on SQLite files in a temporary folder.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "callbookd/call_sign.h"
#include "callbookd/callbook_store.h"
#include "callbookd/import_target.h"
#include "callbookd/importer.h"
#include "callbookd/sorted_puts.h"
#include "callbookd/uls_record.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "callbook-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    db_ = (dir_ / "callbook.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Imports as `callbookd import` does: all of it, or (a bad row, an
  // error) nothing.
  ImportCount import(const std::string& text, bool replace = false, bool uls = false) {
    ImportTarget target(db_, replace);
    target.store().start_file("names", uls ? "uls" : "csv", target.replaces());
    std::istringstream in(text);
    ImportCount count = uls ? import_uls(&target.store(), in) : import_csv(&target.store(), in, "names.csv");
    if (count.bad > 0 && !uls) {
      throw Error(kIllegalFunctionCall, "line " + std::to_string(count.bad_rows[0].line) + ": " +
                                            count.bad_rows[0].why);
    }
    target.store().finish_file(count.stored);
    target.finish();
    return count;
  }
  ImportCount import_en(const std::string& text, bool replace = false) { return import(text, replace, true); }

  // The folder's files and their sizes.
  std::map<std::string, uintmax_t> listing() const {
    std::map<std::string, uintmax_t> files;
    for (const auto& item : fs::directory_iterator(dir_)) {
      files[item.path().filename().string()] = item.is_regular_file() ? item.file_size() : 0;
    }
    return files;
  }

  std::optional<std::string> find(const std::string& call) {
    CallbookStore store(db_, CallbookStore::Access::kLookup);
    return store.find(call);
  }

  fs::path dir_;
  std::string db_;
};

// The count leaves out the header and the empty line, so two rows remain. Blanks around the call
// sign go, and the quoted comma stays part of the name.
TEST_F(StoreTest, CsvRowsAreStoredUnderUpperCaseCallSigns) {
  ImportCount count = import("call,name\r\nq1aaa,John Smith\r\n  Q2BBB , \"Brien, Pat\" \r\n\r\n");
  EXPECT_EQ(count.stored, 2);
  EXPECT_EQ(find("Q1AAA"), "John Smith");
  EXPECT_EQ(find("Q2BBB"), "Brien, Pat");
  EXPECT_EQ(find("q1aaa"), std::nullopt) << "lookups are made with upper-case call signs";
  EXPECT_EQ(find("Q9ZZZ"), std::nullopt);
}

TEST_F(StoreTest, AHeaderIsOnlyTheFirstRow) {
  import("CALL , Name\nq1aaa,John\ncall,name\n");
  EXPECT_EQ(find("CALL"), "name") << "a later call,name row is data";
  EXPECT_EQ(find("Q1AAA"), "John");
}

TEST_F(StoreTest, ALaterImportUpdatesAStoredCallSign) {
  import("Q1AAA,John\nQ2BBB,Pat\n");
  import("q1aaa,Johnny\n");
  EXPECT_EQ(find("Q1AAA"), "Johnny");
  EXPECT_EQ(find("Q2BBB"), "Pat");
  CallbookStore store(db_, CallbookStore::Access::kLookup);
  EXPECT_EQ(store.held().calls, 2);
}

// Each control character becomes one blank, so CR LF leaves two. Kept as it was, the line end
// would put "/EX" on a line of its own, the text that closes a message.
TEST_F(StoreTest, NamesCannotCarryControlCharacters) {
  import("Q1AAA,\"John\r\n/EX\"\nQ2BBB,\"A\x01\x7F" "B\"\n");
  EXPECT_EQ(find("Q1AAA"), "John  /EX");
  EXPECT_EQ(find("Q2BBB"), "A  B");
}

// The quotes would end an SQL literal if the values were pasted into a statement; they must come
// back unchanged and the table must survive.
TEST_F(StoreTest, CallSignsAndNamesThatLookLikeSqlAreData) {
  import("\"Q1AAA'--\",\"x'); DROP TABLE callbook; --\"\n");
  EXPECT_EQ(find("Q1AAA'--"), "x'); DROP TABLE callbook; --");
}

TEST_F(StoreTest, BadRowsStopTheImportAndNothingOfItIsKept) {
  import("Q1AAA,John\n");
  struct Case {
    const char* what;
    std::string csv;
    const char* where;
  };
  const Case cases[] = {
      {"one field", "Q2BBB,Pat\nQ3CCC\n", "line 2"},
      {"three fields", "Q2BBB,Pat,extra\n", "line 1"},
      {"empty call sign", "Q2BBB,Pat\n ,Nobody\n", "line 2"},
      {"blank inside the call sign", "Q2 BBB,Pat\n", "line 1"},
      {"call sign too long", std::string(kMaxCallSize + 1, 'Q') + ",Pat\n", "line 1"},
      {"unclosed quote", "Q2BBB,\"Pat\n", "line 1"},
      {"a bad row after good ones", "Q2BBB,Pat\nQ5EEE,Eve\nQ6 FFF,Bad\nQ7GGG,Gus\n", "line 3"},
  };
  for (const Case& c : cases) {
    try {
      import(c.csv);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(e.detail().find(c.where), std::string::npos) << c.what << ": " << e.detail();
    }
    EXPECT_EQ(find("Q2BBB"), std::nullopt) << c.what << ": half an import was kept";
    EXPECT_EQ(find("Q1AAA"), "John") << c.what;
  }
}

TEST_F(StoreTest, UlsLicenseesGiveTheFirstName) {
  ImportCount count = import_en(
      "EN|3302917|||K1ABC|L|L00123|SMITH, JOHN Q|JOHN|Q|SMITH|||||\r\n"
      "EN|3302918|||W1AW|L|L00124|ARRL INC||||||||\r\n"   // a club: no first name
      "EN|3302919|||n0xyz|L|L00125|DOE, JANE|Jane||DOE\n"
      "HD|3302917|||K1ABC\r\n"                            // another record type
      "EN|short|line\r\n");
  EXPECT_EQ(count.stored, 3);
  EXPECT_EQ(count.no_name, 1);
  EXPECT_EQ(count.passed, 1);
  ASSERT_EQ(count.bad, 1);
  EXPECT_EQ(count.bad_rows[0].line, 5);
  EXPECT_EQ(find("K1ABC"), "JOHN");
  EXPECT_EQ(find("N0XYZ"), "Jane");
  EXPECT_EQ(find("W1AW"), "") << "held, without a name";
}

// The licensee's row names the holder, the newest one wins, and rows of the
// licence's other entities (the contact of a club) never name it.
TEST_F(StoreTest, TheCurrentLicenseeNamesTheCallOrNoOneDoes) {
  struct Case {
    const char* what;
    std::string en;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"re-issued to a club (a newer licensee row without first name)",
       "EN|1|||K1ABC|L|L1|SMITH, JOHN|JOHN||SMITH\nEN|9|||K1ABC|L|L9|HILLTOP ARC||||\n", ""},
      {"a club's contact row after the club", "EN|1|||K1ABC|L|L1|HILLTOP ARC||||\nEN|1|||K1ABC|CL|L1|DOE, JANE|JANE||DOE\n", ""},
      {"a club's contact row before the club", "EN|1|||K1ABC|CL|L1|DOE, JANE|JANE||DOE\nEN|1|||K1ABC|L|L1|HILLTOP ARC||||\n", ""},
      {"a contact row after a licensee with a name", "EN|1|||K1ABC|L|L1|SMITH, JOHN|JOHN||SMITH\nEN|1|||K1ABC|CE|L1|DOE, JANE|JANE||DOE\n", "JOHN"},
      {"re-issued to a person", "EN|1|||K1ABC|L|L1|HILLTOP ARC||||\nEN|9|||K1ABC|L|L9|DOE, JANE|JANE||DOE\n", "JANE"},
      {"a contact row alone", "EN|1|||K2ABC|L|L1|X, BOB|BOB||X\nEN|1|||K1ABC|CL|L1|DOE, JANE|JANE||DOE\n", std::nullopt},
  };
  for (const Case& c : cases) {
    import_en(c.en, true);
    EXPECT_EQ(find("K1ABC"), c.name) << c.what;
  }
  // A change file merged over the callbook: the call re-issued to a club
  // loses its old holder's name.
  import_en("EN|1|||K1ABC|L|L1|SMITH, JOHN|JOHN||SMITH\nEN|2|||K2ABC|L|L2|X, BOB|BOB||X\n", true);
  import_en("EN|9|||K1ABC|L|L9|HILLTOP ARC||||\n");
  EXPECT_EQ(find("K1ABC"), "");
  EXPECT_EQ(find("K2ABC"), "BOB") << "a merge keeps the calls the change file does not hold";
}

TEST_F(StoreTest, InCsvTheLastRowWinsAndAnEmptyNameRemovesTheName) {
  import("Q1AAA,John\nQ2BBB,Pat\n");
  import("Q1AAA,\nQ2BBB,Patricia\nQ2BBB,\"\"\nQ3CCC,Old\nQ3CCC,New\n");
  EXPECT_EQ(find("Q1AAA"), "");
  EXPECT_EQ(find("Q2BBB"), "");
  EXPECT_EQ(find("Q3CCC"), "New");
}

TEST_F(StoreTest, AReplaceMakesTheCallbookExactlyTheFile) {
  import("Q1AAA,John\nQ2BBB,Pat\n");
  import("Q2BBB,Patricia\nQ3CCC,Cid\n", true);
  EXPECT_EQ(find("Q1AAA"), std::nullopt) << "a call the full file no longer holds goes";
  EXPECT_EQ(find("Q2BBB"), "Patricia");
  EXPECT_EQ(find("Q3CCC"), "Cid");
  EXPECT_EQ(listing(), (std::map<std::string, uintmax_t>{{"callbook.db", fs::file_size(db_)}}))
      << "nothing beside the callbook";
  CallbookStore store(db_, CallbookStore::Access::kLookup);
  auto last = store.last_import();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(last[0].replaced);
  EXPECT_EQ(last[0].run, 2) << "the numbers of the imports go on in the new file";
  EXPECT_EQ(last[0].rows, 2);
  auto entry = store.entry("Q3CCC");
  ASSERT_TRUE(entry && entry->from);
  EXPECT_EQ(entry->from->run, 2);
}

// A merge that opened the callbook before a replace switched another file
// in must not write to the one put aside: it tells, so that it starts again.
TEST_F(StoreTest, AMergeSeesThatTheCallbookWasReplacedUnderIt) {
  import("Q1AAA,John\n");
  CallbookStore waiting(db_, CallbookStore::Access::kImport);
  EXPECT_TRUE(waiting.still_at_path());
  import("Q2BBB,Pat\n", true);
  EXPECT_FALSE(waiting.still_at_path());
  EXPECT_THROW(waiting.begin(), Error);
  import("Q3CCC,Cid\n");  // a merge now goes to the new callbook
  EXPECT_EQ(find("Q3CCC"), "Cid");
  EXPECT_EQ(find("Q2BBB"), "Pat");
}

// A replace made by another user (root, by mistake) leaves the callbook
// with the owner and the mode it had, so that the service goes on with it.
TEST_F(StoreTest, AReplaceKeepsTheOwnerAndTheModeOfTheCallbook) {
  import("Q1AAA,John\n");
  ASSERT_EQ(::chmod(db_.c_str(), 0640), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(db_.c_str(), 4321, 4322), 0);
  }
  import("Q2BBB,Pat\n", true);
  struct stat info {};
  ASSERT_EQ(::stat(db_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
}

// An import into a database of another program, or into a file that is no
// database, changes nothing of it: not its tables, not its log mode.
TEST_F(StoreTest, AnotherProgramsDatabaseIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    const char* sql;  // what the other program made; null: a text file
  };
  const Case cases[] = {
      {"a table of its own", "CREATE TABLE log(x)"},
      {"its own table beside a callbook",
       "CREATE TABLE callbook (call TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID; CREATE TABLE t(x)"},
      {"a table named callbook of other columns", "CREATE TABLE callbook (id INTEGER, call TEXT)"},
      {"a trigger on a callbook",
       "CREATE TABLE callbook (call TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID;"
       " CREATE TRIGGER t AFTER INSERT ON callbook BEGIN SELECT 1; END"},
      {"a text file", nullptr},
  };
  for (bool replace : {false, true}) {
    for (const Case& c : cases) {
      fs::remove(db_);
      if (c.sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
        sqlite3_close(db);
      } else {
        std::ofstream(db_) << "call,name\nQ1AAA,John\n";
      }
      std::ifstream in(db_, std::ios::binary);
      std::string before((std::istreambuf_iterator<char>(in)), {});
      try {
        import("Q1AAA,John\n", replace);
        ADD_FAILURE() << c.what << ": imported";
      } catch (const Error& e) {
        EXPECT_EQ(e.number(), kFileAlreadyExists) << c.what << ": " << e.detail();
      }
      std::ifstream again(db_, std::ios::binary);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before) << c.what;
      EXPECT_EQ(listing().size(), 1u) << c.what << ": a file was left beside it";
    }
  }
}

// Whatever an import fails on, the callbook is as it was and nothing of the
// import is left beside it; a first import leaves no database at all.
TEST_F(StoreTest, AFailedImportLeavesNothingBehind) {
  const std::string bad = "Q2BBB,Pat\nQ3 CCC,Bad\n";
  EXPECT_THROW(import(bad), Error);
  EXPECT_TRUE(listing().empty()) << "a first import that fails leaves no file";

  import("Q1AAA,John\n");
  auto files = listing();
  std::ifstream in(db_, std::ios::binary);
  std::string before((std::istreambuf_iterator<char>(in)), {});
  for (bool replace : {false, true}) {
    EXPECT_THROW(import(bad, replace), Error);
    EXPECT_EQ(listing(), files) << (replace ? "replace" : "merge");
    std::ifstream again(db_, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
  }
  // The new file of an import that was killed goes with the next import.
  std::string killed = ImportTarget::build_prefix(db_) + "k1ll3d";
  std::ofstream(killed) << "half a database";
  std::ofstream(killed + "-journal") << "its journal";
  import("Q2BBB,Pat\n");
  EXPECT_EQ(listing().count("callbook.db.import-k1ll3d"), 0u);
  EXPECT_EQ(listing().count("callbook.db.import-k1ll3d-journal"), 0u);
}

// A callbook of an earlier version (calls and names alone) takes a merge and
// gets the record of its imports; its rows are told as older than that.
TEST_F(StoreTest, ACallbookOfAnEarlierVersionIsBroughtUpToDate) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; CREATE TABLE callbook (call TEXT PRIMARY KEY NOT NULL,"
                         " name TEXT NOT NULL) WITHOUT ROWID; INSERT INTO callbook VALUES ('Q1AAA', 'John')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  import("Q2BBB,Pat\n");
  CallbookStore store(db_, CallbookStore::Access::kLookup);
  auto old = store.entry("Q1AAA");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->name, "John");
  EXPECT_FALSE(old->from);
  auto added = store.entry("Q2BBB");
  ASSERT_TRUE(added && added->from);
  EXPECT_FALSE(added->from->replaced);
  EXPECT_EQ(added->from->file, "names");
}

// Without a store the rows are only read: every bad row is listed by its
// line (the first hundred) and counted.
TEST_F(StoreTest, ADryRunListsEveryBadRowAndStoresNothing) {
  std::string csv = "call,name\n";
  for (int i = 0; i < 150; ++i) csv += i % 3 == 0 ? "Q1 BAD,x\n" : "Q1AAA,John\n";
  std::istringstream in(csv);
  ImportCount count = import_csv(nullptr, in, "names.csv");
  EXPECT_EQ(count.bad, 50);
  EXPECT_EQ(count.stored, 100);
  ASSERT_EQ(count.bad_rows.size(), 50u);
  EXPECT_EQ(count.bad_rows[1].line, 5);
  EXPECT_EQ(count.bad_rows[1].why, "no usable call sign");
  std::string many;
  for (int i = 0; i < 120; ++i) many += "EN|" + std::to_string(i) + "\n";
  std::istringstream en(many);
  ImportCount uls = import_uls(nullptr, en);
  EXPECT_EQ(uls.bad, 120);
  EXPECT_EQ(uls.bad_rows.size(), kBadRowsListed);
  EXPECT_EQ(uls.bad_rows.back().line, 100);
  EXPECT_FALSE(fs::exists(db_));
}

// The count is of rows taken, not of different call signs: Q2BBB comes three times among the five.
TEST_F(StoreTest, WithinAFileTheLastNameOfACallSignWins) {
  EXPECT_EQ(import("call,name\r\nQ2BBB,First\r\nQ1AAA,Anne\r\nq2bbb,Second\r\nQ0ZZZ,Zed\r\nQ2BBB,Third")
                .stored,
            5);
  EXPECT_EQ(find("Q2BBB"), "Third");
  EXPECT_EQ(find("Q1AAA"), "Anne");
  EXPECT_EQ(find("Q0ZZZ"), "Zed");
}

TEST_F(StoreTest, SortedBatchesKeepTheOrderAddedAcrossTheirEnds) {
  for (size_t batch : {size_t{1}, size_t{12}, size_t{40}, SortedPuts::kBatchBytes}) {
    {
      CallbookStore store(db_, CallbookStore::Access::kBuild);
      store.begin();
      store.start_file("rows", "csv", true);
      SortedPuts puts(store, batch);
      const char* rows[][2] = {{"Q3CCC", "One"}, {"Q1AAA", "Two"}, {"Q3CCC", "Three"},
                               {"Q2BBB", "Four"}, {"Q1AAA", "Five"}, {"Q3CCC", "Six"}};
      for (auto& row : rows) puts.add(row[0], row[1]);
      puts.flush();
      store.commit();
    }
    EXPECT_EQ(find("Q3CCC"), "Six") << batch;
    EXPECT_EQ(find("Q1AAA"), "Five") << batch;
    EXPECT_EQ(find("Q2BBB"), "Four") << batch;
    fs::remove(db_);
  }
}

TEST(UlsRecord, FieldsAreCountedFromOne) {
  auto entry = parse_uls_line("EN|1|2|3|CALL|L|7|8|FIRST|10");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->call, "CALL");
  EXPECT_EQ(entry->entity_type, "L");
  EXPECT_EQ(entry->first_name, "FIRST");
  EXPECT_TRUE(parse_uls_line("EN|1|2|3|CALL|6|7|8|FIRST")) << "nine fields suffice";
  EXPECT_FALSE(parse_uls_line("EN|1|2|3|CALL|6|7|8"));
  EXPECT_FALSE(parse_uls_line("AM|1|2|3|CALL|6|7|8|FIRST"));
}

// Lookups answered together read one snapshot: an import that commits
// meanwhile shows from the next lookup after them on, and its log can be
// emptied then (a snapshot left open would keep the server on old names).
TEST_F(StoreTest, LookupsReadTogetherSeeOneSnapshotAndLetItGo) {
  import("call,name\nQ1AAA,Old\n");
  // This store stays open through the whole test, while each import works over a connection of its
  // own.
  CallbookStore served(db_, CallbookStore::Access::kLookup);
  std::optional<std::string> before, during;
  served.read_together([&] {
    before = served.find("Q1AAA");
    import("call,name\nQ1AAA,New\n");
    // The import has committed by now, but the lookup must still give the name that was current
    // when the group began.
    during = served.find("Q1AAA");
  });
  EXPECT_EQ(before, "Old");
  EXPECT_EQ(during, "Old");
  EXPECT_EQ(served.find("Q1AAA"), "New");
  import("call,name\nQ1AAA,Newer\n");
  // SQLite can empty the log only when no reader still needs it, so size 0 shows the snapshot was
  // released. The file is still there to be measured because the served store is open: the last
  // connection to close would delete it.
  EXPECT_EQ(fs::file_size(db_ + "-wal"), 0u) << "the import's log was emptied";
  served.read_together([&] { during = served.find("Q1AAA"); });
  EXPECT_EQ(during, "Newer");
}

TEST_F(StoreTest, LookingUpNeedsAnExistingCallbook) {
  try {
    CallbookStore store(db_, CallbookStore::Access::kLookup);
    ADD_FAILURE() << "opened a database that does not exist";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kFileNotFound);
  }
  EXPECT_FALSE(fs::exists(db_)) << "a lookup must not create the database";

  // A sound SQLite database without the callbook's table must be refused as well, not just a
  // missing file.
  std::string other = (dir_ / "other.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(CallbookStore(other, CallbookStore::Access::kLookup), Error);
}

// Plain text in place of a database is refused by both kinds of access, so an import does not take
// the file for a new, empty store.
TEST_F(StoreTest, AFileThatIsNoDatabaseIsAnError) {
  { std::ofstream(db_) << "call,name\nQ1AAA,John\n"; }
  EXPECT_THROW(CallbookStore(db_, CallbookStore::Access::kLookup), Error);
  EXPECT_THROW(CallbookStore(db_, CallbookStore::Access::kImport), Error);
}

}  // namespace
}  // namespace vandrel::callbook
