#include "services/parallel_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "phrase_reference.h"
#include "platform/error.h"
#include "support/string_file.h"

namespace vandrel::services {
namespace {

using testing::reference_matching_lines;
using Lines = std::vector<std::string>;

// Files in memory, read in pieces of an odd size, or held whole.
std::unique_ptr<platform::InputFile> memory_file(std::string data, bool held,
                                                 size_t fail_after = std::string::npos) {
  return std::make_unique<testing::StringInputFile>(std::move(data),
                                                   held ? testing::kHeldInMemory : 7919, fail_after);
}

Lines lines_of(const ScannedLines& scanned) {
  Lines lines;
  for (size_t i = 0; i < scanned.size(); ++i) lines.emplace_back(scanned[i]);
  return lines;
}

// Index text of about `size` bytes with the phrase here and there.
std::string index_text(std::mt19937& random, size_t size) {
  const char* words[] = {"zeppelin", "ZEPPELIN", "radio", "packet", "x", "\r\n", "\n", "  "};
  std::string text;
  while (text.size() < size) {
    text += words[random() % 8];
    text += ' ';
  }
  return text;
}

TEST(ParallelScan, EveryFileGivesItsLinesInTheOrderAdded) {
  std::mt19937 random(7);
  struct File {
    std::string data;
    bool held;
    bool missing;
  };
  std::vector<File> files;
  for (int i = 0; i < 14; ++i) {
    // Small and large, streamed and held, and now and then none at all.
    size_t size = i % 3 == 0 ? ParallelScan::kLargeFile + random() % 300000 : random() % 5000;
    files.push_back({index_text(random, size), i % 4 == 1, i % 5 == 4});
  }
  // Also with small files first, queued before any worker has started.
  std::vector<File> small_first(files.begin() + 1, files.end());
  small_first.push_back(files.front());
  struct Case {
    unsigned workers;
    const std::vector<File>& files;
  } cases[] = {{0, files}, {1, files}, {4, files}, {4, small_first}};
  for (const Case& c : cases) {
    const unsigned workers = c.workers;
    const std::vector<File>& files = c.files;
    ParallelScan scan("ZEPPELIN", UINT64_MAX, workers);
    // Files are added a few ahead of the one taken, as the search does.
    size_t added = 0;
    for (size_t taken = 0; taken < files.size(); ++taken) {
      while (added < files.size() && scan.waiting() < 3) {
        const File& f = files[added++];
        scan.add(f.missing ? nullptr : memory_file(f.data, f.held));
      }
      ScannedLines got = scan.take();
      const File& f = files[taken];
      Lines expected = f.missing ? Lines{} : reference_matching_lines(f.data, "ZEPPELIN");
      EXPECT_EQ(lines_of(got), expected) << "file " << taken << ", workers " << workers;
      EXPECT_FALSE(got.error);
    }
  }
}

TEST(ParallelScan, AReadErrorKeepsTheLinesBeforeIt) {
  std::string large(ParallelScan::kLargeFile, '.');
  large = "zeppelin 1\r\n" + large + "\r\nzeppelin 2\r\n" + large + "\r\nzeppelin 3\r\n";
  for (unsigned workers : {0u, 2u}) {
    ParallelScan scan("ZEPPELIN", UINT64_MAX, workers);
    scan.add(memory_file(large, false, large.size() / 2 + 100));
    scan.add(memory_file("zeppelin after\r\n", false));
    ScannedLines failed = scan.take();
    EXPECT_EQ(lines_of(failed), (Lines{"zeppelin 1", "zeppelin 2"})) << workers;
    EXPECT_TRUE(failed.error) << workers;
    EXPECT_EQ(lines_of(scan.take()), Lines{"zeppelin after"}) << workers;
  }
}

TEST(ParallelScan, AFileStopsAfterTheLineThatPassesEnoughBytes) {
  std::string filler(ParallelScan::kLargeFile, '.');
  std::string data = "zeppelin aa\r\nzeppelin bb\r\nzeppelin cc\r\n" + filler + "\r\nzeppelin dd\r\n";
  for (unsigned workers : {0u, 2u}) {
    // 11 bytes a line: the second line brings the file to 22, past 15.
    ParallelScan scan("ZEPPELIN", 15, workers);
    scan.add(memory_file(data, false));
    scan.add(memory_file("zeppelin next\r\n", true));
    EXPECT_EQ(lines_of(scan.take()), (Lines{"zeppelin aa", "zeppelin bb"})) << workers;
    EXPECT_EQ(lines_of(scan.take()), Lines{"zeppelin next"}) << workers;
  }
}

TEST(ParallelScan, FilesNotTakenAreLeftCleanly) {
  // A search that stops early (the cap) leaves files queued and scanning.
  std::mt19937 random(3);
  std::string large = index_text(random, 2 * ParallelScan::kLargeFile);
  ParallelScan scan("ZEPPELIN", UINT64_MAX, 4);
  for (int i = 0; i < 6; ++i) scan.add(memory_file(large, false));
  EXPECT_FALSE(lines_of(scan.take()).empty());
  EXPECT_EQ(scan.waiting(), 5u);
}

}  // namespace
}  // namespace vandrel::services
