#include "services/index_search.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "platform/error.h"
#include "services/parallel_scan.h"

namespace vandrel {
namespace {

constexpr std::string_view kIndexFileName = "INDEX";
// Room kept within the size limit for what surrounds the matching lines.
constexpr double kCapMargin = 100;

// The state of one search over all databases.
class IndexSearch {
 public:
  IndexSearch(Reply& reply, std::string_view subject, std::string_view area_word, std::string_view argument)
      : reply_(reply),
        subject_(subject),
        argument_(argument),
        subject_tail_(std::string(area_word) + " " + std::string(argument)),
        limit_(reply.settings.FilesizeLimit) {}

  void run() {
    const std::vector<DirectoryEntry>& databases = reply_.run.setup.directories;
    const unsigned workers = services::ParallelScan::workers_for_this_machine();
    services::ParallelScan scan(argument_, enough_bytes(), workers);
    // The files are opened here, in table order, a few ahead of the one
    // whose lines are written, so that the workers have files to scan.
    size_t ahead = 2 * static_cast<size_t>(workers) + 2;
    size_t opened = 0;
    for (size_t i = 0; i < databases.size() && !capped_; ++i) {
      while (opened < databases.size() && scan.waiting() < ahead) {
        OpenedIndex index = open_index(databases[opened], scan.waiting());
        if (index.out_of_descriptors) {
          // The files opened ahead hold the descriptors this one needs:
          // from now on no more are opened at a time than are open now,
          // and this one is opened again once the oldest has been taken.
          ahead = scan.waiting();
          break;
        }
        scan.add(std::move(index.file));
        ++opened;
      }
      write_matches(databases[i], scan.take());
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
  // The lines of one file that can matter: past the size limit on its own,
  // a file caps the search whatever came before it.
  uint64_t enough_bytes() const {
    if (std::isnan(limit_) || limit_ >= 1.8e19) return UINT64_MAX;  // a NaN limit never caps
    return limit_ > 0 ? static_cast<uint64_t>(limit_) : 0;
  }

  struct OpenedIndex {
    std::unique_ptr<platform::InputFile> file;  // null: the database gives no lines
    bool out_of_descriptors = false;            // try again with fewer files open
  };

  // A database without an INDEX (or without a folder, or whose INDEX
  // cannot be read) gives no lines. An open that fails for lack of
  // descriptors while `waiting` files of this search are open ahead says
  // nothing about this file: it is tried again with fewer open. With none
  // open, the rest of the run holds every descriptor: the file cannot be
  // opened by itself.
  OpenedIndex open_index(const DirectoryEntry& database, size_t waiting) {
    index_path_.assign(database.path).append(kIndexFileName);
    try {
      return {reply_.run.env.open_read_whole(index_path_), false};
    } catch (const Error& e) {
      return {nullptr, e.number() == kTooManyFiles && waiting > 0};
    } catch (const std::bad_alloc&) {
    }
    return {};
  }

  // A failure within one database (a read error, a write error) ends only
  // that database's share of the search: its lines before the failure stand.
  void write_matches(const DirectoryEntry& database, const services::ScannedLines& lines) {
    try {
      bool heading_written = false;
      for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!header_written_) write_header();
        if (!heading_written) {
          reply_.write_line("");
          reply_.write_line({"In the database  ", database.name, "             Description "});
          heading_written = true;
        }
        byte_total_ += line.size();
        if (static_cast<double>(byte_total_) + kCapMargin > limit_) {
          capped_ = true;
          return;
        }
        reply_.count_line(static_cast<numbers::Number>(line.size()), subject_tail_);
        reply_.write_line(line);
      }
    } catch (const Error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  void write_header() {
    header_written_ = true;
    reply_.write_line({"Accepted >", subject_});
    reply_.write_greeting();
    write_search_line();
    reply_.write_line({"for { ", argument_, " } found the following "});
  }

  void write_nothing_found() {
    reply_.write_line({"Accepted > ", subject_});
    reply_.write_greeting();
    write_search_line();
    reply_.write_line({"found nothing matching your search criteria of ", argument_});
  }

  void write_search_line() {
    platform::ClockReading clock = reply_.run.env.now();
    reply_.write_line({"A search of the database indexes at ", reply_.run.setup.bbs_call, " on ", clock.date,
                       " at ", clock.time});
  }

  Reply& reply_;
  std::string_view subject_;
  std::string_view argument_;
  std::string subject_tail_;
  double limit_;
  std::string index_path_;  // reused from database to database
  bool header_written_ = false;
  bool capped_ = false;
  uint64_t byte_total_ = 0;
};

}  // namespace

Outcome SearchIndexes(Reply& reply, std::string_view subject, std::string_view area_word,
                      std::string_view argument) {
  IndexSearch(reply, subject, area_word, argument).run();
  return {"OK", TrailerSelector::Normal};
}

}  // namespace vandrel
