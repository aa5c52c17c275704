#pragma once
// The catalogue of the databases (the file areas of the directory table),
// and the validation of an area name that decides between the catalogue,
// the listing of one area and the invalid-directory reply.

#include <string>
#include <string_view>

#include "reply/reply.h"
#include "services/outcome.h"

namespace vandrel {

/// Answers a W request with `subject`: the catalogue when `area_word` is
/// empty, the listing of the first area of that name, or the
/// invalid-directory reply.
Outcome ValidateArea(Reply& reply, std::string_view subject, std::string_view area_word,
                     std::string_view argument);

/// Writes the catalogue block; `after_apology` leaves out the subject line
/// and greeting (the invalid-directory reply's apology stands before it).
void WriteCatalogue(Reply& reply, std::string_view subject, bool after_apology);

/// The catalogue row of one area: its name upper-cased in nine columns, a
/// blank and its description.
std::string catalogue_row(const DirectoryEntry& entry);

}  // namespace vandrel
