/*
 * Checks how a destination address picks the part size, the hold mark and the file size limit out
 * of a settings line or a settings file, and how a part size becomes a hold file name. Single
 * lines go straight to apply_settings_line with fresh settings. Whole files are put in an
 * in-memory environment and read through work_out_settings, with one run serving a series of
 * steps, so anything remembered from an earlier file would show in a later step.
 */
#include "reply/message_settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/error.h"
#include "run/run_record.h"
#include "support/memory_env.h"
#include "support/string_file.h"

namespace vandrel {
namespace {

// A key fits the end of the address or, when it closes with a dot like #RGN., a part inside it:
// Q9BBS fits Q1AAA@Q9BBS but not Q1AAA@Q9BBS.#RGN.ST.CTY. LOCAL also fits Q1AAA, which has no @.
// Lower case in the key is accepted, in the address it is not. HOLD counts even inside a key, as
// in xHOLDx.
TEST(SettingsLine, KeysMatchByTheAddressRules) {
  struct Case {
    const char* line;
    const char* address;
    bool matches;
    float part_size;
    float filesize_limit;  // with max_file_size 1000
    bool hold;
  } cases[] = {
      {"; part sizes by destination", "Q1AAA", false, 0, 0, false},
      {"  ;comment", "Q1AAA", false, 0, 0, false},
      {"#RGN. 3000 HOLD", "Q1AAA@Q9BBS.#RGN.ST.CTY", true, 3000, 0, true},
      {"#RGN. 3000 HOLD", "Q1AAA@Q9BBS", false, 0, 0, false},
      {".CTY 2500 *2", "Q2BBB@Q7XXX.ST.CTY", true, 2500, 2000, false},
      {".CTY 2500 *2", "user@example.com", false, 0, 0, false},
      {"Q9BBS 2000", "Q1AAA@Q9BBS", true, 2000, 0, false},
      {"Q9BBS 2000", "Q1AAA@Q9BBS.#RGN.ST.CTY", false, 0, 0, false},
      {"LOCAL 5000", "Q1AAA", true, 5000, 0, false},
      {"LOCAL 5000", "Q1AAA@Q9BBS.LOCAL", true, 5000, 0, false},
      {"LOCAL 5000", "Q1AAA@Q9.X", false, 0, 0, false},
      {"q9bbs 2000", "Q1AAA@Q9BBS", true, 2000, 0, false},
      {"Q9BBS 2000", "q1aaa@q9bbs", false, 0, 0, false},
      {"", "Q1AAA", true, 0, 0, false},
      {"3000", "Q1AAA@ANY.WHERE", true, 3000, 0, false},
      {"*2", "Q1AAA", true, 0, 2000, false},
      {" 1500 hold *1.5", "Q1AAA", true, 1500, 1500, true},
      {" WORD 1500", "Q1AAA", true, 0, 0, false},
      {"LOCAL HOLD", "Q1AAA", true, 0, 0, true},
      {"xHOLDx 100", "Q1AAA@XHOLDX", true, 100, 0, true},
      {"Q9BBS 2000 *0", "Q1AAA@Q9BBS", true, 2000, 0, false},
  };
  for (const Case& c : cases) {
    MessageSettings settings;
    // A * factor multiplies the 1000 passed here: *1.5 gives a limit of 1500, while *0 leaves the
    // limit at 0, as if no factor stood there.
    bool matched = apply_settings_line(c.line, c.address, 1000, settings);
    EXPECT_EQ(matched, c.matches) << "'" << c.line << "' for " << c.address;
    EXPECT_FLOAT_EQ(settings.PartSize, c.part_size) << "'" << c.line << "' for " << c.address;
    EXPECT_FLOAT_EQ(settings.FilesizeLimit, c.filesize_limit) << "'" << c.line << "' for " << c.address;
    EXPECT_EQ(settings.HoldReply, c.hold) << "'" << c.line << "' for " << c.address;
  }
}

// VANDPART.CFG as the host's kept files give it: held in memory whole, or
// read in small pieces (a file too large to be held).
class SettingsFileEnv : public testing::MemoryEnv {
 public:
  size_t piece = testing::kHeldInMemory;
  // A missing file is reported by throwing. The step without a file expects the run's defaults, so
  // work_out_settings has to absorb this error.
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override {
    auto file = files.find(path);
    if (file == files.end()) throw Error(kFileNotFound, path);
    return std::make_unique<testing::StringInputFile>(file->second, piece);
  }
};

// The settings file is read for every message; what a message gets follows
// the file as it is at that message, whatever the messages before found.
TEST(WorkOutSettings, EveryMessageGetsTheSettingsFileAsItIsThen) {
  // With no matching line the run's own values stand, 200 and 1000. In the last step a lone
  // carriage return must end a line, or LOCAL 2600 would be lost behind the #RGN. key.
  struct Step {
    std::optional<std::string> file;  // none: the file is missing
    const char* address;
    float part_size;
    bool hold;
    float filesize_limit;
  } steps[] = {
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 5000 *2\r\n", "Q1AAA", 5000, false, 2000},
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 5000 *2\r\n", "Q1AAA@Q9BBS.#RGN.ST", 3000, true, 1000},
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 5000 *2\r\n", "Q1AAA@Q9BBS.#OTH.ST", 200, false, 1000},
      // Changed in place, to the same length.
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 4000 *3\r\n", "Q1AAA", 4000, false, 3000},
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 4000 *3\r\n", "Q1AAA@Q9BBS.#RGN.ST", 3000, true, 1000},
      {std::nullopt, "Q1AAA", 200, false, 1000},
      {"; sizes\r\n#RGN. 3000 HOLD\r\nLOCAL 5000 *2\r\n", "Q1AAA", 5000, false, 2000},
      {"; only a comment\r\n", "Q1AAA", 200, false, 1000},
      {"", "Q1AAA", 200, false, 1000},
      {"LOCAL 2500", "Q1AAA", 2500, false, 1000},  // the last line without its line end
      {"#RGN. 3000\rLOCAL 2600\n", "Q1AAA", 2600, false, 1000},
  };
  // Five bytes is shorter than any line here that sets a size, so lines have to be joined across
  // reads.
  for (size_t piece : {testing::kHeldInMemory, size_t{5}}) {
    SettingsFileEnv env;
    env.piece = piece;
    RunRecord record{env};
    vandrel::Run run{env, {}, {}, record};
    run.setup.max_file_size = 1000;
    run.setup.default_part_size = 200;
    for (const Step& step : steps) {
      if (step.file) {
        env.files[std::string(kPartFileName)] = *step.file;
      } else {
        env.files.erase(std::string(kPartFileName));
      }
      MessageSettings settings = work_out_settings(run, step.address);
      std::string what = (step.file ? "'" + *step.file + "'" : "no file") + " for " + step.address +
                         (piece == testing::kHeldInMemory ? ", held" : ", read in pieces");
      EXPECT_FLOAT_EQ(settings.PartSize, step.part_size) << what;
      EXPECT_EQ(settings.HoldReply, step.hold) << what;
      EXPECT_FLOAT_EQ(settings.FilesizeLimit, step.filesize_limit) << what;
    }
  }
}

// Halves go to the even neighbour: 2000.5 gives 2000 but 2001.5 gives 2002. Adding a half and
// cutting off would turn the first into 2001.
TEST(HoldFile, IsNamedAfterThePartSizeInDigits) {
  EXPECT_EQ(hold_file_name(3000), "3000.OUT");
  EXPECT_EQ(hold_file_name(2000.5f), "2000.OUT");
  EXPECT_EQ(hold_file_name(2001.5f), "2002.OUT");
  EXPECT_EQ(hold_file_name(1234.7f), "1235.OUT");
}

}  // namespace
}  // namespace vandrel
