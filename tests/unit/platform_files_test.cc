#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/env.h"
#include "platform/error.h"
#include "platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::ScopedEnv;
using testing::TempFolder;

std::string read_all(InputFile& file) {
  std::string bytes;
  char buffer[4];  // small, so that reading takes several calls
  while (size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

class Files : public ::testing::Test {
 protected:
  Files() : drive_("VANDREL_DRIVE_D", folder_.path()), env_(make_host_env(0, nullptr)) {}

  TempFolder folder_;
  ScopedEnv drive_;
  std::unique_ptr<Env> env_;
};

TEST_F(Files, WrittenBytesAreReadBack) {
  auto out = env_->open_create("D:\\REPLY.OUT");
  out->write("line 1\r\n");
  out->write(std::string("\0\xff", 2));
  out->sync();
  out->close();
  auto in = env_->open_read("D:\\REPLY.OUT");
  EXPECT_EQ(in->length(), 10u);
  EXPECT_EQ(read_all(*in), std::string("line 1\r\n\0\xff", 10));
  EXPECT_EQ(env_->file_length("d:/reply.out"), 10u);
}

TEST_F(Files, AppendingExtendsAndCreatingEmpties) {
  folder_.write_file("LOG", "old\r\n");
  env_->open_append("D:\\LOG")->write("new\r\n");
  EXPECT_EQ(read_host_file(folder_ / "LOG"), "old\r\nnew\r\n");
  env_->open_append("D:\\FRESH")->write("first");
  EXPECT_EQ(read_host_file(folder_ / "FRESH"), "first");
  env_->open_create("D:\\LOG")->write("x");
  EXPECT_EQ(read_host_file(folder_ / "LOG"), "x");
}

TEST_F(Files, ACreatedFileKeepsTheProgramsSpellingUnlessAnotherAnswers) {
  env_->open_append("D:\\REQDIR.OUT")->write("a");
  EXPECT_EQ(read_host_file(folder_ / "REQDIR.OUT"), "a");
  folder_.write_file("vandact.log", "old ");
  env_->open_append("D:\\VANDACT.LOG")->write("new");
  EXPECT_EQ(read_host_file(folder_ / "vandact.log"), "old new");
  EXPECT_NE(::access((folder_ / "VANDACT.LOG").c_str(), F_OK), 0);
}

TEST_F(Files, RawWritesLeaveTheRestOfTheFileAlone) {
  folder_.write_file("ROTATE.TRL", "0123456789");
  auto raw = env_->open_raw("D:\\ROTATE.TRL");
  raw->write_at(3, "ab");
  EXPECT_EQ(raw->length(), 10u);
  EXPECT_EQ(raw->read_at(0, 4), "012a");
  EXPECT_EQ(raw->read_at(8, 10), "89");  // fewer at the end
  EXPECT_EQ(raw->read_at(20, 5), "");
  raw->close();
  EXPECT_EQ(read_host_file(folder_ / "ROTATE.TRL"), "012ab56789");

  auto created = env_->open_raw("D:\\NEW.TRL");
  EXPECT_EQ(created->length(), 0u);
  created->write_at(0, "1");
  created->close();
  EXPECT_EQ(read_host_file(folder_ / "NEW.TRL"), "1");
}

TEST_F(Files, RemovingDeletesTheFileFoundWithoutRegardToCase) {
  folder_.write_file("reqdir.in", "x");
  env_->remove_file("D:\\REQDIR.IN");
  EXPECT_NE(::access((folder_ / "reqdir.in").c_str(), F_OK), 0);
}

TEST_F(Files, FailuresRaiseTheirNumbersAndNameThePath) {
  folder_.make_folder("AREA");
  folder_.write_file("PLAIN", "x");
  ::unsetenv("VANDREL_DRIVE_Q");
  struct Case {
    const char* what;
    std::function<void()> call;
    int number;
  };
  Env& env = *env_;
  const Case cases[] = {
      {"read a missing file", [&] { env.open_read("D:\\NOPE"); }, kFileNotFound},
      {"read in a missing folder", [&] { env.open_read("D:\\NOPE\\X"); }, kPathNotFound},
      {"read through a file", [&] { env.open_read("D:\\PLAIN\\X"); }, kPathNotFound},
      {"read on an unknown drive", [&] { env.open_read("Q:\\X"); }, kPathNotFound},
      {"read a folder", [&] { env.open_read("D:\\AREA"); }, kPathFileAccessError},
      {"length of a missing file", [&] { env.file_length("D:\\NOPE"); }, kFileNotFound},
      {"length in a missing folder", [&] { env.file_length("D:\\NOPE\\X"); }, kPathNotFound},
      {"length of a folder", [&] { env.file_length("D:\\AREA"); }, kPathFileAccessError},
      {"append in a missing folder", [&] { env.open_append("D:\\NOPE\\X"); }, kPathNotFound},
      {"create in a missing folder", [&] { env.open_create("D:\\NOPE\\X"); }, kPathNotFound},
      {"raw in a missing folder", [&] { env.open_raw("D:\\NOPE\\X"); }, kPathNotFound},
      {"create over a folder", [&] { env.open_create("D:\\AREA"); }, kPathFileAccessError},
      {"remove a missing file", [&] { env.remove_file("D:\\NOPE"); }, kFileNotFound},
      {"remove in a missing folder", [&] { env.remove_file("D:\\NOPE\\X"); }, kPathNotFound},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number) << c.what;
      EXPECT_FALSE(e.detail().empty()) << c.what;
    }
  }
}

TEST_F(Files, DeniedAccessRaises70) {
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied";
  folder_.write_file("LOCKED", "x");
  ::chmod((folder_ / "LOCKED").c_str(), 0);
  try {
    env_->open_read("D:\\LOCKED");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kPermissionDenied);
    EXPECT_EQ(e.detail(), folder_ / "LOCKED");
  }
}

TEST_F(Files, SyncingCoversFilesWrittenAndFilesRemovedSince) {
  env_->open_append("D:\\KEPT")->write("a");
  env_->open_create("D:\\GONE")->write("b");
  env_->open_raw("D:\\RAW")->write_at(0, "c");
  env_->remove_file("D:\\GONE");
  EXPECT_NO_THROW(env_->sync_written_files());
}

}  // namespace
}  // namespace vandrel::platform
