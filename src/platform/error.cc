/*
 * Builds the message of a numbered error: the constructor hands its arguments to `describe`, which
 * takes the wording from `error_condition`, so `what()` holds the whole line while the number and
 * detail stay readable apart.
 */
#include "platform/error.h"

namespace vandrel {
namespace {

// Error 53 with detail `A.TXT` gives `error 53: file not found (A.TXT)`; an empty detail drops the
// parentheses.
std::string describe(int number, std::string_view detail) {
  std::string text = "error " + std::to_string(number) + ": ";
  text += error_condition(number);
  if (!detail.empty()) {
    text += " (";
    text += detail;
    text += ")";
  }
  return text;
}

}  // namespace

// The base is built before the members, so `describe` must work from the arguments, not from
// `number_` or `detail_`.
Error::Error(int number, std::string_view detail)
    : std::runtime_error(describe(number, detail)), number_(number), detail_(detail) {}

// The views returned point at string literals and so stay valid throughout the run.
std::string_view error_condition(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "illegal function call";
    case kOverflow: return "overflow";
    case kOutOfMemory: return "out of memory";
    case kSubscriptOutOfRange: return "subscript out of range";
    case kOutOfStringSpace: return "out of string space";
    case kBadFileNameOrNumber: return "bad file name or number";
    case kFileNotFound: return "file not found";
    case kBadFileMode: return "bad file mode";
    case kFileAlreadyOpen: return "file already open";
    case kDeviceIoError: return "device input/output error";
    case kFileAlreadyExists: return "file already exists";
    case kDiskFull: return "disk full";
    case kInputPastEndOfFile: return "input past end of file";
    case kBadFileName: return "bad file name";
    case kTooManyFiles: return "too many files";
    case kDeviceUnavailable: return "device unavailable";
    case kPermissionDenied: return "permission denied";
    case kDiskNotReady: return "disk not ready";
    case kDiskMediaError: return "disk-media error";
    case kPathFileAccessError: return "path or file access error";
    case kPathNotFound: return "path not found";
    case kStoppedBySignal: return "stopped by a signal";
    // A number added to `ErrorNumber` without a case here ends up with this text.
    default: return "unknown error";
  }
}

}  // namespace vandrel
