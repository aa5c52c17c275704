#include "platform/win32/files.h"

#include <algorithm>
#include <optional>

#include "platform/win32/os_error.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take 32-bit lengths; larger pieces go in turns.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// A file handle that is closed when it goes, with any error swallowed.
class FileHandle {
 public:
  // Takes ownership of the handle; the path is kept for naming the file in errors.
  FileHandle(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  // A copy would close the same handle a second time, perhaps after Windows had given its value to
  // another file.
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  HANDLE get() const { return handle_; }
  const std::string& path() const { return path_; }

  uint64_t length() const {
    require_open();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) throw last_win_error(path_);
    return static_cast<uint64_t>(size.QuadPart);
  }

  // Closes now, raising when the close reports a failure. A second close
  // does nothing.
  void close() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    BOOL closed = ::CloseHandle(handle_);
    // Cleared before the throw, so that the destructor does not close the handle again after a
    // failed close.
    handle_ = INVALID_HANDLE_VALUE;
    if (!closed) throw last_win_error(path_);
  }

  // Turns use after close() into a numbered error instead of passing an invalid handle to the API.
  void require_open() const {
    if (handle_ == INVALID_HANDLE_VALUE) throw Error(kBadFileNameOrNumber, path_);
  }

 private:
  HANDLE handle_;
  std::string path_;
};

HANDLE open_or_raise(const std::string& path, DWORD access, DWORD disposition) {
  HANDLE handle = ::CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw last_win_error(path);
  return handle;
}

// Splits a 64-bit offset into the two halves the API takes: 0x100000010 gives Offset 0x10 and
// OffsetHigh 1.
OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Where a sequential write goes.
enum class WriteAt {
  kPosition,  ///< the file position
  kEnd,       ///< the end of the file, wherever another program has left it
};

// Writes all of `bytes`, a piece at a time (each piece asks for the end anew
// with kEnd).
void write_all(const FileHandle& file, std::string_view bytes, WriteAt where) {
  // Checked outside the loop, so that even an empty write to a closed file raises.
  file.require_open();
  while (!bytes.empty()) {
    if (where == WriteAt::kEnd &&
        !::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
      throw last_win_error(file.path());
    }
    DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), piece, &written, nullptr)) {
      throw last_win_error(file.path());
    }
    // Success with no bytes moved would repeat this loop forever, so it is reported as a full
    // disk.
    if (written == 0) throw Error(kDiskFull, file.path());
    bytes.remove_prefix(written);
  }
}

// Writes all of `bytes` at byte `offset`, leaving the file position alone.
void write_all_at(const FileHandle& file, uint64_t offset, std::string_view bytes) {
  file.require_open();
  while (!bytes.empty()) {
    OVERLAPPED where = at_offset(offset);
    DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), piece, &written, &where)) {
      throw last_win_error(file.path());
    }
    if (written == 0) throw Error(kDiskFull, file.path());
    bytes.remove_prefix(written);
    // Moves on together with the remaining bytes, so a partial write continues where it stopped:
    // 100 bytes at offset 50 with 60 written leave 40 for offset 110.
    offset += written;
  }
}

class WinInputFile final : public InputFile {
 public:
  WinInputFile(HANDLE handle, std::string path) : file_(handle, std::move(path)) {}

  // May return fewer bytes than asked, and at most 1 GiB; 0 means the end when `size` is not zero.
  size_t read(char* buffer, size_t size) override {
    file_.require_open();
    DWORD got = 0;
    DWORD piece = static_cast<DWORD>(std::min(size, kLargestTransfer));
    if (::ReadFile(file_.get(), buffer, piece, &got, nullptr)) return got;
    DWORD code = ::GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    throw win_error(code, file_.path());
  }

  uint64_t length() override { return file_.length(); }

  // Long enough for a writer part way through one message to finish it.
  void settle() override { ::Sleep(20); }

 private:
  FileHandle file_;
};

