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
//   followed by 00h at offset 70 (cut where a word or a character ends); the
//   buffer unchanged for an unknown one and for one held without a name;
// - figures (AL = 53h, callbookd's own): the server's figures as text ended
//   by 00h at offset 0 of the ES:DI buffer, AX = N * 256 + 01h; only for a
//   client the server trusts (see `Figures`).
//
// Calls for another multiplex number, or of another shape, change nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/multiplex_frame.h"

namespace vandrel::callbook {

/// Finds the stored name of an upper-case call sign.
using NameFinder = std::function<std::optional<std::string>(std::string_view call)>;

/// The server's figures as lines of text (see `callbookd stats`).
using Figures = std::function<std::string()>;

/// Where the name goes in the reply buffer.
inline constexpr size_t kNameOffset = 70;
/// The function of the figures call.
inline constexpr uint8_t kFiguresFunction = 0x53;

/// The answer of the program under multiplex number `mux` to `request`.
/// `figures` answers the figures call; null where the client may not have
/// them (the call then changes nothing, as any unknown call).
platform::frame::Answer answer_call(const platform::frame::Request& request, unsigned mux,
                                    const NameFinder& find_name, const Figures* figures = nullptr);

}  // namespace vandrel::callbook
