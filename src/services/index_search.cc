#include "services/index_search.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "platform/error.h"
#include "services/index_scanner.h"

namespace vandrel {
namespace {

constexpr std::string_view kIndexFileName = "INDEX";
// Room kept within the size limit for what surrounds the matching lines.
constexpr double kCapMargin = 100;

// The state of one search over all databases.
class IndexSearch {
 public:
  IndexSearch(Reply& reply, std::string_view area_word, std::string_view argument)
      : reply_(reply),
        argument_(argument),
        subject_tail_(std::string(area_word) + " " + std::string(argument)),
        limit_(reply.settings.FilesizeLimit),
        scanner_(argument) {}

  void run() {
    for (const DirectoryEntry& database : reply_.run.setup.directories) {
      search_database(database);
      if (capped_) break;
    }
    if (capped_) {
      reply_.write_line("");
      reply_.write_line("The maximum filesize set by the sysop  has been reached,  more files are");
      reply_.write_line("probably available if you narrow the search criteria in the next request");
      reply_.write_line("");
    }
    if (!header_written_) write_nothing_found();
  }

 private:
  // A failure within one database (no INDEX, no folder, a read or write
  // error) ends only that database's share of the search.
  void search_database(const DirectoryEntry& database) {
    try {
      index_path_.assign(database.path).append(kIndexFileName);
      std::unique_ptr<platform::InputFile> file = reply_.run.env.open_read_whole(index_path_);
      bool heading_written = false;
      scanner_.scan(*file, [&](std::string_view line) {
        if (!header_written_) write_header();
        if (!heading_written) {
          reply_.write_line("");
          reply_.write_line("In the database  " + database.name + "             Description ");
          heading_written = true;
        }
        byte_total_ += line.size();
        if (static_cast<double>(byte_total_) + kCapMargin > limit_) {
          capped_ = true;
          return false;
        }
        reply_.count_line(static_cast<numbers::Number>(line.size()), subject_tail_);
        reply_.write_line(line);
        return true;
      });
    } catch (const Error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  void write_header() {
    header_written_ = true;
    reply_.write_line("Accepted >" + reply_.request.Subject);
    reply_.write_greeting();
    write_search_line();
    reply_.write_line("for { " + std::string(argument_) + " } found the following ");
  }

  void write_nothing_found() {
    reply_.write_line("Accepted > " + reply_.request.Subject);
    reply_.write_greeting();
    write_search_line();
    reply_.write_line("found nothing matching your search criteria of " + std::string(argument_));
  }

  void write_search_line() {
    platform::ClockReading clock = reply_.run.env.now();
    reply_.write_line("A search of the database indexes at " + reply_.run.setup.bbs_call + " on " +
                      clock.date + " at " + clock.time);
  }

  Reply& reply_;
  std::string_view argument_;
  std::string subject_tail_;
  double limit_;
  services::IndexScanner scanner_;
  std::string index_path_;  // reused from database to database
  bool header_written_ = false;
  bool capped_ = false;
  uint64_t byte_total_ = 0;
};

}  // namespace

void SearchIndexes(Reply& reply, std::string_view area_word, std::string_view argument) {
  IndexSearch(reply, area_word, argument).run();
  reply.run.values.request_status = "OK";
  reply.trailer_selector = TrailerSelector::Normal;
}

}  // namespace vandrel
