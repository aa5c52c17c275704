#pragma once
// Every file and folder below a folder with its content and the time it
// was last written, for a test that must see that a program changed
// nothing there: not a byte, and no file made, rewritten or removed.

#include <filesystem>
#include <map>
#include <string>

namespace vandrel::testing {

/// Each regular file below `root` (by its relative path) with its bytes,
/// each folder (its path and "/") with nothing, and each entry's path
/// followed by " @" with the time it was last written.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root);

}  // namespace vandrel::testing
