/*
 * Checks how pictures are saved, by writing real files into a throwaway folder and reading them
 * back. The fixture points HOME, XDG_CONFIG_HOME and TZ at known values before each test, so
 * folder choice and time-stamped names come out the same on every machine. The folder tests only
 * compute a path. The save tests call the static savePng directly with a fixed time, and the last
 * two go through the worker thread, where waitIdle or the destructor must come before the folder
 * is inspected.
 */
#include "photo_library.h"

#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "sdl2/test_support.h"

namespace {

namespace fs = std::filesystem;
using sdl2::PhotoLibrary;
using sdl2::testing::EnvVar;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the missing parents and replaces an existing file. The temporary stream closes at the
// end of the statement, so the text can be read back at once.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Distinct pixels, so that a swapped channel or a shifted row shows.
std::vector<std::uint8_t> pattern(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  // A fixed seed makes each call repeat the same bytes. The product wraps modulo 2^32, and bits 16
  // to 23 are taken because the low bits of such a generator repeat quickly: the first x is
  // 3554416254, which gives the byte 220.
  std::uint32_t x = 12345;
  for (auto& b : rgb) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return rgb;
}

class PhotoLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/shotboard-photos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home.emplace("HOME", root.c_str());
    // Keeps the user-dirs.dirs of whoever runs the tests out of the results; the folder does not
    // exist until a test writes into it.
    config.emplace("XDG_CONFIG_HOME", (root / "config").c_str());
    tz.emplace("TZ", "UTC");
    // savePng names files with localtime_r, which need not look at TZ again by itself.
    tzset();
  }
  void TearDown() override {
    tz.reset();
    tzset();
    config.reset();
    home.reset();
    fs::remove_all(root);
  }

  fs::path root;
  // Optional, so that they can be set once `root` is known and dropped in TearDown before tzset
  // reads TZ again.
  std::optional<EnvVar> home, config, tz;
  static constexpr std::time_t kWhen = 1700000000;  // 2023-11-14 22:13:20 UTC
};

TEST_F(PhotoLibraryTest, PicturesFolderFollowsUserDirs) {
  const std::string h = root.string();
  struct Case {
    const char* file;  // user-dirs.dirs, or none
    std::string folder;
  } cases[] = {
      {nullptr, h + "/Pictures/Shotboard"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/Bilder/Shotboard"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", h + "/Pictures/Shotboard"},   // the home itself
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", h + "/Pictures/Shotboard"},  // the same
      {"# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"/srv/photos\"\n",
       "/srv/photos/Shotboard"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", h + "/B/Shotboard"},
      {"  XDG_PICTURES_DIR=\"${HOME}/Fotos\"\n", h + "/Fotos/Shotboard"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", h + "/My \"Pics\"/Shotboard"},
      {"XDG_PICTURES_DIR=$HOME/Bare # comment\n", h + "/Bare/Shotboard"},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", h + "/Pictures/Shotboard"},  // not $HOME
      {"XDG_PICTURES_DIR=\"relative/dir\"\n", h + "/Pictures/Shotboard"},
      {"#XDG_PICTURES_DIR=\"$HOME/Off\"\n", h + "/Pictures/Shotboard"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file, so that a case without one really finds none.
    fs::remove_all(root / "config");
    if (c.file) writeFile(root / "config/user-dirs.dirs", c.file);
    EXPECT_EQ(PhotoLibrary::picturesFolder(), c.folder) << (c.file ? c.file : "(no file)");
  }

  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  EnvVar noConfig("XDG_CONFIG_HOME", nullptr);
  // The last case's file is still in root/config and would lead to Pictures, so the answer "Dot"
  // shows that ~/.config was read.
  writeFile(root / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Dot\"\n");
  EXPECT_EQ(PhotoLibrary::picturesFolder(), h + "/Dot/Shotboard");
}

TEST_F(PhotoLibraryTest, PicturesFolderWithoutHomeUsesTheUserDatabase) {
  EnvVar noHome("HOME", nullptr);
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  const std::string dir = pw->pw_dir;
  // A home of "/" is dropped from the front, or the expected path would start with two slashes.
  EXPECT_EQ(PhotoLibrary::picturesFolder(), (dir == "/" ? "" : dir) + "/Pictures/Shotboard");
}

TEST_F(PhotoLibraryTest, WrittenFileDecodesToTheSamePixels) {
  const fs::path folder = root / "deep/er/Shotboard";  // parents are created
  for (auto [w, h] : {std::pair{5, 3}, std::pair{131, 67}, std::pair{1, 1}}) {
    SCOPED_TRACE(w);
    const auto rgb = pattern(w, h);
    // Adding the width gives each picture its own second and so its own name: 5 gives 22:13:25,
    // 131 gives 22:15:31.
    const auto res = PhotoLibrary::savePng(rgb, w, h, folder, kWhen + w);
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(res.width, w);
    EXPECT_EQ(res.height, h);

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, res.path.c_str())) << img.message;
    EXPECT_EQ(img.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // no alpha, 8 bits
    EXPECT_EQ(static_cast<int>(img.width), w);
    EXPECT_EQ(static_cast<int>(img.height), h);
    // The format is left as the file has it, so no conversion hides a difference; the stride of 0
    // below means rows without padding.
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr)) << img.message;
    EXPECT_EQ(back, rgb);
  }
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"shotboard-20231114-221321.png",
                                                       "shotboard-20231114-221325.png",
                                                       "shotboard-20231114-221531.png"}));
}