// Cuts the file to `length` bytes.
void cut_file(const FileHandle& file, uint64_t length) {
  file.require_open();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get())) {
    throw last_win_error(file.path());
  }
}

bool is_disk_file(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

class WinOutputFile final : public OutputFile {
 public:
  WinOutputFile(HANDLE handle, std::string path, OutputMode mode)
      : file_(handle, std::move(path)),
        where_(mode == OutputMode::kAppend ? WriteAt::kEnd : WriteAt::kPosition) {
    // An appended disk file notes where this writer began.
    if (is_disk_file(handle)) length_at_open_ = mode == OutputMode::kAppend ? file_.length() : 0;
  }

  void write(std::string_view bytes) override { write_all(file_, bytes, where_); }

  void sync() override {
    file_.require_open();
    if (::FlushFileBuffers(file_.get())) return;
    DWORD code = ::GetLastError();
    // A console or a pipe cannot be flushed and need not be.
    if (code != ERROR_INVALID_HANDLE && code != ERROR_INVALID_FUNCTION &&
        code != ERROR_NOT_SUPPORTED) {
      throw win_error(code, file_.path());
    }
  }

  void close() override { file_.close(); }

  std::optional<uint64_t> length_at_open() override { return length_at_open_; }

 private:
  FileHandle file_;
  WriteAt where_;
  std::optional<uint64_t> length_at_open_;
};

// Reads up to `size` bytes from `offset`; fewer at the end of the file.
std::string read_file_at(const FileHandle& file, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t filled = 0;
  while (filled < size) {
    OVERLAPPED where = at_offset(offset + filled);
    DWORD piece = static_cast<DWORD>(std::min(size - filled, kLargestTransfer));
    DWORD got = 0;
    if (!::ReadFile(file.get(), bytes.data() + filled, piece, &got, &where)) {
      DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      throw win_error(code, file.path());
    }
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

class WinRawFile final : public RawFile {
 public:
  WinRawFile(HANDLE handle, std::string path) : file_(handle, std::move(path)) {}

  uint64_t length() override { return file_.length(); }

  std::string read_at(uint64_t offset, size_t size) override {
    file_.require_open();
    return read_file_at(file_, offset, size);
  }

  void write_at(uint64_t offset, std::string_view bytes) override {
    write_all_at(file_, offset, bytes);
  }

  void truncate(uint64_t length) override { cut_file(file_, length); }

  void close() override { file_.close(); }

 private:
  FileHandle file_;
};

// A reply or hold file under an exclusive lock on its whole range, which a
// writer that takes the same lock waits for (the counterpart of flock).
class WinSharedFile final : public SharedFile {
 public:
  WinSharedFile(HANDLE handle, std::string path, bool readable)
      : file_(handle, std::move(path)), disk_(is_disk_file(handle)), readable_(readable) {}

  bool mendable() override { return disk_ && readable_; }
  uint64_t length() override { return disk_ ? file_.length() : 0; }

  std::string read_at(uint64_t offset, size_t size) override {
    if (!mendable()) return {};
    return read_file_at(file_, offset, size);
  }

  void append(std::string_view bytes) override { write_all(file_, bytes, WriteAt::kEnd); }
  void truncate(uint64_t length) override { cut_file(file_, length); }
  // Every other writer's append fails while the whole file is locked.
  bool truncate_alone(uint64_t length) override {
    cut_file(file_, length);
    return true;
  }
  void overwrite(uint64_t offset, std::string_view bytes) override {
    if (disk_) write_all_at(file_, offset, bytes);
  }
  void close() override { file_.close(); }  // the lock goes with the handle

 private:
  FileHandle file_;
  bool disk_;
  bool readable_;
};

bool is_folder(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::unique_ptr<InputFile> open_input_file(const std::string& native_path) {
  return std::make_unique<WinInputFile>(open_or_raise(native_path, GENERIC_READ, OPEN_EXISTING),
                                        native_path);
}

std::unique_ptr<OutputFile> open_output_file(const std::string& native_path, OutputMode mode) {
  // OPEN_ALWAYS and then cutting the file keeps its attributes, where
  // CREATE_ALWAYS would refuse a hidden file and reset the others.
  HANDLE handle = open_or_raise(native_path, GENERIC_WRITE, OPEN_ALWAYS);
  // Owns the handle before the cut below, so a failure there still closes it.
  auto file = std::make_unique<WinOutputFile>(handle, native_path, mode);
  // A newly opened handle stands at position 0, so setting the end here empties the file.
  if (mode == OutputMode::kCreate && !::SetEndOfFile(handle)) throw last_win_error(native_path);
  return file;
}

std::unique_ptr<SharedFile> open_shared_file(const std::string& native_path) {
  bool readable = true;
  HANDLE handle = ::CreateFileA(native_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    readable = false;
    handle = open_or_raise(native_path, GENERIC_WRITE, OPEN_ALWAYS);
  }
  if (handle == INVALID_HANDLE_VALUE) throw last_win_error(native_path);
  auto file = std::make_unique<WinSharedFile>(handle, native_path, readable);
  if (is_disk_file(handle)) {
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      throw last_win_error(native_path);
    }
  }
  return file;
}

std::unique_ptr<RawFile> open_raw_file(const std::string& native_path) {
  return std::make_unique<WinRawFile>(
      open_or_raise(native_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), native_path);
}

std::unique_ptr<RawFile> open_existing_raw_file(const std::string& native_path) {
  HANDLE handle = ::CreateFileA(native_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A read-only file (or one whose access list grants reading alone) is
  // still read through this one open.
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    handle = open_or_raise(native_path, GENERIC_READ, OPEN_EXISTING);
  }
  if (handle == INVALID_HANDLE_VALUE) throw last_win_error(native_path);
  return std::make_unique<WinRawFile>(handle, native_path);
}

std::unique_ptr<RawFile> open_file_to_mend(const std::string& native_path) {
  HANDLE handle = ::CreateFileA(native_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    // These codes mean there is no file to mend or no right to do so, which the caller learns from
    // null; other codes raise.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
        code == ERROR_WRITE_PROTECT || code == ERROR_SHARING_VIOLATION) {
      return nullptr;
    }
    throw win_error(code, native_path);
  }
  // Device names such as NUL can be opened too. No FileHandle owns the handle yet, so it is closed
  // by hand.
  if (!is_disk_file(handle)) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WinRawFile>(handle, native_path);
}

uint64_t native_file_length(const std::string& native_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(native_path.c_str(), GetFileExInfoStandard, &data)) {
    throw last_win_error(native_path);
  }
  // The attribute query succeeds for folders as well, so they have to be refused here.
  if (is_folder(data)) throw Error(kPathFileAccessError, native_path);
  // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. The cast comes first because
  // shifting a 32-bit value by 32 is undefined.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void remove_native_file(const std::string& native_path) {
  if (!::DeleteFileA(native_path.c_str())) throw last_win_error(native_path);
}

void replace_native_file(const std::string& from, const std::string& to) {
  if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw last_win_error(to);
}

void flush_native_file(const std::string& native_path) {
  // FlushFileBuffers needs a handle with write access, though nothing is written here.
  HANDLE handle = ::CreateFileA(native_path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return;
    throw win_error(code, native_path);
  }
  FileHandle file(handle, native_path);
  if (!::FlushFileBuffers(handle)) {
    DWORD code = ::GetLastError();
    if (code != ERROR_INVALID_HANDLE && code != ERROR_INVALID_FUNCTION &&
        code != ERROR_NOT_SUPPORTED) {
      throw win_error(code, native_path);
    }
  }
  // Closed explicitly so that a failing close raises; the destructor would swallow it.
  file.close();
}

}  // namespace vandrel::platform
