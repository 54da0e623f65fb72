/*
 * Turns outside input and the passing of time into work for the display, timers, tweens and
 * scenes. Input acts at once, at the time of the last frame, and leaves a mark that the next
 * frame() reads to decide whether it was stirred. frame() is the one place where the clock moves,
 * so timers and tweens started between frames count from the frame before.
 */
#include "runtime.h"

#include <algorithm>
#include <cmath>

namespace core {

// `s` is kept by reference, here and in the measuring function, so it must outlive the runtime.
Runtime::Runtime(Services& s)
    : services(s),
      display([&s](const TextStyle& st) { return s.fonts.measure(st); }),
      router(display),
      tweens(display),
      scenes(display) {}

Bounds Runtime::screen() const {
  if (m_screen) return *m_screen;
  return {0, 0, static_cast<double>(content.width()), static_cast<double>(content.height())};
}

void Runtime::touch(Phase phase, double x, double y, int id) {
  m_changed = true;
  auto observe = [this](Phase ph) {
    for (std::size_t i = 0; i < m_touchObservers.size(); ++i) m_touchObservers[i](ph);
  };
  // The lambda runs when the gestures take over from a routed touch; observers hear Cancelled only
  // if there was an active touch to cancel.
  const bool taken = gestures.take(phase, x, y, id, m_now, [this, &observe] {
    if (router.cancelActive(m_now)) observe(Phase::Cancelled);
  });
  if (taken) return;
  router.dispatch(phase, x, y, id, m_now);
  observe(phase);
}

void Runtime::reset() {
  scenes.reset();
  const Handle stage = display.stage();
  // A copy, since removing objects changes the stage's own list of children.
  const std::vector<Handle> onStage(display.get(stage)->children().begin(),
                                    display.get(stage)->children().end());
  for (Handle h : onStage) {
    if (h != scenes.sceneLayer()) display.remove(h);
  }
  display.get(stage)->touch() = nullptr;
  router.reset();
  gestures.reset();
  timers.cancelAll();
  frames.removeAll();
  tweens.cancelAll();
  m_changed = true;
  m_touchObservers.clear();
  m_shortcutListeners.clear();
  m_wheelListeners.clear();
  display.collect();
}

void Runtime::shortcut(Shortcut s) {
  m_changed = true;
  for (std::size_t i = 0; i < m_shortcutListeners.size(); ++i) m_shortcutListeners[i](s);
}

void Runtime::addShortcutListener(std::function<void(Shortcut)> fn) {
  m_shortcutListeners.push_back(std::move(fn));
}

void Runtime::wheel(double x, double y, double dy) {
  m_changed = true;
  for (std::size_t i = 0; i < m_wheelListeners.size(); ++i) m_wheelListeners[i](x, y, dy);
}

void Runtime::addWheelListener(std::function<void(double, double, double)> fn) {
  m_wheelListeners.push_back(std::move(fn));
}

void Runtime::observeTouches(std::function<void(Phase)> fn) {
  m_touchObservers.push_back(std::move(fn));
}

void Runtime::frame(double nowMs) {
  m_now = std::max(m_now, nowMs);
  // Tweens and Always callbacks change things this frame; what they change is
  // what the followers follow.
  bool stirred = m_changed || tweens.count() > 0 || frames.count(Duty::Always) > 0;
  m_changed = false;
  if (stirred) timers.oweFollowers();
  // runDue() stands first so that `||` cannot skip it in a frame already stirred.
  stirred = timers.runDue(m_now) || stirred;
  m_stirred = stirred;
  frames.run();
  tweens.step(m_now);
  display.collect();
  ++m_frames;
}

void Runtime::advance(double ms) {
  // The last frame lands exactly on `end`: 20 ms gives two frames, at about 16.67 and 20. The 1e-9
  // keeps 50 ms at three frames should the division come out a hair above 3. Zero or negative `ms`
  // runs one frame with the clock standing still.
  const double start = m_now, end = m_now + std::max(0.0, ms);
  // Frame times from the start, not summed steps, so that rounding adds no frame.
  const long long n = std::max(1LL, static_cast<long long>(std::ceil(ms / kFrameMs - 1e-9)));
  for (long long i = 1; i <= n; ++i) frame(i == n ? end : start + i * kFrameMs);
}

TimerId Runtime::after(double delayMs, std::function<void()> fn) {
  return timers.after(delayMs, m_now, std::move(fn));
}

TimerId Runtime::every(double periodMs, std::function<void()> fn, Duty duty) {
  return timers.every(periodMs, m_now, std::move(fn), duty);
}

TweenId Runtime::tweenTo(Handle target, double durationMs, const TweenTo& end) {
  return tweens.to(target, durationMs, m_now, end);
}

Handle Runtime::newPictureOwnSize(Handle parent, const std::string& path) {
  Size s = services.pictures.naturalSize(path).value_or(Size{});
  return display.newPicture(parent, path, s.width, s.height);
}

Handle Runtime::captureScreen(std::string sketch, std::function<void(const CaptureResult&)> done) {
  Handle shot = display.newPicture(display.stage(), "", 0, 0);
  display.get(shot)->name = "capture";
  // `done` may run inside this call, before the caller holds the returned handle.
  services.capture.captureToLibrary(std::move(sketch), std::move(done));
  return shot;
}

}  // namespace core