TEST_F(PhotoLibraryTest, NamesTakenGetTheNextSuffixAndAreNeverReplaced) {
  const fs::path folder = root / "Shotboard";
  writeFile(folder / "shotboard-20231114-221320-2.png", "keep me");
  const auto rgb = pattern(4, 4);
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    // The time is the same for all three. The first save gets the plain name, the second finds
    // that and -2 taken and gets -3, the third gets -4.
    auto res = PhotoLibrary::savePng(rgb, 4, 4, folder, kWhen);
    ASSERT_TRUE(res.ok) << res.error;
    paths.push_back(fs::path(res.path).filename());
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"shotboard-20231114-221320.png",
                                             "shotboard-20231114-221320-3.png",
                                             "shotboard-20231114-221320-4.png"}));
  EXPECT_EQ(readAll(folder / "shotboard-20231114-221320-2.png"), "keep me");
  EXPECT_EQ(entries(folder).size(), 4u);  // no temporary file left over
}

TEST_F(PhotoLibraryTest, FolderThatCannotBeMadeFailsWithNothingLeft) {
  writeFile(root / "plain-file", "x");
  const std::string folder = (root / "plain-file/Shotboard").string();
  // makeFolders finds plain-file in the way: mkdir fails, stat shows it is no directory, and the
  // save ends with ENOTDIR before a temporary file is opened.
  const auto res = PhotoLibrary::savePng(pattern(2, 2), 2, 2, folder, kWhen);
  EXPECT_FALSE(res.ok);
  EXPECT_TRUE(res.path.empty());
  EXPECT_EQ(res.error, "Could not create the folder " + folder + ": Not a directory");
  EXPECT_EQ(readAll(root / "plain-file"), "x");
  EXPECT_EQ(entries(root), (std::vector<std::string>{"plain-file"}));
}

TEST_F(PhotoLibraryTest, WriteFailureRemovesTheTemporaryFile) {
  // A file size limit makes the writes fail halfway, as a full disk would.
  const fs::path folder = root / "Shotboard";
  fs::create_directories(folder);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Only a PhotoLibrary object ignores it, and this test
  // calls the static savePng without one.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. The picture is
  // 120000 bytes of noise, which cannot be packed into 1000.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto res = PhotoLibrary::savePng(pattern(200, 200), 200, 200, folder, kWhen);
  // Restored before the checks, since the limit would also apply to a log file the test output
  // goes to.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.error, "Could not write to " + folder.string() + ": File too large");
  EXPECT_EQ(res.width, 200);
  EXPECT_TRUE(entries(folder).empty());
}

