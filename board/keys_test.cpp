#include "board/keys.h"

#include "board/board_fixture.h"
#include "board/notes.h"
#include "board/panel.h"

namespace board {
namespace {

struct Keys : BoardFixture {
  void key(core::Shortcut s) { rt.shortcut(s); }
  void stroke(double x) {
    press(b().settingsButton);
    press(b().drawButton);
    down(x, 100);
    move(x + 20, 120);
    up(x + 20, 120);
  }
  void line(double x) {
    press(b().settingsButton);
    press(b().linesButton);
    down(x, 150);
    move(x + 40, 170);
    up(x + 40, 170);
  }
  std::size_t lines() { return obj(b().shotLineLayer)->children().size(); }
};

TEST_F(Keys, UndoTakesBackWhicheverCameLastThenStops) {
  stroke(50);
  line(100);
  line(150);
  stroke(200);
  // Newest first: the stroke, two lines, the stroke; then nothing.
  const std::pair<std::size_t, std::size_t> after[] = {{1, 2}, {1, 1}, {1, 0}, {0, 0}, {0, 0}};
  for (auto [strokes, lineCount] : after) {
    key(core::Shortcut::Undo);
    EXPECT_EQ(b().state.strokes.size(), strokes);
    EXPECT_EQ(lines(), lineCount);
  }
}

TEST_F(Keys, TheUndoButtonsAreChangesTheKeysTakeBackAndDoAgain) {
  stroke(50);
  line(100);
  stroke(150);
  press(b().settingsButton);
  press(b().undoDrawButton);   // the newest stroke goes by its button
  press(b().undoLinesButton);  // and the line by its own
  press(b().settingsButton);
  ASSERT_EQ(b().state.strokes.size(), 1u);
  ASSERT_EQ(lines(), 0u);
  key(core::Shortcut::Undo);  // the line's removal taken back
  EXPECT_EQ(b().state.strokes.size(), 1u);
  EXPECT_EQ(lines(), 1u);
  key(core::Shortcut::Undo);  // then the stroke's
  EXPECT_EQ(b().state.strokes.size(), 2u);
  EXPECT_EQ(lines(), 1u);
  key(core::Shortcut::Redo);  // and it goes again
  EXPECT_EQ(b().state.strokes.size(), 1u);
  EXPECT_EQ(lines(), 1u);
}

TEST_F(Keys, NothingActsWhileATouchIsDown) {
  stroke(50);
  down(300, 100);
  key(core::Shortcut::Undo);
  key(core::Shortcut::SaveScreen);
  EXPECT_EQ(b().state.strokes.size(), 2u);  // the one drawn and the one in progress
  EXPECT_EQ(backend.capture.requests, 0);
  up(300, 100);
}

TEST_F(Keys, SaveSavesTheScreenWithItsSketch) {
  key(core::Shortcut::SaveScreen);
  ASSERT_EQ(backend.capture.requests, 1);
  EXPECT_NE(backend.capture.sketches[0].find("shotboard-sketch"), std::string::npos);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Success");
}

TEST_F(Keys, EscapeClosesTheNoteBoxThenThePanel) {
  press(b().commentButton);
  ASSERT_NE(backend.noteBox.x(), kParkedNoteX);
  press(b().settingsButton);     // the panel opens; the box is parked at the next tick
  key(core::Shortcut::Dismiss);  // the box is still open: it closes first
  EXPECT_EQ(backend.noteBox.x(), kParkedNoteX);
  EXPECT_FALSE(backend.noteBox.hasFocus());
  EXPECT_TRUE(b().state.panelShown);
  key(core::Shortcut::Dismiss);
  EXPECT_FALSE(b().state.panelShown);
  key(core::Shortcut::Dismiss);  // nothing left to close
  EXPECT_FALSE(b().state.panelShown);
}

}  // namespace
}  // namespace board
