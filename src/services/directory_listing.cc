/*
 * Answers a request for one area: the pattern is resolved to a folder and file pattern below the
 * area, and the files gathered there decide the reply. No files give a short notice, a long
 * listing may give way to the folder's INDEX file, and otherwise the sorted entries go out in rows
 * of four cells.
 */
#include "services/directory_listing.h"

#include <cmath>

#include "services/index_substitution.h"
#include "services/listing_collection.h"
#include "services/listing_columns.h"
#include "services/listing_pattern.h"

namespace vandrel {
namespace {

using services::ListingCollection;
using services::ListingTarget;

// From this many entries on a listing is too long to send as it is.
constexpr size_t kOversizeListing = 199;
// What the listing's header lines count for in the part, together.
constexpr numbers::Number kListingHeaderCount = 120;

// A line that names the area, `before` and `after` its name, and then the
// place and the time of the listing.
void write_area_line(Reply& reply, std::string_view before, const DirectoryEntry& entry,
                     std::string_view after) {
  platform::ClockReading clock = reply.run.env.now();
  reply.write_line({before, entry.name, after, " Directory at ", reply.run.setup.bbs_call, " on ", clock.date,
                    " at ", clock.time});
}

void write_none_found(Reply& reply, std::string_view subject, const DirectoryEntry& entry) {
  reply.write_line({"No files were found that matched your search criteria of ", subject});
  write_area_line(reply, "in the ", entry, "");
}

// The size limit as the over-limit line shows it, after one blank. Whole
// numbers are written in plain digits, however many.
std::string limit_text(numbers::Number limit) {
  double value = limit;
  // The bound lies just below the largest int64_t (about 9.22e18), so the cast cannot overflow; a
  // NaN fails the comparisons and is left to `format`.
  if (value >= 0 && value == std::floor(value) && value < 9.2e18) {
    return numbers::format_whole(static_cast<int64_t>(value));
  }
  return numbers::format(limit);
}

void write_listing_header(Reply& reply, const DirectoryEntry& entry, const ListingTarget& target,
                          const std::string& folder, int over_limit_count, std::string_view area_word) {
  const std::string& bbs_call = reply.run.setup.bbs_call;
  write_area_line(reply, "Files available in the ", entry, target.upload_marker);
  if (over_limit_count > 0) {
    reply.write_line({std::to_string(over_limit_count), " files over the ", bbs_call, " filesize limit of ",
                      limit_text(reply.settings.FilesizeLimit), " were not included"});
    if (reply.run.env.file_exists(folder + "INDEX")) {
      reply.write_line({"Request an index from REQFIL@", bbs_call, " Subject D ", area_word, " INDEX"});
    }
  }
  reply.write_line("");
}

void write_columns(Reply& reply, const std::vector<std::string>& entries, std::string_view subject_tail) {
  reply.PartCount = kListingHeaderCount;
  services::ListingRow row;
  for (const std::string& entry : entries) {
    row.add(entry);
    // Counted before its row is written, so a part break here puts the whole pending row in the
    // next part.
    reply.count_line(static_cast<numbers::Number>(services::kListingCellWidth), subject_tail);
    if (row.full()) {
      reply.write_line(row.printed());
      row.clear();
    }
  }
  // Six entries leave a second row of two cells, 40 characters wide; eight leave nothing here.
  if (!row.empty()) reply.write_line(row.printed());
}

}  // namespace

Outcome ListArea(Reply& reply, std::string_view subject, const DirectoryEntry& entry,
                 const std::string& area_path, std::string_view area_word, std::string_view argument) {
  reply.write_line({"Accepted > ", subject});
  reply.write_greeting();

  ListingTarget target = services::rewrite_listing_pattern(argument);
  const std::string folder = area_path + target.folder;
  ListingCollection found;
  // A folder that the path steps out of again must still exist: `UPL\..\*.TXT` lists the area's
  // own folder, but only when its `UPL\` is there.
  if (target.searchable && services::left_folders_present(reply.run.env, area_path, target)) {
    found = services::collect_listing(reply.run.env, folder, target.file_pattern,
                                      reply.settings.FilesizeLimit);
  }
  // An unsearchable pattern, an absent left folder and matches that are all over the size limit
  // end here too.
  if (found.entries.empty()) {
    write_none_found(reply, subject, entry);
    return {"None found "};
  }
  const std::string subject_tail = std::string(area_word) + " " + target.pattern;
  // Collection stops at 200 entries, so this is tried for 199 or 200; on false the too-big notice
  // is already written and the listing follows it.
  if (found.entries.size() >= kOversizeListing && SubstituteIndex(reply, folder, subject_tail)) {
    return {"Substituted "};
  }

  // The cap of 200 has taken files in the search's order, so this sorts what was gathered, not the
  // first 200 by name.
  services::sort_listing(found.entries);
  write_listing_header(reply, entry, target, folder, found.over_limit_count, area_word);
  write_columns(reply, found.entries, subject_tail);
  return {"OK"};
}

}  // namespace vandrel
