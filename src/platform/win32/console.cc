#include "platform/win32/console.h"

#include <algorithm>
#include <string>

#include "platform/console_text.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

constexpr int kStatusRow = 24;

// Writes all of `bytes`. A console that cannot be written to (a closed pipe)
// loses the text: the run itself must not fail for it.
void write_fully(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(out, bytes.data(), piece, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

class WinConsole final : public Console {
 public:
  explicit WinConsole(HANDLE out) : out_(out) {
    DWORD mode = 0;
    terminal_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(out_, &mode);
  }

  bool is_terminal() override { return terminal_; }

  // Rows and columns count from the top left of the visible window, so
  // that the scrolled-away part of the buffer does not shift them.
  CursorPosition cursor() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!terminal_ || !::GetConsoleScreenBufferInfo(out_, &info)) return CursorPosition{};
    return CursorPosition{std::max(1, info.dwCursorPosition.Y - info.srWindow.Top + 1),
                          std::max(1, info.dwCursorPosition.X + 1)};
  }

  void place_cursor(CursorPosition position) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!terminal_ || !::GetConsoleScreenBufferInfo(out_, &info)) return;
    int row = info.srWindow.Top + std::max(position.row, 1) - 1;
    int col = std::max(position.col, 1) - 1;
    COORD where{static_cast<SHORT>(std::min(col, info.dwSize.X - 1)),
                static_cast<SHORT>(std::min(row, info.dwSize.Y - 1))};
    ::SetConsoleCursorPosition(out_, where);
  }

  void status_line(std::string_view text) override {
    if (!terminal_) return write_plain_line(text);
    place_cursor(CursorPosition{kStatusRow, 1});
    write_fully(out_, console_safe(text));
  }

  void write(std::string_view text, bool line_end) override {
    if (!terminal_) return write_plain_line(text);
    std::string shown = console_safe(text);
    if (line_end) shown += "\r\n";
    write_fully(out_, shown);
  }

  void bell() override {
    if (terminal_) write_fully(out_, "\a");
  }

 private:
  void write_plain_line(std::string_view text) { write_fully(out_, console_safe(text) + "\n"); }

  HANDLE out_;
  bool terminal_ = false;
};

}  // namespace

std::unique_ptr<Console> make_stdout_console() {
  return std::make_unique<WinConsole>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace vandrel::platform
