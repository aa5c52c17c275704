// The caches above the Env over a host in memory whose hooks the test
// steers: when a file has changed (its stamp), when the watch has heard of
// it (its count of events), and what the clock reads.

#include "platform/caching_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/error.h"
#include "support/memory_env.h"

namespace vandrel::platform {
namespace {

using testing::MemoryEnv;

// A watch that covers a file or folder from the second time it is asked
// of, and counts the events the test says came.
class SteeredWatch final : public ChangeWatch {
 public:
  uint64_t events = 0;
  uint64_t generation() const override { return events; }
  bool covers(const FileStamp& stamp) override { return !watched_.insert(stamp.where).second; }
  bool covers_folder(const std::string& folder) override { return !watched_.insert(folder).second; }
  void note_look() override {}
  bool available() override { return true; }

 private:
  std::set<std::string> watched_;
};

class CountedLengths final : public EntryLengths {
 public:
  CountedLengths(Env& host, std::string_view folder) : host_(host), folder_(folder) {}
  uint64_t file_length(std::string_view name) override { return host_.file_length(folder_ + std::string(name)); }
  bool last_was_entry() override { return true; }

 private:
  Env& host_;
  std::string folder_;
};

// The stamp of a file is its size and the count of the changes another
// program made to it (`changed_elsewhere`); what this process writes through
// the Env changes no stamp, as a watch may not have heard of it yet.
class SteeredHooks final : public CacheHooks {
 public:
  explicit SteeredHooks(MemoryEnv& host) : host_(host) {}

  std::map<std::string, int64_t> changes;
  int64_t clock = 1'000'000'000'000;  // long after every change: all settled
  bool watched = false;
  SteeredWatch steered_watch;
  int stamps = 0;    // looks at a stamp
  int readings = 0;  // files read from the host

  void changed_elsewhere(const std::string& path, const std::string& bytes) {
    host_.files[path] = bytes;
    ++changes[path];
    ++steered_watch.events;
  }

  // The names the host finds paths under: a path's own spelling but where
  // `spellings` says otherwise; they stand while `names_version` does.
  std::map<std::string, std::string> spellings;
  uint64_t names_version = 0;
  int names_asked = 0;

  std::string kept_name(std::string_view path) override {
    ++names_asked;
    auto spelled = spellings.find(std::string(path));
    return spelled == spellings.end() ? std::string(path) : spelled->second;
  }
  uint64_t kept_names_version() override { return names_version; }
  std::optional<FileStamp> file_stamp(const std::string& name) override {
    ++stamps;
    auto file = host_.files.find(name);
    if (file == host_.files.end()) return std::nullopt;
    FileStamp stamp;
    stamp.where = name;
    stamp.size = file->second.size();
    stamp.modified = stamp.changed = changes[name];
    return stamp;
  }
  std::unique_ptr<InputFile> open_stamped(const FileStamp& stamp) override {
    if (host_.files.count(stamp.where) == 0) return nullptr;
    ++readings;
    return host_.open_read(stamp.where);
  }
  int64_t file_clock() override { return clock; }
  // Where a folder is found: in its own spelling but where `found_folders`
  // says otherwise (as a search that was not kept finds it).
  std::map<std::string, std::string> found_folders;
  int folders_looked_for = 0;
  std::optional<std::string> host_folder(std::string_view folder) override {
    ++folders_looked_for;
    auto found = found_folders.find(std::string(folder));
    return found == found_folders.end() ? std::string(folder) : found->second;
  }
  std::unique_ptr<EntryLengths> entry_lengths(Env& host, std::string_view folder) override {
    return std::make_unique<CountedLengths>(host, folder);
  }
  ChangeWatch* watch() override { return watched ? &steered_watch : nullptr; }

