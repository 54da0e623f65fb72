/*
 * Exercises the note box, its label on the table, the screen save and the board reset, mostly by
 * pressing the board's own buttons and reading the outcome from the backend's fake services and
 * the display. Toggling the box takes effect at once, but parking it for the panel or the zoom and
 * rebuilding the label happen in the periodic refresh, so tests of those call tick() before they
 * look. The label's handle changes with a rebuild, so it is read from the board afterwards.
 */
#include "board/notes.h"

#include "board/ball_set.h"
#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

struct Notes : BoardFixture {
  nullsvc::NoteBox& box() { return backend.noteBox; }
  // Children run from bottom to top, so the last one is drawn over the rest.
  Handle topOfTable() { return obj(b().tableLayer)->children().back(); }
};

TEST_F(Notes, BoxMadeParkedEditableHalfTransparentEmpty) {
  EXPECT_TRUE(box().created);
  EXPECT_EQ(box().x(), -3450);
  EXPECT_EQ(box().cy, 160);
  EXPECT_EQ(box().width, 400);
  EXPECT_EQ(box().height, 200);
  EXPECT_TRUE(box().editable);
  EXPECT_EQ(box().alpha, 0.5);
  EXPECT_EQ(box().text(), "");
}

// The toggle compares x with kParkedNoteX for equality. A box at -3449.5 is off the screen too,
// but it takes the closing branch and lands on -3450.
TEST_F(Notes, ToggleOpensOnlyFromExactlyParked) {
  press(b().commentButton);
  EXPECT_EQ(box().x(), b().cx);
  EXPECT_TRUE(box().hasFocus());
  press(b().commentButton);
  EXPECT_EQ(box().x(), -3450);
  EXPECT_FALSE(box().hasFocus());
  // Any other x counts as open: the toggle parks it.
  box().setX(-3449.5);
  toggleNoteBox(b());
  EXPECT_EQ(box().x(), -3450);
}

// The panel rule and the zoom rule each park the box with setX alone, so the loop goes through
// both. The toggle decides by x and not by focus, which is why the next press opens the box even
// though it never gave up the keyboard.
TEST_F(Notes, RefreshParksAnOpenBoxButLeavesTheFocus) {
  for (bool viaZoom : {false, true}) {
    toggleNoteBox(b());
    ASSERT_TRUE(box().hasFocus());
    if (viaZoom) {
      press(b().magnifierButton);
    } else {
      press(b().settingsButton);
    }
    tick();
    EXPECT_EQ(box().x(), -3450);
    EXPECT_TRUE(box().hasFocus());
    // Back to the normal view: the next press finds it parked and opens it again.
    if (viaZoom) {
      press(b().magnifierButton);
    } else {
      press(b().settingsButton);
    }
    tick();
    ASSERT_TRUE(visible(b().commentButton));
    // Dropped by hand, so that the focus seen after the press can only come from the press.
    box().setFocus(false);
    press(b().commentButton);
    EXPECT_EQ(box().x(), b().cx);
    EXPECT_TRUE(box().hasFocus());
    // Leaves the box parked for the second round, whose first toggle has to open it.
    press(b().commentButton);
  }
}

// The limit counts bytes, not characters. From kMaxNoteBytes - 3 the two-byte letter leaves room
// for one byte, the three-byte sign is refused whole, and of "bc" only the b goes in.
TEST_F(Notes, TypingStopsAtTheLongestNoteADocumentHolds) {
  EXPECT_EQ(box().maxBytes, kMaxNoteBytes) << "the board gives the box its maximum";
  toggleNoteBox(b());
  box().type(std::string(kMaxNoteBytes - 3, 'a'));
  box().type("\xC3\xA9");  // two bytes: one left
  // An edit prints four lines, so an empty console after this shows that no edit event came.
  backend.console.lines.clear();
  box().type("\xE2\x82\xAC");  // three bytes do not fit: nothing of them is kept
  EXPECT_TRUE(backend.console.lines.empty()) << "nothing typed, no edit";
  box().type("bc");
  EXPECT_EQ(box().text().size(), kMaxNoteBytes) << "at the limit";
  // The literal is in two pieces because a hex escape swallows every hex digit after it, and b is
  // one.
  EXPECT_EQ(box().text().substr(kMaxNoteBytes - 3),
            "\xC3\xA9"
            "b");
  box().type("d");
  EXPECT_EQ(box().text().size(), kMaxNoteBytes) << "one past it adds nothing";
  toggleNoteBox(b());
  std::string error;
  // A note filled to the limit must still be accepted by the reader, or a sketch could be written
  // that does not open again.
  const auto read = readSketch(writeSketch(b()), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->note, box().text());
}

