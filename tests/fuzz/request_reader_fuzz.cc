// The request reader over a whole request file: every message the reader
// hands out is well formed, the reader always comes to the end of the file,
// and the only error it may raise is reading past the end (62) after a
// header or subject line. The first byte chooses how the file is cut into
// reads, so that line ends split across reads are tried too.

#include "fuzz/fuzz_check.h"
#include "intake/request_reader.h"
#include "intake/subject_words.h"
#include "platform/error.h"
#include "support/string_file.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 16;
  std::string_view content = fuzz::bytes(data + 1, size - 1);
  LineReader in(testing::string_file(std::string(content), piece == 16 ? 1 << 20 : piece));
  std::string latest_subject;
  int lookups = 0;
  RequestReader reader(
      in, [&](std::string& call, std::string&, const CallsAhead&) { ++lookups; fuzz::check(!call.empty(), "empty call"); },
      [&](std::string_view subject) { latest_subject = subject; });
  size_t messages = 0;
  try {
    while (std::optional<RequestMessage> m = reader.ReadRequest()) {
      ++messages;
      fuzz::check(!m->SenderCall.empty(), "SenderCall is empty");
      fuzz::check(m->SenderCall.find(' ') == std::string::npos, "SenderCall holds a blank");
      fuzz::check(!fuzz::holds_line_end(m->Subject), "Subject holds a line end");
      fuzz::check(!fuzz::holds_line_end(m->ReturnAddress), "ReturnAddress holds a line end");
      fuzz::check(m->ReturnAddress.starts_with(m->SenderCall), "ReturnAddress lost the call");
      fuzz::check(latest_subject == m->Subject, "latest subject not kept");
      std::array<std::string, 5> words = SplitSubject(m->Subject);
      for (const std::string& word : words) {
        fuzz::check(word.size() <= m->Subject.size(), "a word longer than the subject");
      }
      fuzz::check(messages <= content.size(), "more messages than bytes");
    }
    fuzz::check(in.at_end(), "the reader stopped before the end of the file");
  } catch (const Error& e) {
    fuzz::check(e.number() == kInputPastEndOfFile, "an error other than 62");
  }
  fuzz::check(lookups >= static_cast<int>(messages), "a message without a lookup");
  return 0;
}
