#include "report/unfound_phrases.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "services/phrase_matcher.h"

namespace vandrel::report {
namespace {

// Bytes searched in all, over every phrase tried: a few seconds at most on
// the largest index files, while small ones let every phrase be tried.
constexpr uint64_t kSearchBudget = uint64_t{16} << 30;
constexpr size_t kChunk = 1 << 20;

// The phrases tried and what is known of them so far.
class PhraseTrial {
 public:
  explicit PhraseTrial(const std::vector<Counted>& phrases) : found_(phrases.size(), false) {
    for (const Counted& phrase : phrases)
      matchers_.push_back(phrase.first.empty()
                              ? nullptr
                              : std::make_unique<services::PhraseMatcher>(phrase.first));
  }

  // Looks for every phrase not found yet in `text`, whole lines of an index.
  // A phrase holds no line end, so a match never spans two lines.
  void search(std::string_view text) {
    for (size_t i = 0; i < matchers_.size(); ++i) {
      if (found_[i]) continue;
      // An empty phrase matches every line that is not empty.
      found_[i] = matchers_[i] ? matchers_[i]->find(text) != services::PhraseMatcher::npos
                               : text.find_first_not_of("\r\n") != std::string_view::npos;
    }
  }
  bool found(size_t i) const { return found_[i]; }

 private:
  std::vector<std::unique_ptr<services::PhraseMatcher>> matchers_;
  std::vector<bool> found_;
};

// Streams one INDEX through the trial in chunks that end at a line end. An
// index that cannot be read contributes nothing, as it does to the search.
void search_index(platform::Env& env, const std::string& path, PhraseTrial& trial) {
  try {
    auto file = env.open_read(path);
    std::string chunk;
    std::vector<char> buffer(kChunk);
    while (size_t got = file->read(buffer.data(), buffer.size())) {
      chunk.append(buffer.data(), got);
      size_t last_end = chunk.find_last_of("\r\n");
      if (last_end == std::string::npos) continue;  // a line longer than a chunk
      trial.search(std::string_view(chunk).substr(0, last_end));
      chunk.erase(0, last_end + 1);
    }
    trial.search(chunk);
  } catch (const Error&) {
  }
}

uint64_t index_bytes(platform::Env& env, const Setup& setup) {
  uint64_t total = 0;
  for (const DirectoryEntry& area : setup.directories) {
    try {
      total += env.file_length(area.path + "INDEX");
    } catch (const Error&) {
    }
  }
  return total;
}

}  // namespace

UnfoundPhrases unfound_phrases(platform::Env& env, const Setup& setup, const CountTable& phrases,
                               size_t top) {
  UnfoundPhrases result;
  result.checked = true;
  result.asked = phrases.distinct();
  if (phrases.distinct() == 0) return result;
  // As many of the most asked phrases as the budget allows, each searched
  // for in every index during one reading of them.
  const uint64_t bytes = std::max<uint64_t>(index_bytes(env, setup), 1);
  const size_t tries = static_cast<size_t>(std::max<uint64_t>(top, kSearchBudget / bytes));
  std::vector<Counted> candidates = phrases.top(tries);
  result.tried = candidates.size();
  PhraseTrial trial(candidates);
  for (const DirectoryEntry& area : setup.directories) search_index(env, area.path + "INDEX", trial);
  for (size_t i = 0; i < candidates.size() && result.list.size() < top; ++i)
    if (!trial.found(i)) result.list.push_back(std::move(candidates[i]));
  return result;
}

}  // namespace vandrel::report