// The one edit gives four of the six lines: the new character "c", the old text "ab", the start
// position 2 and the new text "abc". Opening adds "ab" before them and closing adds "abc" after
// them.
TEST_F(Notes, InputEchoOneValuePerLine) {
  backend.console.lines.clear();
  box().setText("ab");
  toggleNoteBox(b());  // began: the box's current text
  box().type("c");     // editing
  toggleNoteBox(b());  // ended: the current text
  EXPECT_EQ(backend.console.lines, (std::vector<std::string>{"ab", "c", "ab", "2", "abc", "abc"}));
}

TEST_F(Notes, LabelShowsTheNoteWithinOneTickWrappedAndCentred) {
  toggleNoteBox(b());
  box().type("Bank the eight off the long rail into the corner pocket, then draw back");
  tick();
  EXPECT_FALSE(visible(b().noteLabel));  // hidden while the box is open
  press(b().commentButton);
  tick();
  // Fetched after the tick, since the refresh removes the old label and makes another in its
  // place.
  core::Object* label = obj(b().noteLabel);
  EXPECT_TRUE(visible(b().noteLabel));
  EXPECT_EQ(label->text(), box().text());
  EXPECT_EQ(label->wrapWidth(), 320);
  EXPECT_EQ(label->fontSize(), 24);
  EXPECT_EQ(label->textColor(), (core::Color{0, 0, 0, 0.4}));
  EXPECT_LE(label->width(), 320);
  EXPECT_GT(label->height(), 24 * 2);  // several lines, growing both ways about the centre
  EXPECT_EQ(label->x, b().cx);
  EXPECT_EQ(label->y, b().cy);
  EXPECT_EQ(topOfTable(), b().noteLabel);
  EXPECT_EQ(label->parent, b().tableLayer);
  // The layers above the table layer still lie above the note.
  EXPECT_LT(rt.display.indexInParent(b().tableLayer), rt.display.indexInParent(b().aimLayer));
}

// Five ticks rebuild the label five times. Were the old one not removed first, the count by name
// would grow with them.
TEST_F(Notes, EmptyNoteShowsNothingAndOneLabelAtATime) {
  for (int i = 0; i < 5; ++i) tick();
  int labels = 0;
  for (Handle h : obj(b().tableLayer)->children()) labels += obj(h)->name == "noteLabel";
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(obj(b().noteLabel)->text(), "");
  EXPECT_EQ(obj(b().noteLabel)->width(), 0);
}

TEST_F(Notes, EachSaveWritesOnePictureAndShowsOneAlert) {
  std::size_t objects = rt.display.liveObjects();
  press(b().saveButton);
  press(b().saveButton);
  ASSERT_EQ(backend.alerts.shown.size(), 2u);
  EXPECT_EQ(backend.capture.saved.size(), 2u);
  for (const auto& a : backend.alerts.shown) {
    EXPECT_EQ(a.title, "Success");
    EXPECT_EQ(a.message, "Screen Capture Saved to Library");
    EXPECT_EQ(a.buttons, std::vector<std::string>{"OK"});
  }
  // The count is compared after a frame, once the removal of the capture object has gone through.
  frame();
  EXPECT_EQ(rt.display.liveObjects(), objects);  // the capture object is gone
  EXPECT_FALSE(b().state.panelShown);
}

