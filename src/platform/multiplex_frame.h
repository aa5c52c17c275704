#pragma once
// The framing of a multiplex call on the callbook socket, shared by the
// client in the program and the server in `callbookd`. It is plain bytes and
// knows nothing of sockets, so both ends and the tests use the same code.
//
// A call travels as one request frame and comes back as one answer frame,
// all integers little-endian:
//
//   request: "SAM1"  u16 AX  u32 n  n bytes of DS:SI  u32 m  m bytes of ES:DI
//   answer:  "SAM1"  u16 AX  u32 m  m bytes of ES:DI
//
// The answer carries the ES:DI buffer as the program left it; its length
// must be the length that was sent. Lengths are capped at `kMaxFrameBuffer`
// so that neither end can be made to hold an unbounded buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::platform::frame {

/// The four bytes that open every frame.
inline constexpr std::string_view kMagic = "SAM1";
/// The largest DS:SI or ES:DI buffer a frame may carry (the records of the
/// name lookup are at most a few hundred bytes).
inline constexpr uint32_t kMaxFrameBuffer = 64 * 1024;

/// One call as the client sends it.
struct Request {
  uint16_t ax = 0;
  std::string ds_si;
  std::string es_di;
};

/// What the program answers.
struct Answer {
  uint16_t ax = 0;
  std::string es_di;
};

/// The bytes of a request frame. Buffers longer than `kMaxFrameBuffer` are
/// the caller's fault and are not checked here.
std::string encode_request(const Request& request);
/// Appends the request frame of a call to `out`, as a client sending many
/// at once writes them.
void append_request(std::string& out, uint16_t ax, std::string_view ds_si, std::string_view es_di);
/// The bytes of an answer frame.
std::string encode_answer(const Answer& answer);

/// How far decoding got with the bytes received so far.
enum class Decoded {
  kComplete,    ///< a whole frame was read
  kIncomplete,  ///< the bytes so far are a valid start; more must come
  kGarbled,     ///< the bytes cannot start a frame (wrong magic, oversize length)
};

/// Reads a request frame from the start of `bytes`. On `kComplete` it fills
/// `request` and sets `used` to the length of the frame, so that a stream of
/// several frames can be read one after the other.
Decoded decode_request(std::string_view bytes, Request& request, size_t& used);
/// Reads an answer frame from the start of `bytes`, as `decode_request` does.
Decoded decode_answer(std::string_view bytes, Answer& answer, size_t& used);

/// Reads one whole answer frame through `read_chunk`, which fills up to
/// `size` bytes of `buffer` and returns how many, or 0 when the peer closed,
/// failed or was too late. Nothing on a short or garbled answer.
std::optional<Answer> receive_answer(const std::function<size_t(char* buffer, size_t size)>& read_chunk);

}  // namespace vandrel::platform::frame
