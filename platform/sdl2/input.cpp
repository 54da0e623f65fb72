// SDL events → touches in content coordinates; see input.h.
#include "input.h"

#include <algorithm>

namespace sdl2 {

// Works from the one event alone and keeps no state, so the caller has to say whether the note box
// has the keyboard.
std::optional<core::Shortcut> shortcutOf(const SDL_Event& e, bool noteBoxHasKeyboard) {
  if (e.type != SDL_KEYDOWN || e.key.repeat) return std::nullopt;
  const SDL_Keycode sym = e.key.keysym.sym;
  // Tested before the modifiers and the note box, so Escape still dismisses while text is being
  // typed or Ctrl is held.
  if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) return core::Shortcut::Dismiss;
  const Uint16 mod = e.key.keysym.mod;
  const bool command = (mod & (KMOD_CTRL | KMOD_GUI)) && !(mod & KMOD_ALT);
  if (!command || noteBoxHasKeyboard) return std::nullopt;
  const bool shift = mod & KMOD_SHIFT;
  if (sym == SDLK_s && !shift) return core::Shortcut::SaveScreen;
  if (sym == SDLK_z) return shift ? core::Shortcut::Redo : core::Shortcut::Undo;
  if (sym == SDLK_y && !shift) return core::Shortcut::Redo;
  return std::nullopt;
}

Viewport viewportOf(SDL_Window* window, SDL_Renderer* renderer, double contentWidth,
                    double contentHeight) {
  Viewport vp;
  SDL_GetWindowSize(window, &vp.windowWidth, &vp.windowHeight);
  if (renderer) {
    SDL_GetRendererOutputSize(renderer, &vp.drawableWidth, &vp.drawableHeight);
  } else {
    vp.drawableWidth = vp.windowWidth;
    vp.drawableHeight = vp.windowHeight;
  }
  // A zero size is raised to 1 before the letterbox is worked out, because windowToContent divides
  // by the window size.
  vp.windowWidth = std::max(vp.windowWidth, 1);
  vp.windowHeight = std::max(vp.windowHeight, 1);
  vp.drawableWidth = std::max(vp.drawableWidth, 1);
  vp.drawableHeight = std::max(vp.drawableHeight, 1);
  vp.box = core::letterbox(contentWidth, contentHeight, vp.drawableWidth, vp.drawableHeight);
  return vp;
}

// Goes through drawable pixels, since the letterbox is measured in them. With 512 × 320 content in
// an 800 × 600 window and drawable, scale is 1.5625 and offsetY 50, so (400, 20) becomes (256,
// -19.2): a negative y lies in the top band.
core::Point windowToContent(const Viewport& vp, double x, double y) {
  double px = x * vp.drawableWidth / vp.windowWidth;
  double py = y * vp.drawableHeight / vp.windowHeight;
  return {(px - vp.box.offsetX) / vp.box.scale, (py - vp.box.offsetY) / vp.box.scale};
}

core::Point normalizedToContent(const Viewport& vp, double x, double y) {
  double px = x * vp.drawableWidth, py = y * vp.drawableHeight;
  return {(px - vp.box.offsetX) / vp.box.scale, (py - vp.box.offsetY) / vp.box.scale};
}

std::optional<Wheel> wheelOf(const SDL_Event& e, const Viewport& vp) {
  if (e.type != SDL_MOUSEWHEEL || e.wheel.which == SDL_TOUCH_MOUSEID) return std::nullopt;
  // The precise value keeps fractions of a notch: 0.5 gives 20 content units, where a whole-number
  // count would lose it.
  double notches = e.wheel.preciseY;
  if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  if (notches == 0) return std::nullopt;
  const core::Point p = windowToContent(vp, e.wheel.mouseX, e.wheel.mouseY);
  // The wheel turned away from the user scrolls back up the view.
  return Wheel{p.x, p.y, -notches * kWheelStep};
}