// A browser's download is no library: the alert says it was downloaded and
// names the file.
TEST_F(Notes, ADownloadSaysItWasDownloadedAndItsName) {
  backend.capture.download = true;
  press(b().saveButton);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Downloaded");
  EXPECT_EQ(backend.alerts.shown[0].message, "Screen Capture Downloaded as shotboard-1.png");
  EXPECT_EQ(backend.alerts.shown[0].buttons, std::vector<std::string>{"OK"});
}

TEST_F(Notes, AFailedSaveSaysSoAndWritesNothing) {
  backend.capture.fail = true;
  backend.capture.failure = "Could not write to /home/u/Pictures/Shotboard: Permission denied";
  press(b().saveButton);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Save Failed");
  // The message is a fixed sentence followed by the service's own error, so both parts are looked
  // for.
  EXPECT_NE(backend.alerts.shown[0].message.find("could not be saved"), std::string::npos);
  EXPECT_NE(backend.alerts.shown[0].message.find("Permission denied"), std::string::npos);
  EXPECT_TRUE(backend.capture.saved.empty());
}

// Strokes are listed in the state, while shot lines are known only as children of their layer. The
// reset empties each from its own place, so the setup fills both by hand.
TEST_F(Notes, ResetClearsStrokesLinesAndNoteAndClosesThePanel) {
  core::Display& d = rt.display;
  for (int i = 0; i < 2; ++i) {
    Handle s = d.newGroup(b().tableLayer);
    d.newCircle(s, 100 + i, 100, 2);
    b().state.strokes.push_back(s);
    d.newLine(b().shotLineLayer, {10, 10}, {50, 50.0 + i});
  }
  box().setText("note");
  press(b().settingsButton);
  press(b().linesButton);  // line mode
  // Choosing line mode closed the panel. It is opened again because the reset flips the panel, and
  // from a closed one it would end up open.
  press(b().settingsButton);
  pickTableA(b());
  press(b().resetButton);
  EXPECT_TRUE(b().state.strokes.empty());
  EXPECT_TRUE(obj(b().shotLineLayer)->children().empty());
  EXPECT_EQ(box().text(), "");
  EXPECT_FALSE(b().state.panelShown);
  // Mode, table style and zoom stay.
  EXPECT_TRUE(b().state.shotLinesEnabled && b().state.ballsLocked);
  // Picking table A lowers B to index 0, which leaves A just above it at index 1.
  EXPECT_EQ(obj(b().tableLayer)->children()[1], b().tableImageA);
  EXPECT_EQ(b().state.zoomLevel, 1);
  tick();
  EXPECT_EQ(obj(b().noteLabel)->text(), "");
}

TEST_F(Notes, ResetRacksTheBalls) {
  Handle ball = b().eightballs;
  ASSERT_TRUE(ball);
  obj(ball)->x = 200;
  obj(ball)->y = 100;
  press(b().settingsButton);
  press(b().resetButton);
  core::Point rack = rackPlace(b(), 7);
  EXPECT_EQ(obj(ball)->x, rack.x);
  EXPECT_EQ(obj(ball)->y, rack.y);
  // Looked at before a tick, because the next refresh would put a new note label above the cue
  // ball.
  EXPECT_EQ(obj(b().tableLayer)->children().back(), b().cueballs);
}

TEST_F(Notes, ResetOnAnEmptyBoardChangesOnlyTheNoteAndThePanel) {
  box().setText("x");
  std::size_t objects = rt.display.liveObjects();
  std::vector<Handle> stack = obj(b().tableLayer)->children().toVector();
  press(b().settingsButton);
  press(b().resetButton);
  frame();
  EXPECT_EQ(box().text(), "");
  EXPECT_FALSE(b().state.panelShown);
  EXPECT_EQ(rt.display.liveObjects(), objects);
  // Only the number of children is compared, not their order.
  EXPECT_EQ(obj(b().tableLayer)->children().size(), stack.size());
}

}  // namespace
}  // namespace board
