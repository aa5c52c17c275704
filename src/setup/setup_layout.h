#pragma once
// Where each setting stands in the setup file VANDCONF.CFG and how long its
// texts may be, in one place for the reader (setup_file.cc), the
// configuration check (setup_check.cc) and the replies that show them.
// The setup program writes the file by line number, so these are fixed.

#include <string_view>

namespace vandrel {

/// The name of the setup file, in the current folder.
inline constexpr std::string_view kSetupFileName = "VANDCONF.CFG";

/// The line of each setting, counted from 1. Lines 3 to 8 and 12 are
/// reserved for the setup program; the area lines follow line 13.
inline constexpr int kReplyFromLine = 1;
inline constexpr int kBbsCallLine = 2;
inline constexpr int kMaxFileSizeLine = 9;
inline constexpr int kPartSizeLine = 10;
inline constexpr int kHomeFolderLine = 11;
inline constexpr int kAreaCountLine = 13;
inline constexpr int kFirstAreaLine = 14;

/// The capacity of the directory table.
inline constexpr int kMaxDirectories = 50;

/// The lower bounds of the two sizes: a number at or below one counts as it.
inline constexpr double kMinMaxFileSize = 500;
inline constexpr double kMinPartSize = 100;

/// The longest sender a BBS takes in the header of a message it imports:
/// fbb drops a message whose sender is longer, without a word.
inline constexpr size_t kReplyFromMaxLength = 6;

/// The width of the name column of the catalogue: a longer area name is
/// shown cut, and the cut name selects no area.
inline constexpr size_t kAreaNameWidth = 9;

/// The bytes a UTF-8 editor may put before the first line; the program
/// reads them as part of it.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace vandrel
