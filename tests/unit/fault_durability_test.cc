// Nothing answered may be lost: before the request file leaves its name at
// the end of a run, every reply and hold file written in the run is forced
// to stable storage; a run whose sync fails keeps its request file; and the
// host deletes the file only once no writer holds it, leaving one a writer
// still holds to the next run. The program runs over the real host Env in a
// temporary current folder, behind a double that records the order of the
// calls and hands every call it does not fault to the host: the park, the
// question whether writers are gone and the deletion are the host's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "run/program.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/requests.h"
#include "support/working_folder.h"

namespace vandrel::testing {
namespace {

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

class Durability : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ AREA/ ~ Manuals"};
    folder.write("VANDCONF.CFG", setup.text());
    folder.write("HOME/VANDREL.TRL", "");
    // Local senders (no "." in the address) are held in 3000.OUT.
    folder.write("VANDPART.CFG", crlf({"LOCAL 3000 HOLD"}));
    folder.write("REQDIR.IN", request("Q1AAA", "W") + request("Q2BBB", "hello", "") +
                                  request("Q3CCC", "hello"));
  }

  // The events, for a failure's message.
  std::string events() const {
    std::string all;
    for (const std::string& e : env->events) all += e + "\n";
    return all;
  }

  WorkingFolder folder;
  std::unique_ptr<FaultEnv> env = FaultEnv::over_host();
};

// The name the host parked the request file under: the first file removed
// after the park.
std::string parked_name(const FaultEnv& env) {
  long park = env.first("park REQDIR.IN");
  for (size_t i = park < 0 ? env.events.size() : static_cast<size_t>(park); i < env.events.size(); ++i) {
    if (env.events[i].starts_with("remove ")) return env.events[i].substr(7);
  }
  return {};
}

TEST_F(Durability, RepliesAreSyncedBeforeTheRequestFileIsDeleted) {
  EXPECT_EQ(run_program(*env, no_lookup), 0);

  EXPECT_FALSE(folder.exists("REQDIR.IN"));
  EXPECT_NE(folder.read("REQDIR.OUT").find("SP Q3CCC@Q9BBS.#RGN.ST.CTY"), std::string::npos);
  EXPECT_NE(folder.read("3000.OUT").find("SP Q2BBB < REQDIR"), std::string::npos);

  // The host's handover: the file leaves its name, the host is asked
  // whether a writer still holds it, and it goes under its handover name.
  long sync = env->first("sync");
  long park = env->first("park REQDIR.IN");
  const std::string parked = parked_name(*env);
  ASSERT_NE(sync, -1) << "the written files are never synced";
  ASSERT_NE(park, -1) << "the host never parked the request file\n" << events();
  EXPECT_EQ(env->first("remove REQDIR.IN"), -1) << "deleted by name, not handed over\n" << events();
  ASSERT_NE(parked.find(".REQDIR.IN.ending"), std::string::npos) << events();
  long remove = env->first("remove " + parked);
  EXPECT_LT(sync, park);
  EXPECT_LT(park, env->last("writers_gone"));
  EXPECT_LT(env->last("writers_gone"), remove);
  EXPECT_FALSE(folder.exists(".REQDIR.IN.ending")) << "no handover file is left";
  for (const char* written : {"write REQDIR.OUT", "write 3000.OUT", "write HOME/VANDACT.LOG"}) {
    long last_write = env->last(written);
    ASSERT_NE(last_write, -1) << written;
    EXPECT_LT(last_write, sync) << written << " comes after the sync";
  }
}

TEST_F(Durability, AFailedSyncKeepsTheRequestFileAndLogsTheAbort) {
  const std::string requests = folder.read("REQDIR.IN");
  env->fail_sync(kDeviceIoError);
  EXPECT_EQ(run_program(*env, no_lookup), 0);

  EXPECT_EQ(folder.read("REQDIR.IN"), requests) << "the next run must answer them again";
  EXPECT_EQ(env->first("park REQDIR.IN"), -1) << events();
  EXPECT_EQ(env->first("remove REQDIR.IN"), -1);
  std::string log = folder.read("ERROR.LOG");
  EXPECT_NE(log.find("Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 57\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(folder.read("REQDIR.OUT").find("SP Q3CCC@"), std::string::npos)
      << "the replies written stay";
}

// A BBS that still holds the request file open when the run ends (between
// its open and its write): the host's lease says a writer is there, so the
// parked file stays, and what the writer adds is answered by the next run,
// which then deletes it. Every request is answered once.
TEST_F(Durability, ARequestFileAWriterStillHoldsIsLeftToTheNextRun) {
  int writer = -1;
  env->before = [&](std::string_view op, std::string_view path) {
    if (op == "park" && path == "REQDIR.IN") writer = ::open("REQDIR.IN", O_WRONLY | O_APPEND | O_CLOEXEC);
  };
  EXPECT_EQ(run_program(*env, no_lookup), 0);
  ASSERT_GE(writer, 0);
  const std::string parked = ".REQDIR.IN.ending";
  EXPECT_FALSE(folder.exists("REQDIR.IN"));
  ASSERT_TRUE(folder.exists(parked)) << "deleted while a writer held it\n" << events();
  EXPECT_EQ(env->first("remove " + parked), -1) << events();
  EXPECT_GT(env->last("writers_gone"), env->first("park REQDIR.IN")) << events();

  const std::string late = request("Q4DDD", "hello");
  ASSERT_EQ(::write(writer, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  ::close(writer);
  std::unique_ptr<FaultEnv> next = FaultEnv::over_host();
  EXPECT_EQ(run_program(*next, no_lookup), 0);

  EXPECT_FALSE(folder.exists(parked)) << "the next run ends the handover file";
  EXPECT_NE(next->first("writers_gone"), -1);
  EXPECT_FALSE(folder.exists("ERROR.LOG")) << folder.read("ERROR.LOG");
  const std::string replies = folder.read("REQDIR.OUT");
  for (const char* header : {"SP Q1AAA@", "SP Q3CCC@", "SP Q4DDD@"}) {
    size_t first = replies.find(header);
    EXPECT_NE(first, std::string::npos) << header << " unanswered";
    EXPECT_EQ(replies.find(header, first + 1), std::string::npos) << header << " answered twice";
  }
}

}  // namespace
}  // namespace vandrel::testing
