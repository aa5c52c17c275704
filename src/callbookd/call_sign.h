#pragma once
// Call signs and names as the callbook keeps them. Both come from files the
// sysop imports (CSV files, the public ULS licence data), so they are checked
// and tidied once, on the way into the store.

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::callbook {

/// The longest call sign kept. It must end well before the name field at
/// offset 70 of the reply buffer, where the server writes it at offset 0.
inline constexpr size_t kMaxCallSize = 32;
/// The part of a name that the reply buffer holds.
inline constexpr size_t kAnsweredNameSize = 11;

/// The call sign as stored: blanks around it removed, upper-cased. Nothing
/// when it is empty, longer than `kMaxCallSize`, or holds a blank, a control
/// character or a byte beyond 7-bit ASCII.
std::optional<std::string> normal_call(std::string_view call);

/// The name as stored: blanks around it removed, every control character
/// (codes 0 to 31 and 127) turned into a blank, so that no name can carry a
/// line end into a reply.
std::string normal_name(std::string_view name);

}  // namespace vandrel::callbook
