#include "setup/run_journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/error.h"

namespace vandrel {
namespace {

constexpr std::string_view kTitle = "vandrel journal 1\n";
// The journal is kept twice, in two slots, written in turn: a write that a
// kill or a power cut tears leaves the other slot, one step behind, whole.
constexpr size_t kSlot = 4096;

// The two hexadecimal digits of each byte value.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (int b = 0; b < 256; ++b) pairs[b] = {kDigits[b >> 4], kDigits[b & 15]};
  return pairs;
}();

// The two decimal digits of each number below 100, and the powers of ten
// that a 64-bit number reaches.
constexpr std::array<std::array<char, 2>, 100> kDecimalPairs = [] {
  std::array<std::array<char, 2>, 100> pairs{};
  for (int n = 0; n < 100; ++n) pairs[n] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  return pairs;
}();
constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t power = 1;
  for (uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Writes the journal's text at a cursor into room set aside for it
// beforehand (see `room_for`): the journal is written twice a reply.
class TextCursor {
 public:
  explicit TextCursor(char* at) : at_(at) {}
  char* at() const { return at_; }
  void put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void put(char c) { *at_++ = c; }
  // Decimal: the digits counted from the number's bit width (times
  // 1233/4096, log10 2 to four places, the count or one short of it; one
  // look at the powers of ten settles which), then written two at a time
  // from the right. 0 is taken as 1, one digit; v | 1 has v's count.
  void put_number(uint64_t value) {
    uint64_t odd = value | 1;
    size_t guess = (static_cast<size_t>(std::bit_width(odd)) * 1233) >> 12;
    size_t digits = guess + (odd >= kPowersOfTen[guess] ? 1 : 0);
    char* p = at_ + digits;
    at_ = p;
    while (value >= 100) {
      uint64_t pair = value % 100;
      value /= 100;
      p -= 2;
      std::memcpy(p, kDecimalPairs[pair].data(), 2);
    }
    if (value >= 10) {
      std::memcpy(p - 2, kDecimalPairs[value].data(), 2);
    } else {
      p[-1] = static_cast<char>('0' + value);
    }
  }
  void put_hex(uint64_t value) {
    for (int i = 14; i >= 0; i -= 2, value >>= 8) std::memcpy(at_ + i, kHexPairs[value & 0xFF].data(), 2);
    at_ += 16;
  }

 private:
  char* at_;
};

// At least the length of the text of `state`: each line's words and
// numbers at their widest (20 digits), its file name, and the end line.
size_t room_for(const JournalState& state) {
  size_t room = kTitle.size() + 32 + 40;
  for (const RequestProgress& r : state.requests) room += 112 + r.file.size();
  if (state.reply) room += 160 + state.reply->file.size();
  return room;
}

// Takes the next blank-separated field off the front of `rest`.
std::string_view field(std::string_view& rest) {
  size_t blank = rest.find(' ');
  std::string_view f = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return f;
}

bool number(std::string_view text, uint64_t& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Reads `count` numbers (the digests in hexadecimal where `hex_at` says so)
// off the front of `rest`.
bool numbers(std::string_view& rest, std::initializer_list<std::pair<uint64_t*, int>> into) {
  for (auto [value, base] : into) {
    if (!number(field(rest), *value, base)) return false;
  }
  return true;
}

// Writes the text of `state` at the front of `text`, grown to hold it at its
// widest but never shrunk (what follows is left as it was), and gives its
// length: the journal is written twice a reply into the same room.
size_t format_journal_at(const JournalState& state, std::string& text) {
  if (size_t room = room_for(state); text.size() < room) text.resize(room);
  TextCursor out(text.data());
  out.put(kTitle);
  out.put("sequence ");
  out.put_number(state.sequence);
  out.put('\n');
  for (const RequestProgress& r : state.requests) {
    out.put("request ");
    out.put_number(r.answered);
    out.put(' ');
    out.put_hex(r.digest);
    out.put(' ');
    out.put(r.file);
    out.put('\n');
    if (r.answering) {
      out.put("answering ");
      out.put_number(r.until);
      out.put(' ');
      out.put_hex(r.until_digest);
      out.put('\n');
    }
  }
  if (const auto& r = state.reply) {
    out.put("reply ");
    out.put_number(r->at);
    out.put(' ');
    out.put_number(r->length);
    out.put(' ');
    out.put_hex(r->digest);
    out.put(' ');
    out.put_number(r->head);
    out.put(' ');
    out.put_hex(r->head_digest);
    out.put(r->whole ? " whole " : " open ");
    out.put(r->file);
    out.put('\n');
  }
  uint64_t sum = digest_of(std::string_view(text.data(), static_cast<size_t>(out.at() - text.data())));
  out.put("end ");
  out.put_hex(sum);
  out.put('\n');
  return static_cast<size_t>(out.at() - text.data());
}

}  // namespace

std::string format_journal(const JournalState& state) {
  std::string text;
  text.resize(format_journal_at(state, text));
  return text;
}

std::optional<JournalState> parse_journal(std::string_view text) {
  if (!text.starts_with(kTitle)) return std::nullopt;
  JournalState state;
  size_t pos = kTitle.size();
  while (pos < text.size()) {
    size_t stop = text.find('\n', pos);
    if (stop == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(pos, stop - pos);
    std::string_view kind = field(rest);
    if (kind == "end") {
      uint64_t sum = 0;
      if (!number(rest, sum, 16) || sum != digest_of(text.substr(0, pos))) return std::nullopt;
      return state;
    }
    if (kind == "sequence") {
      if (!number(rest, state.sequence)) return std::nullopt;
    } else if (kind == "request") {
      RequestProgress r;
      if (!numbers(rest, {{&r.answered, 10}, {&r.digest, 16}}) || rest.empty()) return std::nullopt;
      r.file = std::string(rest);
      state.requests.push_back(std::move(r));
    } else if (kind == "answering") {
      if (state.requests.empty()) return std::nullopt;
      RequestProgress& r = state.requests.back();
      if (!numbers(rest, {{&r.until, 10}, {&r.until_digest, 16}}) || !rest.empty()) return std::nullopt;
      r.answering = true;
    } else if (kind == "reply") {
      ReplyRecord r;
      if (!numbers(rest, {{&r.at, 10}, {&r.length, 10}, {&r.digest, 16}, {&r.head, 10}, {&r.head_digest, 16}}))
        return std::nullopt;
      std::string_view word = field(rest);
      if ((word != "open" && word != "whole") || rest.empty()) return std::nullopt;
      r.whole = word == "whole";
      r.file = std::string(rest);
      state.reply = std::move(r);
    } else {
      return std::nullopt;
    }
    pos = stop + 1;
  }
  return std::nullopt;  // no end line: torn
}

RunJournal::RunJournal(platform::Env& env, std::string path) : env_(env), path_(std::move(path)) {}

bool RunJournal::load() {
  state_ = {};
  std::string slots[2];
  try {
    // Opened (or made) now and held to the run's end, so that the
    // descriptor it takes is one the run holds throughout.
    bool there = env_.file_exists(path_);
    file_ = env_.open_mapped(path_, 2 * kSlot);
    if (!there) {
      slot_length_[0] = slot_length_[1] = kSlot;  // a file made now may hold anything
      return false;
    }
    for (int i = 0; i < 2; ++i) slots[i] = file_->read_at(i * kSlot, kSlot);
  } catch (const Error&) {
    broken_ = !file_;
    return false;
  }
  for (int i = 0; i < 2; ++i) slot_length_[i] = slots[i].size();
  std::optional<JournalState> found[2] = {parse_journal(slots[0]), parse_journal(slots[1])};
  int latest = found[0] && (!found[1] || found[0]->sequence >= found[1]->sequence) ? 0 : 1;
  if (!found[latest]) return false;
  state_ = std::move(*found[latest]);
  return true;
}

RequestProgress& RunJournal::request(std::string_view file) {
  for (RequestProgress& r : state_.requests) {
    if (r.file == file) return r;
  }
  state_.requests.push_back({});
  state_.requests.back().file = std::string(file);
  return state_.requests.back();
}

void RunJournal::drop(std::string_view file) {
  std::erase_if(state_.requests, [&](const RequestProgress& r) { return r.file == file; });
}

// A journal that cannot be written (a folder the run may not write to)
// costs the knowledge it holds, not the run: the run goes on without one,
// as a first run does.
void RunJournal::save() {
  if (broken_) return;
  try {
    write();
  } catch (const Error&) {
    broken_ = true;
    file_.reset();
  }
}

void RunJournal::write() {
  if (!file_) file_ = env_.open_mapped(path_, 2 * kSlot);
  ++state_.sequence;
  if (text_.size() < kSlot) text_.resize(kSlot);  // room for the blanks below
  size_t length = format_journal_at(state_, text_);
  if (length > kSlot) throw Error(kOutOfStringSpace, path_);  // gives the journal up
  // What follows the end line in the slot is blank: what a longer text
  // written there before left is blanked out.
  // Only the text is remembered as the slot's length, not the blanks after
  // it: the next write there blanks what this text covered, not the slot.
  size_t slot = state_.sequence % 2;
  size_t end = std::max(length, slot_length_[slot]);
  std::fill(text_.data() + length, text_.data() + end, ' ');
  file_->write_at(slot * kSlot, std::string_view(text_.data(), end));
  slot_length_[slot] = length;
}

}  // namespace vandrel
