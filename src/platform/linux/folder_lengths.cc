#include "platform/linux/folder_lengths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/linux/os_error.h"
#include "platform/linux/host_path.h"

namespace vandrel::platform {
namespace {


int open_folder(std::string_view folder) {
  try {
    std::string host = exact_host_path(folder);
    int fd;
    do {
      fd = ::open(host.empty() ? "." : host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  } catch (const Error&) {
    return -1;  // each length then raises the error itself
  }
}

class DescriptorLengths final : public FolderLengths {
 public:
  DescriptorLengths(Env& env, std::string_view folder) : env_(env), folder_(folder) {}
  DescriptorLengths(const DescriptorLengths&) = delete;
  DescriptorLengths& operator=(const DescriptorLengths&) = delete;
  ~DescriptorLengths() override {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t file_length(std::string_view name) override {
    path_.assign(folder_).append(name);
    // The folder is opened at the first length asked for: a listing that
    // finds nothing asks for none.
    if (!opened_) {
      fd_ = open_folder(folder_);
      opened_ = true;
    }
    if (fd_ >= 0 && is_entry_name(name)) {
      entry_.assign(name);
      struct stat status;
      if (::fstatat(fd_, entry_.c_str(), &status, 0) == 0) {
        if (S_ISREG(status.st_mode)) return static_cast<uint64_t>(status.st_size);
        // A folder or a pipe of this spelling: the file the search found
        // is spelled otherwise, and the whole lookup finds it.
      } else if (errno != ENOENT) {
        throw errno_error(errno, exact_host_path(path_));
      }
    }
    return env_.file_length(path_);
  }

 private:
  Env& env_;
  std::string folder_;
  int fd_ = -1;
  bool opened_ = false;
  std::string path_;   // reused from name to name
  std::string entry_;  // likewise
};

}  // namespace

bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::unique_ptr<FolderLengths> open_folder_lengths(Env& env, std::string_view folder) {
  return std::make_unique<DescriptorLengths>(env, folder);
}

}  // namespace vandrel::platform
