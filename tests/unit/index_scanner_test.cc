/*
 * Checks that IndexScanner hands its sink each line holding the phrase, once, in file order and
 * without its line end, however the data is cut up. The first three tests go through scan_all,
 * which feeds a string as a file in reads of a chosen size and collects the lines. A table fixes
 * the rules, and random files are compared with a plain reference search. The last two tests cover
 * a sink that stops the scan and a read error.
 */
#include "services/index_scanner.h"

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

using testing::kHeldInMemory;
using MemoryFile = testing::StringInputFile;
constexpr size_t kHeld = kHeldInMemory;

// The sink copies each line out of its view and returns true, so that the scan goes on.
std::vector<std::string> scan_all(IndexScanner& scanner, const std::string& data, size_t chunk) {
  MemoryFile file(data, chunk);
  std::vector<std::string> lines;
  scanner.scan(file, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

struct ScanCase {
  const char* name;
  std::string data;
  std::string phrase;
  std::vector<std::string> expected;
};

TEST(IndexScanner, HandsOutTheMatchingLines) {
  const ScanCase cases[] = {
      {"CR LF lines", "PACKET.ZIP radio\r\nOTHER.ZIP\r\nMORE.ZIP packet\r\n", "PACKET",
       {"PACKET.ZIP radio", "MORE.ZIP packet"}},
      {"lone LF lines", "a packet\nnone\npacket b\n", "PACKET", {"a packet", "packet b"}},
      {"lone CR lines", "a packet\rnone\rpacket b\r", "PACKET", {"a packet", "packet b"}},
      {"line ends mixed", "one x\r\ntwo x\rthree x\nfour x", "X", {"one x", "two x", "three x", "four x"}},
      {"last line without line end", "none\r\nlast packet", "PACKET", {"last packet"}},
      {"a line with two places is handed out once", "packet packet\r\n", "PACKET", {"packet packet"}},
      {"a match cannot span a line end", "pack\r\net\r\n", "PACKET", {}},
      {"phrase of two words", "PACKET RADIO\r\nPACKET  RADIO\r\nRADIO PACKET\r\n", "PACKET RADIO",
       {"PACKET RADIO"}},
      {"empty phrase: every line that is not empty", "a\r\n\r\n\rb\n\nc", "", {"a", "b", "c"}},
      {"empty phrase, empty file", "", "", {}},
      {"empty phrase, only line ends", "\r\n\r\n\n\r", "", {}},
      {"empty file", "", "X", {}},
      {"lines keep their own case and blanks", "  MiXeD  Packet  \r\n", "PACKET", {"  MiXeD  Packet  "}},
      {"high bytes are matched as they are", "caf\xE9\r\nCAF\xC9\r\n", "CAF\xC9", {"CAF\xC9"}},
      {"a phrase holding a line end matches nothing", "a\r\nb\r\n", "A\r\nB", {}},
  };
  // Chunk and buffer sizes small enough to cut every case in odd places.
  const size_t chunks[] = {1, 2, 3, 7, 1 << 20, kHeld};
  // A buffer of 4 is shorter than the phrase PACKET, 6 bytes, so no result may depend on a phrase
  // or a line fitting in.
  const size_t buffers[] = {4, 5, 16, IndexScanner::kDefaultBufferSize};
  for (const ScanCase& c : cases) {
    for (size_t buffer : buffers) {
      for (size_t chunk : chunks) {
        IndexScanner scanner(c.phrase, buffer);
        EXPECT_EQ(scan_all(scanner, c.data, chunk), c.expected)
            << c.name << " (buffer " << buffer << ", chunk " << chunk << ")";
      }
    }
  }
}

TEST(IndexScanner, AgreesWithThePlainSearchOnRandomFiles) {
  // The literal is split before the 1 because \xE11 would be read as one escape. Four of the 13
  // characters are line ends, so lines are short and often empty.
  const std::string alphabet = "aAbBzZ \r\n\r\n\xE1" "1";
  std::mt19937 random(4);
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string phrase = pick(random() % 4);
    // The empty phrase stands in here, which selects each line that is not empty.
    if (phrase.find_first_of("\r\n") != std::string::npos) phrase.clear();
    std::string data = pick(random() % 300);
    size_t buffer = 1 + random() % 40;
    size_t chunk = round % 10 == 0 ? kHeld : 1 + random() % 50;
    IndexScanner scanner(phrase, buffer);
    ASSERT_EQ(scan_all(scanner, data, chunk), reference_matching_lines(data, phrase))
        << "phrase '" << phrase << "' data '" << data << "' buffer " << buffer << " chunk " << chunk;
  }
}

TEST(IndexScanner, OneScannerServesFileAfterFile) {
  IndexScanner scanner("X", 8);
  // The line has 41 bytes and its only x is the last, so it must come whole through a buffer of 8.
  // Were any of it left behind, the second scan would not give x1 alone.
  EXPECT_EQ(scan_all(scanner, "a long line without an end that ends in x", 3),
            std::vector<std::string>{"a long line without an end that ends in x"});
  EXPECT_EQ(scan_all(scanner, "x1\r\nnone\r\n", 3), (std::vector<std::string>{"x1"}));
}

TEST(IndexScanner, StopsWhenTheSinkSaysSo) {
  IndexScanner scanner("X");
  // All 12 bytes fit in one read, so x3 may already be there when the sink returns false at x2; it
  // must still not be handed out.
  MemoryFile file("x1\r\nx2\r\nx3\r\n", 100);
  std::vector<std::string> lines;
  bool finished = scanner.scan(file, [&](std::string_view line) {
    lines.emplace_back(line);
    return lines.size() < 2;
  });
  EXPECT_FALSE(finished);
  EXPECT_EQ(lines, (std::vector<std::string>{"x1", "x2"}));
}

TEST(IndexScanner, ReadErrorsPassThroughAfterTheLinesBeforeThem) {
  IndexScanner scanner("X", 8);
  // x1 and x2 with their line ends take 8 bytes, the third argument, so both must reach the sink
  // before the Error does.
  MemoryFile file("x1\r\nx2\r\nx3\r\nx4\r\n", 4, 8);
  std::vector<std::string> lines;
  try {
    scanner.scan(file, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kDeviceIoError);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"x1", "x2"}));
}

}  // namespace
}  // namespace vandrel::services
