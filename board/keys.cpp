#include "board/keys.h"

#include "board/board_scene.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/undo.h"

namespace board {

void attachKeys(Board& b) {
  b.rt.addShortcutListener([&b](core::Shortcut s) { onShortcut(b, s); });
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
      undoChange(b);
      break;
    case core::Shortcut::Redo:
      redoChange(b);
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
