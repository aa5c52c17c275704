#pragma once
// The names of the paths the caches above the Env were asked for before,
// kept under the path's own bytes: a path the program opens or writes again
// and again (VANDPART.CFG, the INDEX files of every area, the reply file)
// finds its host name, the key it is kept under and what the tables keep
// of it by one lookup, without mapping it to the host anew, folding it or
// hashing it a second time.
//
// A name stands while the host's `CacheHooks::kept_names_version` stays the
// same (the paths found in another spelling, the watch's count of events);
// a host that cannot tell has every name found afresh at each call. What a
// table remembers in a name stands while that table's own version stays
// the same: it moves with every file or length the table takes in.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/cache_hooks.h"

namespace vandrel::platform {

/// Hashes a key given as any kind of text, so that a table of strings is
/// searched by a view without building a string. Paths are hashed a word at
/// a time, each word mixed in by a multiplication: about a third of the
/// work of the library's hash on a path of forty bytes, and the keys are
/// the program's own paths, not an attacker's.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      hash = mixed(hash ^ word);
    }
    if (left > 0) {
      // The last eight bytes, overlapping the words before, where there are
      // eight; else byte by byte.
      uint64_t word = 0;
      if (text.size() >= 8) {
        std::memcpy(&word, text.data() + text.size() - 8, 8);
      } else {
        for (size_t i = 0; i < left; ++i) word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
      }
      hash = mixed(hash ^ word);
    }
    return static_cast<size_t>(hash);
  }
  static uint64_t mixed(uint64_t x) {
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 31);
  }
};

/// A table of strings searched by views.
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct KeptFileSlot;

/// What the caches know of one path.
struct KeptName {
  std::string name;  ///< `CacheHooks::kept_name` of the path
  std::string key;   ///< the name folded (`folded_name`)
  uint64_t names_version = ChangeWatch::kNever;
  /// The file kept under `key`, in whichever spelling (null for none), as
  /// the kept files' table held it at its version `files_version`.
  KeptFileSlot* file = nullptr;
  uint64_t files_version = ChangeWatch::kNever;
  /// Whether lengths of the folder of `name` may be kept (false only when
  /// none were at the kept lengths' version `lengths_version`).
  bool folder_kept = true;
  uint64_t lengths_version = ChangeWatch::kNever;
};

/// More than the files an installation reads and writes in a run; past it
/// every name kept is forgotten at once.
inline constexpr size_t kKeptNamesMost = 4096;

class KeptNames {
 public:
  /// Over the host's `hooks`, which must outlive it.
  explicit KeptNames(CacheHooks& hooks) : hooks_(hooks) {}

  /// The name of `path`, found now when it was not known or may have
  /// changed. Valid until the next call. Raises as `kept_name` does.
  KeptName& find(std::string_view path);

  /// How many times a name was found through the host.
  size_t findings() const { return findings_; }

 private:
  void fill(KeptName& entry, std::string_view path, uint64_t version);

  CacheHooks& hooks_;
  TextMap<KeptName> names_;
  KeptName fresh_;  // handed out where the host cannot say how long a name stands
  size_t findings_ = 0;
};

}  // namespace vandrel::platform
