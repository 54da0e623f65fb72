#include "board/keys.h"

#include "board/autosave.h"
#include "board/board_scene.h"
#include "board/freehand.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/shot_lines.h"

namespace board {

void attachKeys(Board& b) {
  b.rt.addShortcutListener([&b](core::Shortcut s) { onShortcut(b, s); });
}

bool undoNewest(Board& b) {
  core::Display& d = b.display();
  while (!b.drawings.empty() && !d.alive(b.drawings.back())) b.drawings.pop_back();
  if (b.drawings.empty()) return false;
  const Handle newest = b.drawings.back();
  if (!b.state.strokes.empty() && b.state.strokes.back() == newest) {
    undoDraw(b);
  } else if (const core::Object* lines = b.peek(b.shotLineLayer);
             lines && !lines->children().empty() && lines->children().back() == newest) {
    undoLines(b);
  } else {
    return false;  // not reachable by the undo buttons' order; leave it
  }
  b.drawings.pop_back();
  return true;
}

void onShortcut(Board& b, core::Shortcut s) {
  // A key in the middle of a drag or a stroke would change what the finger holds.
  if (b.rt.router.activeTouch()) return;
  // The board's keys are its own: on another screen they do nothing here.
  if (b.rt.scenes.current() != kSceneName) return;
  core::NoteBoxService& box = b.rt.services.noteBox;
  switch (s) {
    case core::Shortcut::SaveScreen:
      saveScreen(b);
      break;
    case core::Shortcut::Undo:
      if (undoNewest(b)) sketchSettled(b);
      break;
    case core::Shortcut::Dismiss:
      if (box.x() != kParkedNoteX) {
        toggleNoteBox(b);  // closes it and gives up the keyboard
      } else if (b.state.panelShown) {
        showSettings(b);
      } else if (box.hasFocus()) {
        box.setFocus(false);  // a parked box that still had the keyboard
      }
      break;
  }
}

}  // namespace board
