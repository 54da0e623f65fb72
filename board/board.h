// The board: its state, the content centre and every named object of the board
// scene as a handle. Units meet only through this record; whatever a handler
// remembers between events lives here or in the display objects.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "board/sketch_limits.h"
#include "runtime.h"

namespace board {

using core::Handle;

class HistoryBook;

// The fields a drag keeps on the object it moves: every ball, and the aiming dot.
struct Draggable {
  Handle obj;
  std::string id;    // "aimingDotID" for the aiming dot, empty for balls
  std::string type;  // ball kind, e.g. "sevenBall"; ghosts carry their solid ball's kind
  std::string src;   // picture path
  int rackIndex = 0;
  bool ghost = false;
  bool isPositionLegal = true;
  std::optional<double> validX;  // last legal position, in the object's layer
  std::optional<double> validY;
  bool isFocus = false;
  double x0 = 0;  // grab offset of the current drag
  double y0 = 0;
};

// An alert asked for during a touch and shown once that touch has ended, so
// that it never interrupts it. An empty title: nothing to tell.
struct Notice {
  std::string title;
  std::string message;
};

// A point of a freehand stroke; at zoom level 2 points carry no coordinates.
struct StrokePoint {
  std::optional<core::Point> at;
  bool operator==(const StrokePoint&) const = default;
};

struct Board {
  explicit Board(core::Runtime& runtime) : rt(runtime) {}
  core::Runtime& rt;
  core::Display& display() { return rt.display; }
  // The object to change (see core::Display::get); `peek` only reads it.
  core::Object* obj(Handle h) { return rt.display.get(h); }
  const core::Object* peek(Handle h) const {
    const core::Display& d = rt.display;
    return d.get(h);
  }

  BoardState state;
  // What the board lets a sketch grow to while it is drawn: the document's
  // limits, so that it never holds what it could not read back. Benchmarks
  // raise them to measure the caches at sizes a document refuses.
  SketchLimits limits;

  // Content centre and size, fixed at creation.
  double cx = 0;
  double cy = 0;
  double contentWidth = 0;
  double contentHeight = 0;

  // Scene view and layers, bottom to top.
  Handle view;
  Handle backdrop;
  Handle tableLayer;
  Handle shotLineLayer;  // inside tableLayer
  Handle aimLayer;
  Handle panelLayer;
  Handle toolbarLayer;

  // Table pictures.
  Handle tableImageA;  // "images/pool-table.png"
  Handle tableImageB;  // "images/pool-table-2.png"

  // Stage overlay, in the order made.
  Handle guideHolder;  // holds guideHorizontal only
  Handle guideHorizontal;
  Handle zoomHint;
  Handle guideVertical;
  Handle line45;
  Handle line135;
  Handle magnifierButton;
  Handle table1;
  Handle table2;

  // Settings panel.
  Handle panelShade;
  Handle drawButton;
  Handle linesButton;
  Handle moveButton;
  Handle undoDrawButton;
  Handle undoLinesButton;
  Handle resetButton;
  Handle exportButton;  // "Export Picture", between the table thumbnails
  // "Share Link" and "Open Picture", in a row below the others; made only
  // where the app runs in a page.
  Handle shareLinkButton;
  Handle openPictureButton;

  // Toolbar.
  Handle settingsButton;
  Handle commentButton;
  Handle saveButton;
  Handle sketchesButton;
  // What the sketches button does: given by whoever shows the board (nothing
  // until then).
  std::function<void()> showSketches;

  // Ball set: the 35 balls in catalogue order — solid balls 1 to 15 (index 0..14),
  // ghosts 1 to 15 (15..29), then cueballs, cueballs2 .. cueballs5 (30..34).
  std::array<Draggable, 35> balls;
  Handle oneballs, twoballs, threeballs, fourballs, fiveballs, sixballs, sevenballs, eightballs,
      nineballs, tenballs, elevenballs, twelveballs, thirteenballs, fourteenballs, fifteenballs;
  Handle oneballs2, twoballs2, threeballs2, fourballs2, fiveballs2, sixballs2, sevenballs2,
      eightballs2, nineballs2, tenballs2, elevenballs2, twelveballs2, thirteenballs2,
      fourteenballs2, fifteenballs2;
  Handle cueballs, cueballs2, cueballs3, cueballs4, cueballs5;
  Handle cb2_text, cb3_text, cb4_text, cb5_text;
  // The drag record of a ball or the aiming dot by its object, or nullptr.
  Draggable* draggableOf(Handle h);
  // A touch position in tableLayer's coordinates, where strokes, lines and balls
  // lie: the content coordinates themselves at zoom level 1, and under the
  // finger in the zoomed view too.
  core::Point onTable(const core::TouchEvent& e);

