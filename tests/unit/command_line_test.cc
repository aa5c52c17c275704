/*
 * Checks how the command tail names the request and reply files: what follows the slash and one
 * letter is made upper-case and gets ".IN" and ".OUT", and without a slash the default names hold.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Blanks after the name are kept, and text before the slash is ignored.
TEST(CommandLine, FileNamesFromTheTail) {
  struct Case {
    const char* tail;
    const char* request;
    const char* reply;
  } cases[] = {
      {"", "REQDIR.IN", "REQDIR.OUT"},
      {"   ", "REQDIR.IN", "REQDIR.OUT"},
      {"/AREQ2", "REQ2.IN", "REQ2.OUT"},
      {"X /AREQ2", "REQ2.IN", "REQ2.OUT"},
      {"/areq2", "REQ2.IN", "REQ2.OUT"},
      {"/A", ".IN", ".OUT"},
      {"/", ".IN", ".OUT"},
      {"/AREQ2  ", "REQ2  .IN", "REQ2  .OUT"},
      {"  /Xc:\\bbs\\req", "C:\\BBS\\REQ.IN", "C:\\BBS\\REQ.OUT"},
      {"REQ2", "REQDIR.IN", "REQDIR.OUT"},
  };
  for (const Case& c : cases) {
    FileNames names = file_names_from_tail(c.tail);
    EXPECT_EQ(names.request_file, c.request) << "tail '" << c.tail << "'";
    EXPECT_EQ(names.reply_file, c.reply) << "tail '" << c.tail << "'";
  }
}

}  // namespace
}  // namespace vandrel
