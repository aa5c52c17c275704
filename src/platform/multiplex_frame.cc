/*
 * Turns calls and answers into frames and back, without touching a socket. The encoders append
 * fields in wire order; the decoders run a Reader over the bytes in the same order, stopping at
 * the first field that is not there. receive_answer drives decode_answer from a stream, asking for
 * more bytes as long as the frame is merely incomplete.
 */
#include "platform/multiplex_frame.h"

#include <algorithm>

namespace vandrel::platform::frame {
namespace {

void put_u16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void put_u32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_buffer(std::string& out, std::string_view bytes) {
  put_u32(out, static_cast<uint32_t>(bytes.size()));
  out += bytes;
}

// Consumes fields from the front of the received bytes. Each take_ reports
// whether the bytes were there; `garbled` is set when a field cannot be valid
// whatever follows.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool garbled() const { return garbled_; }
  size_t used(std::string_view all) const { return all.size() - rest_.size(); }

  bool take_magic() {
    size_t n = std::min(rest_.size(), kMagic.size());
    // Compares only what has arrived: "SA" is a valid start and waits for more, while "SX" is
    // garbled at once, without waiting for four bytes.
    if (rest_.substr(0, n) != kMagic.substr(0, n)) garbled_ = true;
    if (garbled_ || n < kMagic.size()) return false;
    rest_.remove_prefix(n);
    return true;
  }

  bool take_u16(uint16_t& value) {
    if (rest_.size() < 2) return false;
    value = static_cast<uint16_t>(byte(0) | byte(1) << 8);
    rest_.remove_prefix(2);
    return true;
  }

  bool take_buffer(std::string& out) {
    if (rest_.size() < 4) return false;
    uint32_t size = byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<uint32_t>(byte(3)) << 24;
    // Checked before the body is awaited, so an oversize length ends the decoding at once. 65536
    // still passes; 65537 is garbled.
    if (size > kMaxFrameBuffer) {
      garbled_ = true;
      return false;
    }
    // Subtracting from the size, known to be at least 4 here, avoids adding to a length taken from
    // the wire.
    if (rest_.size() - 4 < size) return false;
    out.assign(rest_.substr(4, size));
    rest_.remove_prefix(4 + size);
    return true;
  }

 private:
  // Through unsigned char, or a byte such as 0xFF would be sign-extended where char is signed and
  // spoil the integers built from it.
  uint32_t byte(size_t i) const { return static_cast<unsigned char>(rest_[i]); }

  std::string_view rest_;
  bool garbled_ = false;
};

// Garbled must be asked first, because a failed take_ looks the same whether bytes are missing or
// wrong.
Decoded outcome(const Reader& reader, bool complete) {
  if (reader.garbled()) return Decoded::kGarbled;
  return complete ? Decoded::kComplete : Decoded::kIncomplete;
}

}  // namespace

void append_request(std::string& out, uint16_t ax, std::string_view ds_si, std::string_view es_di) {
  out.reserve(out.size() + kMagic.size() + 2 + 4 + ds_si.size() + 4 + es_di.size());
  out += kMagic;
  put_u16(out, ax);
  put_buffer(out, ds_si);
  put_buffer(out, es_di);
}

std::string encode_request(const Request& request) {
  std::string out;
  append_request(out, request.ax, request.ds_si, request.es_di);
  return out;
}

std::string encode_answer(const Answer& answer) {
  std::string out(kMagic);
  put_u16(out, answer.ax);
  put_buffer(out, answer.es_di);
  return out;
}

Decoded decode_request(std::string_view bytes, Request& request, size_t& used) {
  Reader reader(bytes);
  // The chain fills fields as it goes, so an incomplete frame may leave `request` partly changed;
  // `used` is set only for a whole one.
  bool complete = reader.take_magic() && reader.take_u16(request.ax) &&
                  reader.take_buffer(request.ds_si) && reader.take_buffer(request.es_di);
  if (complete) used = reader.used(bytes);
  return outcome(reader, complete);
}

Decoded decode_answer(std::string_view bytes, Answer& answer, size_t& used) {
  Reader reader(bytes);
  bool complete =
      reader.take_magic() && reader.take_u16(answer.ax) && reader.take_buffer(answer.es_di);
  if (complete) used = reader.used(bytes);
  return outcome(reader, complete);
}

std::optional<Answer> receive_answer(const std::function<size_t(char* buffer, size_t size)>& read_chunk) {
  std::string received;
  char chunk[1024];
  for (;;) {
    Answer answer;
    size_t used = 0;
    // Decodes from the first byte again after every chunk, as no Reader state is kept between
    // rounds. The first round sees no bytes and is simply incomplete.
    switch (decode_answer(received, answer, used)) {
      case Decoded::kComplete:
        return answer;
      case Decoded::kGarbled:
        return std::nullopt;
      case Decoded::kIncomplete:
        break;
    }
    size_t got = read_chunk(chunk, sizeof chunk);
    if (got == 0) return std::nullopt;
    received.append(chunk, got);
  }
}

}  // namespace vandrel::platform::frame
