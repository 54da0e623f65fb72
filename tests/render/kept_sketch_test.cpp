// The library on the real backend: the window's own library reads and checks
// the sketch changed last on its thread while SDL starts, and the title screen
// offers "Continue" for exactly what is on disk: the sketch it opens, none when
// nothing is kept, a damaged one set aside, and the single kept sketch of
// before taken into the library.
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
    std::optional<std::string> inLibrary;   // as s-test.json
    std::optional<std::string> keptBefore;  // as the state folder's sketch.json
    bool offered;
    const char* leftStarts;  // the one sketch file left in the library, or "" for none
  } cases[] = {
      {"none kept", std::nullopt, std::nullopt, false, ""},
      {"a sketch", kept, std::nullopt, true, "s-test.json"},
      {"a damaged one", std::string("{\"format\": \"shotboard-sk"), std::nullopt, false,
       "s-test.broken-"},
      {"the kept sketch of before", std::nullopt, kept, true, "s-kept-"},
  };
  for (const Case& c : cases) {
    const fs::path home = sdl2::testing::useHeadlessHome("kept-sketch");
    ASSERT_FALSE(home.empty());
    const fs::path folder = home / ".local/share/shotboard/sketches";
    const fs::path state = home / ".local/state/shotboard";
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    if (c.inLibrary) {
      fs::create_directories(folder);
      std::ofstream(folder / "s-test.json", std::ios::binary) << *c.inLibrary;
    }
    if (c.keptBefore) {
      fs::create_directories(state);
      std::ofstream(state / "sketch.json", std::ios::binary) << *c.keptBefore;
    }
    const std::optional<std::string> onDisk = c.inLibrary ? c.inLibrary : c.keptBefore;
    ::testing::internal::CaptureStderr();
    {
      startup::Session session;
      sdl2::App app{startup::configure, [&](core::Runtime& rt) { session.start(rt); },
                    [&](core::Runtime& rt, const std::string& p) { session.open(rt, p); },
                    startup::readKept, board::sketchName};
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
        EXPECT_EQ(board::writeSketch(*session.board()), *onDisk) << c.name;
      }
    }  // the library finishes what it was asked to do
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> left;
    for (const std::string& name : files(folder)) {
      if (name[0] != '.') left.push_back(name);  // the index, claims and marks are hidden
    }
    if (*c.leftStarts) {
      ASSERT_EQ(left.size(), 1u) << c.name;
      EXPECT_EQ(left[0].rfind(c.leftStarts, 0), 0u) << c.name << ": " << left[0];
      EXPECT_EQ(readAll(folder / left[0]), *onDisk) << c.name;
    } else {
      EXPECT_TRUE(left.empty()) << c.name;
    }
    if (c.keptBefore) {
      EXPECT_EQ(readAll(state / "sketch.json"), *c.keptBefore) << "left where it was";
    }
    const bool toldBroken = err.find("cannot be used") != std::string::npos;
    EXPECT_EQ(toldBroken, std::string(c.leftStarts) == "s-test.broken-") << c.name << ": " << err;
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(home, ec);
  }
}

}  // namespace
