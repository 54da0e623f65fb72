// A refused X request is a line on stderr, not the end of the app. Xlib's own
// handler exits the process on any protocol error, such as the BadLength of a
// clipboard write larger than the server takes; SDL has no call for it, so the
// handler is put in place through the libX11 that SDL's X11 driver loaded.
//
// Limits: X11 only (nothing on other video drivers, in a browser or where
// libX11 is not loaded); errors SDL catches with handlers of its own stay
// theirs while they are set.
#pragma once

namespace sdl2 {

// After SDL_Init: on the x11 video driver, X protocol errors are reported on
// stderr (at most a few lines) and the app goes on. True when installed.
bool keepGoingOnXErrors();

}  // namespace sdl2
