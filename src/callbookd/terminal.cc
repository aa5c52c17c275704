// Whether standard error is a terminal, on Linux.
#include <unistd.h>

#include "callbookd/import_progress.h"

namespace vandrel::callbook {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace vandrel::callbook
