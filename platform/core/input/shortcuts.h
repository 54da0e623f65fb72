// Keyboard shortcuts of a desktop, as the backend recognises them: the app
// decides what each does.
#pragma once

namespace core {

enum class Shortcut {
  SaveScreen,  // Ctrl+S (Cmd+S)
  Undo,        // Ctrl+Z (Cmd+Z)
  Redo,        // Ctrl+Shift+Z or Ctrl+Y (Cmd+Shift+Z, Cmd+Y)
  Dismiss,     // Escape (a phone's back key)
};

}  // namespace core
