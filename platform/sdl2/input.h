// Event translation: SDL mouse and finger events become touches in content
// coordinates. The mouse's left button is touch identity 0; each finger keeps an
// identity of its own for as long as it is down (small numbers from 1, reused
// once free). SDL's synthetic duplicates — mouse events made from touches and
// touch events made from the mouse — are dropped, so each contact arrives once.
// Losing the window's focus or closing it cancels every touch that is down.
//
// Limits: only the left mouse button makes touches; the other buttons are
// ignored, and the wheel is read apart from touches (wheelOf). Mouse events SDL makes from touches
// are still offered to the note box (it answers the pointer) but never become touches; a finger on
// the note box reaches the board too unless the box consumes finger events. Positions are not
// clamped to the content area (the bands beside it are valid places).
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "input/shortcuts.h"

#include "content_area.h"
#include "display/geometry.h"
#include "input/touch.h"

namespace sdl2 {

// The window's geometry for one frame: its size in window coordinates (what
// mouse events use), its drawable size in pixels, and the letterbox of the
// content area on the drawable.
struct Viewport {
  int windowWidth = 1;
  int windowHeight = 1;
  int drawableWidth = 1;
  int drawableHeight = 1;
  core::Letterbox box;
};

// The viewport of `window` drawn by `renderer` for a content area of the size given.
Viewport viewportOf(SDL_Window* window, SDL_Renderer* renderer, double contentWidth,
                    double contentHeight);

// Window coordinates → content coordinates.
core::Point windowToContent(const Viewport& vp, double x, double y);
// SDL's normalised finger coordinates (0..1 across the window) → content coordinates.
core::Point normalizedToContent(const Viewport& vp, double x, double y);

struct Touch {
  core::Phase phase = core::Phase::Began;
  double x = 0;
  double y = 0;
  int id = 0;
  bool operator==(const Touch&) const = default;
};

// The shortcut a key press makes, if any: Escape (or a phone's back key)
// dismisses; Ctrl+S / Ctrl+Z / Ctrl+Shift+Z or Ctrl+Y (Cmd on a Mac) save the
// screen, undo and redo, but not while the note box has the keyboard, where
// they are the editor's (Ctrl+Z there takes back no board change behind the
// text being typed). With Alt, or Shift on the others, a key makes none, nor
// do repeats of a held key.
std::optional<core::Shortcut> shortcutOf(const SDL_Event& e, bool noteBoxHasKeyboard);

// A turn of the wheel: where the pointer was, in content coordinates, and the
// scrolling it asks for in content units (kWheelStep a notch, positive to
// bring what lies further down into view, whatever way the system flips it).
// Nullopt for any other event.
struct Wheel {
  double x = 0, y = 0, dy = 0;
};
inline constexpr double kWheelStep = 40;
std::optional<Wheel> wheelOf(const SDL_Event& e, const Viewport& vp);

class InputTranslator {
 public:
  // Offered each event first, except the moves and the release of a touch that is
  // down; returning true consumes it (the note box takes its clicks and keys).
  std::function<bool(const SDL_Event&)> offer;

  // Appends the touches that `e` makes.
  void translate(const SDL_Event& e, const Viewport& vp, std::vector<Touch>& out);
  // Appends a Cancelled touch for every touch that is down and forgets them.
  void cancelAll(std::vector<Touch>& out);

  bool mouseDown() const { return m_mouseDown; }
  std::size_t fingersDown() const { return m_fingers.size(); }

 private:
  bool m_mouseDown = false;
  core::Point m_mouseLast;
  struct Finger {
    int id;
    core::Point last;
  };
  std::map<SDL_FingerID, Finger> m_fingers;
};

}  // namespace sdl2
