// The end of a reply or hold file before a run appends to it. Without a
// journal nothing is cut: a final ^Z goes, a last line gets its line end and
// a message left open (another writer's, or a torn reply) is closed with
// "/EX". With the journal, a torn reply of this program is cut back while
// its bytes are its own, and one whose write ended is found whole. Only the
// file's tail is read.

#include <gtest/gtest.h>

#include <functional>

#include "base/digest.h"
#include "reply/torn_message.h"
#include "run/run_record.h"
#include "support/installation.h"
#include "support/memory_env.h"

namespace vandrel::testing {
namespace {

const std::string kWhole = crlf({"SP Q1AAA@Q9BBS < REQDIR", "Accepted > W", "", "DOCS      Manuals", "",
                                 "Vandrel V2.12F", "", "/EX"});
const std::string kWholeLf = "SP Q1AAA < REQDIR\nAccepted > W\nbody\n/EX\n";

// The file as the mend leaves it.
std::string mended(std::string file) {
  TailMend mend = find_tail_mend(file.size(), [&](uint64_t offset, size_t size) {
    return file.substr(static_cast<size_t>(offset), size);
  });
  if (mend.drop_end_of_file_mark) file.pop_back();
  file += mend.line_end;
  if (mend.close_message) file += "/EX\r\n";
  return file;
}

TEST(TornMessage, ForeignTailsKeepEveryByteButAFinalEndOfFileMark) {
  const std::string big_body(200 * 1024, 'x');  // an open message longer than the first look
  const std::string open = crlf({"SP Q2BBB < REQDIR", "Accepted > I"}) + "text";
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"an empty file", "", ""},
      {"one whole message", kWhole, kWhole},
      {"whole messages with LF line ends", kWholeLf + kWholeLf, kWholeLf + kWholeLf},
      {"blank lines after the last message", kWhole + "\r\n\r\n", kWhole + "\r\n\r\n"},
      {"a stray line", "stray line\r\n", "stray line\r\n"},
      {"a stray line without its line end", "stray", "stray\r\n"},
      {"a line EXACT", kWhole + "EXACT\r\n", kWhole + "EXACT\r\n"},
      {"another program's half message", kWhole + open, kWhole + open + "\r\n/EX\r\n"},
      {"a half message ended by a line end", kWhole + open + "\r\n", kWhole + open + "\r\n/EX\r\n"},
      {"a header line torn", kWhole + "SP Q2B", kWhole + "SP Q2B\r\n/EX\r\n"},
      {"a whole message ending /EX and a blank", kWhole + crlf({"SP Q2BBB < X", "s", "/EX "}),
       kWhole + crlf({"SP Q2BBB < X", "s", "/EX "})},
      {"a whole message ending /EX^Z", kWhole + "SP Q2BBB < X\r\ns\r\n/EX\x1a",
       kWhole + "SP Q2BBB < X\r\ns\r\n/EX\r\n"},
      {"a whole message without its line end", kWhole + "SP Q2BBB < X\r\ns\r\n/EX",
       kWhole + "SP Q2BBB < X\r\ns\r\n/EX\r\n"},
      {"the end line without its LF", kWhole.substr(0, kWhole.size() - 1), kWhole},
      {"a trailing ^Z", kWhole + "\x1a", kWhole},
      {"an open message longer than the first look", kWhole + "SP Q2BBB < REQDIR\r\n" + big_body,
       kWhole + "SP Q2BBB < REQDIR\r\n" + big_body + "\r\n/EX\r\n"},
      {"an end line in lower case", crlf({"SP Q1AAA < REQDIR", "x", "  /ex"}),
       crlf({"SP Q1AAA < REQDIR", "x", "  /ex"})},
  };
  for (const Case& c : cases) {
    std::string got = mended(c.file);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(TornMessage, AWholeFileIsJudgedByItsTailAlone) {
  std::string file;
  while (file.size() < 4 * 1024 * 1024) file += kWhole;
  uint64_t bytes_read = 0;
  TailMend mend = find_tail_mend(file.size(), [&](uint64_t offset, size_t size) {
    bytes_read += size;
    return file.substr(static_cast<size_t>(offset), size);
  });
  EXPECT_FALSE(mend.any());
  EXPECT_LE(bytes_read, 64u * 1024 + 2);
}

class JournalMend : public ::testing::Test {
 protected:
  JournalMend() { run.values.journal = &journal; }

  // The journal names `reply` as begun at the end of what REQDIR.OUT holds
  // now, answering the message of REQDIR.IN that ends at byte 500.
  void begin_reply(const std::string& reply) {
    size_t head = reply.find("\r\n") + 2;
    journal.state().reply = ReplyRecord{"REQDIR.OUT", env.read("REQDIR.OUT").size(), reply.size(),
                                        digest_of(reply), head, digest_of(reply.substr(0, head)), false};
    RequestProgress& r = journal.request("REQDIR.IN");
    r.answering = true;
    r.until = 500;
    r.until_digest = 77;
  }

  void mend() { mend_in(run); }
  void mend_in(vandrel::Run& in) {
    auto file = env.open_shared("REQDIR.OUT");
    mend_before_first_reply(in, "REQDIR.OUT", *file);
    file->close();
  }

  MemoryEnv env;
  RunRecord record{env};
  vandrel::Run run{env, {}, {}, record};
  RunJournal journal{env};
  const std::string reply = crlf({"SP Q2BBB < REQDIR", "Accepted > I", std::string(3000, 'r'), "/EX"});
};

TEST_F(JournalMend, ATornReplyOfItsOwnIsCutBackAndItsRequestAnsweredAgain) {
  env.files["REQDIR.OUT"] = kWhole;
  begin_reply(reply);
  env.files["REQDIR.OUT"] += reply.substr(0, 1000);  // the kill came in the write
  mend();
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole);
  EXPECT_EQ(journal.request("REQDIR.IN").answered, 0u);
  EXPECT_FALSE(journal.state().reply);
  EXPECT_NE(env.read("ERROR.LOG").find("File > REQDIR.OUT\r\nRepair > cut back 1000 bytes at its end, a reply "
                                       "that a run began at byte " + std::to_string(kWhole.size())),
            std::string::npos)
      << env.read("ERROR.LOG");
  // Read back from the file: the journal on disk says the same.
  RunJournal again(env);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(format_journal(again.state()), format_journal(journal.state()));
}

TEST_F(JournalMend, AReplyWhoseWriteEndedIsWholeAndItsRequestAnswered) {
  env.files["REQDIR.OUT"] = kWhole;
  begin_reply(reply);
  env.files["REQDIR.OUT"] += reply;  // the kill came after the write
  mend();
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole + reply);
  EXPECT_EQ(journal.request("REQDIR.IN").answered, 500u);
  EXPECT_EQ(journal.request("REQDIR.IN").digest, 77u);
  EXPECT_FALSE(env.file_exists("ERROR.LOG"));
}

