#pragma once
// What a host offers the caches above its Env (caching_env.h): the little
// that only the operating system can tell of a file or a folder. What is
// kept, for how long and when it is dropped is the caches' own policy, the
// same on every host; each host writes these hooks in its own folder
// (platform/linux/cache_hooks.cc, platform/win32/cache_hooks.cc).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// What a file looks like from outside, taken without opening it: when two
/// stamps of one name are equal, its bytes are taken to be the same.
struct FileStamp {
  /// The host's own name of the file, in the spelling found: what it is
  /// opened and watched by.
  std::string where;
  uint64_t volume = 0;    ///< the device or volume it is on
  uint64_t identity = 0;  ///< its number there (0 where the host cannot tell)
  uint64_t size = 0;
  /// Its last change of bytes, and its last change of any kind (which no
  /// program can set back; the creation time on a host without one), in
  /// nanoseconds on the scale of `CacheHooks::file_clock`.
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

/// Tells of changes to the files and folders it watches by a count of
/// events, so that a cache can serve a watched thing while the count stays
/// the same, without a system call. A change is counted within moments of
/// it, once the host has heard of it.
class ChangeWatch {
 public:
  /// A count that never equals `generation()`.
  static constexpr uint64_t kNever = ~uint64_t{0};
  /// The looks at files' states (`note_look`) a run makes before a watch is
  /// worth what ending it costs.
  static constexpr size_t kLooksBeforeWatching = 4096;

  virtual ~ChangeWatch() = default;
  /// The count of events seen so far. Take it before looking at a file's
  /// stamp: when it is unchanged later, no watched file has changed since.
  virtual uint64_t generation() const = 0;
  /// Whether the file of `stamp` (just taken) was watched already before
  /// that, so that the count taken before the stamp tells of every change
  /// since; a file not watched yet is watched from now on where it can be
  /// (false this once). Each call counts as a look.
  virtual bool covers(const FileStamp& stamp) = 0;
  /// As `covers`, for the host folder `host_folder` and every entry in it:
  /// a change of an entry, of what it holds or of the folder's place.
  virtual bool covers_folder(const std::string& host_folder) = 0;
  /// Counts a look at a file's state that a watch would have spared.
  virtual void note_look() = 0;
  /// Whether change notification works here at all; starts it regardless
  /// of the looks counted.
  virtual bool available() = 0;
};

/// Whether `name` stands for one entry of a folder itself (not a path, not
/// `.` or `..`).
bool is_entry_name(std::string_view name);

/// The lengths of files of one folder, as the host finds them (see
/// `FolderLengths`), telling of each whether a watch of the folder sees its
/// changes.
class EntryLengths : public FolderLengths {
 public:
  /// Whether the length given last was that of a regular file that is an
  /// entry of the folder itself (no symbolic link, no path), of that length.
  virtual bool last_was_entry() = 0;
};

class CacheHooks {
 public:
  virtual ~CacheHooks() = default;
  /// The name under which the host finds the file `path` (as the program
  /// spells it) without searching a folder: the spelling given, or one
  /// found before. Costs no system call; it is what a file is kept and
  /// forgotten by. Raises only for a path no open could take.
  virtual std::string kept_name(std::string_view path) = 0;
  /// A count that stays the same while `kept_name` gives every path the
  /// name it gave before, so that the caches may remember the names they
  /// were given (kept_names.h); ChangeWatch::kNever where the host cannot
  /// tell, and then every name is asked for afresh.
  virtual uint64_t kept_names_version() { return ChangeWatch::kNever; }
  /// The stamp of the regular file at the host name `name` (as `kept_name`
  /// gives it); none when no regular file is there so.
  virtual std::optional<FileStamp> file_stamp(const std::string& name) = 0;
  /// Opens the file of `stamp` for reading; null when it is gone. Raises as
  /// an open does.
  virtual std::unique_ptr<InputFile> open_stamped(const FileStamp& stamp) = 0;
  /// The time now, on the scale of the stamps' times.
  virtual int64_t file_clock() = 0;
  /// The host folder of `folder` (ending with a separator, or empty for the
  /// current one), found as an open finds it; none when it cannot be.
  virtual std::optional<std::string> host_folder(std::string_view folder) = 0;
  /// The lengths of the files in `folder` as `host.file_length(folder +
  /// name)` gives them, errors included: the host may find the folder once
  /// for them all, or take them from the search of the folder that follows
  /// (a listing makes its lengths before it searches).
  virtual std::unique_ptr<EntryLengths> entry_lengths(Env& host, std::string_view folder) = 0;
  /// The host's change watch; null where it has none, and then every
  /// reading of a kept file looks at its stamp.
  virtual ChangeWatch* watch() = 0;
};

/// The hooks of this host.
std::unique_ptr<CacheHooks> make_host_cache_hooks();

}  // namespace vandrel::platform
