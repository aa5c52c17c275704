#include "lookup/lookup_records.h"

#include <algorithm>

#include "base/text.h"

namespace vandrel::lookup {

std::string lookup_request(std::string_view call) {
  std::string record;
  record.reserve(6 + call.size() + 501);
  record.append("\x04\0\0\0\0?", 6);
  record += call;
  record.append(500, ' ');
  record += '\0';
  return record;
}

std::string name_from_field(std::string_view reply) {
  std::string_view field = reply.substr(std::min(kNameFieldOffset, reply.size()), kNameFieldSize);
  size_t end = field.find('\0');
  if (end == std::string_view::npos) return {};
  std::string name = text::to_lower(field.substr(0, end));
  // The name goes into the greeting of a reply in the BBS's import form; a
  // line end or another control byte from the program would break that form
  // (a line "/EX" ends a message), so each becomes a blank.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (i == 0 || name[i - 1] == ' ') name[i] = text::upper(name[i]);
  }
  return name;
}

}  // namespace vandrel::lookup
