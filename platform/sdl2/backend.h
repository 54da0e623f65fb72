// The desktop backend without its loop: SDL and its libraries, the window and
// renderer, every service, the core runtime over them, and one frame at a time.
// The host's main loop (host.h) drives it; benchmarks drive it the same way.
//
// A frame: the photo library delivers finished saves, the sketch library and
// the worker what they read off the event thread, runtime.frame() runs
// timers, per-frame callbacks and tweens and frees removed objects, then the
// display is drawn letterboxed into the frame texture (only when something drawn
// changed: scene_signature.h), copied to the window with the note box and then
// any alert sheet above it, and presented. While an alert sheet shows, it takes
// every input event and touches that were down are cancelled. A frame that
// changed nothing on screen (the same scene, the same note box and sheet, no
// expose, resize or focus regained since) neither copies nor presents: an idle
// window costs no drawing at all.
//
// Pacing: nextFrameAt() says when the loop should run the next frame. While
// per-frame callbacks or tweens exist, or events, a finished save or a change of
// the note box or sheet wait, that is the next slot of a 60-a-second grid;
// otherwise it is the next due timer or caret blink, or never. Per-frame
// callbacks and timers that only follow the state (core::Duty::Follows) keep
// the loop on the grid only until a frame is at rest: nothing stirred it
// (runtime.h) and it drew nothing new. waitUntil() sleeps in
// SDL_WaitEventTimeout until then, so an event wakes the loop at once.
//
// Limits: one window; the content area is chosen once at start and never again
// (a resize only changes the letterbox). One backend a process (SDL is global).
#pragma once

#include <SDL.h>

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
class FrameCheck;
class FrameTarget;
class Fonts;
class NoteBox;
class PhotoLibrary;
class Pictures;
class Renderer;
class Worker;

struct Options {
  int windowW = 1024, windowH = 640;
  std::string model;             // empty: the platform's name
  int screenW = 0, screenH = 0;  // 0: the window's drawable size
  std::string openPath;          // a picture whose sketch opens at start; empty: none
  std::string openLink;          // the page's address when it came with a fragment; empty: none
};

// The app's entry points, passed in so that this library knows nothing of the
// app: the content-area choice for a device, the start that shows the first
// screen, opening a file (given at start, or dropped on the window), and the
// reader of the library's documents, which the window's own library runs on its
// thread (the sketch changed last while SDL starts; null: the app reads the
// document itself when it opens it).
struct App {
  std::function<core::ContentArea(const core::DeviceService&)> configure;
  std::function<void(core::Runtime&)> start;
  std::function<void(core::Runtime&, const std::string& path)> open;
  core::SketchReader readKept;
  // Names a sketch of the library from its note, off the event thread.
  core::SketchNamer nameSketch;
  // Opening a sketch link (an address whose fragment may carry a sketch).
  std::function<void(core::Runtime&, const std::string& link)> openLink;
};

// Services a caller puts in place of the window's own; null keeps the own one.
struct Overrides {
  core::AlertService* alerts = nullptr;
  core::SketchLibrary* library = nullptr;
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

  // Calls app.start (the first screen), then app.open for Options::openPath
  // and app.openLink for Options::openLink; the clock runs from construction.
  void start();

  // A file or a link to open now (the page's file input, a drop on the page,
  // a link put in its address): to app.open or app.openLink.
  void openFile(const std::string& path);
  void openLink(const std::string& link);

  // Translates and routes every pending SDL event; a file dropped on the window
  // goes to app.open. False once the window was asked to close (the events
  // after that one are left queued).
  bool handleEvents();

  // One frame at `nowMs` on the backend's clock (see clockMs()).
  void frame(double nowMs);

  // When the loop should run the next frame, on clockMs(); +infinity when
  // nothing asks for one (an event will).
  double nextFrameAt() const;
  // Sleeps until `untilMs` on clockMs() or until an event arrives, whichever
  // comes first (no busy wait; +infinity waits for an event).
  void waitUntil(double untilMs);
  // Milliseconds since the backend was made, on SDL's monotonic clock.
  double clockMs() const;

  // Forgets the frame texture, so that the next frame is drawn anew even when
  // nothing changed (after SDL lost its render targets; benchmarks of drawing).
  void invalidateFrame();
  // Picture files were added after the start (the web's later picture pack):
  // pictures drawn from a smaller variant for want of theirs are drawn anew
  // from the files now there.
  void picturesAdded();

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
  // The note box drawn in the window.
  const NoteBox& noteBox() const;
  // The work service: files read and checked off the event thread.
  Worker& worker();

  // Whether the last frame() presented (false: the window was left as it was).
  bool presentedLastFrame() const { return m_presented; }
  // SDL_RenderPresent calls so far: every present goes through present().
  std::uint64_t presentCount() const { return m_presents; }
  // The frame check (frame_check.h), when SHOTBOARD_CHECK_FRAMES asked for it
  // at start; null otherwise. Each presented frame is checked after it is
  // presented; the backend prints its summary when it goes.
  const FrameCheck* frameCheck() const { return m_check.get(); }

 private:
  struct Parts;
  void present();
  bool takeHeld(SDL_Event& e);

  App m_app;
  std::string m_openPath;
  std::string m_openLink;
  std::unique_ptr<Parts> m_parts;
  // Declared after m_parts: it goes first, while the renderer it draws with is there.
  std::unique_ptr<FrameCheck> m_check;
  std::uint64_t m_start = 0;
  std::uint64_t m_drawnSignature = 0;
  std::uint64_t m_drawnBegun = 0;      // the frame texture's begun() after the last frame drawn
  std::uint64_t m_presentedNote = 0;   // the note box's drawState() when last presented
  std::uint64_t m_presentedSheet = 0;  // the alert sheet's revision() when last presented
  std::uint64_t m_presents = 0;
  const char* m_drawnWay = "whole";  // how the frame in the frame texture was drawn
  std::uint32_t m_wakeEvent = 0;     // pushed by other threads to wake waitUntil()
  double m_nextSlot = 0;             // the next frame of the 60-a-second grid
  bool m_framed = false;             // frame() ran at least once
  bool m_settled = false;            // the last frame was at rest: the followers need no frames
  bool m_eventsSinceFrame = false;
  bool m_presentWanted = true;  // exposed, resized, focus back: show the frame again
  bool m_drew = false;
  bool m_presented = false;
  bool m_headless = false;  // a video driver without input that SDL cannot wait on
  bool m_held = false;      // waitUntil() took an event that handleEvents() has not
  SDL_Event m_heldEvent{};
};

}  // namespace sdl2
