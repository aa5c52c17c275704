#pragma once
// What callbookd answers to the three calls of the name lookup, as bytes in
// and bytes out; the server only carries them over the socket.
//
// - presence check (AL = 00h): AX = N * 256 + 01h, the mark of a present
//   program under multiplex number N;
// - preliminary request (AL = 01h, DS:SI the byte 03h): nothing changes;
// - lookup (AL = 01h, DS:SI the request record, 04h first, the call sign at
//   offset 6 up to the first blank): for a known call sign, the call sign in
//   upper case at offset 0 of the ES:DI buffer and the name, cut to 11 bytes,
//   followed by 00h at offset 70; the buffer unchanged for an unknown one.
//
// Calls for another multiplex number, or of another shape, change nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/multiplex_frame.h"

namespace vandrel::callbook {

/// Finds the stored name of an upper-case call sign.
using NameFinder = std::function<std::optional<std::string>(std::string_view call)>;

/// Where the name goes in the reply buffer.
inline constexpr size_t kNameOffset = 70;

/// The answer of the program under multiplex number `mux` to `request`.
platform::frame::Answer answer_call(const platform::frame::Request& request, unsigned mux,
                                    const NameFinder& find_name);

}  // namespace vandrel::callbook
