#pragma once
// Which search phrases find nothing. A search's record says "OK" whether it
// found lines or not, so the log cannot tell; the areas' index files can:
// each phrase is searched for in them as the search itself matches it
// (anywhere in a line, a-z and A-Z alike). That answers for the index files
// as they are today, which is what a sysop deciding which files to add
// wants to know.

#include "platform/env.h"
#include "report/count_table.h"
#include "report/report_data.h"
#include "setup/setup_file.h"

namespace vandrel::report {

/// The `top` most asked of `phrases` that no index file of `setup`'s areas
/// holds. The most asked phrases are tried, as many as a bounded amount of
/// searching allows, in one streaming pass over the index files.
UnfoundPhrases unfound_phrases(platform::Env& env, const Setup& setup, const CountTable& phrases,
                               size_t top);

}  // namespace vandrel::report
