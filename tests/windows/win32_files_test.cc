// The files of the Windows build: the numbered errors of the Linux build
// for the same conditions, appending, emptying and raw access at offsets.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/win32/os_error.h"
#include "platform/win32/windows_api.h"
#include "win32_test_folder.h"

namespace vandrel::platform {
namespace {

using testing::WinTestFolder;

// The number of the error `action` raises; 0 when it raises none.
int error_of(const std::function<void()>& action) {
  // Only a platform Error becomes a number. An exception of another type passes through, and
  // GoogleTest reports it as a failure of the test that ran the action.
  try {
    action();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder holding a
// 20-byte PLAIN.TXT and an empty SUB, and may change or delete them freely.
class Files : public ::testing::Test {
 protected:
  Files() : env_(make_host_env(0, nullptr)) {
    folder_.write_file("PLAIN.TXT", "line one\r\nline two\r\n");
    folder_.make_folder("SUB");
  }

  std::string read_all(const std::string& path) {
    auto file = env_->open_read(path);
    std::string bytes;
    // Smaller than the files read here, so that the loop needs several reads: with full reads, 20
    // bytes come as 7, 7 and 6, and a read of 0 bytes then ends it.
    char buffer[7];
    while (size_t got = file->read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
  }

  // Declared before env_, so the folder exists before the environment is made and is removed only
  // after the environment is gone.
  WinTestFolder folder_;
  std::unique_ptr<Env> env_;
};

TEST_F(Files, ReadsWholeFilesWithForwardOrBackSlashes) {
  EXPECT_EQ(read_all(folder_ / "PLAIN.TXT"), "line one\r\nline two\r\n");
  std::string forward = folder_.path();
  // The lower-case name below also shows that the case of a name does not matter.
  for (char& c : forward) c = c == '\\' ? '/' : c;
  EXPECT_EQ(read_all(forward + "/plain.txt"), "line one\r\nline two\r\n");
  EXPECT_EQ(env_->open_read(folder_ / "PLAIN.TXT")->length(), 20u);
  EXPECT_EQ(env_->file_length(folder_ / "PLAIN.TXT"), 20u);
}

TEST_F(Files, FailuresGiveTheNumbersOfTheLinuxBuild) {
  struct Case {
    const char* what;
    std::function<void()> action;
    int number;
  };
  std::string with_zero = folder_ / "PLAIN.TXT";
  // The zero byte lands before the extension, as PLAIN, 00h, .TXT. A call taking a C string would
  // stop at PLAIN and create that file, so the path has to be refused whole.
  with_zero.insert(with_zero.size() - 4, 1, '\0');
  // The actions hold references to with_zero and to the fixture, so they must run inside this
  // test. The unknown-drive case needs a machine without a drive Q:.
  const Case cases[] = {
      {"a missing file", [&] { env_->open_read(folder_ / "MISSING.TXT"); }, kFileNotFound},
      {"a missing folder", [&] { env_->open_read(folder_ / "NOWHERE\\X.TXT"); }, kPathNotFound},
      {"an unknown drive", [&] { env_->open_read("Q:\\X.TXT"); }, kPathNotFound},
      {"a file used as a folder", [&] { env_->open_read(folder_ / "PLAIN.TXT\\X"); },
       kPathNotFound},
      {"a folder read as a file", [&] { env_->open_read(folder_ / "SUB"); }, kPathFileAccessError},
      {"the length of a folder", [&] { env_->file_length(folder_ / "SUB"); },
       kPathFileAccessError},
      {"the length of a missing file", [&] { env_->file_length(folder_ / "NO.TXT"); },
       kFileNotFound},
      {"deleting a missing file", [&] { env_->remove_file(folder_ / "NO.TXT"); }, kFileNotFound},
      {"a path holding 00h", [&] { env_->open_create(with_zero); }, kBadFileName},
      {"creating in a missing folder", [&] { env_->open_append(folder_ / "NOWHERE\\X.LOG"); },
       kPathNotFound},
  };
  // An action that raises nothing yields 0 and fails against its number. EXPECT lets the remaining
  // cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.action), c.number) << c.what;
}

TEST_F(Files, AnOutputFileTellsTheLengthItFoundAtTheOpen) {
  // Nothing is written through this file, so PLAIN.TXT still has its 20 bytes when it is opened
  // again below.
  EXPECT_EQ(env_->open_append(folder_ / "PLAIN.TXT")->length_at_open(), std::optional<uint64_t>(20));
  EXPECT_EQ(env_->open_append(folder_ / "NEW.LOG")->length_at_open(), std::optional<uint64_t>(0));
  // The length is 0 although the file held 20 bytes: creating empties it before the length is
  // taken.
  EXPECT_EQ(env_->open_create(folder_ / "PLAIN.TXT")->length_at_open(), std::optional<uint64_t>(0));
  EXPECT_EQ(env_->open_append("NUL")->length_at_open(), std::nullopt) << "no disk file";
}

TEST_F(Files, ReadOnlyFilesRefuseWritingWith70) {
  folder_.write_file("LOCKED.TXT", "x");
  const std::string locked = folder_ / "LOCKED.TXT";
  ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  // Tries whether the attribute binds this user at all. OPEN_EXISTING leaves the content alone,
  // whatever the outcome.
  HANDLE probe = ::CreateFileA(locked.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    // GTEST_SKIP returns from the test, so the handle is closed and the attribute cleared before
    // it.
    GTEST_SKIP() << "this user may write read-only files (root under Wine)";
  }
  EXPECT_EQ(error_of([&] { env_->open_append(locked); }), kPermissionDenied);
  EXPECT_EQ(error_of([&] { env_->open_create(locked); }), kPermissionDenied);
  // The content also proves that the refused open_create did not empty the file.
  EXPECT_EQ(read_all(locked), "x") << "reading stays allowed";
  ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, AppendKeepsCreateEmptiesAndDeleteRemoves) {
  const std::string log = folder_ / "VANDACT.LOG";
  {
    auto file = env_->open_append(log);
    file->write("first\r\n");
    file->close();
  }
  {
    // The second open finds the 7 bytes of the first and writes after them, giving 15 bytes in
    // all.
    auto file = env_->open_append(log);
    file->write("second\r\n");
    file->sync();
    file->close();
  }
  EXPECT_EQ(folder_.read_file("VANDACT.LOG"), "first\r\nsecond\r\n");
  {
    auto file = env_->open_create(log);
    file->write("new");
    file->close();
  }
  EXPECT_EQ(folder_.read_file("VANDACT.LOG"), "new");
  // Called when the file is already closed, and once more below when it is also deleted; neither
  // state may raise an error.
  env_->sync_written_files();
  env_->remove_file(log);
  EXPECT_EQ(error_of([&] { env_->file_length(log); }), kFileNotFound);
  EXPECT_NO_THROW(env_->sync_written_files()) << "a deleted file has nothing to force";
}

TEST_F(Files, AFileOpenForReadingCanBeAppendedToAndDeleted) {
  const std::string path = folder_ / "PLAIN.TXT";
  // This handle stays open to the end of the test. Windows lets others write or delete the file
  // meanwhile only if the handle was opened sharing both.
  auto reading = env_->open_read(path);
  auto appending = env_->open_append(path);
  appending->write("three\r\n");
  appending->close();
  // 20 bytes plus the 7 appended: the open reader sees the present length, not the one at its
  // open.
  EXPECT_EQ(reading->length(), 27u);
  EXPECT_NO_THROW(env_->remove_file(path));
}

TEST_F(Files, RawAccessReadsAndWritesAtOffsets) {
  const std::string path = folder_ / "ROTATE.TRL";
  auto raw = env_->open_raw(path);
  EXPECT_EQ(raw->length(), 0u) << "created when missing";
  raw->write_at(0, "   1\r\nline\r\n");
  // Overwrites bytes 2 and 3 in place, a blank and the "1", so the length stays 12.
  raw->write_at(2, "42");
  EXPECT_EQ(raw->read_at(0, 6), "  42\r\n");
  // 100 bytes are asked for at offset 6, but only 12 - 6 = 6 are left.
  EXPECT_EQ(raw->read_at(6, 100), "line\r\n") << "fewer bytes at the end";
  EXPECT_EQ(raw->read_at(50, 10), "") << "nothing past the end";
  EXPECT_EQ(raw->length(), 12u);
  raw->close();
  EXPECT_EQ(folder_.read_file("ROTATE.TRL"), "  42\r\nline\r\n");
}

}  // namespace
}  // namespace vandrel::platform

namespace vandrel::platform {
namespace {

// The Windows codes behind each number that ERROR.DOC lists for Windows: a
// full disk is 61, as on Linux, not "too many files".
TEST(WinErrorNumbers, FollowTheLinuxConditions) {
  // Several codes may share a number, as the three for a full disk or a file too large do, so a
  // number does not lead back to one code.
  struct Case {
    DWORD code;
    int number;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},  {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_INVALID_DRIVE, kPathNotFound},   {ERROR_ACCESS_DENIED, kPermissionDenied},
      {ERROR_WRITE_PROTECT, kPermissionDenied}, {ERROR_SHARING_VIOLATION, kPermissionDenied},
      {ERROR_DISK_FULL, kDiskFull},           {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {ERROR_FILE_TOO_LARGE, kDiskFull},      {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {ERROR_CRC, kDeviceIoError},            {ERROR_INVALID_NAME, kBadFileName},
      {ERROR_OUTOFMEMORY, kOutOfMemory},      {ERROR_HANDLE_EOF, kInputPastEndOfFile},
      {ERROR_NOT_SUPPORTED, kPathFileAccessError},
  };
  for (const Case& c : cases) EXPECT_EQ(win_error_number(c.code), c.number) << "code " << c.code;
}

}  // namespace
}  // namespace vandrel::platform

namespace vandrel::platform {
namespace {

// The check names a file a run must write but may not: on Windows, one
// marked read-only (what access lists forbid only an attempt reveals).
TEST(FileAccessCheck, AReadOnlyFileMayNotBeWritten) {
  testing::WinTestFolder folder;
  folder.write_file("REQDIR.OUT", "a reply\r\n");
  folder.write_file("3000.OUT", "a held reply\r\n");
  folder.make_folder("HOME");
  // Without the attribute the refusal expected below would prove nothing, hence ASSERT. It is
  // cleared at the end because DeleteFile refuses read-only files and the folder's destructor
  // ignores failed removals.
  ASSERT_TRUE(::SetFileAttributesA((folder / "3000.OUT").c_str(), FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<Env> env = make_host_env(0, nullptr);
  EXPECT_TRUE(env->file_allows(folder / "REQDIR.OUT", FileAccess::kWrite));
  EXPECT_FALSE(env->file_allows(folder / "3000.OUT", FileAccess::kWrite));
  EXPECT_TRUE(env->file_allows(folder / "3000.OUT", FileAccess::kRead));
  // A missing file is no obstacle to writing, and neither is a folder; of the four names only the
  // read-only file is refused.
  EXPECT_TRUE(env->file_allows(folder / "MISSING.OUT", FileAccess::kWrite));
  EXPECT_TRUE(env->file_allows(folder / "HOME", FileAccess::kWrite));
  EXPECT_FALSE(env->runs_as_superuser()) << "an administrator is held to the access lists";
  ::SetFileAttributesA((folder / "3000.OUT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace vandrel::platform
