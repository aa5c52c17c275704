#pragma once
// Standard input as a file to read a log from ("-" on the command line:
// `zcat old.gz | vandrel-report -`).

#include <memory>

#include "platform/env.h"

namespace vandrel::report {

std::unique_ptr<platform::InputFile> standard_input();

}  // namespace vandrel::report
