/*
 * Checks what building and showing the board leaves behind: the stacking order of the layers, the
 * opening state, the 100 ms refresh and the fit of the backdrop and the panel's shade to the
 * screen. The first test builds its own runtime and goes to the scene by hand, so that it can look
 * before the first tick. The others run on BoardFixture and reach the board through b() and its
 * objects through obj(). Expected child lists run from back to front, so a changed order in one of
 * them means that something is now drawn over something else.
 */
#include "board/board_scene.h"

#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

using Names = std::vector<std::string>;

TEST(BoardSceneCreation, LayersBeforeTheFirstTickAndAfter) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  rt.content = {320, 512, {}};
  auto board = registerBoardScene(rt);
  rt.scenes.gotoScene(kSceneName);
  Board& b = *board;
  // Collects the names of a group's direct children in list order, which is also their drawing
  // order; grandchildren do not appear.
  auto names = [&](Handle g) {
    Names out;
    for (Handle h : rt.display.get(g)->children()) out.push_back(rt.display.get(h)->name);
    return out;
  };
  EXPECT_EQ(names(b.view), (Names{"backdrop", "noteLabel", "tableLayer", "aimLayer", "panelLayer",
                                  "toolbarLayer", "saveBanner", "clearedBanner"}));
  Handle firstLabel = b.noteLabel;
  EXPECT_EQ(rt.display.get(firstLabel)->alpha(), 0);
  EXPECT_EQ(rt.display.get(firstLabel)->y, b.cy - 40);
  // The show phase flipped the panel that creation left shown.
  EXPECT_FALSE(b.state.panelShown);
  EXPECT_FALSE(rt.display.get(b.panelLayer)->visible);
  // Before the first tick the controls keep the visibility they were made with.
  EXPECT_TRUE(rt.display.get(b.table1)->visible);
  EXPECT_FALSE(rt.display.get(b.zoomHint)->visible);

  // 99 ms and then 1 ms bracket the period: the first label must survive until 99 and be gone at
  // exactly 100.
  rt.advance(99);
  EXPECT_EQ(b.noteLabel, firstLabel);
  rt.advance(1);
  EXPECT_FALSE(rt.display.alive(firstLabel));
  // The exact list also shows that after the tick no note label is a direct child of the view.
  EXPECT_EQ(names(b.view), (Names{"backdrop", "tableLayer", "aimLayer", "panelLayer",
                                  "toolbarLayer", "saveBanner", "clearedBanner"}));
  // The refresh then runs every 100 ms: each tick makes a new label.
  for (int i = 0; i < 3; ++i) {
    Handle before = b.noteLabel;
    rt.advance(99);
    EXPECT_EQ(b.noteLabel, before);
    rt.advance(1);
    EXPECT_NE(b.noteLabel, before);
  }
}

struct BoardScene : BoardFixture {};

// Only the first three children are compared, since more may follow them; the size assertion comes
// first because begin() + 3 needs that many.
TEST_F(BoardScene, TableLayerStartsWithBothPicturesAndTheShotLineLayer) {
  Names names = childNames(b().tableLayer);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(Names(names.begin(), names.begin() + 3),
            (Names{"tableImageA", "tableImageB", "shotLineLayer"}));
  EXPECT_EQ(obj(b().tableImageB)->path(), "images/pool-table-2.png");
  for (Handle h : {b().tableImageA, b().tableImageB}) {
    EXPECT_EQ(obj(h)->x, 256);
    EXPECT_EQ(obj(h)->y, 160);
    EXPECT_EQ(obj(h)->width(), 500);
    EXPECT_EQ(obj(h)->height(), 260);
  }
}

