#include "board/ball_set.h"

#include <algorithm>

#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

using Names = std::vector<std::string>;

struct BallSet : BoardFixture {
  // A drag by the mouse from the ball's centre to `to` (content coordinates, zoom 1).
  void drag(Handle ball, double toX, double toY) {
    double x = obj(ball)->x, y = obj(ball)->y;
    down(x, y);
    move((x + toX) / 2, (y + toY) / 2);
    move(toX, toY);
    up(toX, toY);
  }
  // All 35 balls and the 4 labels.
  std::vector<Handle> all39() {
    std::vector<Handle> out;
    for (const Draggable& d : b().balls) out.push_back(d.obj);
    for (Handle h : {b().cb2_text, b().cb3_text, b().cb4_text, b().cb5_text}) out.push_back(h);
    return out;
  }
  int indexIn(Handle h) { return rt.display.indexInParent(h); }
};

// Opens the board without running a frame, to see the set as it was made.
struct BallSetUnopened : BallSet {
  void SetUp() override {
    rt.content.longSide = 512;
    rt.content.shortSide = 320;
    board = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
  }
};

TEST_F(BallSetUnopened, MadeSmallInTheRackAndTraySizedFromTheFirstFrame) {
  for (Handle h : all39()) {
    ASSERT_TRUE(obj(h));
    EXPECT_EQ(obj(h)->parent, b().tableLayer) << obj(h)->name;
  }
  for (const Draggable& d : b().balls) {
    core::Object* o = obj(d.obj);
    EXPECT_EQ(o->width(), 16) << o->name;
    EXPECT_EQ(o->height(), 16) << o->name;
  }
  rt.advance(core::Runtime::kFrameMs);  // one frame, before the first refresh tick
  for (Handle h : all39()) {
    core::Object* o = obj(h);
    EXPECT_EQ(o->width(), 26) << o->name;
    EXPECT_EQ(o->height(), 26) << o->name;
    EXPECT_TRUE(visible(h)) << o->name;
  }
  // Every cue ball and label at rack index 15, the solid cue ball on top there.
  core::Point cue = rackPlace(b(), 15);
  EXPECT_EQ(cue.x, 256 + 130);
  EXPECT_EQ(cue.y, 160 + 130);
  for (Handle h : {b().cueballs, b().cueballs2, b().cueballs3, b().cueballs4, b().cueballs5,
                   b().cb2_text, b().cb3_text, b().cb4_text, b().cb5_text}) {
    EXPECT_EQ(obj(h)->x, cue.x) << obj(h)->name;
    EXPECT_EQ(obj(h)->y, cue.y) << obj(h)->name;
  }
  std::vector<Handle> hits;
  rt.display.hitTest(cue, hits);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), b().cueballs);
}

TEST_F(BallSet, CatalogueRecords) {
  struct Case {
    Handle Board::*field;
    int slot;  // index in Board::balls
    const char* name;
    const char* type;
    const char* src;
    int rackIndex;
    bool ghost;
  } cases[] = {
      {&Board::oneballs, 0, "oneballs", "oneBall", "images/oneball.png", 0, false},
      {&Board::eightballs, 7, "eightballs", "eightBall", "images/ball-free-8-sm.png", 7, false},
      {&Board::fifteenballs, 14, "fifteenballs", "fifteenBall", "images/ball-free-15-sm.png", 14,
       false},
      {&Board::oneballs2, 15, "oneballs2", "oneBall", "images/oneball.png", 0, true},
      {&Board::twelveballs2, 26, "twelveballs2", "twelveBall", "images/ball-free-12-sm.png", 11,
       true},
      {&Board::cueballs, 30, "cueballs", "cueBall", "images/cueball-free-sm.png", 15, false},
      {&Board::cueballs2, 31, "cueballs2", "cueBall", "images/cueball-free-sm.png", 15, true},
      {&Board::cueballs5, 34, "cueballs5", "cueBall", "images/cueball-free-sm.png", 15, true},
  };
  for (const Case& c : cases) {
    Handle h = b().*c.field;
    const Draggable& d = b().balls[c.slot];
    core::Object* o = obj(h);
    ASSERT_TRUE(o) << c.name;
    EXPECT_EQ(d.obj, h) << c.name;
    EXPECT_EQ(o->name, c.name);
    EXPECT_EQ(d.type, c.type) << c.name;
    EXPECT_EQ(d.src, c.src) << c.name;
    EXPECT_EQ(o->path(), c.src) << c.name;
    EXPECT_EQ(d.rackIndex, c.rackIndex) << c.name;
    EXPECT_EQ(d.ghost, c.ghost) << c.name;
  }
  // Rack geometry for the 512 × 320 area: cx - 230 + 24 k, cy + 130.
  EXPECT_EQ(rackPlace(b(), 0).x, 26);
  EXPECT_EQ(rackPlace(b(), 14).x, 362);
  for (const Draggable& d : b().balls) {
    core::Object* o = obj(d.obj);
    core::Point at = rackPlace(b(), d.rackIndex);
    EXPECT_EQ(o->x, at.x) << o->name;
    EXPECT_EQ(o->y, 290) << o->name;
    EXPECT_EQ(o->alpha(), d.ghost ? 0.5 : 1) << o->name;
    EXPECT_TRUE(d.isPositionLegal) << o->name;
    EXPECT_EQ(d.validX, 100) << o->name;
    EXPECT_EQ(d.validY, 100) << o->name;
    EXPECT_FALSE(d.isFocus) << o->name;
    EXPECT_TRUE(d.id.empty()) << o->name;
  }
  const char* letters[] = {"a", "b", "c", "d"};
  Handle labels[] = {b().cb2_text, b().cb3_text, b().cb4_text, b().cb5_text};
  for (int i = 0; i < 4; ++i) {
    core::Object* o = obj(labels[i]);
    EXPECT_EQ(o->kind, core::Kind::Text);
    EXPECT_EQ(o->text(), letters[i]);
    EXPECT_EQ(o->font(), core::FontFace::Bold);
    EXPECT_EQ(o->fontSize(), 12);
    EXPECT_EQ(o->textColor(), (core::Color{1, 0, 0.5, 1}));
    EXPECT_FALSE(o->touch()) << "a label takes no touches";
  }
}

