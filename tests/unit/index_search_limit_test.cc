// The index search when the descriptors run out: the files it opens ahead
// for its workers hold them, and an open that fails for lack of one makes
// it open fewer at a time, down to one, rather than pass the file over.
// Over an operating system in memory that lets only a few INDEX files be
// open at once and counts how many were.

#include <gtest/gtest.h>

#include <atomic>

#include "reply/reply.h"
#include "run/run_record.h"
#include "services/index_search.h"
#include "support/memory_env.h"

namespace vandrel {
namespace {

constexpr int kDatabases = 6;

// Lets `limit` INDEX files be open at a time; one more raises 67.
class FewDescriptors : public testing::MemoryEnv {
 public:
  int limit = 1000;
  std::atomic<int> open_now{0};
  std::atomic<int> most_open{0};

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    std::unique_ptr<platform::InputFile> file = MemoryEnv::open_read(path);
    if (!path.ends_with("/INDEX")) return file;
    if (open_now.load() >= limit) throw Error(kTooManyFiles, path);
    int now = ++open_now;
    int most = most_open.load();
    while (now > most && !most_open.compare_exchange_weak(most, now)) {
    }
    return std::make_unique<Counted>(std::move(file), open_now);
  }

 private:
  class Counted : public platform::InputFile {
   public:
    Counted(std::unique_ptr<platform::InputFile> file, std::atomic<int>& open_now)
        : file_(std::move(file)), open_now_(open_now) {}
    ~Counted() override { --open_now_; }
    size_t read(char* buffer, size_t size) override { return file_->read(buffer, size); }
    uint64_t length() override { return file_->length(); }

   private:
    std::unique_ptr<platform::InputFile> file_;
    std::atomic<int>& open_now_;
  };
};

class IndexSearchLimit : public ::testing::Test {
 protected:
  IndexSearchLimit() : record(env), run{env, {}, {}, record} {
    run.values.reply_file = "REQDIR.OUT";
    run.values.signature_line = "SIG";
    run.setup.reply_from = "REQDIR";
    run.setup.bbs_call = "Q5ZZZ";
    run.setup.vandhome_dir = "HOME/";
    request.SenderCall = "Q1AAA";
    request.ReturnAddress = "Q1AAA";
    request.Subject = "FIND PACKET";
    settings.PartSize = 100000;
    settings.FilesizeLimit = 1e8;
  }

  // Databases D1 to D`count`, each with an INDEX large enough for a worker
  // (over 1 MB) holding one line of the phrase at its end.
  void databases(int count) {
    const std::string filler(1 << 20, 'x');
    for (int i = 1; i <= count; ++i) {
      std::string name = "D" + std::to_string(i);
      run.setup.directories.push_back({name, name + "/", "Area"});
      env.files[name + "/INDEX"] = filler + "\r\n" + name + " packet line\r\n";
    }
  }

  std::string search() {
    env.files["REQDIR.OUT"].clear();
    Reply reply(run, request, settings);
    reply.close(SearchIndexes(reply, request.Subject, "PACKET", "PACKET").trailer);
    return env.read("REQDIR.OUT");
  }

  FewDescriptors env;
  RunRecord record;
  vandrel::Run run;
  RequestMessage request;
  MessageSettings settings;
};

TEST_F(IndexSearchLimit, FewerFilesAreOpenedAtATimeAndEveryDatabaseIsSearched) {
  databases(kDatabases);
  const std::string unlimited = search();
  for (int i = 1; i <= kDatabases; ++i) {
    std::string line = "D" + std::to_string(i) + " packet line";
    ASSERT_NE(unlimited.find(line), std::string::npos) << line;
    if (i > 1) {
      EXPECT_LT(unlimited.find("D" + std::to_string(i - 1) + " packet line"), unlimited.find(line))
          << "table order";
    }
  }
  for (int limit : {3, 2, 1}) {
    env.limit = limit;
    env.most_open = 0;
    EXPECT_EQ(search(), unlimited) << "at most " << limit << " open";
    EXPECT_LE(env.most_open.load(), limit);
    EXPECT_EQ(env.open_now.load(), 0) << "every INDEX is closed at the end";
  }
}

TEST_F(IndexSearchLimit, AnIndexThatCannotBeOpenedEvenAloneIsPassedOver) {
  databases(2);
  env.limit = 0;
  std::string reply = search();
  EXPECT_NE(reply.find("found nothing matching your search criteria of PACKET"), std::string::npos) << reply;
}

}  // namespace
}  // namespace vandrel