// Uses the last stored positions, as the events that lead here carry none. The mouse comes first,
// then the fingers in order of SDL's finger id. A release that arrives afterwards finds nothing
// down and makes no touch.
void InputTranslator::cancelAll(std::vector<Touch>& out) {
  if (m_mouseDown) out.push_back({core::Phase::Cancelled, m_mouseLast.x, m_mouseLast.y, 0});
  m_mouseDown = false;
  for (auto& [sdlId, f] : m_fingers)
    out.push_back({core::Phase::Cancelled, f.last.x, f.last.y, f.id});
  m_fingers.clear();
}

// Works in three steps: window events and duplicates leave early, then the offer is made, then
// what remains updates the stored state and makes touches. New touches are appended, so `out`
// keeps what it already held.
void InputTranslator::translate(const SDL_Event& e, const Viewport& vp, std::vector<Touch>& out) {
  switch (e.type) {
    case SDL_QUIT:
      cancelAll(out);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_CLOSE) {
        cancelAll(out);
      }
      // The answer is ignored: the touches are already cancelled, and a window event makes none of
      // its own.
      if (offer) offer(e);
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // Touches SDL makes from the mouse duplicate the mouse events themselves.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
      break;
    default:
      break;
  }

  // Events that continue a touch go to it; everything else is offered first.
  bool continuesTouch = false;
  // Must be decided before the last switch, which changes the state read here.
  switch (e.type) {
    case SDL_MOUSEMOTION:
      continuesTouch = m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID;
      break;
    case SDL_MOUSEBUTTONUP:
      continuesTouch =
          m_mouseDown && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID;
      break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      continuesTouch = m_fingers.count(e.tfinger.fingerId) > 0;
      break;
    default:
      break;
  }
  // A consumed press returns before m_mouseDown is set, so its moves and release are offered as
  // well and make no touch.
  if (!continuesTouch && offer && offer(e)) return;

  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      core::Point p = windowToContent(vp, e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // A press while already down (a lost release) ends the old touch first.
        if (m_mouseDown) out.push_back({core::Phase::Cancelled, m_mouseLast.x, m_mouseLast.y, 0});
        m_mouseDown = true;
        m_mouseLast = p;
        out.push_back({core::Phase::Began, p.x, p.y, 0});
      } else if (m_mouseDown) {
        m_mouseDown = false;
        out.push_back({core::Phase::Ended, p.x, p.y, 0});
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) return;
      core::Point p = windowToContent(vp, e.motion.x, e.motion.y);
      // Kept so that a later cancel reports where the pointer last was.
      m_mouseLast = p;
      out.push_back({core::Phase::Moved, p.x, p.y, 0});
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      core::Point p = normalizedToContent(vp, e.tfinger.x, e.tfinger.y);
      auto it = m_fingers.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (it != m_fingers.end()) {
          out.push_back(
              {core::Phase::Cancelled, it->second.last.x, it->second.last.y, it->second.id});
          m_fingers.erase(it);
        }
        // The scan restarts after each step up because the map is ordered by SDL's id, not by
        // ours. If it holds identities 2 then 1, the first pass raises 1 to 2 and only a second
        // pass finds 2 taken, giving 3.
        int id = 1;  // the smallest identity no finger holds
        for (bool taken = true; taken;) {
          taken = false;
          for (auto& [k, f] : m_fingers) {
            if (f.id == id) {
              taken = true;
              ++id;
              break;
            }
          }
        }
        m_fingers.emplace(e.tfinger.fingerId, Finger{id, p});
        out.push_back({core::Phase::Began, p.x, p.y, id});
      } else if (it != m_fingers.end()) {
        it->second.last = p;
        // Copied first, because erasing the finger on release invalidates `it`.
        int id = it->second.id;
        if (e.type == SDL_FINGERUP) m_fingers.erase(it);
        out.push_back(
            {e.type == SDL_FINGERUP ? core::Phase::Ended : core::Phase::Moved, p.x, p.y, id});
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace sdl2
