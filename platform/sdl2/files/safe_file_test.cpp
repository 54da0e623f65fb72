/*
 * Checks the capped readers on real files in a temporary folder. Both readRegularFile and
 * openRegularFile get the same paths and must agree on success and on the error phrase; byteSize
 * is tried by itself.
 */
#include "safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sdl2/test_support.h"

namespace sdl2 {
namespace {

TEST(SafeFile, ReadsOnlyRegularFilesUpToTheCap) {
  testing::TempDir dir;
  const std::string d = dir.path;
  std::ofstream(d + "small") << "hello";
  std::ofstream(d + "empty");
  std::filesystem::create_directory(d + "folder");
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0600), 0);
  // A sparse file a byte over the cap, and one exactly at it.
  ASSERT_EQ(truncate((std::ofstream(d + "big"), d + "big").c_str(), 1025), 0);
  // The comma expression creates the empty file before truncate stretches it. A file of exactly
  // 1024 bytes passes, since a size is refused only above the cap.
  ASSERT_EQ(truncate((std::ofstream(d + "full"), d + "full").c_str(), 1024), 0);
  // A device that yields bytes without end: the type check has to see through the link and refuse
  // it before a read starts.
  std::filesystem::create_symlink("/dev/zero", d + "zero");
  std::filesystem::create_symlink(d + "small", d + "link");
  std::filesystem::create_symlink(d + "loop", d + "loop");

  struct Case {
    const char* name;
    bool ok;
    std::size_t size;
    const char* error;
  };
  const Case cases[] = {
      {"small", true, 5, ""},
      {"empty", true, 0, ""},
      {"link", true, 5, ""},
      {"full", true, 1024, ""},
      {"big", false, 0, "is larger than 1 KB"},
      {"folder", false, 0, "is a directory"},
      {"fifo", false, 0, "is not a regular file"},  // and the open does not wait for a writer
      {"zero", false, 0, "is not a regular file"},
      {"missing", false, 0, "No such file or directory"},
      {"loop", false, 0, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    FileRead r = readRegularFile(d + c.name, 1024);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.data.size(), c.size) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    std::string error;
    const int fd = openRegularFile(d + c.name, 1024, error);
    EXPECT_EQ(fd >= 0, c.ok) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // The descriptor belongs to the caller once it is returned.
    if (fd >= 0) close(fd);
  }
  // The cap equals the size here: 6 bytes are asked for, 5 arrive, and the next read returns 0,
  // which ends it as ok.
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(readRegularFile(d + "small", 5).data.data()), 5),
      "hello");
}

TEST(SafeFile, CapsReadAsTheyAreSaid) {
  // 64u << 20 divides evenly by 1 << 20 and so reads as MB, while 1000 stays below 1024 and is
  // given in bytes.
  EXPECT_EQ(byteSize(64u << 20), "64 MB");
  EXPECT_EQ(byteSize(64u << 10), "64 KB");
  EXPECT_EQ(byteSize(1000), "1000 bytes");
}

}  // namespace
}  // namespace sdl2