TEST_F(BoardScene, BackdropAndStageOverlay) {
  core::Object* bd = obj(b().backdrop);
  // An object's x and y are its centre, so an edge is the centre less half the size. From -100 to
  // 570 makes a width of 670, from -100 to 360 a height of 460.
  EXPECT_EQ(bd->x - bd->width() / 2, -100);
  EXPECT_EQ(bd->y - bd->height() / 2, -100);
  EXPECT_EQ(bd->width(), 670);
  EXPECT_EQ(bd->height(), 460);
  EXPECT_TRUE(bd->gradient());
  EXPECT_EQ(bd->fill(), (core::Color{0, 0, 0, 1}));
  EXPECT_EQ(bd->fill2(), (core::Color{0.8, 0.8, 0.8, 1}));
  EXPECT_FALSE(bd->touch());

  // Above the scenes, in the order made.
  Names stage = childNames(rt.display.stage());
  Names expected{"scenes",  "guideHolder",     "zoomHint", "guideVertical", "line45",
                 "line135", "magnifierButton", "table1",   "table2"};
  EXPECT_EQ(stage, expected);
  EXPECT_EQ(childNames(b().guideHolder), (Names{"guideHorizontal"}));
}

// Each edge is the outer one of the object's own area and the screen. With a screen from -141.5 to
// 653.5 the backdrop takes both edges, while the shade keeps -600 on the left and moves only its
// right edge from 600 to 653.5. The cases run on one board in turn, so the last also proves that a
// cover grown earlier shrinks back.
TEST_F(BoardScene, TheBackdropAndTheShadeCoverTheWholeScreenAtEveryShape) {
  // Their own areas where the screen lies inside them; the screen's edges beyond.
  struct Case {
    const char* what;
    core::Bounds screen;
    core::Bounds backdrop, shade;
  } cases[] = {
      {"no bands", {0, 0, 512, 320}, {-100, -100, 570, 360}, {-600, -500, 600, 500}},
      {"1600 x 600: bands left and right",
       {-141.5, 0, 653.5, 320},
       {-141.5, -100, 653.5, 360},
       {-600, -500, 653.5, 500}},
      {"a squarish window: bands above and below",
       {0, -150, 512, 470},
       {-100, -150, 570, 470},
       {-600, -500, 600, 500}},
      {"an upright phone", {0, -500, 512, 820}, {-100, -500, 570, 820}, {-600, -500, 600, 820}},
      {"resized back", {0, -32, 512, 352}, {-100, -100, 570, 360}, {-600, -500, 600, 500}},
  };
  auto edges = [&](Handle h) {
    core::Object* o = obj(h);
    return core::Bounds{o->x - o->width() / 2, o->y - o->height() / 2, o->x + o->width() / 2,
                        o->y + o->height() / 2};
  };
  for (const Case& c : cases) {
    rt.setScreen(c.screen);
    frame();
    EXPECT_EQ(edges(b().backdrop), c.backdrop) << c.what;
    EXPECT_EQ(edges(b().panelShade), c.shade) << c.what;
    EXPECT_TRUE(obj(b().backdrop)->gradient()) << c.what;
    // Refitting must leave the backdrop at the very back, or it would hide the layers.
    EXPECT_EQ(rt.display.indexInParent(b().backdrop), 0) << c.what;
  }
}

TEST_F(BoardScene, OpeningStateAfterTheFirstTick) {
  // The flag starts true in BoardState and is only ever flipped, so false here means one flip
  // since creation.
  EXPECT_FALSE(b().state.panelShown);
  EXPECT_EQ(b().state.zoomLevel, 1);
  EXPECT_FALSE(b().state.freehandEnabled || b().state.ballsLocked || b().state.shotLinesEnabled);
  EXPECT_TRUE(b().state.strokes.empty());
  EXPECT_TRUE(obj(b().shotLineLayer)->children().empty());
  EXPECT_EQ(backend.noteBox.text(), "");
  EXPECT_EQ(backend.noteBox.x(), -3450);
  for (Handle h : {b().magnifierButton, b().settingsButton, b().commentButton, b().saveButton}) {
    EXPECT_TRUE(visible(h)) << obj(h)->name;
  }
  for (Handle h : {b().table1, b().table2, b().zoomHint}) EXPECT_FALSE(visible(h)) << obj(h)->name;
  // "images/pool-table-2.png" shows: it lies above the other picture.
  EXPECT_GT(rt.display.indexInParent(b().tableImageB), rt.display.indexInParent(b().tableImageA));
}

}  // namespace
}  // namespace board
