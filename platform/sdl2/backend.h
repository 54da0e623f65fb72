// The desktop backend without its loop: SDL and its libraries, the window and
// renderer, every service, the core runtime over them, and one frame at a time.
// The host's main loop (host.h) drives it; benchmarks drive it the same way.
//
// A frame: the photo library delivers finished saves, runtime.frame() runs
// timers, per-frame callbacks and tweens and frees removed objects, then the
// display is drawn letterboxed into the frame texture (only when something drawn
// changed: scene_signature.h), copied to the window with the note box and then
// any alert sheet above it, and presented. While an alert sheet shows, it takes
// every input event and touches that were down are cancelled.
//
// Limits: one window; the content area is chosen once at start and never again
// (a resize only changes the letterbox). One backend a process (SDL is global).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content_area.h"
#include "runtime.h"
#include "services.h"

struct SDL_Renderer;
struct SDL_Window;

namespace sdl2 {

class AlertSheet;
class FrameTarget;
class Fonts;
class PhotoLibrary;
class Pictures;
class Renderer;

struct Options {
  int windowW = 1024, windowH = 640;
  std::string model;             // empty: the platform's name
  int screenW = 0, screenH = 0;  // 0: the window's drawable size
};

// The app's two entry points, passed in so that this library knows nothing of
// the app: the content-area choice for a device, and the start that shows the
// first screen.
struct App {
  std::function<core::ContentArea(const core::DeviceService&)> configure;
  std::function<void(core::Runtime&)> start;
};

// Services a caller puts in place of the window's own; null keeps the own one.
struct Overrides {
  core::AlertService* alerts = nullptr;
};

class Backend {
 public:
  // Starts SDL, opens the window, makes the services and the runtime and sets
  // its content area from app.configure. On failure ok() is false and the
  // reason is on stderr; nothing else may then be called but the destructor.
  // app.start is not called here: start() does it.
  Backend(const Options& options, const App& app, const Overrides& overrides = {});
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  bool ok() const { return m_parts != nullptr; }

  // Calls app.start (the first screen); the clock runs from construction.
  void start();

  // Translates and routes every pending SDL event. False once the window was
  // asked to close (the events after that one are left queued).
  bool handleEvents();

  // One frame at `nowMs` on the backend's clock (see clockMs()).
  void frame(double nowMs);
  // Milliseconds since the backend was made, on SDL's monotonic clock.
  double clockMs() const;

  // Forgets the frame texture, so that the next frame is drawn anew even when
  // nothing changed (after SDL lost its render targets; benchmarks of drawing).
  void invalidateFrame();

  core::Runtime& runtime();
  // The letterbox of the content area on the output, as of the last events.
  const core::Letterbox& letterbox() const;
  // What each frame is filled with before the display is drawn.
  core::Color background() const;
  SDL_Window* window();
  SDL_Renderer* renderer();
  FrameTarget& frameTarget();
  Renderer& drawer();
  Pictures& pictures();
  Fonts& fonts();
  PhotoLibrary& library();
  // The window's own alert service: the sheet drawn in the window.
  AlertSheet& alertSheet();

  // Whether the last frame() drew the display (false: shown again unchanged).
  bool drewLastFrame() const { return m_drew; }

 private:
  struct Parts;
  App m_app;
  std::unique_ptr<Parts> m_parts;
  std::uint64_t m_start = 0;
  std::uint64_t m_drawnSignature = 0;
  bool m_drew = false;
};

}  // namespace sdl2
