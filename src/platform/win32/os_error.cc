#include "platform/win32/os_error.h"

#include <string>

namespace vandrel::platform {
namespace {

bool is_folder(std::string_view path) {
  DWORD attributes = ::GetFileAttributesA(std::string(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the folder that `path` names its last entry in exists. Windows
// says "file not found" for some missing folders and drives (Wine does for
// every unknown drive); the folder decides, as on Linux. A path ending in a
// separator names a folder itself, so its "file" cannot be missing.
bool folder_of_exists(std::string_view path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    if (path.size() >= 2 && path[1] == ':') return is_folder(path.substr(0, 2));  // X:NAME
    return true;  // the current folder
  }
  return is_folder(path.substr(0, cut == 0 || path[cut - 1] == ':' ? cut + 1 : cut));
}

}  // namespace

int win_error_number(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyFiles;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND: return kDeviceIoError;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return kBadFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return kOutOfMemory;
    case ERROR_HANDLE_EOF: return kInputPastEndOfFile;
    default: return kPathFileAccessError;
  }
}

Error win_error(DWORD code, std::string_view path) {
  // Windows refuses to open a folder as a file with "access denied"; the
  // program sees what Linux reports for it.
  if (code == ERROR_ACCESS_DENIED && is_folder(path)) return Error(kPathFileAccessError, path);
  if (code == ERROR_FILE_NOT_FOUND && !folder_of_exists(path)) return Error(kPathNotFound, path);
  return Error(win_error_number(code), path);
}

Error last_win_error(std::string_view path) { return win_error(::GetLastError(), path); }

}  // namespace vandrel::platform
