// Rotated logs compressed by logrotate read like plain ones, also when
// gzip members follow one another; damaged or cut compressed data are an
// error of that file, and a plain file passes through unchanged.

#include <gtest/gtest.h>

#include "platform/error.h"
#include "report/compressed_input.h"
#include "base/line_reader.h"
#include "support/gzipped.h"
#include "support/string_file.h"

namespace vandrel::report {
namespace {

using testing::gzipped;

// Reads the bytes in portions of the given piece size and puts a bar after each line, so that line
// bounds show in the result: no input gives no bar, one unended line gives one.
std::string read_all(const std::string& bytes, size_t piece) {
  LineReader in(decompressing(testing::string_file(bytes, piece), "LOG"));
  std::string lines;
  while (!in.at_end()) {
    lines += in.read_line();
    lines += '|';
  }
  return lines;
}

std::string big_log() {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "12-24-2026 21:07:45  Q1AAA FIND " + std::to_string(i) + " ** OK **\r\n";
  return text;
}

TEST(ReportCompressedInput, ReadsPlainAndCompressedLogsAlike) {
  const std::string log = big_log();
  const std::string expected = read_all(log, 1 << 20);
  // Byte 1000 falls inside a line, so that line has to be joined across the two gzip members.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", log},
      {"gzip", gzipped(log)},
      {"two gzip members", gzipped(log.substr(0, 1000)) + gzipped(log.substr(1000))},
  };
  for (const Case& c : cases) {
    // Reads of one byte split even the two-byte gzip mark; the largest holds the whole plain log,
    // just under 1 MiB.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      EXPECT_EQ(read_all(c.bytes, piece), expected) << c.name << ", reads of " << piece;
    }
  }
  EXPECT_EQ(read_all("", 1), "");
  // A lone first byte of the gzip mark is still plain text.
  EXPECT_EQ(read_all("\x1f", 1), "\x1f|");
}

TEST(ReportCompressedInput, DamagedDataAreAnErrorOfTheFile) {
  std::string whole = gzipped(big_log());
  std::string cut = whole.substr(0, whole.size() / 2);
  std::string damaged = whole;
  // The gzip mark at the start stays intact, so the file is still taken for compressed data.
  for (size_t i = 20; i < 60; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x55);
  for (const std::string& bytes : {cut, damaged}) {
    try {
      read_all(bytes, 4096);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), kDeviceIoError);
      // The message must carry the name given to decompressing().
      EXPECT_NE(e.detail().find("LOG: compressed data"), std::string::npos) << e.detail();
    }
  }
}

}  // namespace
}  // namespace vandrel::report
