// Command-line options and the asset folder search.
#include "host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sdl2/assets.h"
#include "sdl2/test_support.h"

namespace sdl2 {
namespace {

TEST(HostOptions, GoodArgumentsSetTheirFields) {
  std::string error;
  auto none = tryParseArgs({}, error);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->windowW, 1024);
  EXPECT_EQ(none->windowH, 640);
  EXPECT_EQ(none->model, "");
  EXPECT_EQ(none->screenW, 0);

  auto all = tryParseArgs({"--window", "1280x800", "--model", "iPad", "--screen=768x1024"}, error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->windowW, 1280);
  EXPECT_EQ(all->windowH, 800);
  EXPECT_EQ(all->model, "iPad");
  EXPECT_EQ(all->screenW, 768);
  EXPECT_EQ(all->screenH, 1024);
}

TEST(HostOptions, BadArgumentsAreRefusedWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--window"},           {"--window", "1024"},
      {"--window", "0x640"},  {"--window", "-5x640"},
      {"--window", "12x34x"}, {"--window", "99999x640"},
      {"--screen", "wide"},   {"--model"},
      {"--model="},           {"--colour", "red"},
      {"a.png", "b.png"},     {"--", "a.png", "b.png"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(tryParseArgs(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(HostOptions, APictureToOpen) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"shot.png"}, "shot.png"},
      {{"--window", "800x600", "/tmp/a b.png"}, "/tmp/a b.png"},
      {{"--", "--odd-name.png"}, "--odd-name.png"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<Options> o = tryParseArgs(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->openPath, c.path);
  }
}

TEST(HostOptions, ParseArgsExitsWithCodeTwoOnABadValue) {
  const char* argv[] = {"shotboard", "--window", "big", nullptr};
  EXPECT_EXIT(parseArgs(3, const_cast<char**>(argv)), ::testing::ExitedWithCode(2),
              "--window wants WIDTHxHEIGHT");
}

// A display that is not there: exit code 1 and one line naming it, never a
// window on a driver that shows nothing.
TEST(HostStart, ADisplayThatIsNotThereEndsTheAppWithOneLine) {
  // The child starts the program afresh: forked from a process whose other
  // threads hold locks (SDL's, the allocator's under the sanitizers), it could
  // wait on one of them for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir runtimeDir;
  EXPECT_EXIT(
      {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        // As in a desktop session (without one the Wayland client library
        // prints a line of its own).
        setenv("XDG_RUNTIME_DIR", runtimeDir.path.c_str(), 1);
        setenv("DISPLAY", ":1987", 1);
        // _exit: the system's D-Bus library keeps a buffer past SDL_Quit, which
        // the leak checker would report at a normal exit.
        _exit(run(Options{}, App{}));
      },
      ::testing::ExitedWithCode(1), "^shotboard: cannot open a window on display :1987.$");
}

// Beside the executable, then in the installed share folder; never the
// source tree the program was built from.
TEST(AssetRoot, BesideTheExecutableFirstThenInstalled) {
  testing::TempDir base;
  const std::string bin = base.path + "bin/";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(assetRootCandidates(bin),
            (std::vector<std::string>{bin + "assets/", bin + "../share/shotboard/assets/"}));
  EXPECT_EQ(assetRootCandidates(base.path + "bin"), assetRootCandidates(bin));
  EXPECT_EQ(assetRootCandidates(""), std::vector<std::string>{"assets/"});

  // Nothing anywhere: the installed folder, not the source tree's.
  EXPECT_EQ(findAssetRoot(bin), bin + "../share/shotboard/assets/");
  // Installed: the share folder of the prefix.
  std::filesystem::create_directories(base.path + "share/shotboard/assets/fonts");
  std::ofstream(base.path + "share/shotboard/assets/fonts/DejaVuSans.ttf") << "x";
  EXPECT_EQ(findAssetRoot(bin), bin + "../share/shotboard/assets/");
  // A folder beside it without the fonts does not win over one with them...
  std::filesystem::create_directories(bin + "assets");
  EXPECT_EQ(findAssetRoot(bin), bin + "../share/shotboard/assets/");
  // ...but one with them comes first, as in the build folder.
  std::filesystem::create_directories(bin + "assets/fonts");
  std::ofstream(bin + "assets/fonts/DejaVuSans.ttf") << "x";
  EXPECT_EQ(findAssetRoot(bin), bin + "assets/");
}

}  // namespace
}  // namespace sdl2
