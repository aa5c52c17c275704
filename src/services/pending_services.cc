// Placeholder definitions so the program links until the services land:
// they refuse the request (error 5) rather than answer it.
#include "platform/error.h"
#include "services/directory_listing.h"
#include "services/index_search.h"
#include "services/information.h"

namespace vandrel {

void SendInformation(Reply&) { throw Error(kIllegalFunctionCall, "information service"); }
void SearchIndexes(Reply&, std::string_view, std::string_view) {
  throw Error(kIllegalFunctionCall, "index search");
}
void ListArea(Reply&, const DirectoryEntry&, const std::string&, std::string_view, std::string&) {
  throw Error(kIllegalFunctionCall, "directory listing");
}

}  // namespace vandrel
