#pragma once
// A text of the logs that the report keeps to show (a line that is no
// record, an abort's message, a listed text): never more than
// `kSampleBytes` of it, so that no input makes the report large.

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::report {

inline constexpr size_t kSampleBytes = 200;

/// The first `kSampleBytes` of `text`.
inline std::string sample_text(std::string_view text) {
  return std::string(text.substr(0, kSampleBytes));
}

}  // namespace vandrel::report
