/*
 * Turns the wait setting into milliseconds, takes the run lock with it and words the same wait for
 * the message when the lock is not had. Text that does not parse falls back to the default without
 * a word here.
 */
#include "run/lock_wait.h"

namespace vandrel {
namespace {

constexpr uint64_t kLongestWaitSeconds = 366ull * 24 * 60 * 60;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::chrono::milliseconds> read_lock_wait(std::string_view value) {
  uint64_t seconds = 0;
  size_t at = 0;
  for (; at < value.size() && is_digit(value[at]); ++at) {
    seconds = seconds * 10 + static_cast<uint64_t>(value[at] - '0');
    // Checked after each digit, so a long row of digits returns before `seconds` can overflow.
    if (seconds > kLongestWaitSeconds) return std::nullopt;
  }
  size_t whole_digits = at;
  uint64_t millis = 0;
  size_t fraction_digits = 0;
  if (at < value.size() && value[at] == '.') {
    for (++at; at < value.size() && is_digit(value[at]); ++at, ++fraction_digits) {
      // Digits past the third are dropped, not rounded: "0.0009" gives 0 ms.
      if (fraction_digits < 3) millis = millis * 10 + static_cast<uint64_t>(value[at] - '0');
    }
    // Scales a short fraction to thousandths: "0.5" leaves 5 after one digit, then 50, then 500.
    for (size_t d = fraction_digits; d < 3; ++d) millis *= 10;
  }
  // Refuses signs, blanks, trailing text, empty text and a lone "."; "5." and ".5" pass.
  if (at != value.size() || whole_digits + fraction_digits == 0) return std::nullopt;
  return std::chrono::milliseconds(seconds * 1000 + millis);
}

std::chrono::milliseconds lock_wait(platform::Env& env) {
  std::string value = env.get_env(kLockWaitVariable);
  return read_lock_wait(value).value_or(kDefaultLockWait);
}

std::unique_ptr<platform::RunLock> take_run_lock(platform::Env& env, std::string_view kept) {
  std::chrono::milliseconds longest_wait = lock_wait(env);
  std::unique_ptr<platform::RunLock> lock = env.lock_run(kRunLockFile, longest_wait);
  if (!lock) {
    platform::write_error_report("another run still holds " + std::string(kRunLockFile) +
                                 " after a wait of " + lock_wait_in_words(longest_wait) +
                                 ": this run ends, " + std::string(kept) +
                                 " kept for the next run");
  }
  return lock;
}

std::string lock_wait_in_words(std::chrono::milliseconds wait) {
  auto count = static_cast<uint64_t>(wait.count());
  std::string words = std::to_string(count / 1000);
  if (uint64_t millis = count % 1000; millis != 0) {
    // The added 1000 keeps leading zeros: 50 ms becomes "1050", then "050", trimmed to "05".
    std::string fraction = std::to_string(1000 + millis).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    words += "." + fraction;
  }
  return words + " s";
}

}  // namespace vandrel
