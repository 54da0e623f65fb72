#include "startup/title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "board/board_scene.h"
#include "null_services.h"
#include "startup/startup.h"

namespace {

using core::Phase;

// The paths of the pictures in the tree under `h`.
std::vector<std::string> picturesShown(const core::Display& d, core::Handle h) {
  std::vector<std::string> paths;
  const core::Object* o = d.get(h);
  if (!o) return paths;
  if (o->kind == core::Kind::Picture) paths.push_back(o->path());
  if (o->kind == core::Kind::Group) {
    for (core::Handle c : o->children()) {
      for (std::string& p : picturesShown(d, c)) paths.push_back(std::move(p));
    }
  }
  return paths;
}

TEST(StartupConfigure, EachRowFromTheDevice) {
  struct Case {
    const char* model;
    int w, h;
    int width, height;  // landscape content area
    std::size_t notificationTypes;
  } cases[] = {
      {"iPad", 1536, 2048, 480, 360, 3}, {"iPhone", 640, 1136, 568, 320, 3},
      {"iPhone", 640, 960, 480, 320, 3}, {"Android", 1080, 2400, 570, 320, 0},
      {"Linux", 640, 1024, 512, 320, 3},
  };
  for (const auto& c : cases) {
    nullsvc::Device device;
    device.modelName = c.model;
    device.width = c.w;
    device.height = c.h;
    core::ContentArea a = startup::configure(device);
    EXPECT_EQ(a.width(), c.width) << c.model << " " << c.h;
    EXPECT_EQ(a.height(), c.height) << c.model << " " << c.h;
    EXPECT_EQ(a.notificationTypes.size(), c.notificationTypes) << c.model;
    // The first pictures named are the title's, in the box the title screen
    // draws it in on that content area, and the button's.
    ASSERT_EQ(a.firstPictures.size(), 2u);
    nullsvc::Backend b;
    core::Runtime rt{b.services};
    rt.content = a;
    const std::shared_ptr<startup::TitleScreen> title = startup::showTitle(rt);
    const core::Object* pic = rt.display.get(title->titlePicture);
    ASSERT_TRUE(pic);
    EXPECT_EQ(a.firstPictures[0].path, pic->path());
    EXPECT_EQ(a.firstPictures[0].box,
              (core::Bounds{pic->x - pic->width() / 2, pic->y - pic->height() / 2,
                            pic->x + pic->width() / 2, pic->y + pic->height() / 2}))
        << c.model << " " << c.h;
    EXPECT_EQ(a.firstPictures[1].path, picturesShown(rt.display, title->createNewButton).at(0));
  }
}

struct TitleFixture : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  startup::Session session;
  void SetUp() override {
    rt.content = {320, 480, {}};  // 480 × 320: the picture covers the whole area
    session.start(rt);
  }
  core::Handle find(const std::string& name) {
    for (core::Handle h : rt.display.get(rt.display.stage())->children()) {
      if (rt.display.get(h)->name == name) return h;
    }
    return {};
  }
  int plays() { return backend.audio.sounds.empty() ? 0 : backend.audio.sounds[0].plays; }
  // A touch on the label's centre (cx, cy + 50).
  void touch(Phase p, double dx = 0) { rt.touch(p, 240 + dx, 210, 0); }
};

// The backdrop lies beneath the picture and fills the screen at every shape,
// in the colour of the picture's edges; it goes with the title.
TEST_F(TitleFixture, BackdropFillsTheScreenAtEveryShape) {
  core::Handle backdrop = find("titleBackdrop");
  ASSERT_TRUE(backdrop);
  const auto& stage = rt.display.get(rt.display.stage())->children();
  EXPECT_LT(std::find(stage.begin(), stage.end(), backdrop) - stage.begin(),
            std::find(stage.begin(), stage.end(), find("titlePicture")) - stage.begin());
  EXPECT_EQ(rt.display.get(backdrop)->fill(), startup::kTitleFloor);
  const core::Bounds screens[] = {{0, 0, 480, 320},         // no bands
                                  {-61.2, 0, 631.2, 320},   // a wide phone: bands left and right
                                  {0, -297.5, 480, 617.5},  // upright: bands above and below
                                  {-0.5, -0.25, 480.5, 320.25}};  // resized by a pixel
  for (const core::Bounds& s : screens) {
    rt.setScreen(s);
    rt.advance(17);
    const core::Object* o = rt.display.get(backdrop);
    ASSERT_TRUE(o);
    EXPECT_NEAR(o->x - o->width() / 2, s.left, 1e-9);
    EXPECT_NEAR(o->y - o->height() / 2, s.top, 1e-9);
    EXPECT_NEAR(o->x + o->width() / 2, s.right, 1e-9);
    EXPECT_NEAR(o->y + o->height() / 2, s.bottom, 1e-9);
  }
  touch(Phase::Began);
  touch(Phase::Ended);
  rt.advance(17);
  EXPECT_FALSE(find("titleBackdrop"));
  EXPECT_FALSE(rt.display.get(backdrop));
}