  // Aim indicator and grid.
  Handle gridImage;
  Handle aimImage;
  Handle aimingDot;
  Draggable aimingDotRecord;

  // Shot lines.
  Handle targetSpin;
  Handle myLine;
  double initialEventX = 0;
  double initialEventY = 0;
  bool stageIsFocus = false;  // the stage's focus flag of a shot-line touch
  int shotTouchId = 0;
  core::FrameCallbackId startRotation = 0;  // 0 while no line is drawn
  Notice lineNotice;  // a line refused at the most lines, told at the touch's end

  // Freehand.
  Handle currentStroke;
  std::vector<StrokePoint> linePoints;
  double penWidth = 4;
  core::Color penColor = core::kBlack;
  int freehandTouchId = 0;
  // The points the stroke in progress may still take (its own limit and what
  // the other strokes leave of the limit of all), worked out at its begin.
  std::size_t strokePointsLeft = 0;
  // Whether that is what the other strokes leave (the sketch is full) rather
  // than the stroke's own limit.
  bool strokeLeftBySketch = false;
  Notice strokeNotice;  // a stroke refused or stopped, told at the touch's end

  // Zoom and pan: the tracking points of the pan in progress and the previous
  // centroid, kept on the table layer in spirit.
  std::vector<Handle> dots;
  core::Point prevCentre;
  // Two fingers: the centre between them at the previous event, and their
  // span when the zoom last changed (or the fingers regrouped).
  core::Point pinchCentre;
  double pinchSpan = 0;

  // Shot geometry and the diamond label: worked out each frame from the balls
  // and the lines, in groups of their own between the grid and the balls.
  bool shotGeometryOn = true;  // off before creation: none of it is made
  Handle shotGeometryLayer;
  Handle diamondLayer;
  Handle diamondLabel;
  std::uint64_t shotGeometryDrawn = 0;   // fingerprint of the figures now drawn
  std::uint64_t shotGeometryInputs = 0;  // fingerprint of what they were worked out from
  // The finished lines that start near a cue ball (only they can have a
  // figure), kept while the cue balls and the finished lines stay.
  std::vector<Handle> linesNearCueBalls;
  std::uint64_t linesNearCueBallsKey = 0;
  bool linesNearCueBallsKept = false;

  // Notes.
  Handle noteLabel;

  // Undo and redo (undo.h). The histories of the app's sketches, shared by
  // the boards it builds one after another, so that they outlive each board.
  std::shared_ptr<HistoryBook> histories;
  // Where the board's history starts: its document as built or as opened,
  // taken into the history of the sketch open at the first change or undo.
  std::string historyBase;
  bool historyStarted = false;
  std::string historyId;  // the sketch whose history the board records into
  // A touch cancelled by the start of a gesture: its change (the first finger
  // of a tap of two) waits for the gesture's end, which keeps it unless the
  // gesture was a tap.
  enum class HeldChange { None, Waiting, Held };
  HeldChange heldChange = HeldChange::None;
  // The banner after "Undo All (Reset)" (cleared_banner.h).
  Handle clearedBanner;
  Handle clearedUndoButton;
  core::TimerId clearedTimer = 0;

  // The banner that says the sketch cannot be saved (save_banner.h).
  Handle saveBanner;
  Handle saveBannerBar;
  Handle saveBannerText;

  // Autosave: the pending write's timer and the last document handed to the library.
  core::TimerId autosaveTimer = 0;
  std::string savedDocument;
  // Why the board's document was last not kept (a limit it went past), so
  // that the user hears it once.
  std::string unkeptReason;

  // Drivers.
  core::TimerId refreshDriver = 0;
  core::FrameCallbackId everyFrameId = 0;
};

// Asks for `n` to be told at the end of the touch in progress: only the first
// asked for in a touch is kept, so a touch is told once.
void tellAtTouchEnd(Notice& n, const char* title, const char* message);
// After a touch event has been routed: once no touch is down, shows `n`
// through the alert service and clears it; nothing while a touch is down or
// when there is nothing to tell.
void showNoticeAfterTouch(Board& b, Notice& n);

}  // namespace board
