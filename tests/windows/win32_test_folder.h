#pragma once
// A real folder for the tests of the Windows platform folder, below the
// temporary folder of Windows, removed with everything in it when the test
// ends. Paths are native (backslashes).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace vandrel::platform::testing {

class WinTestFolder {
 public:
  WinTestFolder() {
    char temp[MAX_PATH + 1];
    DWORD length = ::GetTempPathA(sizeof temp, temp);
    std::string base(temp, length);
    static unsigned counter = 0;
    for (;;) {
      path_ = base + "vandrel-win-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(++counter);
      if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        ADD_FAILURE() << "cannot make " << path_;
        break;
      }
    }
  }
  WinTestFolder(const WinTestFolder&) = delete;
  WinTestFolder& operator=(const WinTestFolder&) = delete;
  ~WinTestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  /// The folder's native path, without a closing backslash.
  const std::string& path() const { return path_; }
  /// The native path of `name` inside the folder.
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

  void write_file(std::string_view name, std::string_view bytes = {}) const {
    std::ofstream out(*this / name, std::ios::binary);
    out << bytes;
  }
  void make_folder(std::string_view name) const {
    std::filesystem::create_directories(*this / name);
  }
  std::string read_file(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace vandrel::platform::testing
