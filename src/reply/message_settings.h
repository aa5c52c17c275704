#pragma once
// The reply settings of one message: how large a reply part may grow, how
// large a file may be, and whether the reply is held back in a hold file.
// They come from the first matching line of VANDPART.CFG, else from the
// setup file's defaults.

#include <string>
#include <string_view>

#include "base/numbers.h"
#include "setup/run_values.h"

namespace vandrel {

struct MessageSettings {
  numbers::Number PartSize = 0;       ///< a part is split once its count exceeds this
  numbers::Number FilesizeLimit = 0;  ///< listings leave out larger files; searches cap at it
  bool HoldReply = false;             ///< replies go to the hold file
};

/// The name of the per-destination settings file, in the current folder.
inline constexpr std::string_view kPartFileName = "VANDPART.CFG";

/// Works out the settings of a message addressed to `return_address`.
/// Errors while the settings file is read are passed over.
MessageSettings work_out_settings(Run& run, std::string_view return_address);

/// The settings a settings-file line gives when it matches `return_address`,
/// starting from `settings`; false when the line is a comment or does not
/// match.
bool apply_settings_line(std::string_view line, std::string_view return_address,
                         numbers::Number max_file_size, MessageSettings& settings);

/// The settings a settings-file line (no comment) gives a message it
/// matches, with the setup's defaults for the sizes it leaves at 0.
MessageSettings settings_of_line(std::string_view line, const Setup& setup);

/// Whether a settings-file line is a comment: ";" first after leading blanks.
bool is_settings_comment(std::string_view line);

/// The key of a settings-file line: the text before its first blank,
/// upper-cased. A line that has no blank or begins with one (an empty line
/// too) has the empty key, which matches every message.
std::string settings_key(std::string_view line);

/// The hold file for a part size: its digits (rounded to a whole number)
/// followed by ".OUT", in the current folder.
std::string hold_file_name(numbers::Number part_size);

/// The file every reply to the message is appended to.
std::string reply_file_for(const Run& run, const MessageSettings& settings);

}  // namespace vandrel