TEST_F(BallSet, StackingOrderBottomToTop) {
  Names expected{"cb5_text", "cb4_text",  "cueballs5", "cb3_text",  "cueballs4",
                 "cb2_text", "cueballs3", "cueballs2", "targetSpin"};
  for (const char* n : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"}) {
    expected.push_back(std::string(n) + "balls2");
    expected.push_back(std::string(n) + "balls");
  }
  expected.push_back("cueballs");
  Names names = childNames(b().tableLayer);
  // The shot geometry's own groups lie between the grid and the set; the
  // order of everything else is the same without them.
  EXPECT_EQ(names[4], "shotGeometryLayer");
  EXPECT_EQ(names[5], "diamondLayer");
  names.erase(names.begin() + 4, names.begin() + 6);
  // Beneath the set: the two table pictures, the shot-line layer and the grid.
  ASSERT_GE(names.size(), 4 + expected.size());
  EXPECT_EQ(Names(names.begin(), names.begin() + 4),
            (Names{"tableImageA", "tableImageB", "shotLineLayer", "gridImage"}));
  EXPECT_EQ(Names(names.begin() + 4, names.begin() + 4 + expected.size()), expected);
  // Only the note label, rebuilt by the refresh, lies above the set.
  EXPECT_EQ(Names(names.begin() + 4 + expected.size(), names.end()), (Names{"noteLabel"}));
}

TEST_F(BallSet, TrayRuleAtTheLine) {
  struct Case {
    double y;
    bool locked;
    bool visibleBefore;
    double size;
    bool visibleAfter;
  } cases[] = {
      {280, false, false, 26, true},     // on the line counts as tray: shown while unlocked
      {280, true, true, 26, false},      // and hidden while locked
      {279.5, true, true, 18, true},     // just above it is table: locking leaves it shown
      {279.5, false, false, 18, false},  // and the rule does not show it either
  };
  Handle ball = b().eightballs;
  for (const Case& c : cases) {
    obj(ball)->y = c.y;
    obj(ball)->visible = c.visibleBefore;
    b().state.ballsLocked = c.locked;
    frame();
    EXPECT_EQ(obj(ball)->width(), c.size) << c.y << " locked " << c.locked;
    EXPECT_EQ(obj(ball)->height(), c.size) << c.y << " locked " << c.locked;
    EXPECT_EQ(obj(ball)->visible, c.visibleAfter) << c.y << " locked " << c.locked;
  }
}

// On the 480 × 360 area the bottom cushion's nose lies at y 297 and the rack
// row at 310: balls laid against the cushion are table balls in every mode,
// the rack row is tray.
struct BallSetOnTallArea : BallSet {
  void SetUp() override { open(480, 360); }
};

TEST_F(BallSetOnTallArea, TheTrayLineFollowsTheTable) {
  ASSERT_EQ(b().cy, 180);
  EXPECT_EQ(trayLine(b()), 300);
  const double nose = b().cy + 117;
  // The edge 1, 4 and 8 units off the nose: centres 287, 284 and 280.
  const std::vector<std::pair<Handle, double>> frozen = {
      {b().oneballs, nose - 9 - 1}, {b().fourballs, nose - 9 - 4}, {b().cueballs, nose - 9 - 8}};
  double x = 100;
  for (const auto& [ball, y] : frozen) drag(ball, x += 60, y);
  struct Mode {
    const char* name;
    Handle Board::*button;
    bool locked;
  };
  for (const Mode& m :
       {Mode{"Draw", &Board::drawButton, true}, Mode{"Draw Lines", &Board::linesButton, true},
        Mode{"Move Balls", &Board::moveButton, false}}) {
    press(b().settingsButton);
    press(b().*m.button);
    frame();
    ASSERT_EQ(b().state.ballsLocked, m.locked) << m.name;
    for (const auto& [ball, y] : frozen) {
      EXPECT_EQ(obj(ball)->y, y) << m.name;
      EXPECT_EQ(obj(ball)->width(), 18) << obj(ball)->name << " in " << m.name;
      EXPECT_TRUE(visible(ball)) << obj(ball)->name << " in " << m.name;
    }
    // The rest of the rack row is tray: shown large while unlocked, hidden while locked.
    for (Handle tray : {b().twoballs, b().fifteenballs2, b().cueballs3, b().cb3_text}) {
      EXPECT_EQ(obj(tray)->y, b().cy + 130);
      EXPECT_EQ(obj(tray)->width(), 26) << obj(tray)->name << " in " << m.name;
      EXPECT_EQ(visible(tray), !m.locked) << obj(tray)->name << " in " << m.name;
    }
  }
}

