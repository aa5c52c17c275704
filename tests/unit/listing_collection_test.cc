/*
 * Checks how the matches of a folder search become listing entries, with an in-memory environment
 * in place of a disk. A helper fills that environment with file contents and a scripted search
 * answer, collect_listing turns the answer into text entries under a size limit, and the tests
 * compare the entries, the over-limit count and what the environment recorded. Sorting is tested
 * apart, because collecting keeps the search order.
 */
#include "services/listing_collection.h"

#include <gtest/gtest.h>

#include "services/listing_columns.h"
#include "support/memory_env.h"

namespace vandrel::services {
namespace {

using testing::MemoryEnv;

// Puts files of the given sizes into F:\AREA\ and makes the search for
// `pattern` return them in the given order.
MemoryEnv area_with(const std::vector<std::pair<std::string, size_t>>& files,
                          const std::string& pattern = "*.*") {
  MemoryEnv env;
  std::vector<std::string> names;
  for (const auto& [name, size] : files) {
    // The size is carried by the length of the content: {"A.ZIP", 200} is stored as 200 bytes.
    env.files["F:\\AREA\\" + name] = std::string(size, 'x');
    names.push_back(name);
  }
  // Folder and pattern form one key, so a test has to collect with the same pair it set up here.
  env.searches["F:\\AREA\\" + pattern] = names;
  return env;
}

TEST(ListingCollection, GathersEntriesInTheSearchOrder) {
  MemoryEnv env = area_with({{"B.ZIP", 10}, {"A.ZIP", 200}});
  ListingCollection found = collect_listing(env, "F:\\AREA\\", "*.*", 500);
  EXPECT_EQ(found.entries, (std::vector<std::string>{"B.ZIP        10", "A.ZIP        200"}));
  EXPECT_EQ(found.over_limit_count, 0);
  EXPECT_EQ(env.searched, std::vector<std::string>{"F:\\AREA\\*.*"});
}

TEST(ListingCollection, FilesOverTheLimitAreCountedAndPassedOver) {
  struct Case {
    const char* name;
    std::string pattern;
    std::vector<std::pair<std::string, size_t>> files;
    std::vector<std::string> entries;
    int over;
  };
  const Case cases[] = {
      {"one byte over is left out, exactly at the limit is listed", "*.*",
       {{"AT.TXT", 500}, {"OVER.TXT", 501}}, {"AT.TXT       500"}, 1},
      // The first match is treated like every later one, whatever the
      // pattern: no bare name, no early end.
      {"first match over the limit under *.*", "*.*",
       {{"BIG.ZIP", 900}, {"SMALL.ZIP", 5}}, {"SMALL.ZIP    5"}, 1},
      {"first match over the limit under another pattern", "*.ZIP",
       {{"BIG.ZIP", 900}, {"SMALL.ZIP", 5}}, {"SMALL.ZIP    5"}, 1},
      {"every match over the limit", "*.ZIP", {{"BIG.ZIP", 900}, {"HUGE.ZIP", 901}}, {}, 2},
      {"no match", "*.ZIP", {}, {}, 0},
  };
  for (const Case& c : cases) {
    MemoryEnv env = area_with(c.files, c.pattern);
    ListingCollection found = collect_listing(env, "F:\\AREA\\", c.pattern, 500);
    EXPECT_EQ(found.entries, c.entries) << c.name;
    EXPECT_EQ(found.over_limit_count, c.over) << c.name;
  }
}

TEST(ListingCollection, StopsAtTwoHundredEntries) {
  std::vector<std::pair<std::string, size_t>> files;
  for (int i = 0; i < 205; ++i) {
    std::string name = "F";
    name += std::to_string(1000 + i);
    files.emplace_back(name, 1);
  }
  // BIG comes right after F1009, well before the cap: it is measured and counted as over the limit
  // but takes no entry slot. The 200 entries are therefore F1000 to F1199, and 200 + 1 files are
  // measured.
  files.insert(files.begin() + 10, {"BIG", 1000});
  MemoryEnv env = area_with(files);
  ListingCollection found = collect_listing(env, "F:\\AREA\\", "*.*", 500);
  ASSERT_EQ(found.entries.size(), kMaxListingEntries);
  EXPECT_EQ(found.entries.back(), "F1199        1");
  EXPECT_EQ(found.over_limit_count, 1);
  EXPECT_EQ(env.measured.size(), 201u) << "no file after the 200th entry is measured";
}

TEST(ListingCollection, AMeasuringErrorPassesThrough) {
  MemoryEnv env;
  // The search names a file that has no content behind it, so measuring it fails.
  env.searches["F:\\AREA\\*.*"] = {"GONE.TXT"};
  EXPECT_THROW(collect_listing(env, "F:\\AREA\\", "*.*", 500), Error);
}

// The blank that pads a name (20h) is below '-' (2Dh), '.' (2Eh) and '1' (31h), which puts A
// before A-B, A.ZIP and A1. The byte C4h has to count as 196: taken as a signed char it would be
// negative and come first.
TEST(ListingCollection, SortsByUnsignedBytesShorterNamesFirst) {
  std::vector<std::string> entries = {
      listing_entry("AB.ZIP", 1), listing_entry("A.ZIP", 2),  listing_entry("A-B", 3),
      listing_entry("A1", 4),     listing_entry("\xC4.TXT", 5), listing_entry("A", 6),
  };
  sort_listing(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{
                         listing_entry("A", 6), listing_entry("A-B", 3), listing_entry("A.ZIP", 2),
                         listing_entry("A1", 4), listing_entry("AB.ZIP", 1), listing_entry("\xC4.TXT", 5)}));
}

}  // namespace
}  // namespace vandrel::services
