/*
 * Exercises the file calls of Env against a real temporary folder that the fixture mounts as drive
 * D. A test usually prepares or inspects files by their host names and makes the call under test
 * by a DOS path, so that path translation, spelling and content are checked together. Failures are
 * expected as Error exceptions, compared by number. Several tests chain a write onto an open,
 * relying on the temporary handle being destroyed at the end of the statement, before the file is
 * read back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include "platform/env.h"
#include "platform/error.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::ScopedEnv;
using testing::TempFolder;

// Reads until a call returns 0, which is the sign of the end of the file; a short count alone does
// not stop it.
std::string read_all(InputFile& file) {
  std::string bytes;
  char buffer[4];  // small, so that reading takes several calls
  while (size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

class Files : public ::testing::Test {
 protected:
  Files() : drive_("VANDREL_DRIVE_D", folder_.path()), env_(make_host_env(0, nullptr)) {}

  // The order of these three matters: the drive variable takes its value from the folder's path,
  // and env_ is built after both, with the drive already set.
  TempFolder folder_;
  ScopedEnv drive_;
  std::unique_ptr<Env> env_;
};

TEST_F(Files, WrittenBytesAreReadBack) {
  auto out = env_->open_create("D:\\REPLY.OUT");
  out->write("line 1\r\n");
  // The explicit length keeps the zero byte, which would otherwise end the string at once. With
  // the 8 bytes of the first write it makes the 10 expected below, and shows that bytes pass
  // through untranslated.
  out->write(std::string("\0\xff", 2));
  out->sync();
  out->close();
  auto in = env_->open_read("D:\\REPLY.OUT");
  EXPECT_EQ(in->length(), 10u);
  EXPECT_EQ(read_all(*in), std::string("line 1\r\n\0\xff", 10));
  // Another spelling of the same path, with lower case and a forward slash, must reach the same
  // file.
  EXPECT_EQ(env_->file_length("d:/reply.out"), 10u);
}

TEST_F(Files, AppendingExtendsAndCreatingEmpties) {
  folder_.write_file("LOG", "old\r\n");
  env_->open_append("D:\\LOG")->write("new\r\n");
  EXPECT_EQ(read_host_file(folder_ / "LOG"), "old\r\nnew\r\n");
  env_->open_append("D:\\FRESH")->write("first");
  EXPECT_EQ(read_host_file(folder_ / "FRESH"), "first");
  // Creating over an existing file drops its old content, so only the x is left of what were ten
  // bytes.
  env_->open_create("D:\\LOG")->write("x");
  EXPECT_EQ(read_host_file(folder_ / "LOG"), "x");
}

TEST_F(Files, ACreatedFileKeepsTheProgramsSpellingUnlessAnotherAnswers) {
  env_->open_append("D:\\REQDIR.OUT")->write("a");
  EXPECT_EQ(read_host_file(folder_ / "REQDIR.OUT"), "a");
  folder_.write_file("vandact.log", "old ");
  env_->open_append("D:\\VANDACT.LOG")->write("new");
  EXPECT_EQ(read_host_file(folder_ / "vandact.log"), "old new");
  // The append must have gone to the lower-case file alone; a second file in the program's
  // spelling would split the log in two.
  EXPECT_NE(::access((folder_ / "VANDACT.LOG").c_str(), F_OK), 0);
}

TEST_F(Files, RawWritesLeaveTheRestOfTheFileAlone) {
  folder_.write_file("ROTATE.TRL", "0123456789");
  auto raw = env_->open_raw("D:\\ROTATE.TRL");
  // Offsets count from 0, so the two bytes replace 3 and 4. The read of four bytes from the start
  // then ends on the a.
  raw->write_at(3, "ab");
  EXPECT_EQ(raw->length(), 10u);
  EXPECT_EQ(raw->read_at(0, 4), "012a");
  EXPECT_EQ(raw->read_at(8, 10), "89");  // fewer at the end
  // Starting beyond the end is not an error but an empty result, like a read that finds nothing.
  EXPECT_EQ(raw->read_at(20, 5), "");
  raw->close();
  EXPECT_EQ(read_host_file(folder_ / "ROTATE.TRL"), "012ab56789");

  // Unlike open_existing_raw, this open creates a missing file, and it starts out empty.
  auto created = env_->open_raw("D:\\NEW.TRL");
  EXPECT_EQ(created->length(), 0u);
  created->write_at(0, "1");
  created->close();
  EXPECT_EQ(read_host_file(folder_ / "NEW.TRL"), "1");
}

// Each call tries the name as spelled first; one spelled otherwise on the
// host (in the name or in a folder on the way) is still found, and one found
// in no spelling is created under the program's own.
TEST_F(Files, EveryCallFindsANameSpelledOtherwiseAndCreatesAMissingOneAsSpelled) {
  folder_.make_folder("sub");
  struct Case {
    const char* what;
    std::function<std::string(const std::string& dos_path)> call;  // what it learnt
    const char* learnt;
    const char* file_after;
  };
  Env& env = *env_;
  // Each row gives the call, the string it returns and the content the file must have afterwards.
  // Calls that only write return an empty string, so their effect shows in file_after alone.
  const Case cases[] = {
      {"read", [&](const std::string& p) { return read_all(*env.open_read(p)); }, "old", "old"},
      {"length", [&](const std::string& p) { return std::to_string(env.file_length(p)); }, "3", "old"},
      {"append", [&](const std::string& p) { env.open_append(p)->write("+"); return ""; }, "", "old+"},
      {"create", [&](const std::string& p) { env.open_create(p)->write("new"); return ""; }, "", "new"},
      {"raw", [&](const std::string& p) { return env.open_raw(p)->read_at(0, 10); }, "old", "old"},
      {"exists", [&](const std::string& p) { return env.file_exists(p) ? "yes" : "no"; }, "yes", "old"},
  };
  int row = 0;
  for (const Case& c : cases) {
    // Every row gets a fresh file, so one row's write cannot change the next one's start. The
    // first is sub/file0.txt on the host and is asked for as D:\SUB\FILE0.TXT, which differs in
    // both folder and name.
    std::string name = "file" + std::to_string(row++) + ".txt";
    folder_.write_file("sub/" + name, "old");
    std::string dos = "D:\\SUB\\" + name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : dos) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(c.call(dos), c.learnt) << c.what;
    EXPECT_EQ(read_host_file(folder_ / ("sub/" + name)), c.file_after) << c.what;
  }
  // The folder is found as sub although it is asked for as SUB, while the new files keep the
  // upper-case names they were asked for by.
  env.open_append("D:\\SUB\\ADDED.TXT")->write("a");
  env.open_create("D:\\SUB\\MADE.TXT")->write("m");
  env.open_raw("D:\\SUB\\RAW.TXT")->write_at(0, "r");
  EXPECT_EQ(read_host_file(folder_ / "sub/ADDED.TXT"), "a");
  EXPECT_EQ(read_host_file(folder_ / "sub/MADE.TXT"), "m");
  EXPECT_EQ(read_host_file(folder_ / "sub/RAW.TXT"), "r");
  folder_.write_file("sub/gone.txt", "x");
  env.remove_file("D:\\SUB\\GONE.TXT");
  EXPECT_NE(::access((folder_ / "sub/gone.txt").c_str(), F_OK), 0);
  EXPECT_TRUE(env.folder_exists("D:\\SUB\\"));
  EXPECT_FALSE(env.folder_exists("D:\\SUB\\GONE\\"));
}

// A regular file is read to its end without a last call that finds nothing;
// the end is the file's end at the time of the reading, not at the open.
// A length or the number of the error raised for it.
std::string length_or_error(const std::function<uint64_t()>& length) {
  // Turning a length and an error number into text lets two calls be compared by outcome,
  // including that they fail in the same way.
  try {
    return std::to_string(length());
  } catch (const Error& e) {
    return "error " + std::to_string(e.number());
  }
}

TEST_F(Files, FolderLengthsAreThoseOfEachPath) {
  folder_.make_folder("AREA/SUB");
  folder_.write_file("AREA/PKT.ZIP", "12345");
  folder_.write_file("AREA/lower.zip", "123");
  folder_.write_file("AREA/EMPTY", "");
  folder_.make_folder("area2");
  folder_.write_file("area2/X.ZIP", "1");
  // Spellings of a Unix machine: the folder and its files in other cases,
  // a folder of the listing's spelling beside the file of another.
  folder_.write_file("area2/low.txt", "1234");
  folder_.write_file("area2/Mixed.Zip", "12");
  folder_.make_folder("area2/DUP.TXT");
  folder_.write_file("area2/dup.txt", "123456");
  // The expected values are not written down: each folder and name pair is put to folder_lengths
  // and, joined into one path, to file_length, and both must agree. The rows include a folder as
  // the name, a missing file, a name with a further folder in it, an unknown drive and an empty
  // folder string.
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {
      {"D:\\AREA\\", "PKT.ZIP"},  {"D:\\AREA\\", "LOWER.ZIP"},  {"D:\\AREA\\", "EMPTY"},
      {"D:\\AREA\\", "SUB"},      {"D:\\AREA\\", "MISSING"},    {"D:\\AREA\\", "SUB\\X"},
      {"D:\\AREA\\", ".."},       {"D:\\AREA2\\", "X.ZIP"},     {"D:\\NONE\\", "X.ZIP"},
      {"Q:\\AREA\\", "PKT.ZIP"},  {"", "MISSING"},
      {"D:\\AREA2\\", "LOW.TXT"},   {"D:\\AREA2\\", "MIXED.ZIP"}, {"D:\\AREA2\\", "DUP.TXT"},
      {"D:\\Area2\\", "low.txt"},   {"D:\\AREA2\\", "NONE.TXT"},
  };
  // A folder DUP.TXT stands beside the file dup.txt. The exact spelling belongs to the folder, so
  // the lookup has to go on to the six-byte file.
  EXPECT_EQ(env_->folder_lengths("D:\\AREA2\\")->file_length("DUP.TXT"), 6u);
  for (const auto& c : cases) {
    auto lengths = env_->folder_lengths(c.folder);
    std::string path = std::string(c.folder) + c.name;
    EXPECT_EQ(length_or_error([&] { return lengths->file_length(c.name); }),
              length_or_error([&] { return env_->file_length(path); }))
        << path;
  }
  // One folder serves many names, and sees a file that changed meanwhile:
  // where the folder is watched for changes, moments after the change.
  for (int listing = 0; listing < 3; ++listing) {
    // The folder is listed repeatedly before the change so that lengths kept between listings, if
    // there are any, are in place when the file is rewritten.
    auto lengths = env_->folder_lengths("D:\\AREA\\");
    EXPECT_EQ(lengths->file_length("PKT.ZIP"), 5u);
    EXPECT_EQ(lengths->file_length("LOWER.ZIP"), 3u);
  }
  folder_.write_file("AREA/PKT.ZIP", "1234567");
  // A change made from outside Env may be noticed late, so the length is polled until the new
  // value shows. The steady clock bounds the wait at five seconds even if the system time is
  // moved.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  uint64_t seen = 0;
  do {
    // A new listing is requested on each pass, since the question is what a later caller is shown.
    seen = env_->folder_lengths("D:\\AREA\\")->file_length("PKT.ZIP");
  } while (seen != 7 && std::chrono::steady_clock::now() < give_up);
  EXPECT_EQ(seen, 7u);
  // The same in a folder and of a file spelled otherwise than the listing.
  for (int listing = 0; listing < 3; ++listing) {
    EXPECT_EQ(env_->folder_lengths("D:\\AREA2\\")->file_length("MIXED.ZIP"), 2u);
  }
  folder_.write_file("area2/Mixed.Zip", "12345");
  give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    seen = env_->folder_lengths("D:\\AREA2\\")->file_length("MIXED.ZIP");
  } while (seen != 5 && std::chrono::steady_clock::now() < give_up);
  EXPECT_EQ(seen, 5u);
  // A file this process writes is never shown at a length kept from before.
  env_->open_append("D:\\AREA\\PKT.ZIP")->write("89");
  // No polling here: the write went through this same Env, so the very next listing must show 7 +
  // 2 = 9 bytes.
  EXPECT_EQ(env_->folder_lengths("D:\\AREA\\")->file_length("PKT.ZIP"), 9u);
}

TEST_F(Files, AFileIsReadToTheEndItHasWhenRead) {
  struct Case {
    const char* what;
    std::string before_open;
    std::string after_open;
    size_t buffer;
  };
  // The buffer size is varied against the file's size because the end may fall inside a buffer or
  // right on its edge, as with four bytes read into a buffer of four.
  const Case cases[] = {
      {"empty", "", "", 16},
      {"fits the buffer", "abc", "", 16},
      {"exactly the buffer", "abcd", "", 4},
      {"several buffers", "0123456789", "", 4},
      {"grew after the open", "abc", "defgh", 16},
      {"grew after the open, several buffers", "abc", "defghij", 4},
      {"was emptied after the open", "abcdef", "", 16},
  };
  int row = 0;
  for (const Case& c : cases) {
    std::string name = "GROW" + std::to_string(row++);
    folder_.write_file(name, c.before_open);
    auto in = env_->open_read("D:\\" + name);
    // The emptied row is told apart by its description, since an empty after_open also stands for
    // a file left alone. Changing that text changes what the row tests.
    if (std::string(c.what).starts_with("was emptied")) {
      folder_.write_file(name, "");
    } else if (!c.after_open.empty()) {
      env_->open_append("D:\\" + name)->write(c.after_open);
    }
    std::string bytes;
    std::string buffer(c.buffer, '\0');
    while (size_t got = in->read(buffer.data(), buffer.size())) bytes.append(buffer, 0, got);
    std::string want = std::string(c.what).starts_with("was emptied") ? "" : c.before_open + c.after_open;
    EXPECT_EQ(bytes, want) << c.what;
    // Once the end was reported, asking again must report it again.
    EXPECT_EQ(in->read(buffer.data(), buffer.size()), 0u) << c.what << ": read past the end";
  }
}

// A named pipe is refused at once rather than waited on; anything else that
// is not a regular file (here a character device) is read the ordinary way.
TEST_F(Files, ANamedPipeIsRefusedAndADeviceIsReadAsUsual) {
  // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so an
  // open that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((folder_ / "PIPE").c_str(), 0666), 0);
  try {
    env_->open_read("D:\\PIPE");
    ADD_FAILURE() << "a pipe was opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kPathFileAccessError);
  }
  // A path already in host form is accepted as it stands, without a drive letter.
  auto null = env_->open_read("/dev/null");
  EXPECT_EQ(read_all(*null), "");
}

// The one-step raw open reads and writes a file that exists, in any
// spelling, and creates none.
TEST_F(Files, AnExistingFileOpensRawInOneStepAndAMissingOneIsNotCreated) {
  folder_.write_file("rotate.trl", " 2 \r\nline\r\n");
  auto raw = env_->open_existing_raw("D:\\ROTATE.TRL");
  ASSERT_NE(raw, nullptr);
  // The three bytes of the number field, its CR LF, the word line and another CR LF make 11. The
  // write below replaces three bytes with three, so the rest stays in place.
  EXPECT_EQ(raw->length(), 11u);
  EXPECT_EQ(raw->read_at(0, 3), " 2 ");
  raw->write_at(0, " 3 ");
  raw->close();
  EXPECT_EQ(read_host_file(folder_ / "rotate.trl"), " 3 \r\nline\r\n");

  try {
    env_->open_existing_raw("D:\\NONE.TRL");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kFileNotFound);
  }
  EXPECT_NE(::access((folder_ / "NONE.TRL").c_str(), F_OK), 0) << "a missing file was created";
}

TEST_F(Files, AFileThatMayNotBeWrittenOpensRawForReading) {
  // File permissions do not bind root, so the write below would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  folder_.write_file("LOCKED.TRL", " 2 ");
  ::chmod((folder_ / "LOCKED.TRL").c_str(), 0444);
  auto raw = env_->open_existing_raw("D:\\LOCKED.TRL");
  EXPECT_EQ(raw->read_at(0, 3), " 2 ");
  // The open succeeds with read access only, so a caller learns that the file is write-protected
  // at its first write and not before.
  EXPECT_THROW(raw->write_at(0, " 3 "), Error);
  EXPECT_EQ(read_host_file(folder_ / "LOCKED.TRL"), " 2 ");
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
  // The number tells which part of the path failed: a missing last name gives kFileNotFound, while
  // a missing folder, a file used as a folder or an unknown drive gives kPathNotFound. A folder
  // where a file is needed gives kPathFileAccessError.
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
      // The test only asks that some detail is present, not how it is worded.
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
    // The detail holds the host path, not the DOS path the caller passed.
    EXPECT_EQ(e.detail(), folder_ / "LOCKED");
  }
}

TEST_F(Files, SyncingCoversFilesWrittenAndFilesRemovedSince) {
  // Files are written through all three writing opens, and one is removed before the sync. A
  // written file that is gone by then must be passed over, not raised as an error.
  env_->open_append("D:\\KEPT")->write("a");
  env_->open_create("D:\\GONE")->write("b");
  env_->open_raw("D:\\RAW")->write_at(0, "c");
  env_->remove_file("D:\\GONE");
  EXPECT_NO_THROW(env_->sync_written_files());
}

}  // namespace
}  // namespace vandrel::platform
