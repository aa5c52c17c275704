#pragma once
// The records that pass between the name lookup and the callsign database
// program: the lookup request it is sent and the reply buffer it fills in,
// with the name field that the lookup reads back.

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::lookup {

/// Length of the buffer handed with the preliminary request.
inline constexpr size_t kPreliminaryBufferSize = 100;
/// Length of the reply buffer of the lookup.
inline constexpr size_t kReplyBufferSize = 600;
/// Where the name field of the reply buffer starts, and its length.
inline constexpr size_t kNameFieldOffset = 70;
inline constexpr size_t kNameFieldSize = 12;

/// The one-byte preliminary request (03h).
inline constexpr std::string_view kPreliminaryRequest{"\x03", 1};

/// The lookup request for `call` (already upper-cased): 04h, four 00h bytes,
/// "?", the call sign, 500 blanks and a closing 00h; 507 + length bytes.
std::string lookup_request(std::string_view call);

/// The name as the reply buffer holds it, cleaned: the bytes of the name
/// field before its first 00h (empty text when it has none), with control
/// characters (codes 1 to 31 and 127) turned into blanks, lower-cased,
/// with the first character and every character after a blank upper-cased.
/// `reply` is the buffer as the program left it.
std::string name_from_field(std::string_view reply);

}  // namespace vandrel::lookup
