// The desktop host: command-line options, the window, the services and the main
// loop that drives the core runtime at 60 frames a second.
//
// Per frame: SDL events are translated to touches and routed, the photo library
// delivers finished saves, runtime.frame() runs timers, per-frame callbacks and
// tweens and frees removed objects, then the display is drawn letterboxed into
// the frame texture (only when something drawn changed: scene_signature.h),
// copied to the window with the note box above it, and presented. Frames are paced by the clock
// (vsync too where the renderer has it), so an idle app sleeps between frames rather than spinning.
//
// Limits: one window; the content area is chosen once at start and never again
// (a resize only changes the letterbox).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content_area.h"
#include "runtime.h"
#include "services.h"

namespace sdl2 {

struct Options {
  int windowW = 1024, windowH = 640;
  std::string model;             // empty: the platform's name
  int screenW = 0, screenH = 0;  // 0: the window's drawable size
};

// Parses --window WxH, --model NAME and --screen WxH (also as --flag=value).
// Sizes are positive whole numbers up to 16384. Nullopt with `error` set on an
// unknown flag, a missing value or a bad size.
std::optional<Options> tryParseArgs(const std::vector<std::string>& args, std::string& error);

// As tryParseArgs over argv[1..]; a bad argument prints the problem and the usage
// on stderr and exits with code 2; --help prints the usage and exits with 0.
Options parseArgs(int argc, char** argv);

// The app's two entry points, passed in so that this library knows nothing of
// the app: the content-area choice for a device, and the start that shows the
// first screen.
struct App {
  std::function<core::ContentArea(const core::DeviceService&)> configure;
  std::function<void(core::Runtime&)> start;
};

// Opens the window, sets the runtime's content area from app.configure, calls
// app.start and runs the main loop until the window is closed. Returns the
// process exit code (1 when SDL or the window cannot start).
int run(const Options& options, const App& app);

}  // namespace sdl2
