/*
 * Builds the settings panel, the toolbar, the magnifier and the zoom hint, and keeps what is
 * visible in step with the panel flag and the zoom level. A button's release calls a plain
 * function on the board, which changes flags or the display. The panel layer follows its flag at
 * once, but the other controls catch up only at the next refreshControls, so for a moment they may
 * still show the earlier state. The panel and toolbar layers serve as parents here and have to
 * exist before their builders run.
 */
#include "board/panel.h"

#include "board/freehand.h"
#include "board/notes.h"
#include "board/share_link.h"
#include "board/shot_lines.h"
#include "board/table_picture.h"
#include "board/zoom_pan.h"
#include "widgets/button.h"

namespace board {

namespace {

// A handle without an object is passed over, so a control that does not exist needs no check by
// the caller.
void setVisible(Board& b, Handle h, bool visible) {
  if (core::Object* o = b.obj(h)) o->visible = visible;
}

// A toolbar or thumbnail button: the same picture for both states.
Handle imageButton(Board& b, Handle parent, const char* picture, bool pressedPicture, double left,
                   double top, double w, double h, void (*action)(Board&)) {
  core::ImageButtonOptions options;
  options.left = left;
  options.top = top;
  options.width = w;
  options.height = h;
  options.defaultFile = picture;
  if (pressedPicture) options.overFile = picture;
  // The board is held by reference and must outlive the button. The action is a plain function
  // pointer, so a lambda passed for it cannot capture anything.
  options.onRelease = [&b, action](core::TouchEvent&) { action(b); };
  return core::newImageButton(b.rt, parent, options);
}

// The label doubles as the object's name. The parent is the panel layer, so hiding that layer
// hides the button with no rule of its own in the refresh.
Handle panelButton(Board& b, const char* label, double left, double top, void (*action)(Board&),
                   double width = 200, double height = 40) {
  core::RoundedButtonOptions options;
  options.left = left;
  options.top = top;
  options.width = width;
  options.height = height;
  options.cornerRadius = 2;
  options.label = label;
  options.labelColor = options.labelColorOver = core::kWhite;
  options.fillColor = options.fillColorOver = {0, 0, 0, 0.6};
  options.strokeColor = options.strokeColorOver = {0, 0, 0, 0.5};
  options.strokeWidth = 4;
  options.onRelease = [&b, action](core::TouchEvent&) { action(b); };
  Handle h = core::newRoundedButton(b.rt, b.panelLayer, options);
  b.obj(h)->name = label;
  return h;
}

// The three flags are written together so that no flag of the previous mode lingers. The last step
// flips the panel, so a call with the panel closed would open it.
void setMode(Board& b, bool freehand, bool locked, bool lines) {
  b.state.freehandEnabled = freehand;
  b.state.ballsLocked = locked;
  b.state.shotLinesEnabled = lines;
  showSettings(b);
}

}  // namespace

void buildZoomHint(Board& b) {
  core::TextStyle style{"zoom is used to position balls", core::FontFace::Bold, 12, 0};
  b.zoomHint = b.display().newText(Handle{}, style, b.cx, b.contentHeight - 20);
  core::Object* o = b.obj(b.zoomHint);
  o->name = "zoomHint";
  o->textColor() = {0, 0, 0, 0.3};
  o->visible = false;
}

void buildMagnifier(Board& b) {
  b.magnifierButton = imageButton(b, Handle{}, "images/mag64.png", true, b.cx - 230, b.cy - 160, 48,
                                  48, toggleZoom);
  b.obj(b.magnifierButton)->name = "magnifierButton";
}

void buildPanel(Board& b) {
  // Made before the panel's buttons, so that it lies beneath them in the layer.
  b.panelShade = b.display().newRect(b.panelLayer, 0, 0, 1200, 1000);
  core::Object* shade = b.obj(b.panelShade);
  shade->name = "panelShade";
  shade->fill() = {0, 0, 0, 0.5};

  // The thumbnails sit on the stage and not in the panel layer, so the refresh has to show and
  // hide them. This one ends at cx - 70 and the other begins at cx + 75; the export button between
  // them, from cx - 62 to cx + 67, keeps 8 units clear on both sides.
  b.table1 = imageButton(b, Handle{}, "images/pool-table-2sm.png", true, b.cx - 145, b.cy / 5, 75,
                         42.75, pickTableB);
  b.obj(b.table1)->name = "table1";
  b.table2 = imageButton(b, Handle{}, "images/pool-table-sm.png", true, b.cx + 75, b.cy / 5, 75,
                         42.75, pickTableA);
  b.obj(b.table2)->name = "table2";

  // Between the table thumbnails: the picture it makes shows the table chosen
  // there, and the panel stays open, as it does for them.
  b.exportButton =
      panelButton(b, "Export Picture", b.cx - 62, b.cy / 5, exportBoardPicture, 129, 42.75);
  // Rows are 60 apart for buttons 40 high. The left column ends at cx - 10 and the right one
  // starts at cx + 7.
  b.drawButton = panelButton(b, "Draw", b.cx - 210, b.cy - 80, onDraw);
  b.linesButton = panelButton(b, "Draw Lines", b.cx - 210, b.cy - 20, onDrawLines);
  b.undoDrawButton = panelButton(b, "Undo Draw", b.cx + 7, b.cy - 80, undoDraw);
  b.undoLinesButton = panelButton(b, "Undo Lines", b.cx + 7, b.cy - 20, undoLines);
  b.resetButton = panelButton(b, "Undo All (Reset)", b.cx + 7, b.cy + 40, resetBoard);
  b.moveButton = panelButton(b, "Move Balls", b.cx - 210, b.cy + 40, onMoveBalls);
  // Without a page service these two buttons are not made, and their handles stay unset.
  if (b.rt.services.page.available()) {
    b.shareLinkButton = panelButton(b, "Share Link", b.cx - 210, b.cy + 100, shareBoardLink);
    b.openPictureButton = panelButton(b, "Open Picture", b.cx + 7, b.cy + 100, choosePictureToOpen);
  }
}

void buildToolbar(Board& b) {
  b.settingsButton = imageButton(b, b.toolbarLayer, "images/settings_icon.png", false, b.cx - 260,
                                 b.cy - 20, 40, 39, showSettings);
  b.obj(b.settingsButton)->name = "settingsButton";
  b.commentButton = imageButton(b, b.toolbarLayer, "images/comment48.png", true, b.cx - 15,
                                b.cy - 155, 36, 36, toggleNoteBox);
  b.obj(b.commentButton)->name = "commentButton";
  b.saveButton = imageButton(b, b.toolbarLayer, "images/save48.png", true, b.cx + 185, b.cy - 155,
                             36, 36, saveScreen);
  b.obj(b.saveButton)->name = "saveButton";
  b.sketchesButton = imageButton(b, b.toolbarLayer, "images/sketches48.png", true, b.cx - 170,
                                 b.cy - 155, 36, 36, [](Board& board) {
                                   // Tested at the press and not when the toolbar is built, so the
                                   // callback may be set later; until then the press does nothing.
                                   if (board.showSketches) board.showSketches();
                                 });
  b.obj(b.sketchesButton)->name = "sketchesButton";
}

// A flip, not a setter: callers that mean to close the panel must know that it is open.
void showSettings(Board& b) {
  b.state.panelShown = !b.state.panelShown;
  setVisible(b, b.panelLayer, b.state.panelShown);
}

void onMoveBalls(Board& b) {
  setMode(b, false, false, false);
}
void onDraw(Board& b) {
  setMode(b, true, true, false);
}
void onDrawLines(Board& b) {
  setMode(b, false, true, true);
}

// Lowering the other picture, rather than raising this one, keeps both tables beneath the balls.
void pickTableA(Board& b) {
  b.display().lower(b.tableImageB);
}
void pickTableB(Board& b) {
  b.display().lower(b.tableImageA);
}

// The order matters, because a later rule overrides an earlier one. Zoomed in with the panel
// closed, for example, the first rule changes nothing about the comment button, the second hides
// it and the third is skipped.
void refreshControls(Board& b) {
  core::NoteBoxService& noteBox = b.rt.services.noteBox;
  // Panel rule.
  if (b.state.panelShown) {
    setVisible(b, b.noteLabel, false);
    setVisible(b, b.commentButton, false);
    setVisible(b, b.sketchesButton, false);
    noteBox.setX(kParkedNoteX);  // the keyboard focus stays where it is
    setVisible(b, b.magnifierButton, false);
    setVisible(b, b.saveButton, false);
    setVisible(b, b.table1, true);
    setVisible(b, b.table2, true);
  } else {
    // The zoom rule leaves these two alone, so the magnifier stays in reach to zoom out again. The
    // note controls are not shown here, since that also depends on the zoom level.
    setVisible(b, b.magnifierButton, true);
    setVisible(b, b.saveButton, true);
    setVisible(b, b.table1, false);
    setVisible(b, b.table2, false);
  }
  // Zoom rule.
  if (b.state.zoomLevel == 2) {
    noteBox.setX(kParkedNoteX);
    setVisible(b, b.noteLabel, false);
    setVisible(b, b.commentButton, false);
    setVisible(b, b.sketchesButton, false);
    setVisible(b, b.settingsButton, false);
    setVisible(b, b.zoomHint, true);
    // All three off is the same state as Move Balls. The branch for the normal view does not bring
    // the earlier mode back.
    b.state.freehandEnabled = false;
    b.state.ballsLocked = false;
    b.state.shotLinesEnabled = false;
    // A drawing touch that began in the moment before zooming is ended in order.
    endInterruptedStroke(b);
    endInterruptedShot(b);
  } else {
    // Shown even while the panel is open, because the same button closes it.
    setVisible(b, b.settingsButton, true);
    setVisible(b, b.zoomHint, false);
  }
  // Note rule.
  if (!b.state.panelShown && b.state.zoomLevel == 1) {
    setVisible(b, b.commentButton, true);
    setVisible(b, b.sketchesButton, true);
    // Made anew at each such refresh, which undoes the hiding above, picks up the current text and
    // puts the note back on top of anything raised in the table layer since.
    rebuildNoteLabel(b);
  }
}

}  // namespace board
