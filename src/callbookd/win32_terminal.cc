// Whether standard error is a console, on Windows.
#include <io.h>
#include <stdio.h>

#include "callbookd/import_progress.h"

namespace vandrel::callbook {

bool standard_error_is_terminal() { return ::_isatty(::_fileno(stderr)) != 0; }

}  // namespace vandrel::callbook
