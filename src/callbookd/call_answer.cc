#include "callbookd/call_answer.h"

#include <algorithm>
#include <cstdint>

#include "callbookd/call_sign.h"
#include "callbookd/name_cut.h"

namespace vandrel::callbook {
namespace {

constexpr size_t kCallOffset = 6;

// The call sign of a lookup request record, as the store keeps it; nothing
// for any other request.
std::optional<std::string> requested_call(std::string_view record) {
  if (record.size() <= kCallOffset || record[0] != '\x04') return std::nullopt;
  std::string_view rest = record.substr(kCallOffset);
  // The length 2 is spelled out because a plain literal would end at its zero byte, which ends a
  // call sign as a blank does.
  return normal_call(rest.substr(0, rest.find_first_of(std::string_view(" \0", 2))));
}

void write_name(std::string& buffer, std::string_view call, std::string_view name) {
  buffer.replace(0, call.size(), call);
  std::string field = cut_name(name, kAnsweredNameSize);
  field += '\0';
  buffer.replace(kNameOffset, field.size(), field);
}

}  // namespace

platform::frame::Answer answer_call(const platform::frame::Request& request, unsigned mux,
                                    const NameFinder& find_name, const Figures* figures) {
  platform::frame::Answer answer{request.ax, request.es_di};
  if ((request.ax >> 8) != mux) return answer;
  uint8_t function = request.ax & 0xFF;
  if (function == 0x00) {
    answer.ax = static_cast<uint16_t>(mux << 8 | 0x01);
    return answer;
  }
  if (function == kFiguresFunction && figures != nullptr && !answer.es_di.empty()) {
    std::string text = (*figures)();
    text.resize(std::min(text.size(), answer.es_di.size() - 1));
    answer.es_di.replace(0, text.size() + 1, text + '\0');
    answer.ax = static_cast<uint16_t>(mux << 8 | 0x01);
    return answer;
  }
  if (function != 0x01) return answer;
  auto call = requested_call(request.ds_si);
  if (!call || answer.es_di.size() < kNameOffset + kAnsweredNameSize + 1) return answer;
  auto name = find_name(*call);
  // A call held without a name (a licence without a first name) is answered
  // as an unknown one: no greeting rather than an empty one.
  std::string cleaned = name ? normal_name(*name) : std::string();
  if (!cleaned.empty()) write_name(answer.es_di, *call, cleaned);
  return answer;
}

}  // namespace vandrel::callbook
