/*
 * Checks that visibility follows from the panel flag, the zoom level and the note box's position,
 * and that the mode, undo and table buttons change just what they should. Some tests set the state
 * directly and others press buttons; either way tick() runs the refresh, and a check made before
 * it covers what must happen at once. The panel is flipped rather than set, so each test has to
 * keep track of whether it is open.
 */
#include "board/panel.h"

#include "board/board_fixture.h"
#include "board/zoom_pan.h"

namespace board {
namespace {

struct Panel : BoardFixture {
  // The visibility of every control the refresh decides, in a fixed order.
  struct Seen {
    bool panel, table1, table2, magnifier, save, comment, settings, zoomHint, noteLabel;
    bool parked;
    // Compares all ten fields, so one expectation covers the whole set of controls.
    bool operator==(const Seen&) const = default;
  };
  Seen seen() {
    // The values are matched to the fields of Seen by position, as are the rows of expected
    // results; a new or moved field must change in all three places.
    return {visible(b().panelLayer),      visible(b().table1),     visible(b().table2),
            visible(b().magnifierButton), visible(b().saveButton), visible(b().commentButton),
            visible(b().settingsButton),  visible(b().zoomHint),   visible(b().noteLabel),
            backend.noteBox.x() == -3450};
  }
  // Sets the level and the layer's scale together without going through toggleZoom, so a case can
  // start from any combination.
  void zoomTo(int level) {
    b().state.zoomLevel = level;
    obj(b().tableLayer)->xScale() = obj(b().tableLayer)->yScale() = level;
  }
};

TEST_F(Panel, VisibilityOfEveryControlInEachState) {
  struct Case {
    const char* name;
    bool panelShown;
    int zoom;
    bool boxOpen;
    Seen expected;
  } cases[] = {
      // panel table1 table2 mag  save  comm  sett  hint  label parked
      {"panel shown",
       true,
       1,
       true,
       {true, true, true, false, false, false, true, false, false, true}},
      {"panel hidden",
       false,
       1,
       false,
       {false, false, false, true, true, true, true, false, true, true}},
      {"box open",
       false,
       1,
       true,
       {false, false, false, true, true, true, true, false, false, false}},
      {"zoomed",
       false,
       2,
       true,
       {false, false, false, true, true, false, false, true, false, true}},
      // a control pressed before a tick: the panel opened while zoomed
      {"shown while zoomed",
       true,
       2,
       true,
       {true, true, true, false, false, false, false, true, false, true}},
  };
  for (const auto& c : cases) {
    // showSettings flips the flag, so it is called only when the case needs the other state.
    if (b().state.panelShown != c.panelShown) showSettings(b());
    zoomTo(c.zoom);
    // Moves the box without giving it the focus, since the refresh looks only at x.
    backend.noteBox.setX(c.boxOpen ? b().cx : -3450);
    // Both start on, so that finding them off afterwards shows that the refresh cleared them. At
    // zoom 1 they must stay on.
    b().state.freehandEnabled = b().state.ballsLocked = true;
    tick();
    // In the last case, for example, the panel rule hides the magnifier and shows the thumbnails,
    // and the zoom rule then hides the settings button and shows the hint without undoing either.
    EXPECT_EQ(seen(), c.expected) << c.name;
    bool forcedOff = !b().state.freehandEnabled && !b().state.ballsLocked;
    EXPECT_EQ(forcedOff, c.zoom == 2) << c.name;
    zoomTo(1);
  }
}

TEST_F(Panel, ModeActionsSetFlagsAtOnceAndClosePanel) {
  struct Case {
    // A pointer to member lets the table name a button while its handle is read from the board at
    // the moment of the press.
    Handle Board::*button;
    bool freehand, locked, lines;
  } cases[] = {
      {&Board::drawButton, true, true, false},
      {&Board::linesButton, false, true, true},
      {&Board::moveButton, false, false, false},
  };
  for (const auto& c : cases) {
    press(b().settingsButton);
    ASSERT_TRUE(b().state.panelShown);
    ASSERT_TRUE(visible(b().panelLayer));
    press(b().*(c.button));
    EXPECT_EQ(b().state.freehandEnabled, c.freehand);
    EXPECT_EQ(b().state.ballsLocked, c.locked);
    EXPECT_EQ(b().state.shotLinesEnabled, c.lines);
    EXPECT_FALSE(b().state.panelShown);
    EXPECT_FALSE(visible(b().panelLayer));  // at once, not at the next tick
    tick();
  }
}

TEST_F(Panel, UndoButtonsAndThumbnailsLeaveThePanelOpen) {
  press(b().settingsButton);
  tick();  // the thumbnails show
  // Nothing has been drawn, so the undo buttons are also pressed with nothing to take back.
  for (Handle h : {b().undoDrawButton, b().undoLinesButton, b().table1, b().table2}) {
    press(h);
    EXPECT_TRUE(b().state.panelShown) << obj(h)->name;
  }
  press(b().settingsButton);  // the settings button flips it back
  EXPECT_FALSE(b().state.panelShown);
}

TEST_F(Panel, PickingTablesAndTheTwoLowestPlaces) {
  auto lowest = [&] {
    auto& c = obj(b().tableLayer)->children();
    return std::vector<Handle>{c[0], c[1]};
  };
  // Picture B lies above A at the start, so this lowers a picture that is already lowest.
  pickTableB(b());  // already showing: nothing changes
  EXPECT_EQ(lowest(), (std::vector<Handle>{b().tableImageA, b().tableImageB}));
  // With a third child on top, the next picks must still rearrange only places 0 and 1.
  rt.display.newRect(b().tableLayer, 0, 0, 5, 5);  // something added on top later
  pickTableA(b());
  EXPECT_EQ(lowest(), (std::vector<Handle>{b().tableImageB, b().tableImageA}));
  pickTableA(b());
  EXPECT_EQ(lowest(), (std::vector<Handle>{b().tableImageB, b().tableImageA}));
  pickTableB(b());
  EXPECT_EQ(lowest(), (std::vector<Handle>{b().tableImageA, b().tableImageB}));
}

TEST_F(Panel, DrawThenZoomInAndOutLeavesTheMoveMode) {
  press(b().settingsButton);
  press(b().drawButton);
  tick();
  press(b().magnifierButton);
  EXPECT_EQ(b().state.zoomLevel, 2);
  // This refresh sees zoomLevel 2 and clears the flags that the draw button set; zooming out does
  // not bring them back.
  tick();
  press(b().magnifierButton);
  EXPECT_EQ(b().state.zoomLevel, 1);
  tick();
  EXPECT_FALSE(b().state.freehandEnabled || b().state.ballsLocked || b().state.shotLinesEnabled);
}

TEST_F(Panel, TheShadeTakesNoTouch) {
  press(b().settingsButton);
  press(b().drawButton);
  press(b().settingsButton);  // the panel open over the board, in the draw mode
  // The lowest buttons start at cy + 40 and are 40 high, so they end at cy + 80. The tap at cy +
  // 110 lands 30 below them, where only the shade covers the board. Without a listener on the
  // shade, the tap starts a stroke and the panel stays open.
  ASSERT_TRUE(visible(b().panelShade));
  // Beside the panel's buttons, on the shade: the touch reaches the board and draws.
  tap(b().cx, b().cy + 110);
  EXPECT_EQ(b().state.strokes.size(), 1u);
  EXPECT_TRUE(b().state.panelShown);
}

}  // namespace
}  // namespace board