// A folder that exists but takes no new file: the save fails with the reason
// and leaves nothing in it. Permissions stop everyone but root; a folder so
// deep that no file's name fits below the longest path the system takes stops
// root as well.
TEST_F(PhotoLibraryTest, UnwritableFolderFails) {
  const fs::path readOnly = root / "Shotboard";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  std::string deep = (root / "deep").string();
  while (deep.size() + 200 < PATH_MAX - 1) deep += "/" + std::string(199, 'd');
  // With PATH_MAX 4096 and a 33-character start, the loop stops at 4033; a slash and 61 letters
  // make 4095, which leaves room for the final NUL but not for a file name.
  deep += "/" + std::string(PATH_MAX - 2 - deep.size(), 'd');  // PATH_MAX - 1 long in all
  fs::create_directories(deep);
  struct Case {
    const char* what;
    fs::path folder;
    const char* why;
  };
  const Case cases[] = {
      {"a folder without write permission", readOnly, "Permission denied"},
      {"a folder as deep as a path may be", deep, "File name too long"},
  };
  for (const Case& c : cases) {
    if (c.folder == readOnly && geteuid() == 0) {
      std::printf("  (%s: not tried, permissions do not bind root)\n", c.what);
      continue;
    }
    const auto res = PhotoLibrary::savePng(pattern(2, 2), 2, 2, c.folder, kWhen);
    EXPECT_FALSE(res.ok) << c.what;
    EXPECT_EQ(res.error, "Could not write to " + c.folder.string() + ": " + c.why) << c.what;
    EXPECT_TRUE(entries(c.folder).empty()) << c.what;
  }
  fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(PhotoLibraryTest, PixelsNotMatchingTheSizeAreRefused) {
  // The first has 11 bytes where 2 x 2 x 3 = 12 are needed. The second matches its size, 0 bytes,
  // and is refused for its zero width alone; the third has a negative width.
  for (auto [w, h, n] : {std::tuple{2, 2, 11}, std::tuple{0, 2, 0}, std::tuple{-1, 1, 3}}) {
    const auto res = PhotoLibrary::savePng(std::vector<std::uint8_t>(n), w, h, root / "S", kWhen);
    EXPECT_FALSE(res.ok) << w << "x" << h;
    EXPECT_FALSE(res.error.empty());
  }
  // The size is checked before any folder is made.
  EXPECT_FALSE(fs::exists(root / "S"));
}

TEST_F(PhotoLibraryTest, AsyncSavesArriveThroughPumpInOrder) {
  const fs::path folder = root / "Shotboard";
  PhotoLibrary lib(folder);
  std::vector<int> order;
  std::vector<std::string> paths;
  const auto mainThread = std::this_thread::get_id();
  for (int i = 0; i < 6; ++i) {
    // `i` is captured by value, since the callback runs after the loop has ended.
    lib.savePngAsync(pattern(8, 8), 8, 8, [&, i](const core::CaptureResult& r) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      EXPECT_TRUE(r.ok) << r.error;
      order.push_back(i);
      paths.push_back(r.path);
    });
  }
  lib.waitIdle();
  EXPECT_TRUE(order.empty());  // finished, but not delivered until pumped
  lib.pump();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());  // one picture each
  EXPECT_EQ(entries(folder).size(), 6u);
  // The first pump took the results out of the list, so a second one delivers nothing twice.
  lib.pump();
  EXPECT_EQ(order.size(), 6u);

  // A failing save is delivered the same way.
  writeFile(root / "file", "");
  PhotoLibrary broken(root / "file/Shotboard");
  std::optional<core::CaptureResult> failed;
  broken.savePngAsync(pattern(2, 2), 2, 2, [&](const core::CaptureResult& r) { failed = r; });
  broken.waitIdle();
  broken.pump();
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->ok);
  EXPECT_NE(failed->error.find("Not a directory"), std::string::npos);
}

TEST_F(PhotoLibraryTest, DestructionFinishesPendingSaves) {
  const fs::path folder = root / "Shotboard";
  bool called = false;
  {
    PhotoLibrary lib(folder);
    for (int i = 0; i < 4; ++i) {
      lib.savePngAsync(pattern(16, 16), 16, 16, [&](const core::CaptureResult&) { called = true; });
    }
  }
  // The destructor joins the worker, which leaves its loop only once the queue is empty, so all
  // four files exist by now.
  EXPECT_EQ(entries(folder).size(), 4u);
  EXPECT_FALSE(called);  // no pump, no callback
}

}  // namespace
