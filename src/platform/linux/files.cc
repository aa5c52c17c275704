#include "platform/linux/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

#include "platform/linux/os_error.h"

namespace vandrel::platform {
namespace {

// Long enough for a writer that is part way through one message (even one
// written a line at a time) to finish it.
constexpr auto kSettleTime = std::chrono::milliseconds(20);

// A descriptor that is closed when it goes, with any error swallowed.
class Descriptor {
 public:
  Descriptor(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  uint64_t length() const {
    struct stat status;
    if (::fstat(fd_, &status) != 0) throw errno_error(errno, path_);
    return static_cast<uint64_t>(status.st_size);
  }

  // Closes now, raising when the close reports a failure (a delayed write
  // error on some file systems). A second close does nothing.
  void close() {
    if (fd_ < 0) return;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) throw errno_error(errno, path_);
  }

  void require_open() const {
    if (fd_ < 0) throw Error(kBadFileNameOrNumber, path_);
  }

 private:
  int fd_;
  std::string path_;
};

// The descriptor of `path`; -1 for a missing path when `existing` says so
// (nothing is created then); -2 when access is denied and `denied_quietly`.
int open_or_raise(const std::string& path, int flags, Existing existing = Existing::kAny,
                  bool denied_quietly = false) {
  if (existing == Existing::kOnly) flags &= ~O_CREAT;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (existing == Existing::kOnly && errno == ENOENT) return -1;
    if (denied_quietly && (errno == EACCES || errno == EPERM)) return -2;
    throw errno_error(errno, path);
  }
  return fd;
}

// Writes all of `bytes` at the file position (offset < 0) or at `offset`.
void write_all(const Descriptor& file, std::string_view bytes, int64_t offset) {
  file.require_open();
  while (!bytes.empty()) {
    ssize_t written = offset < 0 ? ::write(file.fd(), bytes.data(), bytes.size())
                                 : ::pwrite(file.fd(), bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw errno_error(errno, file.path());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    if (offset >= 0) offset += written;
  }
}

// Up to `size` bytes from `offset`; fewer only at the end of the file.
std::string read_bytes_at(const Descriptor& file, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::pread(file.fd(), bytes.data() + filled, size - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw errno_error(errno, file.path());
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// The length is the one the open saw: a file read from its start to its
// end is not expected to change meanwhile.
class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, std::string path, uint64_t length, bool regular)
      : file_(fd, std::move(path)), length_(length), regular_(regular) {}

  size_t read(char* buffer, size_t size) override {
    file_.require_open();
    if (ended_) return 0;
    for (;;) {
      ssize_t got = ::read(file_.fd(), buffer, size);
      if (got >= 0) {
        // A regular file that gives less than asked, past the length it had
        // at the open, has reached its end: asking again would only hear so.
        position_ += static_cast<uint64_t>(got);
        if (regular_ && static_cast<size_t>(got) < size && position_ >= length_) ended_ = true;
        return static_cast<size_t>(got);
      }
      if (errno != EINTR) throw errno_error(errno, file_.path());
    }
  }

  uint64_t length() override { return length_; }

  void read_on() override { ended_ = false; }

  void settle() override { std::this_thread::sleep_for(kSettleTime); }

  ReadState state() const { return {file_.fd(), position_}; }

 private:
  Descriptor file_;
  uint64_t length_;
  bool regular_;
  uint64_t position_ = 0;
  bool ended_ = false;
};

// `start` is the length of a regular file at its open, where an append
// through it begins; none for other files.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string path, std::optional<uint64_t> start)
      : file_(fd, std::move(path)), start_(start) {}

  void write(std::string_view bytes) override { write_all(file_, bytes, -1); }

  void sync() override {
    file_.require_open();
    // Pipes and character devices cannot be synchronised and need not be.
    if (::fsync(file_.fd()) != 0 && errno != EINVAL && errno != EROFS)
      throw errno_error(errno, file_.path());
  }

  void close() override { file_.close(); }

  std::optional<uint64_t> length_at_open() override { return start_; }

 private:
  Descriptor file_;
  std::optional<uint64_t> start_;
};

class PosixRawFile final : public RawFile {
 public:
  PosixRawFile(int fd, std::string path) : file_(fd, std::move(path)) {}

  uint64_t length() override { return file_.length(); }

