#pragma once
// An import stopped from outside (Ctrl+C, SIGTERM from a service manager,
// the closing of a terminal or console) must not end in the middle of its
// writes: it throws its work away and leaves the disk as it was. While an
// `InterruptWatch` lives, those requests are noted instead of ending the
// process at once. (SIGKILL cannot be noted: what a killed import leaves is
// tidied by the next one.)

namespace vandrel::callbook {

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  /// Whether a request to stop has come.
  static bool interrupted();
};

}  // namespace vandrel::callbook
