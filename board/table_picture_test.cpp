/*
 * Exports pictures through the panel's button and checks what reaches the drawing service and the
 * alerts, then measures picture layouts for sketches with and without a note and a moved spin
 * mark. The export test runs on the shared board fixture with recording services. The layout test
 * builds a fresh runtime and board for each case, so nothing carries over between them.
 */
#include "board/table_picture.h"

#include <gtest/gtest.h>

#include "board/ball_drag.h"
#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

using TablePictureTest = BoardFixture;

TEST_F(TablePictureTest, ThePanelsExportSavesTheTableCarryingTheSketchAndLeavesThePanelOpen) {
  backend.noteBox.setText("Draw back to the rail");
  press(b().settingsButton);
  ASSERT_TRUE(b().state.panelShown);
  press(b().exportButton);

  ASSERT_EQ(backend.drawing.saved.size(), 1u);
  // The picture must carry the board's document exactly as the board writes it now, since that is
  // what opens again later.
  EXPECT_EQ(backend.drawing.sketches[0], writeSketch(b()));
  EXPECT_EQ(backend.drawing.pictures[0].width, kExportWidth);
  // The table's rectangle and the caption band under it.
  ASSERT_EQ(backend.drawing.drawn.size(), 1u);
  const core::Bounds area = backend.drawing.drawn[0].area;
  EXPECT_EQ(area.left, b().cx - 250);
  EXPECT_EQ(area.top, b().cy - 130);
  EXPECT_EQ(area.right, b().cx + 250);
  // The note adds a caption band, so the area must reach below the table's edge.
  EXPECT_GT(area.bottom, b().cy + 130);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Success");
  EXPECT_TRUE(b().state.panelShown);
  EXPECT_TRUE(backend.capture.saved.empty()) << "the screen was captured";

  EXPECT_EQ(backend.alerts.shown[0].message, "Picture of the Table Saved to Library");

  // A browser's download is no library: the alert says so and names the file.
  backend.drawing.download = true;
  // The panel is still open, so the button can be pressed again. The alerts add up over the three
  // exports, which is why the index goes from 0 to 2.
  press(b().exportButton);
  ASSERT_EQ(backend.alerts.shown.size(), 2u);
  EXPECT_EQ(backend.alerts.shown[1].title, "Downloaded");
  EXPECT_EQ(backend.alerts.shown[1].message,
            "Picture of the Table Downloaded as shotboard-export-2.png");

  backend.drawing.fail = true;
  press(b().exportButton);
  ASSERT_EQ(backend.alerts.shown.size(), 3u);
  EXPECT_EQ(backend.alerts.shown[2].title, "Export Failed");
}

TEST(TablePictureLayoutTest, TheBandHoldsTheNoteCutToTheTablesHeightAndTheInsetOnlyWhenMarked) {
  struct Case {
    const char* name;
    std::string note;
    bool moveDot;
    bool band, inset, cut;
  };
  const Case cases[] = {
      {"nothing", "", false, false, false, false},
      {"a short note", "Stun", false, true, false, false},
      {"spin alone", "", true, true, true, false},
      {"a note at the limit", std::string(kMaxNoteBytes - 1, 'x') + "\xc3\xa9", true, true, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nullsvc::Backend backend;
    core::Runtime rt{backend.services};
    rt.content = {320, 512, {}};
    std::shared_ptr<Board> b = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
    rt.advance(100);
    backend.noteBox.setText(c.note);
    if (c.moveDot) {
      const core::Object* dot = rt.display.get(b->aimingDot);
      // The place is copied first, because the dot may move while the touches are sent. The drag
      // of 8 and -14 is about 16 units, well over the half unit that counts as marked.
      const core::Point at{dot->x, dot->y};
      rt.touch(core::Phase::Began, at.x, at.y);
      rt.touch(core::Phase::Moved, at.x + 8, at.y - 14);
      rt.touch(core::Phase::Ended, at.x + 8, at.y - 14);
      rt.advance(core::Runtime::kFrameMs);
    }
    std::string error;
    // The sketch goes through its document, so the layout is that of a sketch as it would be
    // opened.
    const std::optional<Sketch> sketch = readSketch(writeSketch(*b), error);
    ASSERT_TRUE(sketch) << error;
    const TablePictureLayout l = tablePictureLayout(rt, *sketch);
    EXPECT_EQ(l.width, 500);
    EXPECT_EQ(l.bandHeight > 0, c.band);
    EXPECT_EQ(l.height, 260 + l.bandHeight);
    EXPECT_EQ(l.inset, c.inset);
    if (c.cut) {
      EXPECT_LT(l.caption.size(), c.note.size());
      // "…" takes three bytes in UTF-8, so the last three bytes are the whole mark.
      EXPECT_EQ(l.caption.substr(l.caption.size() - 3), "\u2026");
      // At most 260 of text and 16 of padding, 276 in all, which also leaves room for the inset's
      // 64.
      EXPECT_LE(l.bandHeight, kMaxCaptionTextHeight + 2 * kCaptionPadding);
    } else {
      EXPECT_EQ(l.caption, c.note);
    }
  }
}

}  // namespace
}  // namespace board
