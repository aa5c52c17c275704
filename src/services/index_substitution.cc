/*
 * Sends a folder's INDEX file line by line in place of a long listing, or writes a notice and
 * leaves the listing to the caller.
 */
#include "services/index_substitution.h"

#include "base/line_reader.h"

namespace vandrel {

bool SubstituteIndex(Reply& reply, const std::string& search_folder, std::string_view subject_tail) {
  const std::string path = search_folder + "INDEX";
  if (!reply.run.env.file_exists(path)) {
    reply.write_line("");
    reply.write_line("This directory was too big to transmit so we looked for an index & couldn't");
    reply.write_line("find one so we are sending what we can, narrow your search and request again");
    reply.write_line("");
    return false;
  }
  reply.write_line("This directory listing was too long, we have sent an INDEX if available");
  // Added to the running count, whereas the listing's own rows start from a count set outright.
  reply.PartCount += 70;
  LineReader lines = open_whole_lines(reply.run.env, path);
  while (!lines.at_end()) {
    std::string_view line = lines.read_line();
    // Counted before it is written, so that a part break falls ahead of this line.
    reply.count_line(static_cast<numbers::Number>(line.size()), subject_tail);
    reply.write_line(line);
  }
  return true;
}

}  // namespace vandrel
