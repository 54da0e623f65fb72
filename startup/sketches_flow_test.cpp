// The sketches screen in a session: reached from the title and from the
// board's toolbar, it opens a sketch of the library on a fresh board, starts a
// new one, and goes back to the sketch that was open.
#include <gtest/gtest.h>

#include "board/board_fixture.h"
#include "board/board_scene.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/sketch_link.h"
#include "null_services.h"
#include "startup/sketches_screen.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

namespace {

using core::Phase;

// The session runs whole on the null backend, so taps go through the same routing as in the app.
// Members are built in the order they stand in: backend comes first because rt is made from its
// services and library refers into it.
struct Flow : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  startup::Session session;
  nullsvc::Library& library = backend.library;

  // Set before start(), since the screen's layout is worked out from the content size. At 320 wide
  // the cards come in two columns.
  void SetUp() override { rt.content = {320, 512, {}}; }
  void start() {
    session.start(rt);
    rt.advance(20);
  }
  // Looks at the stage's direct children and not deeper. Null when no child has the name, which
  // lets a test expect that something is gone.
  core::Object* onStage(const std::string& name) {
    for (core::Handle h : rt.display.get(rt.display.stage())->children()) {
      if (rt.display.get(h)->name == name) return rt.display.get(h);
    }
    return nullptr;
  }
  // Began and Ended fall on the same point with no move between, so the list takes it for a tap
  // and not a drag.
  void tapAt(double x, double y) {
    rt.touch(Phase::Began, x, y);
    rt.touch(Phase::Ended, x, y);
    rt.advance(20);
  }
  // A failed ASSERT in a helper leaves just the helper, and the test goes on after it. The
  // object's own x and y are used as the touch point, which suits objects whose parents are not
  // shifted.
  void tap(const core::Object* o) {
    ASSERT_TRUE(o);
    tapAt(o->x, o->y);
  }
  void tapCard(std::size_t i) {
    const startup::SketchesScreen* s = session.sketchesScreen();
    ASSERT_TRUE(s);
    // cardBox gives list coordinates, so the scroll is taken off to get a point on the screen. A
    // point 20 below the card's top is clear of the menu corner at its bottom right.
    const core::Bounds b = startup::cardBox(s->layout, i);
    tapAt((b.left + b.right) / 2, b.top + 20 - s->scroll);
  }
  // Finishing one job can start the next, as a finished thumbnail does, so work and time are run
  // in turns for several rounds instead of once.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      backend.work.finish();
      rt.advance(50);
    }
  }
};

TEST_F(Flow, TheTitlesSketchesOpensTheScreenAndACardOpensItsSketch) {
  const std::string id = library.add(board::aSketch(250, "break drill"), "Break");
  start();
  ASSERT_TRUE(onStage("sketchesButton"));
  tap(onStage("sketchesButton"));
  EXPECT_EQ(rt.scenes.current(), startup::kSketchesScene);
  // One check for three lookups: the expression is false just when none of the title's objects is
  // left on the stage.
  EXPECT_FALSE(onStage("titlePicture") || onStage("createNewButton") || onStage("continueButton"));
  EXPECT_TRUE(backend.console.lines.empty()) << "only the title's own button prints";
  EXPECT_TRUE(backend.audio.sounds[0].released);

  // Card 0 is New Sketch, so with one sketch in the library that sketch is card 1.
  tapCard(1);
  settle();
  ASSERT_EQ(rt.scenes.current(), board::kSceneName);
  EXPECT_EQ(library.openId(), id);
  EXPECT_EQ(backend.noteBox.text(), "break drill");
  EXPECT_EQ(board::writeSketch(*session.board()), board::aSketch(250, "break drill"));
}

