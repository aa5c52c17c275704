#include "report/unfound_phrases.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.h"
#include "services/phrase_matcher.h"

namespace vandrel::report {
namespace {

// Bytes searched in all, over every phrase tried: a few seconds at most on
// the largest index files, while small ones let every phrase be tried.
constexpr uint64_t kSearchBudget = uint64_t{16} << 30;

// The bytes of every area's INDEX, one after the other. A phrase holds no
// line end, so a match never spans two lines or two files. An index that
// cannot be read contributes nothing, as it does to the search.
std::string index_text(platform::Env& env, const Setup& setup) {
  std::string all;
  std::vector<char> buffer(256 * 1024);
  for (const DirectoryEntry& area : setup.directories) {
    try {
      auto file = env.open_read(area.path + "INDEX");
      while (size_t got = file->read(buffer.data(), buffer.size())) all.append(buffer.data(), got);
    } catch (const Error&) {
    }
    all += '\n';
  }
  return all;
}

bool found(std::string_view text, std::string_view phrase) {
  // An empty phrase matches every line that is not empty.
  if (phrase.empty()) return text.find_first_not_of("\r\n") != std::string_view::npos;
  return services::PhraseMatcher(phrase).find(text) != services::PhraseMatcher::npos;
}

}  // namespace

std::optional<Setup> installation_setup(platform::Env& env) {
  try {
    env.open_read(kSetupFileName);
  } catch (const Error& e) {
    if (e.number() == kFileNotFound) return std::nullopt;
    throw;
  }
  return load_setup(env);
}

UnfoundPhrases unfound_phrases(platform::Env& env, const Setup& setup, const CountTable& phrases,
                               size_t top) {
  UnfoundPhrases result;
  result.checked = true;
  result.asked = phrases.distinct();
  if (phrases.distinct() == 0) return result;
  std::string text = index_text(env, setup);
  const uint64_t tries = std::max<uint64_t>(top, kSearchBudget / std::max<size_t>(text.size(), 1));
  for (Counted& phrase : phrases.top(0)) {
    if (result.list.size() >= top || result.tried >= tries) break;
    ++result.tried;
    if (!found(text, phrase.first)) result.list.push_back(std::move(phrase));
  }
  return result;
}

}  // namespace vandrel::report
