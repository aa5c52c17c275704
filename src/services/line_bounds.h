#pragma once
// Finds the bounds of the line around a place in a buffer of index text,
// where a line ends at a carriage return or a line feed. The index search
// asks this for every matching line, so it looks at 16 bytes at a time with
// the vector unit (SSE2 on x86, NEON on ARM), or at 8 in a plain word where
// the build has neither.

#include <cstddef>

namespace vandrel::services {

/// The position just after the last line end in [`from`, `at`), or `from`
/// when that stretch holds none.
size_t line_start(const char* data, size_t from, size_t at);

/// The position of the first line end in [`at`, `size`), or `size`.
size_t line_end(const char* data, size_t at, size_t size);

/// The same with the plain-word loop, which the builds without a vector unit
/// run; here so that every machine's tests check it.
size_t line_start_words(const char* data, size_t from, size_t at);
size_t line_end_words(const char* data, size_t at, size_t size);

}  // namespace vandrel::services