TEST_F(Flow, TheBoardsButtonShowsTheScreenAndBackBringsTheOpenSketchBack) {
  const std::string id = library.add(board::aSketch(250, "first"), "First");
  start();
  tap(onStage("sketchesButton"));
  tapCard(1);
  settle();
  board::Board* b = session.board();
  ASSERT_TRUE(b);
  const core::Object* button = rt.display.get(b->sketchesButton);
  ASSERT_TRUE(button && rt.display.visibleOnStage(b->sketchesButton));
  tap(button);
  settle();
  ASSERT_EQ(rt.scenes.current(), startup::kSketchesScene);
  // Leaving the board must also move the note box to its parked x, or the editor would stay lying
  // over the cards.
  EXPECT_EQ(backend.noteBox.x(), board::kParkedNoteX);

  // "Board" in the header puts the open sketch back, as the library keeps it.
  const std::string kept = board::aSketch(320, "first, changed");
  // Saving changes the document of the open sketch and not its id. Going back must therefore load
  // this text, and a board that merely kept its earlier state would fail the checks below.
  library.save(kept);
  const startup::SketchesScreen* s = session.sketchesScreen();
  ASSERT_TRUE(s && s->backButton);
  const core::Object* back = rt.display.get(s->backButton);
  tapAt(back->x, back->y);
  settle();
  ASSERT_EQ(rt.scenes.current(), board::kSceneName);
  EXPECT_EQ(library.openId(), id);
  EXPECT_EQ(board::writeSketch(*session.board()), kept);
  EXPECT_EQ(backend.noteBox.text(), "first, changed");
}

// The second showing must find the thumbnail under the sketch's id with the same changed time, and
// so queue no work.
TEST_F(Flow, TheScreenShownAgainHasItsThumbnailsAtOnce) {
  library.add(board::aSketch(250, "one"), "One");
  start();
  tap(onStage("sketchesButton"));
  settle();
  ASSERT_TRUE(session.sketchesScreen()->cards[1].thumbShown);
  tapCard(1);
  settle();
  ASSERT_EQ(rt.scenes.current(), board::kSceneName);
  session.showSketches(rt);
  // Time moves on here but backend.work.finish() is not called, so a thumbnail job started by the
  // second showing would still be in the queue below.
  rt.advance(50);
  ASSERT_EQ(rt.scenes.current(), startup::kSketchesScene);
  EXPECT_TRUE(backend.work.queued.empty()) << "nothing to make again";
  EXPECT_TRUE(session.sketchesScreen()->cards[1].thumbShown);
}

TEST_F(Flow, TheSketchesButtonHidesInTheZoomedViewAndUnderThePanel) {
  start();
  tap(onStage("createNewButton"));
  rt.advance(200);
  board::Board& b = *session.board();
  EXPECT_TRUE(rt.display.visibleOnStage(b.sketchesButton));
  board::showSettings(b);
  rt.advance(200);
  EXPECT_FALSE(rt.display.visibleOnStage(b.sketchesButton));
  // The second call has to close the panel again: the last check of this test, at zoom 1, expects
  // the button back on the stage.
  board::showSettings(b);
  b.state.zoomLevel = 2;
  rt.advance(200);
  EXPECT_FALSE(rt.display.visibleOnStage(b.sketchesButton));
  b.state.zoomLevel = 1;
  rt.advance(200);
  EXPECT_TRUE(rt.display.visibleOnStage(b.sketchesButton));
}

TEST_F(Flow, NewSketchStartsAnEmptyBoardAndANewSketchInTheLibrary) {
  library.add(board::aSketch(250, "old"), "Old");
  start();
  tap(onStage("sketchesButton"));
  // Card 0 stands before the sketches and carries no sketch of its own, so tapping it asks for a
  // new one.
  tapCard(0);
  settle();
  ASSERT_EQ(rt.scenes.current(), board::kSceneName);
  EXPECT_EQ(backend.noteBox.text(), "");
  ASSERT_FALSE(library.openId().empty());
  // entries[0] is the sketch added at the top of the test. The new sketch must have an id of its
  // own, or its first save would write over the old one.
  EXPECT_NE(library.openId(), library.entries[0].id);
  EXPECT_EQ(*library.entries[0].document, board::aSketch(250, "old")) << "the old one untouched";
}

