// The desktop host: command-line options and the main loop that drives the
// backend (backend.h). Frames run when the backend asks for one (at most 60 a
// second, and at the moment a timer falls due); in between the loop sleeps
// until then or until an event arrives, so an idle app costs next to nothing.
//
// Limits: those of the backend: one window, the content area chosen once at
// start (a resize only changes the letterbox).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdl2/backend.h"

namespace sdl2 {

// Parses --window WxH, --model NAME and --screen WxH (also as --flag=value) and
// at most one picture path (a word without a leading dash, or any after "--").
// Sizes are positive whole numbers up to 16384. Nullopt with `error` set on an
// unknown flag, a missing value, a bad size or a second picture.
std::optional<Options> tryParseArgs(const std::vector<std::string>& args, std::string& error);

// As tryParseArgs over argv[1..]; a bad argument prints the problem and the usage
// on stderr and exits with code 2; --help prints the usage and exits with 0.
Options parseArgs(int argc, char** argv);

// One turn of the main loop: routes the pending events, runs a frame if one is
// due, then sleeps until the next is due or an event arrives. False once the
// window was asked to close.
bool loopOnce(Backend& backend);

// Opens the window, sets the runtime's content area from app.configure, calls
// app.start and runs the main loop until the window is closed. Returns the
// process exit code (1 when SDL or the window cannot start).
int run(const Options& options, const App& app);

}  // namespace sdl2
