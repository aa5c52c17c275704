// The names of paths kept by the caches above the Env, over hooks that say
// how each path is named on the host and how long those names stand.

#include "platform/kept_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/error.h"

namespace vandrel::platform {
namespace {

class NamingHooks final : public CacheHooks {
 public:
  std::map<std::string, std::string> spellings;
  uint64_t version = 0;
  int asked = 0;

  std::string kept_name(std::string_view path) override {
    ++asked;
    if (path.find('?') != std::string_view::npos) throw Error(kBadFileName, path);
    auto spelled = spellings.find(std::string(path));
    return spelled == spellings.end() ? std::string(path) : spelled->second;
  }
  uint64_t kept_names_version() override { return version; }
  std::optional<FileStamp> file_stamp(const std::string&) override { return std::nullopt; }
  std::unique_ptr<InputFile> open_stamped(const FileStamp&) override { return nullptr; }
  int64_t file_clock() override { return 0; }
  std::optional<std::string> host_folder(std::string_view) override { return std::nullopt; }
  std::unique_ptr<EntryLengths> entry_lengths(Env&, std::string_view) override { return nullptr; }
  ChangeWatch* watch() override { return nullptr; }
};

TEST(KeptNames, ANameIsAskedForOnceWhileTheHostSaysItStands) {
  NamingHooks hooks;
  KeptNames names(hooks);
  hooks.spellings["D:\\AREA\\INDEX"] = "/d/area/index";
  for (int i = 0; i < 3; ++i) {
    KeptName& name = names.find("D:\\AREA\\INDEX");
    EXPECT_EQ(name.name, "/d/area/index");
    EXPECT_EQ(name.key, "/D/AREA/INDEX");
  }
  EXPECT_EQ(hooks.asked, 1);
  // Found otherwise now: asked again once the version moves, and what the
  // tables noted of the old name is forgotten with it.
  names.find("D:\\AREA\\INDEX").files_version = 5;
  hooks.spellings["D:\\AREA\\INDEX"] = "/d/AREA/INDEX";
  EXPECT_EQ(names.find("D:\\AREA\\INDEX").name, "/d/area/index");
  ++hooks.version;
  KeptName& found = names.find("D:\\AREA\\INDEX");
  EXPECT_EQ(found.name, "/d/AREA/INDEX");
  EXPECT_EQ(found.files_version, ChangeWatch::kNever);
  EXPECT_EQ(hooks.asked, 2);
  // A host that cannot tell is asked every time.
  hooks.version = ChangeWatch::kNever;
  for (int i = 0; i < 3; ++i) names.find("D:\\AREA\\INDEX");
  EXPECT_EQ(hooks.asked, 5);
}

TEST(KeptNames, APathNoOpenTakesRaisesEveryTimeAndManyPathsStayRight) {
  NamingHooks hooks;
  KeptNames names(hooks);
  for (int i = 0; i < 2; ++i) EXPECT_THROW(names.find("BAD?"), Error);
  EXPECT_EQ(hooks.asked, 2);
  // More paths than are kept: the table makes room, and every path still
  // gets its own name.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < kKeptNamesMost + 10; ++i) {
      std::string path = "AREA" + std::to_string(i) + "/INDEX";
      ASSERT_EQ(names.find(path).name, path);
    }
  }
}

TEST(TextHash, PathsThatDifferInOneByteHashApart) {
  // A byte left out of the hash (the tail of a path, a word skipped) would
  // put every area's INDEX in one bucket.
  TextHash hash;
  for (size_t length = 1; length <= 41; ++length) {
    std::string path(length, 'M');
    std::set<size_t> seen{hash(path)};
    for (size_t at = 0; at < length; ++at) {
      std::string other = path;
      other[at] = 'N';
      EXPECT_TRUE(seen.insert(hash(other)).second) << "length " << length << ", byte " << at;
    }
    EXPECT_NE(hash(path), hash(path + '\0')) << length;
  }
}

}  // namespace
}  // namespace vandrel::platform
