// X protocol errors that do not end the app; see x_errors.h.
#include "x_errors.h"

#include <SDL.h>

#include <cstring>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#endif

namespace sdl2 {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

namespace {

std::atomic<int> g_reported{0};

int reportError(Display*, XErrorEvent* e) {
  // A handful of lines: a refused request repeated in a loop must not flood
  // stderr.
  if (g_reported.fetch_add(1) < 5) {
    std::fprintf(stderr, "shotboard: the X server refused a request (error %d, request %d.%d)\n",
                 e->error_code, e->request_code, e->minor_code);
  }
  return 0;
}

}  // namespace

bool keepGoingOnXErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  // The library SDL loaded (no new copy of it: a second libX11 would keep a
  // handler of its own).
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
  if (set) set(reportError);
  dlclose(x11);  // SDL still holds it
  return set != nullptr;
}

#else

bool keepGoingOnXErrors() {
  return false;
}

#endif

}  // namespace sdl2
