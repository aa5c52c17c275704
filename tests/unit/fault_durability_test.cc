// Nothing answered may be lost: before the request file is deleted at the
// end of a run, every reply and hold file written in the run is forced to
// stable storage, and a run whose sync fails keeps its request file. The
// program runs over the real host Env in a temporary current folder, behind
// a double that records the order of the calls.

#include <gtest/gtest.h>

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

  WorkingFolder folder;
  std::unique_ptr<FaultEnv> env = FaultEnv::over_host();
};

TEST_F(Durability, RepliesAreSyncedBeforeTheRequestFileIsDeleted) {
  EXPECT_EQ(run_program(*env, no_lookup), 0);

  EXPECT_FALSE(folder.exists("REQDIR.IN"));
  EXPECT_NE(folder.read("REQDIR.OUT").find("SP Q3CCC@Q9BBS.#RGN.ST.CTY"), std::string::npos);
  EXPECT_NE(folder.read("3000.OUT").find("SP Q2BBB < REQDIR"), std::string::npos);

  long sync = env->first("sync");
  long remove = env->first("remove REQDIR.IN");
  ASSERT_NE(sync, -1) << "the written files are never synced";
  ASSERT_NE(remove, -1);
  EXPECT_LT(sync, remove);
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
  EXPECT_EQ(env->first("remove REQDIR.IN"), -1);
  std::string log = folder.read("ERROR.LOG");
  EXPECT_NE(log.find("Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 57\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(folder.read("REQDIR.OUT").find("SP Q3CCC@"), std::string::npos)
      << "the replies written stay";
}

}  // namespace
}  // namespace vandrel::testing