TEST_F(JournalMend, BytesThatAreNoLongerItsOwnAreNeverCut) {
  const std::string foreign = crlf({"SP Q7XXX < OTHER", "theirs", "/EX"});
  struct Case {
    const char* name;
    std::string before;  // what the file held when the reply began
    std::string after;   // what follows in the file at the mend
    std::string want;
  } cases[] = {
      {"another writer's message after the torn reply", kWhole, reply.substr(0, 1000) + "\r\n" + foreign,
       kWhole + reply.substr(0, 1000) + "\r\n" + foreign},
      {"another writer's open message after it", kWhole, reply.substr(0, 1000) + "\r\nSP Q7XXX < OTHER\r\nhalf",
       kWhole + reply.substr(0, 1000) + "\r\nSP Q7XXX < OTHER\r\nhalf\r\n/EX\r\n"},
      {"the file taken and another one made", "", "", ""},
  };
  for (const Case& c : cases) {
    env.files["REQDIR.OUT"] = c.before;
    begin_reply(reply);
    RunRecord fresh(env);  // each case a run of its own
    vandrel::Run this_run{env, {}, {}, fresh};
    this_run.values.journal = &journal;
    env.files["REQDIR.OUT"] = c.name == std::string("the file taken and another one made")
                                  ? std::string(kWhole + kWhole)
                                  : c.before + c.after;
    std::string want = c.want.empty() ? kWhole + kWhole : c.want;
    mend_in(this_run);
    EXPECT_EQ(env.read("REQDIR.OUT"), want) << c.name;
    EXPECT_EQ(journal.request("REQDIR.IN").answered, 0u) << c.name;
  }
}

