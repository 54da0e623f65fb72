#include "board/undo.h"

#include <cmath>
#include <optional>
#include <utility>

#include "board/autosave.h"
#include "board/ball_set.h"
#include "board/board_scene.h"
#include "board/cleared_banner.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/sketch_document.h"

namespace board {

namespace {

bool onBoard(const Board& b) {
  return b.rt.scenes.current() == kSceneName;
}

bool noteBeingTyped(Board& b) {
  const core::NoteBoxService& box = b.rt.services.noteBox;
  return box.hasFocus() || box.x() != kParkedNoteX;
}

// Removes the strokes and the shot lines: what a state makes anew.
void clearDrawings(Board& b) {
  core::Display& d = b.display();
  for (Handle s : b.state.strokes) d.remove(s);
  b.state.strokes.clear();
  b.currentStroke = {};
  const core::Object* lines = b.peek(b.shotLineLayer);
  const std::size_t n = lines ? lines->children().size() : 0;
  for (std::size_t i = 0; i < n; ++i) d.removeLastChild(b.shotLineLayer);
}

void showOnTable(Board& b, Handle h) {
  if (core::Object* o = b.obj(h); o && o->y < trayLine(b)) o->visible = true;
}

// The fingers of a tap that `e` (a gesture's end) makes: 2 or 3, else 0.
int tapFingers(const Board& b, const core::GestureEvent& e) {
  if (e.phase != core::Phase::Ended) return 0;
  if (e.mostFingers != 2 && e.mostFingers != 3) return 0;
  if (e.time - e.startTime > kTapMs) return 0;
  if (!(e.travel <= kTapTravel * b.contentHeight)) return 0;
  return e.mostFingers;
}

// Back to the current state of the history, dropping what the board did
// since it was recorded.
void showCurrent(Board& b) {
  History& h = boardHistory(b);
  if (h.empty()) return;
  if (!h.isCurrent(writeSketch(b))) showState(b, h.current());
}

}  // namespace

void attachHistory(Board& b) {
  b.historyBase = writeSketch(b);
  b.historyStarted = false;
  b.rt.observeTouches([&b](core::Phase phase) {
    if (!onBoard(b)) return;  // another screen's touch
    if (phase == core::Phase::Ended) {
      recordChange(b);
    } else if (phase == core::Phase::Cancelled) {
      // A gesture that cancels the touch begins right after this: its end
      // decides whether the touch's change is kept.
      b.heldChange = Board::HeldChange::Waiting;
      b.rt.after(0, [&b] {
        if (b.heldChange != Board::HeldChange::Waiting) return;
        b.heldChange = Board::HeldChange::None;
        recordChange(b);
      });
    }
  });
  b.rt.gestures.addListener([&b](const core::GestureEvent& e) { historyGesture(b, e); });
}

void historyOpened(Board& b, std::string document) {
  b.historyBase = std::move(document);
  b.historyStarted = false;
}

History& boardHistory(Board& b) {
  HistoryBook& book = *b.histories;
  const std::string id = b.rt.services.library.openId();
  if (b.historyStarted && id == b.historyId) return book.of(id);
  if (b.historyStarted) {
    // The sketch on the board was given another id: its history goes with it.
    std::string current = book.of(b.historyId).current();
    book.move(b.historyId, id);
    History& h = book.of(id);
    if (!h.isCurrent(current)) h.record(std::move(current));
  } else {
    History& h = book.of(id);
    if (!h.isCurrent(b.historyBase)) h.record(std::move(b.historyBase));
    b.historyBase.clear();
    b.historyBase.shrink_to_fit();
  }
  b.historyStarted = true;
  b.historyId = id;
  return book.of(id);
}

bool recordChange(Board& b) {
  History& h = boardHistory(b);
  std::string document = writeSketch(b);
  if (h.isCurrent(document)) return false;
  if (noteBeingTyped(b)) {
    // The note typed so far is older than the change made beside it.
    const std::string& current = h.current();
    const std::string noted = withNote(current, b.rt.services.noteBox.text());
    if (noted != current && noted != document) h.record(noted);
  }
  h.record(std::move(document));
  hideClearedBanner(b);
  return true;
}

bool undoChange(Board& b) {
  if (b.rt.router.activeTouch()) return false;
  recordChange(b);
  const std::optional<std::string> before = boardHistory(b).undo();
  if (!before) return false;
  showState(b, *before);
  hideClearedBanner(b);
  sketchSettled(b);
  return true;
}

bool redoChange(Board& b) {
  if (b.rt.router.activeTouch()) return false;
  recordChange(b);
  const std::optional<std::string> after = boardHistory(b).redo();
  if (!after) return false;
  showState(b, *after);
  hideClearedBanner(b);
  sketchSettled(b);
  return true;
}

void showState(Board& b, const std::string& document) {
  std::string error;
  const std::optional<Sketch> s = readSketch(document, error, b.limits);
  if (!s) return;  // the board wrote it: it reads
  clearDrawings(b);
  if (!s->greenTable) pickTableB(b);  // the sketch picks the green one itself
  applySketch(b, *s);
  // A ball the tray hid (in a drawing mode) that the state puts on the table
  // shows there; the frame's rule hides the tray's again.
  followLabels(b);
  for (Handle h : {b.cb2_text, b.cb3_text, b.cb4_text, b.cb5_text}) showOnTable(b, h);
  for (const Draggable& d : b.balls) showOnTable(b, d.obj);
}

void historyGesture(Board& b, const core::GestureEvent& e) {
  if (!onBoard(b)) return;
  if (e.phase == core::Phase::Began) {
    if (b.heldChange == Board::HeldChange::Waiting) b.heldChange = Board::HeldChange::Held;
    return;
  }
  if (!core::isEnd(e.phase)) return;
  const bool held = b.heldChange == Board::HeldChange::Held;
  b.heldChange = Board::HeldChange::None;
  const int fingers = tapFingers(b, e);
  if (fingers == 0) {
    if (held) recordChange(b);
    return;
  }
  // The first finger of the tap touched the board alone for a moment: what
  // it began there (a dot, a ball raised) was not meant.
  if (held) showCurrent(b);
  if (fingers == 2) {
    undoChange(b);
  } else {
    redoChange(b);
  }
  sketchSettled(b);
}

}  // namespace board
