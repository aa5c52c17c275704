#pragma once
// Request messages as the BBS exports them, and the fixed texts of replies,
// for the end-to-end tests.

#include <string>
#include <string_view>

namespace vandrel::testing {

/// The last text line of every reply.
inline constexpr std::string_view kSignature =
    "Vandrel V2.12F - REQDIR directory and information server";

/// One exported message: header, subject, a routing line naming `home`
/// (none when empty), a body line and "/EX".
std::string request(std::string_view call, std::string_view subject,
                    std::string_view home = "Q9BBS.#RGN.ST.CTY");

/// The line of 66 hyphens that closes log records.
inline constexpr std::string_view kRule =
    "------------------------------------------------------------------";

}  // namespace vandrel::testing
