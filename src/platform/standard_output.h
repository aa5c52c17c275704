#pragma once
// Bytes for the standard output stream exactly as they stand, for output
// that a caller means byte for byte (a reply shown as it would be appended
// to the reply file). Text for the sysop goes through the `Console`, which
// ends lines and makes control characters harmless.

#include <string_view>

namespace vandrel::platform {

/// Writes all of `bytes` to standard output, unchanged; a failure (a closed
/// pipe) is passed over, as for the console.
void write_standard_output(std::string_view bytes);

}  // namespace vandrel::platform