TEST_F(TitleFixture, ShowsPictureButtonAndLoadsTheSound) {
  EXPECT_TRUE(backend.device.statusBarHidden);
  EXPECT_EQ(backend.device.background, core::kWhite);
  core::Handle pic = find("titlePicture"), button = find("createNewButton");
  ASSERT_TRUE(pic && button);
  EXPECT_EQ(rt.display.get(pic)->x, 340);
  EXPECT_EQ(rt.display.get(pic)->y, 240);
  EXPECT_EQ(rt.display.get(pic)->width(), 800);
  // Start-up configuration names the picture, so that its decode starts early.
  // Start-up configuration names every picture the title screen shows.
  std::vector<std::string> named;
  for (const core::FirstPicture& p : startup::configure(backend.device).firstPictures)
    named.push_back(p.path);
  std::vector<std::string> shown = picturesShown(rt.display, rt.display.stage());
  std::sort(named.begin(), named.end());
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  EXPECT_EQ(named, shown);
  EXPECT_GT(rt.display.indexInParent(button), rt.display.indexInParent(pic));
  EXPECT_EQ(rt.display.get(button)->x, 240);
  EXPECT_EQ(rt.display.get(button)->y, 210);
  ASSERT_EQ(backend.audio.sounds.size(), 1u);
  EXPECT_EQ(backend.audio.sounds[0].path, "poolball_hit.ogg");
}

TEST_F(TitleFixture, LeftAloneTheSoundPlaysOnceAt100ms) {
  rt.advance(99);
  EXPECT_EQ(plays(), 0);
  rt.advance(2);
  EXPECT_EQ(plays(), 1);
  backend.audio.finishAll();
  rt.advance(10000);
  EXPECT_EQ(plays(), 1);
}

TEST_F(TitleFixture, BeginAndMoveDoNothingTheEndLeaves) {
  touch(Phase::Began);
  touch(Phase::Moved, 30);
  EXPECT_TRUE(find("createNewButton"));
  EXPECT_TRUE(backend.console.lines.empty());
  touch(Phase::Ended, 30);
  EXPECT_EQ(backend.console.lines, (std::vector<std::string>{"Button was pressed and released"}));
  EXPECT_FALSE(find("createNewButton"));
  EXPECT_FALSE(find("titlePicture"));
  EXPECT_TRUE(backend.audio.sounds[0].released);
  EXPECT_EQ(rt.scenes.current(), board::kSceneName);
  rt.advance(200);
  EXPECT_EQ(backend.console.lines.size(), 1u);
}

// Whenever the button is released, the sound is never played after its release
// and never released while it plays.
TEST_F(TitleFixture, ReleaseBeforeDuringAndAfterTheSound) {
  struct Case {
    double releaseAt;
    bool finished;  // the sound has reached its end before the release
    int expectedPlays;
  } cases[] = {{50, false, 0}, {150, false, 1}, {400, true, 1}};
  for (const auto& c : cases) {
    nullsvc::Backend be;
    core::Runtime r(be.services);
    r.content = {320, 480, {}};
    startup::Session session;
    session.start(r);
    r.advance(c.releaseAt);
    if (c.finished) be.audio.finishAll();
    r.touch(Phase::Began, 240, 210, 0);
    r.touch(Phase::Ended, 240, 210, 0);
    r.advance(1000);
    const auto& s = be.audio.sounds[0];
    EXPECT_EQ(s.plays, c.expectedPlays) << c.releaseAt;
    EXPECT_TRUE(s.released);
    EXPECT_FALSE(s.playing);
    // The log ends with the release, with no play after it and a stop before it
    // whenever it was still playing.
    ASSERT_FALSE(be.audio.log.empty());
    EXPECT_EQ(be.audio.log.back(), "release poolball_hit.ogg") << c.releaseAt;
    if (c.expectedPlays && !c.finished) {
      EXPECT_EQ(be.audio.log[be.audio.log.size() - 2], "stop poolball_hit.ogg");
    }
  }
}

}  // namespace
