#include "services/catalogue.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "reply/message_form.h"
#include "setup/setup_layout.h"
#include "services/directory_listing.h"

namespace vandrel {

namespace {

// The first column of `entry`'s row, made in the `kAreaNameWidth` bytes at
// `column`: its name upper-cased, cut or padded with blanks to the width.
std::string_view put_name_column(const DirectoryEntry& entry, char* column) {
  size_t length = std::min(entry.name.size(), kAreaNameWidth);
  for (size_t i = 0; i < length; ++i) column[i] = text::upper(entry.name[i]);
  std::fill(column + length, column + kAreaNameWidth, ' ');
  return std::string_view(column, kAreaNameWidth);
}

}  // namespace

std::string catalogue_row(const DirectoryEntry& entry) {
  char column[kAreaNameWidth];
  std::string row(put_name_column(entry, column));
  row += ' ';
  row += entry.desc;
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
  // The rows are made one after the other in room kept from reply to reply
  // and written with one call; a part break writes those made before it
  // first, so that its lines come between the rows as they stand.
  const std::vector<DirectoryEntry>& entries = run.setup.directories;
  constexpr std::string_view kLineEnd = message_form::kLineEnd;
  size_t room = 0;
  for (const DirectoryEntry& entry : entries) room += kAreaNameWidth + 1 + entry.desc.size() + kLineEnd.size();
  thread_local std::string rows;
  if (rows.size() < room) rows.resize(room);
  char* const start = rows.data();
  char* at = start;
  for (const DirectoryEntry& entry : entries) {
    size_t length = kAreaNameWidth + 1 + entry.desc.size();
    if (reply.ends_part(static_cast<numbers::Number>(length))) {
      reply.write_lines(std::string_view(start, static_cast<size_t>(at - start)));
      at = start;
    }
    reply.count_line(static_cast<numbers::Number>(length), subject);
    put_name_column(entry, at);
    at += kAreaNameWidth;
    *at++ = ' ';
    std::memcpy(at, entry.desc.data(), entry.desc.size());
    at += entry.desc.size();
    std::memcpy(at, kLineEnd.data(), kLineEnd.size());
    at += kLineEnd.size();
  }
  reply.write_lines(std::string_view(start, static_cast<size_t>(at - start)));
}

Outcome ValidateArea(Reply& reply, std::string_view subject, std::string_view area_word,
                     std::string_view argument) {
  if (area_word.empty()) {
    WriteCatalogue(reply, subject, false);
    return {"OK", TrailerSelector::List};
  }
  for (const DirectoryEntry& entry : reply.run.setup.directories) {
    // A name is passed over at once when its length or its last byte
    // differs: areas of a setup are often named alike but for a number at
    // their end (M01, M02, ...).
    const std::string& name = entry.name;
    if (name.size() != area_word.size()) continue;
    if (!name.empty() && text::upper(name.back()) != text::upper(area_word.back())) continue;
    if (text::equal_ignoring_case(area_word, name)) {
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