TEST_F(Flow, ExportPictureSavesTheTableOfTheCardsSketch) {
  const std::string doc = board::aSketch(250, "handout");
  library.add(doc, "Handout");
  start();
  tap(onStage("sketchesButton"));
  startup::SketchesScreen* s = session.sketchesScreen();
  ASSERT_TRUE(s);
  // Opens the sheet directly instead of tapping the card's corner, so the test depends on the rows
  // and not on where the dots lie.
  startup::openCardMenu(*s, 1);
  ASSERT_TRUE(s->sheet);
  std::vector<std::string> rows;
  for (core::Handle h : s->sheet->rows) rows.push_back(rt.display.get(h)->name.str());
  // The five are Rename, Duplicate, Export Picture, Delete and Cancel, in that order, which puts
  // Export Picture at index 2.
  ASSERT_EQ(rows.size(), 5u) << "Export Picture among them; no Share Link without a page";
  EXPECT_EQ(rows[2], "sheetRow:Export Picture");
  tap(rt.display.get(s->sheet->rows[2]));
  settle();
  ASSERT_EQ(backend.drawing.sketches.size(), 1u);
  EXPECT_EQ(backend.drawing.sketches[0], doc) << "the picture carries the sketch";
  ASSERT_FALSE(backend.alerts.shown.empty());
  EXPECT_EQ(backend.alerts.shown.back().title, "Success");
  EXPECT_EQ(rt.scenes.current(), startup::kSketchesScene);
}

TEST_F(Flow, ShareLinkInAPageOffersTheLinkOfTheCardsSketch) {
  backend.page.hasPage = true;
  const std::string doc = board::aSketch(250, "shared drill");
  library.add(doc, "Shared drill");
  start();
  tap(onStage("sketchesButton"));
  startup::SketchesScreen* s = session.sketchesScreen();
  ASSERT_TRUE(s);
  // In a page the open-picture card comes before the sketches.
  ASSERT_EQ(startup::leadingCards(*s), 2u);
  // Two cards lead here, so the first sketch is card 2, where the tests without a page use card 1.
  startup::openCardMenu(*s, 2);
  ASSERT_TRUE(s->sheet);
  // Stays an empty handle if no row has the name, and the alive check after the loop then fails.
  core::Handle share;
  for (core::Handle h : s->sheet->rows) {
    if (rt.display.get(h)->name.str() == "sheetRow:Share Link") share = h;
  }
  ASSERT_TRUE(rt.display.alive(share)) << "no Share Link in a page";
  tap(rt.display.get(share));
  settle();
  ASSERT_EQ(backend.page.offered.size(), 1u);
  const board::LinkResult opened = board::documentFromLink(backend.page.offered[0]);
  ASSERT_TRUE(opened.ok) << opened.error;
  // Both documents go through linkFragment before they are compared, so the check is on what a
  // link carries and not on the exact text that comes back.
  EXPECT_EQ(board::linkFragment(opened.text).text, board::linkFragment(doc).text);
  ASSERT_FALSE(backend.alerts.shown.empty());
  EXPECT_EQ(backend.alerts.shown.back().title, "Link Copied");
}

TEST_F(Flow, ASketchOpenElsewhereOpensAsACopyAndSaysSo) {
  const std::string id = library.add(board::aSketch(250, "shared"), "Shared");
  // Marks the sketch as open in another place before the session starts. The board must then open
  // under a different id, leaving the shared one alone.
  library.openElsewhere.push_back(id);
  start();
  tap(onStage("sketchesButton"));
  tapCard(1);
  settle();
  ASSERT_EQ(rt.scenes.current(), board::kSceneName);
  EXPECT_NE(library.openId(), id);
  ASSERT_FALSE(backend.alerts.shown.empty());
  EXPECT_EQ(backend.alerts.shown.back().title, "Opened a Copy");
  EXPECT_NE(backend.alerts.shown.back().message.find("Shared (copy)"), std::string::npos);
}

TEST_F(Flow, ASketchThatCannotBeReadSaysWhyAndTheScreenStays) {
  library.add("{\"format\": 1}", "Broken");
  library.add(board::aSketch(250, "good"), "Good");
  start();
  tap(onStage("sketchesButton"));
  // The sketch added last is listed first: Good is card 1 and Broken, though added before it, is
  // card 2.
  tapCard(2);
  settle();
  // The scene must not change on a failed open. The alert names the sketch before the reason, so
  // the user can tell which card it was.
  EXPECT_EQ(rt.scenes.current(), startup::kSketchesScene);
  ASSERT_FALSE(backend.alerts.shown.empty());
  EXPECT_EQ(backend.alerts.shown.back().title, "Cannot Open");
  EXPECT_NE(backend.alerts.shown.back().message.find("Broken: "), std::string::npos);
}

}  // namespace
