#pragma once
// A small tmpfs mounted over a test's folder for the life of the object, so
// that a run can fill its disk. Mounting needs root: `mounted()` tells the
// test whether it may go on. The mount point is the test's own temporary
// folder, and it is unmounted however the test ends.
//
// Header only, like the other helpers the end-to-end tests share.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vandrel::testing {

class SmallDisk {
 public:
  /// Mounts a tmpfs of `size` (as tmpfs writes it: "256k", "16m") on `where`.
  SmallDisk(const std::filesystem::path& where, const std::string& size) : where_(where) {
    std::string options = "size=" + size;
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  uint64_t free_bytes() const {
    struct statvfs s;
    return ::statvfs(where_.c_str(), &s) == 0 ? uint64_t{s.f_bavail} * s.f_frsize : 0;
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

}  // namespace vandrel::testing
