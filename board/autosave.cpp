#include "board/autosave.h"

#include "board/undo.h"

namespace board {

void attachAutosave(Board& b) {
  b.rt.observeTouches([&b](core::Phase phase) {
    if (phase == core::Phase::Ended || phase == core::Phase::Cancelled) sketchSettled(b);
  });
}

void sketchSettled(Board& b) {
  if (b.autosaveTimer) return;  // a write is already due
  b.autosaveTimer = b.rt.after(kAutosaveDelayMs, [&b] {
    // Zero marks no write as due; left set, it would block every later autosave.
    b.autosaveTimer = 0;
    autosaveNow(b);
  });
}

void autosaveNow(Board& b) {
  if (b.rt.router.activeTouch()) return;
  WrittenSketch written = writeCheckedSketch(b);
  if (written.document == b.savedDocument) return;
  if (!written.overLimit.empty()) {
    // A document that would be refused at the next start never replaces the
    // kept one.
    if (written.overLimit != b.unkeptReason) {
      b.unkeptReason = written.overLimit;
      b.rt.services.alerts.show("Cannot Keep the Sketch",
                                written.overLimit + " The sketch kept is the one from before.",
                                {"OK"});
    }
    return;
  }
  b.unkeptReason.clear();
  b.savedDocument = written.document;
  core::SketchLibrary& library = b.rt.services.library;
  if (library.openId().empty()) {
    // The board's sketch was taken out of the library (removed elsewhere): its
    // work goes on in a sketch of its own rather than nowhere.
    library.create(std::move(written.document));
  } else {
    library.save(std::move(written.document));
  }
}

void continueSketch(Board& b, const Sketch& s) {
  applySketch(b, s);
  b.savedDocument = writeSketch(b);
  historyOpened(b, b.savedDocument);
}

}  // namespace board