TEST_F(BallSet, LockingHidesTheTrayInTheNextFrameAndUnlockingShowsIt) {
  drag(b().eightballs, 200, 150);
  frame();
  press(b().settingsButton);
  press(b().drawButton);
  ASSERT_TRUE(b().state.ballsLocked);
  EXPECT_TRUE(visible(b().oneballs)) << "the rule waits for the next frame";
  frame();
  for (Handle h : all39()) {
    EXPECT_EQ(visible(h), h == b().eightballs) << obj(h)->name;
  }
  press(b().settingsButton);
  press(b().moveButton);
  frame();
  for (Handle h : all39()) EXPECT_TRUE(visible(h)) << obj(h)->name;
}

TEST_F(BallSet, GhostCueBallCarriesItsLetterOneFrameBehind) {
  // The solid cue ball covers the ghosts in the rack: move it away first.
  drag(b().cueballs, 300, 120);
  drag(b().cueballs2, 150, 100);
  core::Object* label = obj(b().cb2_text);
  EXPECT_EQ(label->x, rackPlace(b(), 15).x) << "the label follows at the next frame";
  frame();
  EXPECT_EQ(label->x, 150);
  EXPECT_EQ(label->y, 100);
  EXPECT_EQ(label->width(), 18);
  EXPECT_EQ(label->height(), 18);
  EXPECT_TRUE(visible(b().cb2_text));
  // The other letters stay in the rack.
  EXPECT_EQ(obj(b().cb3_text)->y, 290);
  EXPECT_EQ(obj(b().cb3_text)->width(), 26);
}

TEST_F(BallSet, RackAllRestacksAndLeavesTheRestToTheNextFrame) {
  drag(b().cueballs, 300, 120);
  drag(b().cueballs2, 150, 100);
  drag(b().fiveballs, 60, 60);  // uncovers its ghost
  drag(b().fiveballs2, 120, 200);
  drag(b().eightballs, 220, 180);
  frame();
  Handle stroke = rt.display.newGroup(b().tableLayer);  // something above the set
  obj(stroke)->name = "stroke";

  rackAll(b());

  for (const Draggable& d : b().balls) {
    core::Point at = rackPlace(b(), d.rackIndex);
    EXPECT_EQ(obj(d.obj)->x, at.x) << obj(d.obj)->name;
    EXPECT_EQ(obj(d.obj)->y, at.y) << obj(d.obj)->name;
  }
  // The 35 balls are the top of the layer in the raise order.
  Names top;
  for (const char* n : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"}) {
    top.push_back(std::string(n) + "balls2");
    top.push_back(std::string(n) + "balls");
  }
  for (const char* n : {"cueballs5", "cueballs4", "cueballs3", "cueballs2", "cueballs"}) {
    top.push_back(n);
  }
  Names names = childNames(b().tableLayer);
  ASSERT_GE(names.size(), top.size());
  EXPECT_EQ(Names(names.end() - top.size(), names.end()), top);
  // The labels were not raised: bottom to top d, c, b, a, each beneath its ghost.
  EXPECT_LT(indexIn(b().cb5_text), indexIn(b().cb4_text));
  EXPECT_LT(indexIn(b().cb4_text), indexIn(b().cb3_text));
  EXPECT_LT(indexIn(b().cb3_text), indexIn(b().cb2_text));
  EXPECT_LT(indexIn(b().cb2_text), indexIn(stroke));
  EXPECT_LT(indexIn(stroke), indexIn(b().oneballs2));
  // Nothing else changed: stored legal positions, sizes and the labels' places.
  EXPECT_EQ(b().draggableOf(b().eightballs)->validX, 220);
  EXPECT_EQ(b().draggableOf(b().eightballs)->validY, 180);
  EXPECT_EQ(b().draggableOf(b().fiveballs2)->validX, 120);
  EXPECT_EQ(b().draggableOf(b().oneballs)->validX, 100);
  EXPECT_EQ(obj(b().eightballs)->width(), 18);
  EXPECT_EQ(obj(b().cb2_text)->x, 150);
  frame();
  EXPECT_EQ(obj(b().eightballs)->width(), 26);
  EXPECT_EQ(obj(b().cb2_text)->x, rackPlace(b(), 15).x);
  EXPECT_EQ(obj(b().cb2_text)->width(), 26);
}

}  // namespace
}  // namespace board
