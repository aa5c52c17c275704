// The framing of multiplex calls on the callbook socket, shared by both ends.

#include <gtest/gtest.h>

#include <string>

#include "platform/multiplex_frame.h"

namespace vandrel::platform::frame {
namespace {

// A request is the four magic bytes, ax low byte first, then ds_si and es_di, each behind a
// four-byte length. The expected string is given its size, 4 + 2 + 5 + 6 = 17, because a plain
// literal would end at the first NUL.
TEST(MultiplexFrame, RequestBytesAreLittleEndianWithLengths) {
  std::string bytes = encode_request({0x9901, "\x03", "ab"});
  EXPECT_EQ(bytes, std::string("SAM1\x01\x99"
                               "\x01\0\0\0\x03"
                               "\x02\0\0\0ab",
                               4 + 2 + 5 + 6));
}

TEST(MultiplexFrame, AnswerBytesAreLittleEndianWithLength) {
  // An answer carries one buffer only, so its head is 4 + 2 + 4 = 10 bytes. 300 is 0x12C, which
  // spreads over two length bytes, 2C then 01, and so shows their order.
  std::string bytes = encode_answer({0x0C01, std::string(300, ' ')});
  EXPECT_EQ(bytes.substr(0, 10), std::string("SAM1\x01\x0C\x2C\x01\0\0", 10));
  EXPECT_EQ(bytes.size(), 10u + 300u);
}

TEST(MultiplexFrame, RequestsSurviveTheRoundTripIncludingNulBytes) {
  Request sent{0x9901, std::string("\x04\0\0\0\0?Q1AAA", 11), std::string(600, ' ')};
  // The four extra bytes must stay uncounted in `used`, so that a reader can drop one frame and go
  // on with the next.
  std::string bytes = encode_request(sent) + "SAM1";  // a next frame starting
  Request got;
  size_t used = 0;
  ASSERT_EQ(decode_request(bytes, got, used), Decoded::kComplete);
  EXPECT_EQ(used, bytes.size() - 4);
  EXPECT_EQ(got.ax, sent.ax);
  EXPECT_EQ(got.ds_si, sent.ds_si);
  EXPECT_EQ(got.es_di, sent.es_di);
}

TEST(MultiplexFrame, EveryShortPrefixIsIncomplete) {
  std::string request = encode_request({0x9900, "x", "yz"});
  std::string answer = encode_answer({0x9901, "yz"});
  for (size_t n = 0; n < request.size(); ++n) {
    Request r;
    size_t used = 0;
    EXPECT_EQ(decode_request(request.substr(0, n), r, used), Decoded::kIncomplete) << n;
  }
  for (size_t n = 0; n < answer.size(); ++n) {
    Answer a;
    size_t used = 0;
    EXPECT_EQ(decode_answer(answer.substr(0, n), a, used), Decoded::kIncomplete) << n;
  }
}

// These must not come back as kIncomplete, or a reader would wait for bytes that cannot mend the
// frame. One wrong byte is enough. The first length stands at offset 6 in requests and answers
// alike, so both decoders get the same bytes; 01 00 01 00 there reads as 65537.
TEST(MultiplexFrame, GarbledStartsAreToldAtOnce) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"wrong magic", std::string("SAM2\0\0\0\0\0\0", 10)},
      {"wrong first byte", "X"},
      {"an HTTP request", "GET / HTTP/1.0\r\n"},
      {"buffer beyond the cap", std::string("SAM1\0\x99\x01\0\x01\0", 10)},
      {"length with the top bit set", std::string("SAM1\0\x99\0\0\0\x80", 10)},
  };
  for (const Case& c : cases) {
    Request r;
    Answer a;
    size_t used = 0;
    EXPECT_EQ(decode_request(c.bytes, r, used), Decoded::kGarbled) << c.what;
    EXPECT_EQ(decode_answer(c.bytes, a, used), Decoded::kGarbled) << c.what;
  }
}

TEST(MultiplexFrame, BufferOfExactlyTheCapIsAccepted) {
  // The cap itself is still allowed; only a longer buffer is garbled.
  Answer sent{1, std::string(kMaxFrameBuffer, 'x')};
  Answer got;
  size_t used = 0;
  EXPECT_EQ(decode_answer(encode_answer(sent), got, used), Decoded::kComplete);
  EXPECT_EQ(got.es_di.size(), kMaxFrameBuffer);
}

}  // namespace
}  // namespace vandrel::platform::frame