 private:
  MemoryEnv& host_;
};

std::string read_whole_file(Env& env, std::string_view path) {
  auto file = env.open_read_whole(path);
  std::string bytes;
  char buffer[5];
  while (size_t got = file->read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

class CachingEnvTest : public ::testing::Test {
 protected:
  CachingEnvTest() {
    auto host = std::make_unique<MemoryEnv>();
    host_ = host.get();
    auto hooks = std::make_unique<SteeredHooks>(*host);
    hooks_ = hooks.get();
    env_ = std::make_unique<CachingEnv>(std::move(host), std::move(hooks));
    host_->files["VANDPART.CFG"] = "LOCAL 5000\r\n";
    host_->files["AREA/A.ZIP"] = "12";
    host_->files["AREA/B.ZIP"] = "1234";
  }

  MemoryEnv* host_;
  SteeredHooks* hooks_;
  std::unique_ptr<CachingEnv> env_;
};

TEST_F(CachingEnvTest, AnUnchangedFileIsReadOnceAndAChangeElsewhereIsSeen) {
  for (bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "looked at every time");
    hooks_->watched = watched;
    hooks_->changed_elsewhere("VANDPART.CFG", "LOCAL 5000\r\n");
    hooks_->readings = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 5000\r\n");
    EXPECT_EQ(hooks_->readings, 1);
    // Watched, the file is served without a look while no event came.
    int stamps = hooks_->stamps;
    read_whole_file(*env_, "VANDPART.CFG");
    EXPECT_EQ(hooks_->stamps - stamps, watched ? 0 : 1);
    // Another program's change, at the same length too.
    hooks_->changed_elsewhere("VANDPART.CFG", "LOCAL 6000\r\n");
    EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 6000\r\n");
    hooks_->changed_elsewhere("VANDPART.CFG", "LOCAL 7000 FOREIGN\r\n");
    EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 7000 FOREIGN\r\n");
  }
}

TEST_F(CachingEnvTest, AFileThisProcessWritesIsNeverServedFromWhatWasKept) {
  // Each write leaves the stamp and the watch's count as they were: only the
  // Env's forgetting keeps the old bytes from being served.
  struct Case {
    const char* what;
    std::function<void(Env&)> write;
    std::string expected;
  };
  const Case cases[] = {
      {"created anew", [](Env& env) { env.open_create("VANDPART.CFG")->write("NEW\r\n"); }, "NEW\r\n"},
      {"appended to", [](Env& env) { env.open_append("VANDPART.CFG")->write("MORE\r\n"); },
       "LOCAL 5000\r\nMORE\r\n"},
      {"written at a position", [](Env& env) { env.open_raw("VANDPART.CFG")->write_at(6, "9"); },
       "LOCAL 9000\r\n"},
      {"mended", [](Env& env) { env.open_to_mend("VANDPART.CFG")->truncate(5); }, "LOCAL"},
      {"appended to under its lock", [](Env& env) { env.open_shared("VANDPART.CFG")->append("X"); },
       "LOCAL 5000\r\nX"},
      {"deleted", [](Env& env) { env.remove_file("VANDPART.CFG"); }, "(missing)"},
  };
  hooks_->watched = true;
  for (const Case& c : cases) {
    host_->files["VANDPART.CFG"] = "LOCAL 5000\r\n";
    env_->kept_files().forget("VANDPART.CFG");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 5000\r\n") << c.what;
    c.write(*env_);
    std::string got;
    try {
      got = read_whole_file(*env_, "VANDPART.CFG");
    } catch (const Error& e) {
      got = e.number() == kFileNotFound ? "(missing)" : "(error)";
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(CachingEnvTest, AFileThatChangedJustBeforeItsReadingIsReadEveryTime) {
  hooks_->changes["VANDPART.CFG"] = hooks_->clock - 1'000'000'000;  // a second ago
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 5000\r\n");
  EXPECT_EQ(hooks_->readings, 3);
  hooks_->clock += 3'000'000'000;  // now settled
  for (int i = 0; i < 3; ++i) read_whole_file(*env_, "VANDPART.CFG");
  EXPECT_EQ(hooks_->readings, 4);
}

TEST_F(CachingEnvTest, AWatchedFolderKeepsItsLengthsUntilAFileInItIsWritten) {
  hooks_->watched = true;
  auto listing = [&] {
    size_t before = host_->measured.size();
    auto lengths = env_->folder_lengths("AREA/");
    EXPECT_EQ(lengths->file_length("A.ZIP"), host_->files["AREA/A.ZIP"].size());
    EXPECT_EQ(lengths->file_length("B.ZIP"), host_->files["AREA/B.ZIP"].size());
    return host_->measured.size() - before;
  };
  EXPECT_EQ(listing(), 2u);  // the watch begins
  EXPECT_EQ(listing(), 2u);  // the lengths are kept
  EXPECT_EQ(listing(), 0u);  // and served
  env_->open_append("AREA/A.ZIP")->write("345");
  EXPECT_EQ(listing(), 2u);
  ++hooks_->steered_watch.events;  // a change elsewhere: every length looked up again
  EXPECT_EQ(listing(), 2u);
  // Unwatched, nothing is kept.
  hooks_->watched = false;
  EXPECT_EQ(listing(), 2u);
  EXPECT_EQ(listing(), 2u);
}

TEST_F(CachingEnvTest, AWatchedFolderIsLookedForAgainOnlyAfterAChange) {
  hooks_->watched = true;
  auto looks_for_listing = [&] {
    int before = hooks_->folders_looked_for;
    EXPECT_EQ(env_->folder_lengths("AREA/")->file_length("A.ZIP"), host_->files["AREA/A.ZIP"].size());
    return hooks_->folders_looked_for - before;
  };
  EXPECT_EQ(looks_for_listing(), 1);  // the watch begins
  EXPECT_EQ(looks_for_listing(), 1);  // watched: noted
  EXPECT_EQ(looks_for_listing(), 0);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a change elsewhere", [&] { hooks_->changed_elsewhere("VANDPART.CFG", "X"); }},
      {"a file of the folder changed", [&] { hooks_->changed_elsewhere("AREA/A.ZIP", "12345"); }},
      {"the names found otherwise", [&] { ++hooks_->names_version; }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(looks_for_listing(), 1) << c.what;
    EXPECT_EQ(looks_for_listing(), 0) << c.what;
  }
  // Found in a spelling the caches do not know the path by: looked for at
  // every listing.
  hooks_->found_folders["AREA/"] = "area/";
  ++hooks_->names_version;
  for (int i = 0; i < 3; ++i) {
    int before = hooks_->folders_looked_for;
    EXPECT_EQ(env_->folder_lengths("AREA/")->file_length("A.ZIP"), 5u);
    EXPECT_EQ(hooks_->folders_looked_for - before, 1);
  }
}

TEST_F(CachingEnvTest, AKeptWatchedFileIsFoundWithoutAskingTheHostUntilSomethingChanges) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool exists;  // what the next question is answered, by the host
  };
  const Case cases[] = {
      {"another program deletes it",
       [&] {
         host_->files.erase("VANDPART.CFG");
         ++hooks_->steered_watch.events;
       },
       false},
      {"this process deletes it (no event yet)", [&] { env_->remove_file("VANDPART.CFG"); }, false},
      {"another file changes", [&] { hooks_->changed_elsewhere("AREA/A.ZIP", "1"); }, true},
      {"the watch ends", [&] { hooks_->watched = false; }, true},
  };
  for (const Case& c : cases) {
    hooks_->watched = true;
    host_->files["VANDPART.CFG"] = "LOCAL 5000\r\n";
    for (int i = 0; i < 3; ++i) read_whole_file(*env_, "VANDPART.CFG");
    size_t asked = host_->existence_checks;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(env_->file_exists("VANDPART.CFG")) << c.what;
    EXPECT_EQ(host_->existence_checks - asked, 1u) << c.what;
    // A pattern, or a file that is not kept, is asked of the host each time.
    EXPECT_FALSE(env_->file_exists("VANDPART.*")) << c.what;  // no patterns in memory
    EXPECT_TRUE(env_->file_exists("AREA/A.ZIP")) << c.what;
    EXPECT_EQ(host_->existence_checks - asked, 3u) << c.what;
    c.change();
    EXPECT_EQ(env_->file_exists("VANDPART.CFG"), c.exists) << c.what;
    EXPECT_EQ(host_->existence_checks - asked, 4u) << c.what;
  }
}

TEST_F(CachingEnvTest, APathsNameIsFoundOnceWhileTheHostSaysItStands) {
  hooks_->watched = true;
  host_->files["area/index"] = "lower";
  hooks_->spellings["AREA/INDEX"] = "area/index";
  struct Case {
    const char* what;
    uint64_t version;
    int asked;  // for three readings and three writes of two paths
  };
  const Case cases[] = {
      {"the names stand", 7, 2},
      {"the host cannot tell", ChangeWatch::kNever, 6},
  };
  for (const Case& c : cases) {
    hooks_->names_version = c.version;
    hooks_->names_asked = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_whole_file(*env_, "AREA/INDEX"), "lower") << c.what;
    for (int i = 0; i < 3; ++i) env_->open_append("REQDIR.OUT")->write("reply");
    EXPECT_EQ(hooks_->names_asked, c.asked) << c.what;
  }
  // The host now finds the path in its own spelling: once it says so, the
  // file of that spelling is read, and a write under it is forgotten.
  host_->files["AREA/INDEX"] = "upper";
  hooks_->spellings.clear();
  hooks_->names_version = 8;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_whole_file(*env_, "AREA/INDEX"), "upper");
  env_->open_create("AREA/INDEX")->write("newer");  // no other stamp
  EXPECT_EQ(read_whole_file(*env_, "AREA/INDEX"), "newer");
}

TEST_F(CachingEnvTest, AWriteForgetsWhatWasKeptAfterAnEarlierWriteFoundNothing) {
  // The first write of each path finds nothing kept; the file and the
  // folder's lengths are kept after it, and the next write must see them.
  hooks_->watched = true;
  env_->open_append("VANDPART.CFG")->write("A\r\n");
  env_->open_append("AREA/A.ZIP")->write("3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 5000\r\nA\r\n");
  auto listed = [&] {
    size_t before = host_->measured.size();
    EXPECT_EQ(env_->folder_lengths("AREA/")->file_length("A.ZIP"), host_->files["AREA/A.ZIP"].size());
    return host_->measured.size() - before;
  };
  for (int i = 0; i < 3; ++i) listed();
  EXPECT_EQ(listed(), 0u);
  env_->open_append("VANDPART.CFG")->write("B\r\n");
  env_->open_append("AREA/A.ZIP")->write("4");
  EXPECT_EQ(read_whole_file(*env_, "VANDPART.CFG"), "LOCAL 5000\r\nA\r\nB\r\n");
  EXPECT_EQ(listed(), 1u);
  // Kept again in the folder's table as it stands: the next write forgets.
  EXPECT_EQ(listed(), 0u);
  env_->open_append("AREA/A.ZIP")->write("5");
  EXPECT_EQ(listed(), 1u);
}

}  // namespace
}  // namespace vandrel::platform
