#include "board/board_scene.h"

#include <algorithm>

#include "board/autosave.h"
#include "board/ball_drag.h"
#include "board/ball_set.h"
#include "board/cleared_banner.h"
#include "board/freehand.h"
#include "board/geometry_overlay.h"
#include "board/keys.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/save_banner.h"
#include "board/shot_lines.h"
#include "board/undo.h"
#include "board/zoom_pan.h"

namespace board {

namespace {

void makeLayers(Board& b) {
  core::Display& d = b.display();
  // Made on the stage; the last step moves them into the scene view.
  b.tableLayer = d.newGroup(Handle{});
  b.aimLayer = d.newGroup(Handle{});
  b.panelLayer = d.newGroup(Handle{});
  b.toolbarLayer = d.newGroup(Handle{});
  b.guideHolder = d.newGroup(Handle{});  // stays on the stage
  b.shotLineLayer = d.newGroup(b.tableLayer);
  b.obj(b.tableLayer)->name = "tableLayer";
  b.obj(b.aimLayer)->name = "aimLayer";
  b.obj(b.panelLayer)->name = "panelLayer";
  b.obj(b.toolbarLayer)->name = "toolbarLayer";
  b.obj(b.guideHolder)->name = "guideHolder";
  b.obj(b.shotLineLayer)->name = "shotLineLayer";
}

void makeBackdrop(Board& b) {
  b.backdrop = b.display().newRectByCorner(Handle{}, -100, -100, 670, 460);
  core::Object* o = b.obj(b.backdrop);
  o->name = "backdrop";
  o->gradient() = true;
  o->fill() = {0, 0, 0, 1};
  o->fill2() = {0.8, 0.8, 0.8, 1};
  fitBackdrop(b);
}

void makeTablePictures(Board& b) {
  core::Display& d = b.display();
  b.tableImageA = d.newPicture(b.tableLayer, "images/pool-table.png", 500, 260);
  b.tableImageB = d.newPicture(b.tableLayer, "images/pool-table-2.png", 500, 260);
  for (Handle h : {b.tableImageA, b.tableImageB}) {
    b.obj(h)->x = b.cx;
    b.obj(h)->y = b.cy;
  }
  b.obj(b.tableImageA)->name = "tableImageA";
  b.obj(b.tableImageB)->name = "tableImageB";
  // B is lowered first and A second, so A ends up at the very bottom, B just above it and the
  // earlier shotLineLayer over both.
  d.lower(b.tableImageB);
  d.lower(b.tableImageA);
}

}  // namespace

std::shared_ptr<Board> registerBoardScene(core::Runtime& rt,
                                          std::shared_ptr<HistoryBook> histories) {
  auto board = std::make_shared<Board>(rt);
  board->histories = histories ? std::move(histories) : std::make_shared<HistoryBook>();
  core::SceneHandlers handlers;
  // The scene manager keeps these for the life of the runtime, and with them the board.
  handlers.create = [board](Handle view) { createBoard(*board, view); };
  handlers.show = [board](core::ScenePhase phase, Handle) {
    if (phase == core::ScenePhase::Will) showSettings(*board);
  };
  rt.scenes.add(kSceneName, handlers);
  return board;
}

void createBoard(Board& b, Handle view) {
  core::Display& d = b.display();
  b.view = view;
  makeLayers(b);                          // 1
  b.contentWidth = b.rt.content.width();  // 2
  b.contentHeight = b.rt.content.height();
  b.cx = b.contentWidth / 2;
  b.cy = b.contentHeight / 2;
  buildZoomHint(b);       // 3
  b.state.zoomLevel = 1;  // 4
  b.state.strokes.clear();
  makeBackdrop(b);                  // 5
  makeTablePictures(b);             // 6
  b.state.freehandEnabled = false;  // 7
  b.state.ballsLocked = false;
  b.state.shotLinesEnabled = false;
  buildGuides(b);             // 8
  buildGrid(b);               // 9
  buildGeometryOverlay(b);    // the shot geometry and diamond label, above the grid
  buildNoteBox(b);            // 10
  attachPanListener(b);       // 11
  attachPinch(b);             // two fingers zoom and pan
  buildMagnifier(b);          // 12
  buildBallSet(b);            // 13
  buildAimIndicator(b);       // 14
  buildPanel(b);              // 15
  b.state.panelShown = true;  // 16
  buildToolbar(b);            // 17
  registerFreehand(b);        // 18
  registerCueShot(b);         // 19
  attachBallListeners(b);
  // Both only make the display follow the state: an idle board sleeps.
  b.refreshDriver = b.rt.every(
      100, [&b] { refreshControls(b); }, core::Duty::Follows);                       // 20
  b.everyFrameId = b.rt.frames.add([&b] { everyFrame(b); }, core::Duty::Follows);    // 21
  for (Handle h : {b.backdrop, b.noteLabel, b.tableLayer, b.aimLayer, b.panelLayer,  // 22
                   b.toolbarLayer}) {
    d.insert(view, h);
  }
  attachAutosave(b);      // 23: the sketch outlives the app
  attachKeys(b);          // 24: the desktop's keys
  attachHistory(b);       // every change can be taken back
  buildSaveBanner(b);     // above everything: the sketch cannot be kept
  buildClearedBanner(b);  // and a reset can be taken back
}

namespace {

// Sizes the rectangle `h` to its own area `own` joined with the screen.
void cover(Board& b, Handle h, const core::Bounds& own) {
  core::Object* o = b.obj(h);
  if (!o) return;
  const core::Bounds screen = b.rt.screen();
  const double left = std::min(own.left, screen.left), top = std::min(own.top, screen.top);
  const double right = std::max(own.right, screen.right);
  const double bottom = std::max(own.bottom, screen.bottom);
  o->x = (left + right) / 2;
  o->y = (top + bottom) / 2;
  o->width() = right - left;
  o->height() = bottom - top;
}

}  // namespace

void fitBackdrop(Board& b) {
  cover(b, b.backdrop, {-100, -100, 570, 360});
}

void fitPanelShade(Board& b) {
  cover(b, b.panelShade, {-600, -500, 600, 500});
}

void everyFrame(Board& b) {
  fitBackdrop(b);  // before the duties of the board's own layout
  fitPanelShade(b);
  followLabels(b);
  sizeAllBalls(b);
  if (b.state.zoomLevel == 2) applyPanLimits(b);
  clampAimingDot(b);
  refreshGeometryOverlay(b);  // from the balls and lines as this frame left them
}

}  // namespace board
