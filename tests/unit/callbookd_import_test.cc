// callbookd's store and its imports, on SQLite files in a temporary folder.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "callbookd/call_sign.h"
#include "callbookd/callbook_store.h"
#include "callbookd/importer.h"
#include "callbookd/sorted_puts.h"
#include "callbookd/uls_record.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder and database path. The helpers open a new store for
// every call, so what find returns has gone through the file and not through the state of an open
// store.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "callbook-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    db_ = (dir_ / "callbook.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs one import in one transaction. When import_csv throws, commit is not reached and the
  // store is destroyed with the transaction open, which drops the rows already put.
  ImportCount import(const std::string& csv) {
    CallbookStore store(db_, CallbookStore::Access::kImport);
    std::istringstream in(csv);
    store.begin();
    ImportCount count = import_csv(store, in, "names.csv");
    store.commit();
    return count;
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

// The size of 2 shows that the second import replaced the row of Q1AAA and did not add another.
TEST_F(StoreTest, ALaterImportUpdatesAStoredCallSign) {
  import("Q1AAA,John\nQ2BBB,Pat\n");
  import("q1aaa,Johnny\n");
  EXPECT_EQ(find("Q1AAA"), "Johnny");
  EXPECT_EQ(find("Q2BBB"), "Pat");
  CallbookStore store(db_, CallbookStore::Access::kLookup);
  EXPECT_EQ(store.size(), 2);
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
  // In several cases the good row Q2BBB comes before the bad one, so it has been read when the
  // import fails; finding it afterwards would mean a partial import was kept. The long call sign
  // is just one character over the limit.
  const Case cases[] = {
      {"one field", "Q2BBB,Pat\nQ3CCC\n", "line 2"},
      {"three fields", "Q2BBB,Pat,extra\n", "line 1"},
      {"empty call sign", "Q2BBB,Pat\n ,Nobody\n", "line 2"},
      {"blank inside the call sign", "Q2 BBB,Pat\n", "line 1"},
      {"call sign too long", std::string(kMaxCallSize + 1, 'Q') + ",Pat\n", "line 1"},
      {"unclosed quote", "Q2BBB,\"Pat\n", "line 1"},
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

// Stored are K1ABC and N0XYZ, the latter made upper-case. The three skipped are the club without a
// first name, the HD record and the EN line with too few fields; unlike bad CSV rows, they do not
// stop the import.
TEST_F(StoreTest, UlsEntitiesGiveTheFirstName) {
  std::istringstream en(
      "EN|3302917|||K1ABC|L|L00123|SMITH, JOHN Q|JOHN|Q|SMITH|||||\r\n"
      "EN|3302918|||W1AW|B|L00124|ARRL INC||||||||\r\n"   // a club: no first name
      "EN|3302919|||n0xyz|L|L00125|DOE, JANE|Jane||DOE\n"
      "HD|3302917|||K1ABC\r\n"                            // another record type
      "EN|short|line\r\n");
  CallbookStore store(db_, CallbookStore::Access::kImport);
  ImportCount count = import_uls(store, en);
  EXPECT_EQ(count.stored, 2);
  EXPECT_EQ(count.skipped, 3);
  EXPECT_EQ(store.find("K1ABC"), "JOHN");
  EXPECT_EQ(store.find("N0XYZ"), "Jane");
  EXPECT_EQ(store.find("W1AW"), std::nullopt);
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

// The rows hold 52 bytes of text, so sizes 1, 12 and 40 are too small for all of them and repeats
// of a call sign can fall in different batches. Within a batch, sorting must keep equal call signs
// in the order added, or an older name could win.
TEST_F(StoreTest, SortedBatchesKeepTheOrderAddedAcrossTheirEnds) {
  for (size_t batch : {size_t{1}, size_t{12}, size_t{40}, SortedPuts::kBatchBytes}) {
    {
      CallbookStore store(db_, CallbookStore::Access::kImport);
      store.begin();
      SortedPuts puts(store, batch);
      const char* rows[][2] = {{"Q3CCC", "One"}, {"Q1AAA", "Two"}, {"Q3CCC", "Three"},
                               {"Q2BBB", "Four"}, {"Q1AAA", "Five"}, {"Q3CCC", "Six"}};
      for (auto& row : rows) puts.add(row[0], row[1]);
      // Rows still waiting in the last batch reach the store only here, so this must come before
      // the commit.
      puts.flush();
      store.commit();
    }
    EXPECT_EQ(find("Q3CCC"), "Six") << batch;
    EXPECT_EQ(find("Q1AAA"), "Five") << batch;
    EXPECT_EQ(find("Q2BBB"), "Four") << batch;
    // Removed so that the next batch size starts without the rows of this one; the block above has
    // closed the store by then.
    fs::remove(db_);
  }
}

// Counting "EN" as field 1, the call sign is field 5 and the first name field 9, so a line of
// eight fields is refused.
TEST(UlsRecord, FieldsAreCountedFromOne) {
  auto entry = parse_uls_line("EN|1|2|3|CALL|6|7|8|FIRST|10");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->call, "CALL");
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
