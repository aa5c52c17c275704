// The hooks of a Windows host for the caches above the Env
// (platform/cache_hooks.h): a file's stamp from its attributes (its size,
// last write and creation times: one look by name, no handle), no change
// watch (so that every reading of a kept file looks at its stamp), and a
// listing's lengths from the search that found its names.
//
// Windows has no change time that stays out of a program's reach without an
// open: a file rewritten at its old length whose last write and creation
// times are both set back to the very 100 nanoseconds they had is not seen.
// Every other change is (an edit moves the last write time, a file put in
// its place brings its own times), once the file had settled (see
// kept_files.h).

#include "platform/cache_hooks.h"

#include "platform/error.h"
#include "platform/win32/files.h"
#include "platform/win32/folder_lengths.h"
#include "platform/win32/host_path.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

// A FILETIME (100 ns since 1601) in nanoseconds since 1970, which int64_t
// holds until the year 2262.
int64_t nanoseconds(const FILETIME& time) {
  constexpr uint64_t kTicksTo1970 = 116444736000000000ull;
  uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<int64_t>(ticks) - static_cast<int64_t>(kTicksTo1970)) * 100;
}

class WinCacheHooks final : public CacheHooks {
 public:
  std::string kept_name(std::string_view path) override { return native_path(path); }

  std::optional<FileStamp> file_stamp(const std::string& name) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // A link's attributes are its own, not its target's.
    constexpr DWORD kNoPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((data.dwFileAttributes & kNoPlainFile) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.where = name;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = nanoseconds(data.ftLastWriteTime);
    stamp.changed = nanoseconds(data.ftCreationTime);
    return stamp;
  }

  std::unique_ptr<InputFile> open_stamped(const FileStamp& stamp) override {
    try {
      return open_input_file(stamp.where);
    } catch (const Error& e) {
      if (e.number() == kFileNotFound || e.number() == kPathNotFound) return nullptr;  // gone meanwhile
      throw;
    }
  }

  int64_t file_clock() override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return nanoseconds(now);
  }

  std::optional<std::string> host_folder(std::string_view folder) override {
    try {
      std::string native = native_path(folder);
      if (!native.empty() && native.back() != '\\' && native.back() != ':') native += '\\';
      return native;
    } catch (const Error&) {
      return std::nullopt;
    }
  }

  std::unique_ptr<EntryLengths> entry_lengths(Env& host, std::string_view folder) override {
    return std::make_unique<WinFolderLengths>(host, folder);
  }

  ChangeWatch* watch() override { return nullptr; }
};

}  // namespace

std::unique_ptr<CacheHooks> make_host_cache_hooks() { return std::make_unique<WinCacheHooks>(); }

}  // namespace vandrel::platform
