/*
 * Answers a request that names a file area or none. ValidateArea chooses the branch, and both
 * catalogue branches set trailer_selector before calling WriteCatalogue, which reads it to decide
 * on the greeting and the status and then leaves it at List. A matching area goes to ListArea
 * instead, whose returned pattern is dropped here.
 */
#include "services/catalogue.h"

#include "base/text.h"
#include "setup/setup_layout.h"
#include "services/directory_listing.h"

namespace vandrel {

std::string catalogue_row(const DirectoryEntry& entry) {
  return text::fit(text::to_upper(entry.name), kAreaNameWidth) + " " + entry.desc;
}

void WriteCatalogue(Reply& reply) {
  Run& run = reply.run;
  const std::string& subject = reply.request.Subject;
  if (reply.trailer_selector != TrailerSelector::InvalidDirectory) {
    reply.write_line("Accepted > " + subject);
    reply.write_greeting();
  }
  platform::ClockReading clock = run.env.now();
  reply.write_line("Databases available from " + run.values.service_name + "@" +
                   run.setup.bbs_call + " on " + clock.date + " at " + clock.time);
  reply.write_line("========  ===========");
  reply.write_line("DBNAME    DESCRIPTION");
  reply.write_line("========  ===========");
  for (const DirectoryEntry& entry : run.setup.directories) {
    std::string row = catalogue_row(entry);
    // Only the area rows are counted, by their length without a line end; the heading lines above
    // are not.
    reply.count_line(static_cast<numbers::Number>(row.size()), subject);
    reply.write_line(row);
  }
  // Must run before the selector is overwritten below; after an invalid name the selector is not
  // Normal, so the "Invalid directory " status survives.
  if (reply.trailer_selector == TrailerSelector::Normal) run.values.request_status = "OK";
  reply.trailer_selector = TrailerSelector::List;
}

void ValidateArea(Reply& reply, std::string_view area_word, std::string_view argument) {
  if (area_word.empty()) {
    reply.trailer_selector = TrailerSelector::Normal;
    WriteCatalogue(reply);
    return;
  }
  // The first match in table order wins, so a later area whose name differs only in case is never
  // reached.
  for (const DirectoryEntry& entry : reply.run.setup.directories) {
    if (text::equal_ignoring_case(area_word, entry.name)) {
      // The folder is reached as the setup file spells it. Upper-casing it, as
      // a system without case would not mind, would only make every name on
      // the way a lookup without regard to case here.
      ListArea(reply, entry, entry.path, area_word, argument);
      return;
    }
  }
  reply.write_line("Invalid directory > " + reply.request.Subject);
  reply.write_apology();
  reply.write_line("You have not selected a valid directory, select from the following");
  reply.run.values.request_status = "Invalid directory ";
  reply.trailer_selector = TrailerSelector::InvalidDirectory;
  WriteCatalogue(reply);
}

}  // namespace vandrel
