#include "report/standard_input.h"

#include <cstdio>

#include "platform/error.h"

namespace vandrel::report {
namespace {

class StandardInput final : public platform::InputFile {
 public:
  size_t read(char* buffer, size_t size) override {
    size_t got = std::fread(buffer, 1, size, stdin);
    if (got == 0 && std::ferror(stdin)) throw Error(kDeviceIoError, "standard input");
    return got;
  }
  // Not known ahead; the reader's buffer does not depend on it.
  uint64_t length() override { return 0; }
};

}  // namespace

std::unique_ptr<platform::InputFile> standard_input() { return std::make_unique<StandardInput>(); }

}  // namespace vandrel::report
