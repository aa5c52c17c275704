#pragma once
// The one exception type of the program. Every failure is a numbered error;
// the handler in force for the stretch of the run decides what it does.
// The numbers are those of the original run-time system, so that the error
// log and the messages chosen from them stay the same on every platform.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vandrel {

/// Error numbers raised by the program's operations.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  /// Not one of the run-time system's: the run was told to stop by a signal,
  /// which the detail names.
  kStoppedBySignal = 300,
};

/// A numbered error with a note on what it concerns (usually a path).
class Error : public std::runtime_error {
 public:
  explicit Error(int number, std::string_view detail = {});

  /// The error number, as listed in `ErrorNumber`.
  int number() const { return number_; }
  /// What the error concerns, for reports on the console; may be empty.
  const std::string& detail() const { return detail_; }

 private:
  int number_;
  std::string detail_;
};

/// The condition of an error number in words, for the report of an error
/// that no handler catches.
std::string_view error_condition(int number);

}  // namespace vandrel
