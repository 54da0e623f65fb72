/*
 * Settled changes share one timer; when it fires, a fresh document is compared with savedDocument
 * and stored only if it differs.
 */
#include "board/autosave.h"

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
  std::string doc = writeSketch(b);
  if (doc == b.savedDocument) return;
  b.savedDocument = doc;
  b.rt.services.sketches.save(std::move(doc));
}

void continueSketch(Board& b, const Sketch& s) {
  applySketch(b, s);
  // Taken from the board itself, so autosaveNow finds no difference until something changes.
  b.savedDocument = writeSketch(b);
}

}  // namespace board
