// The platform core put together: display, touch routing, clock, timers,
// per-frame callbacks, tweens and scenes over a set of services. A backend feeds
// it input and calls frame() once per frame; tests do the same on a virtual clock.
//
// Per frame, in this order: the backend routes the input events that arrived,
// then frame() runs due timers, per-frame callbacks, tweens, and frees the
// objects removed during the frame; then the backend renders.
//
// Rest: a frame is stirred when input was routed before it, the backend noted
// a change of its own (noteChange()), or anything but a follower (duty.h) ran
// in it: a tween, a per-frame callback or timer of the Always duty. After a
// stirred frame the follower timers owe a run; a loop whose last frame was not
// stirred and drew nothing new may sleep until timers.nextDueAtRest().
#pragma once

#include <optional>

#include "content_area.h"
#include "display/display.h"
#include "input/gestures.h"
#include "input/router.h"
#include "input/shortcuts.h"
#include "scene/scene_manager.h"
#include "services.h"
#include "time/frame_callbacks.h"
#include "time/timers.h"
#include "time/tweens.h"

namespace core {

class Runtime {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;

  explicit Runtime(Services& services);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Services& services;
  Display display;
  Router router;
  Gestures gestures;
  Timers timers;
  FrameCallbacks frames;
  Tweens tweens;
  SceneManager scenes;

  // The content area the platform chose at start-up, before any app code ran.
  ContentArea content;

  // The whole screen in content coordinates: the content area and the
  // letterbox bands around it, as the backend last drew them. Until the backend
  // says otherwise (and on backends without a screen) it is the content area.
  Bounds screen() const;
  void setScreen(const Bounds& bounds) { m_screen = bounds; }

  double now() const { return m_now; }

  // One touch event in content coordinates, at the current time. A finger by
  // itself is routed; fingers together go to the gestures, and the second
  // finger's landing cancels the touch that was routed.
  void touch(Phase phase, double x, double y, int id = 0);
  // Runs `fn` with the phase of every touch event once it has been routed
  // (dropped ones too, and the cancel a gesture makes; not the events the
  // gestures take), for as long as the runtime lives.
  void observeTouches(std::function<void(Phase)> fn);

  // A keyboard shortcut the backend recognised, to every shortcut listener in
  // the order added.
  void shortcut(Shortcut s);
  void addShortcutListener(std::function<void(Shortcut)> fn);

  // A turn of the mouse wheel (or a touchpad's two-finger scroll) with the
  // pointer at (x, y), content coordinates: `dy` content units of scrolling,
  // positive to bring what lies further down into view. To every wheel
  // listener in the order added; touches are not involved.
  void wheel(double x, double y, double dy);
  void addWheelListener(std::function<void(double x, double y, double dy)> fn);

  // Back to how the runtime was made, keeping its services, content area and
  // clock: every object on the stage, scene, timer, per-frame callback, tween,
  // touch and gesture listener, focus, finger down, touch observer,
  // shortcut and wheel listener is dropped. Not from inside a
  // touch, timer, per-frame callback or frame.
  void reset();

  // One frame at `nowMs` (never earlier than the previous one).
  void frame(double nowMs);

  // Something the app sees changed outside touch() and shortcut() (an event
  // the backend handled itself, a service's answer, the screen): the next
  // frame is stirred.
  void noteChange() { m_changed = true; }
  // Whether the last frame was stirred (see the top of this file).
  bool stirredLastFrame() const { return m_stirred; }

  // Runs frames at 60 per second until `ms` have passed (at least one frame).
  void advance(double ms);

  // Timers on the runtime's clock.
  TimerId after(double delayMs, std::function<void()> fn);
  TimerId every(double periodMs, std::function<void()> fn, Duty duty = Duty::Always);
  TweenId tweenTo(Handle target, double durationMs, const TweenTo& end);

  // A picture at the natural size of its plain file (0 × 0 when missing).
  Handle newPictureOwnSize(Handle parent, const std::string& path);

  // Captures the screen into the photo library, the picture carrying `sketch`,
  // and returns a display object of the capture, on the stage, for the caller
  // to remove.
  Handle captureScreen(std::string sketch, std::function<void(const CaptureResult&)> done);

  std::uint64_t frameCount() const { return m_frames; }

 private:
  std::vector<std::function<void(Phase)>> m_touchObservers;
  std::vector<std::function<void(Shortcut)>> m_shortcutListeners;
  std::vector<std::function<void(double, double, double)>> m_wheelListeners;
  double m_now = 0;
  std::uint64_t m_frames = 0;
  bool m_changed = true;  // a change since the last frame
  bool m_stirred = true;
  std::optional<Bounds> m_screen;
};

}  // namespace core