// A reply file that another program holds open (the BBS reading it), so
// that nothing may be cut; `at_refusal` is what that program does meanwhile.
class HeldShared final : public platform::SharedFile {
 public:
  HeldShared(std::unique_ptr<platform::SharedFile> file, std::function<void()> at_refusal)
      : file_(std::move(file)), at_refusal_(std::move(at_refusal)) {}
  bool mendable() override { return file_->mendable(); }
  uint64_t length() override { return file_->length(); }
  std::string read_at(uint64_t offset, size_t size) override { return file_->read_at(offset, size); }
  void append(std::string_view bytes) override { file_->append(bytes); }
  void truncate(uint64_t length) override { file_->truncate(length); }
  bool truncate_alone(uint64_t) override {
    if (at_refusal_) at_refusal_();
    return false;
  }
  void overwrite(uint64_t offset, std::string_view bytes) override { file_->overwrite(offset, bytes); }
  void close() override { file_->close(); }

 private:
  std::unique_ptr<platform::SharedFile> file_;
  std::function<void()> at_refusal_;
};

TEST_F(JournalMend, AnEndOfFileMarkInAFileHeldElsewhereBecomesALineEndInPlace) {
  const std::string ended = kWhole.substr(0, kWhole.size() - 2);  // ... "/EX"
  const std::string foreign = crlf({"SP Q7XXX < OTHER", "theirs"});
  struct Case {
    const char* name;
    std::string file;
    std::string appended_meanwhile;  // by a writer that takes no lock
    std::string want;
  } cases[] = {
      {"after the last line end", kWhole + "\x1a", "", kWhole + "\n"},
      {"right after /EX", ended + "\x1a", "", ended + "\n"},
      {"another writer's half message appended behind it", kWhole + "\x1a", foreign,
       kWhole + "\n" + foreign + "/EX\r\n"},
      {"another writer's message and mark behind it", kWhole + "\x1a", foreign + "/EX\r\n\x1a",
       kWhole + "\n" + foreign + "/EX\r\n\n"},
  };
  for (const Case& c : cases) {
    env.files["REQDIR.OUT"] = c.file;
    env.files.erase("ERROR.LOG");
    RunRecord fresh(env);  // each case a run of its own
    vandrel::Run this_run{env, {}, {}, fresh};
    bool appended = false;
    HeldShared file(env.open_shared("REQDIR.OUT"), [&] {
      if (appended) return;
      env.files["REQDIR.OUT"] += c.appended_meanwhile;
      appended = true;
    });
    mend_before_first_reply(this_run, "REQDIR.OUT", file);
    file.close();
    EXPECT_EQ(env.read("REQDIR.OUT"), c.want) << c.name;
    EXPECT_NE(env.read("ERROR.LOG").find("Repair > made the end-of-file mark (^Z) at its end a line end, while "
                                         "another program held the file"),
              std::string::npos)
        << c.name << ": " << env.read("ERROR.LOG");
  }
}

TEST_F(JournalMend, WithoutAJournalATornReplyIsClosedNotCut) {
  run.values.journal = nullptr;
  env.files["REQDIR.OUT"] = kWhole + reply.substr(0, 1000);
  mend();
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole + reply.substr(0, 1000) + "\r\n/EX\r\n");
  EXPECT_NE(env.read("ERROR.LOG").find("closed its last message, which had no /EX, with the line /EX"),
            std::string::npos);
  // Once a run: a tail that turns up later in the same run is not looked at.
  env.files["REQDIR.OUT"] += "SP Q3";
  mend();
  EXPECT_EQ(env.read("REQDIR.OUT"), kWhole + reply.substr(0, 1000) + "\r\n/EX\r\nSP Q3");
}

}  // namespace
}  // namespace vandrel::testing