  std::string read_at(uint64_t offset, size_t size) override {
    file_.require_open();
    // A small read goes through a buffer on the stack, so that the text
    // returned holds only the bytes read: a rotation file of some hundred
    // bytes read with room for 4 KiB costs no 4 KiB to clear and to copy.
    char small[4096];
    std::string bytes;
    char* into = small;
    if (size > sizeof small) {
      bytes.resize(size);
      into = bytes.data();
    }
    // One read: the system gives a file that can be read at positions less
    // than asked only at its end, so asking again would only hear so.
    ssize_t got;
    do {
      got = ::pread(file_.fd(), into, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw errno_error(errno, file_.path());
    if (into == small) return std::string(small, static_cast<size_t>(got));
    bytes.resize(static_cast<size_t>(got));
    return bytes;
  }

  void write_at(uint64_t offset, std::string_view bytes) override {
    write_all(file_, bytes, static_cast<int64_t>(offset));
  }

  void truncate(uint64_t length) override {
    file_.require_open();
    if (::ftruncate(file_.fd(), static_cast<off_t>(length)) != 0) throw errno_error(errno, file_.path());
  }

  void close() override { file_.close(); }

 private:
  Descriptor file_;
};

// A reply or hold file under its flock. A file the run may write but not
// read is appended to all the same, and not mended; so is a named pipe,
// which is neither locked nor measured.
class PosixSharedFile final : public SharedFile {
 public:
  PosixSharedFile(int fd, std::string path, bool regular, bool readable, uint64_t length)
      : file_(fd, std::move(path)), regular_(regular), readable_(readable), length_(length) {}

  bool mendable() override { return regular_ && readable_; }

  // The length the open found under the lock, kept up to date with what is
  // written and cut through this handle: a writer that takes the lock
  // cannot change it meanwhile.
  uint64_t length() override { return regular_ ? length_ : 0; }

  std::string read_at(uint64_t offset, size_t size) override {
    return mendable() ? read_bytes_at(file_, offset, size) : std::string();
  }

  void append(std::string_view bytes) override {
    try {
      write_all(file_, bytes, -1);
    } catch (const Error&) {
      if (regular_) length_ = file_.length();  // what the failed write left
      throw;
    }
    length_ += bytes.size();
  }

  void truncate(uint64_t length) override {
    file_.require_open();
    if (::ftruncate(file_.fd(), static_cast<off_t>(length)) != 0) throw errno_error(errno, file_.path());
    length_ = length;
  }

  // While this process holds a write lease, no other process has the file
  // open, and one that opens it waits until the lease goes. A writer that
  // takes no lock may have appended (and closed) between the caller's look
  // and the lease: then nothing is cut.
  bool truncate_alone(uint64_t length) override {
    file_.require_open();
    if (::fcntl(file_.fd(), F_SETLEASE, F_WRLCK) != 0) return false;
    uint64_t now = file_.length();
    bool alone = now == length_;
    int err = alone && ::ftruncate(file_.fd(), static_cast<off_t>(length)) != 0 ? errno : 0;
    ::fcntl(file_.fd(), F_SETLEASE, F_UNLCK);
    if (err != 0) throw errno_error(err, file_.path());
    length_ = alone ? length : now;
    return alone;
  }

  // The descriptor appends whatever position it is given; a second one,
  // opened anew on the same file, writes in place.
  void overwrite(uint64_t offset, std::string_view bytes) override {
    if (!mendable()) return;
    std::string self = "/proc/self/fd/" + std::to_string(file_.fd());
    int fd = ::open(self.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw errno_error(errno, file_.path());
    Descriptor in_place(fd, file_.path());
    write_all(in_place, bytes, static_cast<int64_t>(offset));
    in_place.close();
  }

  void close() override { file_.close(); }  // the lock goes with the descriptor

 private:
  Descriptor file_;
  bool regular_;
  bool readable_;
  uint64_t length_;
};

// A small file mapped into memory: writes within the mapping are copies;
// the rest goes through the descriptor.
class MappedRawFile final : public RawFile {
 public:
  MappedRawFile(int fd, std::string path, char* map, size_t size)
      : file_(fd, std::move(path)), map_(map), size_(size) {}
  ~MappedRawFile() override { ::munmap(map_, size_); }

  uint64_t length() override { return file_.length(); }

  std::string read_at(uint64_t offset, size_t size) override {
    if (offset + size <= size_) return std::string(map_ + offset, size);
    return read_bytes_at(file_, offset, size);
  }

  void write_at(uint64_t offset, std::string_view bytes) override {
    if (offset + bytes.size() <= size_) {
      std::memcpy(map_ + offset, bytes.data(), bytes.size());
      return;
    }
    write_all(file_, bytes, static_cast<int64_t>(offset));
  }

  void truncate(uint64_t length) override {
    if (length < size_) length = size_;  // the mapping keeps its bytes
    if (::ftruncate(file_.fd(), static_cast<off_t>(length)) != 0) throw errno_error(errno, file_.path());
  }

  void close() override { file_.close(); }

 private:
  Descriptor file_;
  char* map_;
  size_t size_;
};

}  // namespace

std::unique_ptr<RawFile> open_mapped_file(const std::string& host_path, size_t size, Existing existing) {
  int fd = open_or_raise(host_path, O_RDWR | O_CREAT, existing);
  if (fd < 0) return nullptr;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // Nothing to map (a device): the ordinary way.
    return std::make_unique<PosixRawFile>(fd, host_path);
  }
  if (static_cast<uint64_t>(status.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    int err = errno;
    ::close(fd);
    throw errno_error(err, host_path);
  }
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return std::make_unique<PosixRawFile>(fd, host_path);
  return std::make_unique<MappedRawFile>(fd, host_path, static_cast<char*>(map), size);
}

std::unique_ptr<SharedFile> open_shared_file(const std::string& host_path, Existing existing) {
  // A named pipe to the BBS's importer opened for reading and writing does
  // not wait for its reader; one the run may not read is opened for writing.
  int flags = O_APPEND | O_CREAT;
  int fd = open_or_raise(host_path, O_RDWR | flags, existing, true);
  bool readable = true;
  if (fd == -2) {
    readable = false;
    fd = open_or_raise(host_path, O_WRONLY | flags, existing);
  }
  if (fd < 0) return nullptr;
  // The lock first, then the length: one look at the file under the lock.
  // A named pipe or a device takes the lock as well and ignores it.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOLCK) break;  // a file that cannot be locked
    int err = errno;
    ::close(fd);
    throw errno_error(err, host_path);
  }
  struct stat status;
  bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return std::make_unique<PosixSharedFile>(fd, host_path, regular, readable,
                                           regular ? static_cast<uint64_t>(status.st_size) : 0);
}

std::unique_ptr<InputFile> open_input_file(const std::string& host_path, Existing existing) {
  // Opening a named pipe for reading would wait for a writer, for ever if
  // none comes (an INDEX that is a pipe would hang the run): the open does
  // not wait, and a pipe is refused below.
  int fd = open_or_raise(host_path, O_RDONLY | O_NONBLOCK, existing);
  if (fd < 0) return nullptr;
  struct stat status;
  // Linux lets a folder be opened for reading; the program may not read one.
  int err = ::fstat(fd, &status) != 0   ? errno
            : S_ISDIR(status.st_mode)  ? EISDIR
            : S_ISFIFO(status.st_mode) ? ESPIPE
                                       : 0;
  // Reads of a regular file never wait, so the flag only matters to the
  // rest (a terminal, a device), which must be read the ordinary way.
  if (err == 0 && !S_ISREG(status.st_mode) &&
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::close(fd);
    throw errno_error(err, host_path);
  }
  return std::make_unique<PosixInputFile>(fd, host_path, static_cast<uint64_t>(status.st_size),
                                          S_ISREG(status.st_mode));
}

std::unique_ptr<OutputFile> open_output_file(const std::string& host_path, OutputMode mode,
                                             Existing existing) {
  int flags = O_WRONLY | O_CREAT | (mode == OutputMode::kAppend ? O_APPEND : O_TRUNC);
  int fd = open_or_raise(host_path, flags, existing);
  if (fd < 0) return nullptr;
  // An appended file notes where this writer began (a log made anew gets
  // its header); a created one starts empty.
  std::optional<uint64_t> start;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) start = static_cast<uint64_t>(status.st_size);
  return std::make_unique<PosixOutputFile>(fd, host_path, start);
}

std::unique_ptr<RawFile> open_raw_file(const std::string& host_path, Existing existing) {
  int fd = open_or_raise(host_path, O_RDWR | O_CREAT, existing);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixRawFile>(fd, host_path);
}

std::unique_ptr<RawFile> open_existing_raw_file(const std::string& host_path, Existing existing) {
  auto open_as = [&](int flags) {
    int fd;
    do {
      fd = ::open(host_path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  int fd = open_as(O_RDWR);
  // A file that may be read but not written is still read; its writes
  // then fail (EBADF).
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    fd = open_as(O_RDONLY);
  }
  if (fd < 0) {
    if (existing == Existing::kOnly && errno == ENOENT) return nullptr;
    throw errno_error(errno, host_path);
  }
  return std::make_unique<PosixRawFile>(fd, host_path);
}

std::unique_ptr<RawFile> open_file_to_mend(const std::string& host_path) {
  int fd;
  do {
    fd = ::open(host_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == EACCES || errno == EPERM || errno == EROFS || errno == ENXIO ||
        errno == EISDIR || errno == ETXTBSY) {
      return nullptr;
    }
    throw errno_error(errno, host_path);
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixRawFile>(fd, host_path);
}

std::optional<uint64_t> host_file_length(const std::string& host_path, Existing existing) {
  struct stat status;
  if (::stat(host_path.c_str(), &status) != 0) {
    if (existing == Existing::kOnly && errno == ENOENT) return std::nullopt;
    throw errno_error(errno, host_path);
  }
  // As an open for reading would: a folder or a named pipe is no file to measure.
  if (S_ISDIR(status.st_mode)) throw errno_error(EISDIR, host_path);
  if (S_ISFIFO(status.st_mode)) throw errno_error(ESPIPE, host_path);
  return static_cast<uint64_t>(status.st_size);
}

std::optional<ReadState> read_state(InputFile& file) {
  auto* posix = dynamic_cast<PosixInputFile*>(&file);
  if (posix == nullptr) return std::nullopt;
  return posix->state();
}

bool remove_host_file(const std::string& host_path, Existing existing) {
  if (::unlink(host_path.c_str()) == 0) return true;
  if (existing == Existing::kOnly && errno == ENOENT) return false;
  throw errno_error(errno, host_path);
}

}  // namespace vandrel::platform
