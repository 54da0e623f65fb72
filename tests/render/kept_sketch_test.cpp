// The kept sketch on the real backend: the window's own store reads and checks
// it on its thread while SDL starts, and the title screen offers "Continue" for
// exactly what is on disk: the sketch it opens, none when nothing is kept, and
// a damaged one set aside as before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fixture.h"
#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "sdl2/backend.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A sketch as a board of its own writes it: the 8 ball moved, a note.
std::string aSketch() {
  return board::aSketch(300, "kept between runs");
}

std::vector<std::string> files(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(KeptSketch, TheTitleOffersWhatIsOnDiskReadWhileTheWindowOpens) {
  const std::string kept = aSketch();
  struct Case {
    const char* name;
    std::optional<std::string> onDisk;
    bool offered;
    const char* leftStarts;  // the one file left in the folder, or "" for none
  } cases[] = {
      {"none kept", std::nullopt, false, ""},
      {"a sketch", kept, true, "sketch.json"},
      {"a damaged one", std::string("{\"format\": \"shotboard-sk"), false, "sketch.broken-"},
  };
  for (const Case& c : cases) {
    const fs::path home = sdl2::testing::useHeadlessHome("kept-sketch");
    ASSERT_FALSE(home.empty());
    const fs::path folder = home / ".local/state/shotboard";
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    if (c.onDisk) {
      fs::create_directories(folder);
      std::ofstream(folder / "sketch.json", std::ios::binary) << *c.onDisk;
    }
    ::testing::internal::CaptureStderr();
    {
      startup::Session session;
      sdl2::App app{startup::configure, [&](core::Runtime& rt) { session.start(rt); },
                    [&](core::Runtime& rt, const std::string& p) { session.open(rt, p); },
                    startup::readKept};
      sdl2::Backend backend(sdl2::Options{}, app);
      ASSERT_TRUE(backend.ok()) << c.name;
      backend.start();
      // The title shows at once; the answer comes at a later frame.
      for (int i = 0; i < 5000 && !session.keptAnswered(); ++i) {
        backend.handleEvents();
        backend.frame(backend.clockMs());
        if (!session.keptAnswered()) SDL_Delay(1);
      }
      ASSERT_TRUE(session.keptAnswered()) << c.name << ": no answer within 5 s";
      core::Runtime& rt = backend.runtime();
      core::Handle button;
      for (core::Handle h : rt.display.get(rt.display.stage())->children()) {
        if (rt.display.get(h)->name == "continueButton") button = h;
      }
      EXPECT_EQ(static_cast<bool>(button), c.offered) << c.name;
      if (button) {
        const core::Point at = rt.display.worldTransform(button).apply({0, 0});
        rt.touch(core::Phase::Began, at.x, at.y);
        rt.touch(core::Phase::Ended, at.x, at.y);
        backend.frame(backend.clockMs());
        EXPECT_EQ(rt.scenes.current(), board::kSceneName) << c.name;
        ASSERT_TRUE(session.board()) << c.name;
        EXPECT_EQ(board::writeSketch(*session.board()), *c.onDisk) << c.name;
      }
    }  // the store finishes what it was asked to do
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> left = files(folder);
    if (*c.leftStarts) {
      ASSERT_EQ(left.size(), 1u) << c.name;
      EXPECT_EQ(left[0].rfind(c.leftStarts, 0), 0u) << c.name << ": " << left[0];
      EXPECT_EQ(readAll(folder / left[0]), *c.onDisk) << c.name;
    } else {
      EXPECT_TRUE(left.empty()) << c.name;
    }
    const bool toldBroken = err.find("cannot be used") != std::string::npos;
    EXPECT_EQ(toldBroken, std::string(c.leftStarts) == "sketch.broken-") << c.name << ": " << err;
    unsetenv("XDG_STATE_HOME");
    std::error_code ec;
    fs::remove_all(home, ec);
  }
}

}  // namespace
