#include "services/catalogue.h"

#include "base/text.h"
#include "setup/setup_layout.h"
#include "services/directory_listing.h"

namespace vandrel {

namespace {

// The row of `entry` into `row`, whose room is kept from row to row.
void put_catalogue_row(std::string& row, const DirectoryEntry& entry) {
  std::string_view name = std::string_view(entry.name).substr(0, kAreaNameWidth);
  row.assign(name);
  text::upper_in_place(row);
  row.resize(kAreaNameWidth, ' ');
  row += ' ';
  row += entry.desc;
}

}  // namespace

std::string catalogue_row(const DirectoryEntry& entry) {
  std::string row;
  put_catalogue_row(row, entry);
  return row;
}

void WriteCatalogue(Reply& reply, std::string_view subject, bool after_apology) {
  Run& run = reply.run;
  if (!after_apology) {
    reply.write_line({"Accepted > ", subject});
    reply.write_greeting();
  }
  platform::ClockReading clock = run.env.now();
  reply.write_line({"Databases available from ", run.values.service_name, "@", run.setup.bbs_call, " on ",
                    clock.date, " at ", clock.time});
  reply.write_line("========  ===========");
  reply.write_line("DBNAME    DESCRIPTION");
  reply.write_line("========  ===========");
  std::string row;
  for (const DirectoryEntry& entry : run.setup.directories) {
    put_catalogue_row(row, entry);
    reply.count_line(static_cast<numbers::Number>(row.size()), subject);
    reply.write_line(row);
  }
}

Outcome ValidateArea(Reply& reply, std::string_view subject, std::string_view area_word,
                     std::string_view argument) {
  if (area_word.empty()) {
    WriteCatalogue(reply, subject, false);
    return {"OK", TrailerSelector::List};
  }
  for (const DirectoryEntry& entry : reply.run.setup.directories) {
    if (text::equal_ignoring_case(area_word, entry.name)) {
      // The folder is reached as the setup file spells it. Upper-casing it, as
      // a system without case would not mind, would only make every name on
      // the way a lookup without regard to case here.
      return ListArea(reply, subject, entry, entry.path, area_word, argument);
    }
  }
  reply.write_line({"Invalid directory > ", subject});
  reply.write_apology();
  reply.write_line("You have not selected a valid directory, select from the following");
  WriteCatalogue(reply, subject, true);
  return {"Invalid directory ", TrailerSelector::List};
}

}  // namespace vandrel
