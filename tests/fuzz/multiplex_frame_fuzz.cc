// The callbook socket from both ends. The input is read as a request frame
// (what callbookd reads from any local client) and as an answer frame (what
// the program reads back), and handed as a raw answer to the program's name
// lookup. A frame that decodes encodes back to the very bytes it came from;
// callbookd's answer keeps the length of the buffer it was sent; and the
// name the lookup takes from any answer is at most one field long and holds
// no NUL byte.

#include "callbookd/call_answer.h"
#include "fuzz/fuzz_check.h"
#include "lookup/lookup_records.h"
#include "lookup/sender_name_lookup.h"
#include "platform/multiplex_frame.h"
#include "support/memory_env.h"

using namespace vandrel;
namespace frame = platform::frame;

namespace {

// An Env whose callsign database answers every call with the fuzz input.
class AnsweringEnv : public testing::MemoryEnv {
 public:
  AnsweringEnv(uint16_t ax, std::string_view es_di) : ax_(ax), es_di_(es_di) {}
 protected:
  platform::MultiplexAnswer answer(platform::MultiplexCall) override { return {ax_, es_di_}; }

 private:
  uint16_t ax_;
  std::string es_di_;
};

void check_request(std::string_view bytes) {
  frame::Request request;
  size_t used = 0;
  if (frame::decode_request(bytes, request, used) != frame::Decoded::kComplete) return;
  fuzz::check(used <= bytes.size(), "a frame longer than its bytes");
  fuzz::check(frame::encode_request(request) == bytes.substr(0, used), "a request does not encode back");
  fuzz::check(request.ds_si.size() <= frame::kMaxFrameBuffer && request.es_di.size() <= frame::kMaxFrameBuffer,
              "an oversize buffer was accepted");
  auto find = [](std::string_view call) -> std::optional<std::string> {
    if (call == "Q1AAA") return std::string("John Smith");
    return std::nullopt;
  };
  frame::Answer answer = callbook::answer_call(request, 153, find);
  fuzz::check(answer.es_di.size() == request.es_di.size(), "the answer changed the buffer's length");
  frame::Answer back;
  size_t back_used = 0;
  std::string encoded = frame::encode_answer(answer);
  fuzz::check(frame::decode_answer(encoded, back, back_used) == frame::Decoded::kComplete &&
                  back_used == encoded.size() && back.ax == answer.ax && back.es_di == answer.es_di,
              "an answer does not decode back");
}

void check_answer(std::string_view bytes) {
  frame::Answer answer;
  size_t used = 0;
  if (frame::decode_answer(bytes, answer, used) != frame::Decoded::kComplete) return;
  fuzz::check(used <= bytes.size(), "a frame longer than its bytes");
  fuzz::check(frame::encode_answer(answer) == bytes.substr(0, used), "an answer does not encode back");
}

void check_lookup(std::string_view bytes) {
  if (bytes.size() < 2) return;
  // 0x9901 is the mark of a program present under number 153.
  uint16_t ax = bytes[0] & 1 ? 0x9901 : static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) |
                                                               static_cast<uint8_t>(bytes[1]) << 8);
  AnsweringEnv env(ax, bytes.substr(2));
  std::string call = "q1aaa";
  std::string name = "before";
  lookup::LookupSenderName(env, call, name);
  fuzz::check(name.size() <= lookup::kNameFieldSize, "a name longer than its field");
  fuzz::check(name.find('\0') == std::string::npos, "a name holding NUL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz::bytes(data, size);
  check_request(bytes);
  check_answer(bytes);
  check_lookup(bytes);
  return 0;
}
