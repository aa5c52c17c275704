// A sysop edits the information text while a long run goes on, the real
// executable answering thousands of information requests: the files read
// for every reply are kept in memory and, in a run this long, watched for
// changes. Every reply holds either the old text or the new one, and once a
// reply holds the new text no later one holds the old.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRequests = 8000;

// A call sign of its own for request `i`: Q, a digit and three letters.
std::string call_of(int i) {
  std::string call = "Q" + std::to_string(i % 10);
  for (int n = i / 10, k = 0; k < 3; ++k, n /= 26) call += static_cast<char>('A' + n % 26);
  return call;
}

size_t replies_in(const std::string& file) {
  size_t count = 0;
  for (size_t at = file.find("\r\n/EX\r\n"); at != std::string::npos; at = file.find("\r\n/EX\r\n", at + 1)) {
    ++count;
  }
  return count;
}

TEST(EditDuringRunE2e, AnInformationTextEditedWhileTheRunGoesOnReachesEveryLaterReply) {
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build";
  Installation bbs;
  SetupFile setup;
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals"};
  bbs.write_setup(setup);
  bbs.write("areas/docs/GUIDE.TXT", "guide");
  bbs.write("HOME/VANDREL.REP", crlf({"The old information text."}));
  // A file is kept only once it has not changed for three seconds (its
  // change time, which no program can set back, included).
  std::this_thread::sleep_for(3200ms);
  std::string requests;
  for (int i = 0; i < kRequests; ++i) requests += request(call_of(i), "I");
  bbs.write("REQDIR.IN", requests);

  pid_t pid = bbs.start();
  // The edit comes when about half the requests are answered, long after
  // the watch has begun: an editor writes a new file and renames it over
  // the old one.
  auto give_up = std::chrono::steady_clock::now() + 60s;
  while (replies_in(bbs.exists("REQDIR.OUT") ? bbs.read("REQDIR.OUT") : "") < kRequests / 2 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(2ms);
  }
  bbs.write("HOME/VANDREL.NEW", crlf({"The NEW information text."}));
  fs::rename(bbs.root() / "HOME/VANDREL.NEW", bbs.root() / "HOME/VANDREL.REP");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string replies = bbs.read("REQDIR.OUT");
  ASSERT_EQ(replies_in(replies), static_cast<size_t>(kRequests));
  size_t olds = 0, news = 0, old_after_new = 0;
  size_t begin = 0;
  for (size_t end = replies.find("\r\n/EX\r\n"); end != std::string::npos;
       begin = end + 7, end = replies.find("\r\n/EX\r\n", begin)) {
    std::string_view reply(replies.data() + begin, end - begin);
    bool old_text = reply.find("The old information text.") != std::string_view::npos;
    bool new_text = reply.find("The NEW information text.") != std::string_view::npos;
    EXPECT_NE(old_text, new_text) << "a reply with " << (old_text ? "both texts" : "neither text");
    if (old_text) ++(news > 0 ? old_after_new : olds);
    if (new_text) ++news;
  }
  EXPECT_EQ(old_after_new, 0u) << "replies with the old text after one with the new";
  EXPECT_GT(olds, 0u);
  EXPECT_GT(news, 0u) << "the run ended before the edit";
}

}  // namespace
}  // namespace vandrel::testing
