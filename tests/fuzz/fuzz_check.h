#pragma once
// What every fuzz target shares: the entry point libFuzzer (or the replay
// driver of ordinary builds) calls, and a check that stops the process with
// a message, so that a broken promise counts as a crash like a sanitizer
// finding does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vandrel::fuzz {

inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Whether `text` holds a carriage return or a line feed.
inline bool holds_line_end(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace vandrel::fuzz
