/*
 * Gives errno_error a system error and a host path, then checks the number of the Error it returns
 * and that its detail is the path unchanged. The number does not follow from errno alone: for
 * ENOENT the path decides as well.
 */
#include "platform/linux/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

TEST(ErrnoError, SystemErrorsGetTheirNumbersAndNameThePath) {
  testing::TempFolder folder;
  const std::string in_folder = folder / "FILE";
  const std::string in_missing_folder = folder / "NOPE/FILE";
  struct Case {
    int err;
    std::string path;
    int number;
  };
  // With ENOENT, FILE in the existing temporary folder gives kFileNotFound, but NOPE/FILE gives
  // kPathNotFound because NOPE itself is missing. A path that ends in a separator names a folder,
  // so it gives kPathNotFound too.
  const Case cases[] = {
      {ENOENT, in_folder, kFileNotFound},
      {ENOENT, in_missing_folder, kPathNotFound},
      {ENOENT, folder.path() + "/", kPathNotFound},
      {ENOENT, "NO-SUCH-FILE", kFileNotFound},  // in the current folder
      {ENOTDIR, in_folder, kPathNotFound},
      {EACCES, in_folder, kPermissionDenied},
      {EPERM, in_folder, kPermissionDenied},
      {EROFS, in_folder, kPermissionDenied},
      {ENOSPC, in_folder, kDiskFull},
      {EDQUOT, in_folder, kDiskFull},
      {EFBIG, in_folder, kDiskFull},
      {EMFILE, in_folder, kTooManyFiles},
      {ENFILE, in_folder, kTooManyFiles},
      {EIO, in_folder, kDeviceIoError},
      {ENAMETOOLONG, in_folder, kBadFileName},
      {ENOMEM, in_folder, kOutOfMemory},
      {EADDRINUSE, in_folder, kFileAlreadyExists},
      {EEXIST, in_folder, kFileAlreadyExists},
      {EISDIR, in_folder, kPathFileAccessError},
      {EBUSY, in_folder, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    Error error = errno_error(c.err, c.path);
    EXPECT_EQ(error.number(), c.number) << std::strerror(c.err) << " on " << c.path;
    EXPECT_EQ(error.detail(), c.path);
  }
}

}  // namespace
}  // namespace vandrel::platform
