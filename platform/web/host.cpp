// The web host: the browser's main loop drives the same backend as the desktop.
// Before the first frame it reads the device from the browser, waits for the
// title screen's pictures of the variant the page loads for it and for the
// stored state folder, and only then makes the backend, so that the title is
// never drawn from a smaller variant than the screen asks for and the app finds
// what it stored last time. The other pictures arrive after the first frame;
// a picture drawn before its variant came is drawn anew from it then.
//
// The loop sleeps as the desktop's does: after a frame, when the backend wants
// none at the next display refresh (nothing moves, no tween, no event waiting),
// the browser's main loop is paused, with a browser timeout for the next due
// timer or caret blink, if any. Whatever can change the screen wakes it: an SDL
// event (input, resize, focus; SDL's browser handlers run outside the loop and
// push them, which an event watch sees), a finished save, a picture pack
// arriving or the page asking (shotboard_web_wake). Idle, the page runs no
// frame callbacks at all, and the browser's audio is suspended while no sound
// plays (a sound that ends wakes the loop to say so).
#include "sdl2/desktop/host.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sdl2/alert.h"
#include "sdl2/render/frame_check.h"
#include "text_bridge.h"
#include "web_js.h"
#include "web_rules.h"

namespace sdl2 {

namespace {

struct WebHost {
  Options options;
  App app;
  std::unique_ptr<Backend> backend;
  web::TextBridge bridge;
  bool failed = false;
  bool shown = false;                 // the first frame was presented
  int picturesAdded = 0;              // later picture packs taken in
  std::vector<std::string> variants;  // the picture variants the page loads
  bool asleep = false;                // the browser's main loop is paused
  bool inStep = false;                // inside step(): a wake-up only keeps the loop running
  bool wakeAsked = false;             // something asked for a frame during this step
  long timeout = 0;                   // the browser timeout that ends the sleep, or 0
};

WebHost* g_host = nullptr;

void onTimeout(void* arg);

// Ends the sleep: the loop runs again from the next display refresh. Within a
// step it only marks that the loop must not fall asleep after it.
void wake(WebHost& h) {
  if (h.inStep) {
    h.wakeAsked = true;
    return;
  }
  if (!h.asleep || h.failed) return;
  if (h.timeout) emscripten_clear_timeout(h.timeout);
  h.timeout = 0;
  h.asleep = false;
  emscripten_resume_main_loop();
}

void onTimeout(void* arg) {
  auto& h = *static_cast<WebHost*>(arg);
  h.timeout = 0;
  wake(h);
}

// Pauses the browser's main loop (from inside a step) until `untilMs` on the
// backend's clock, or until woken; +infinity sleeps until woken.
void sleepUntil(WebHost& h, double untilMs, double nowMs) {
  emscripten_pause_main_loop();
  h.asleep = true;
  if (std::isfinite(untilMs)) h.timeout = emscripten_set_timeout(onTimeout, untilMs - nowMs, &h);
}

// Every SDL event, as it is pushed: the loop wakes for it.
int watchEvents(void* arg, SDL_Event* e) {
  // SDL's marker of where each poll began, pushed by every poll: no news.
  if (e->type == SDL_POLLSENTINEL) return 0;
  wake(*static_cast<WebHost*>(arg));
  return 0;
}

// Makes the backend once the title's pictures and the stored state are there;
// false while they are not (or when the app cannot run here).
bool started(WebHost& h) {
  if (h.backend) return true;
  if (h.failed || !web_js::picturesReady() || !web_js::stateReady()) return false;
  // The backend reads the frame check's switch from the environment.
  if (const std::string check = web_js::checkFramesAsked(); !check.empty()) {
    setenv("SHOTBOARD_CHECK_FRAMES", check.c_str(), 1);
  }
  h.backend = std::make_unique<Backend>(h.options, h.app);
  if (!h.backend->ok()) {
    h.failed = true;
    web_js::reportFailure("The app could not start in this browser (WebGL or audio missing).");
    emscripten_cancel_main_loop();
    return false;
  }
  h.bridge.attach(h.backend.get());
  SDL_AddEventWatch(watchEvents, &h);
  // A sound that ends wakes the loop, which then lets the page stop the audio.
  Mix_ChannelFinished([](int) { wake(*g_host); });
  // The sheet is pixels on the canvas: its words go to the page's live region too.
  h.backend->alertSheet().setShownListener([](const AlertSheet::Alert& a) {
    web_js::announce(a.message.empty() ? a.title : a.title + ". " + a.message);
  });
  h.backend->start();
  return true;
}

// The desktop loop's step without its sleep: a frame is drawn only when one is due.
void advance(WebHost& h) {
  h.backend->handleEvents();
  if (const int added = web_js::picturesAdded(); added != h.picturesAdded) {
    h.picturesAdded = added;
    h.backend->picturesAdded();
  }
  // A window on a denser screen than the one the page loaded for.
  if (std::string more = web::variantToLoad(h.variants, h.backend->letterbox().scale);
      !more.empty()) {
    h.variants.push_back(more);
    web_js::addVariant(more);
  }
  const double now = h.backend->clockMs();
  if (now >= h.backend->nextFrameAt()) {
    h.backend->frame(now);
    if (!h.shown) {
      h.shown = true;
      web_js::firstFrame();
    }
  }
  h.bridge.sync();
  web_js::wantAudio(Mix_Playing(-1) > 0);
}

// The browser calls this once per display refresh while the loop is awake.
// Before the app can start there is nothing to do: the loop sleeps until the
// page says the title's pictures and the stored state are there.
void step(void* arg) {
  auto& h = *static_cast<WebHost*>(arg);
  h.inStep = true;
  h.wakeAsked = false;
  const bool running = started(h);
  if (running) advance(h);
  h.inStep = false;
  if (h.failed || h.wakeAsked) return;
  if (!running) {
    sleepUntil(h, INFINITY, 0);
    return;
  }
  // A frame wanted by the next refresh keeps the loop going; a later one is
  // waited for asleep.
  const double now = h.backend->clockMs();
  const double next = h.backend->nextFrameAt();
  if (next - now > core::Runtime::kFrameMs) sleepUntil(h, next, now);
}

}  // namespace

std::optional<Options> tryParseArgs(const std::vector<std::string>&, std::string&) {
  return Options{};
}

Options parseArgs(int, char**) {
  return Options{};
}

int run(const Options& options, const App& app) {
  // Keys reach SDL only through the canvas; while the note box is open the text
  // bridge's own field has the focus and hands its text to SDL itself.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  g_host = new WebHost{options, app};  // lives as long as the page
  const web_js::BrowserDevice d = web_js::browserDevice();
  Options& o = g_host->options;
  if (o.model.empty()) o.model = web::modelFromUserAgent(d.userAgent, d.maxTouchPoints);
  const web::ScreenPixels screen = web::screenPixels(d.screenWidth, d.screenHeight, d.pixelRatio);
  if (o.screenW <= 0 && screen.shortSide > 0) {
    o.screenW = screen.shortSide;
    o.screenH = screen.longSide;
  }
  o.windowW = d.windowWidth > 0 ? d.windowWidth : o.windowW;
  o.windowH = d.windowHeight > 0 ? d.windowHeight : o.windowH;
  const std::string variant = web::pageVariant(o.model, {o.screenW, o.screenH});
  g_host->variants = {"", variant};  // the board's plain pictures come with any variant
  o.openLink = web_js::takePageLink();
  web_js::loadPictures(variant);
  web_js::mountState();
  emscripten_set_main_loop_arg(step, g_host, 0, 1);
  return 0;
}

}  // namespace sdl2

// Called by the page from inside a touch or click handler: the events of that
// gesture are handled at once, so that a note box it opens takes the keyboard
// focus while the browser still allows a keyboard to show.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_pump() {
  using sdl2::g_host;
  if (!g_host || !g_host->backend) return;
  g_host->backend->handleEvents();
  g_host->bridge.sync();
}

// Called by the page as soon as the title's pictures and the stored state are
// there: the backend is made and the first frame drawn at once, without waiting
// for the next display refresh (which a browser may hold back while the page
// loads); the browser shows it with its next refresh.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_ready() {
  using sdl2::g_host;
  if (!g_host || g_host->backend) return;
  if (sdl2::started(*g_host)) sdl2::advance(*g_host);
  sdl2::wake(*g_host);
}

// Called by the page when something the app reads changed outside SDL's
// events (a picture pack arrived, the window or its pixel ratio changed): the
// loop runs again from the next display refresh.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_wake() {
  if (sdl2::g_host) sdl2::wake(*sdl2::g_host);
}

// A picture the page wrote into the file system (chosen with its file input,
// or dropped on it), opened as the desktop opens a dropped file.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_open_file(const char* path) {
  using sdl2::g_host;
  if (!g_host || !g_host->backend || !path) return;
  g_host->backend->openFile(path);
  sdl2::wake(*g_host);  // its reading runs between frames
}

// A link put into the page's address while the app runs (only its fragment
// changed, so the page was not loaded again).
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_open_link(const char* link) {
  using sdl2::g_host;
  if (!g_host || !g_host->backend || !link) return;
  g_host->backend->openLink(link);
  sdl2::wake(*g_host);  // its reading runs between frames
}

// The test hook: a content point in CSS pixels of the canvas, through the
// letterbox of the last frame. Writes x, y into `out`; false before the app runs.
extern "C" EMSCRIPTEN_KEEPALIVE int shotboard_web_content_to_css(double x, double y, double* out) {
  using sdl2::g_host;
  if (!g_host || !g_host->backend) return 0;
  int windowW = 0, drawableW = 0;
  SDL_GetWindowSize(g_host->backend->window(), &windowW, nullptr);
  SDL_GetRendererOutputSize(g_host->backend->renderer(), &drawableW, nullptr);
  if (windowW <= 0 || drawableW <= 0) return 0;
  const double perCss = static_cast<double>(drawableW) / windowW;
  const core::Letterbox& lb = g_host->backend->letterbox();
  out[0] = (lb.offsetX + x * lb.scale) / perCss;
  out[1] = (lb.offsetY + y * lb.scale) / perCss;
  return 1;
}

// The test hook of the frame check: frames checked and differing so far into
// `out` (two numbers); false when the check is off or the app does not run yet.
extern "C" EMSCRIPTEN_KEEPALIVE int shotboard_web_frame_check(double* out) {
  using sdl2::g_host;
  if (!g_host || !g_host->backend || !g_host->backend->frameCheck()) return 0;
  out[0] = static_cast<double>(g_host->backend->frameCheck()->checked());
  out[1] = static_cast<double>(g_host->backend->frameCheck()->differing());
  return 1;
}

// A tap the page kept (on its own drawing of the title, before the app ran),
// at a content point: a finger down and up there, as SDL would send them.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_tap(double x, double y) {
  using sdl2::g_host;
  if (!g_host || !g_host->backend) return;
  int drawableW = 0, drawableH = 0;
  SDL_GetRendererOutputSize(g_host->backend->renderer(), &drawableW, &drawableH);
  if (drawableW <= 0 || drawableH <= 0) return;
  const core::Letterbox& lb = g_host->backend->letterbox();
  for (const Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event e{};
    e.tfinger.type = type;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 0;
    e.tfinger.x = static_cast<float>((lb.offsetX + x * lb.scale) / drawableW);
    e.tfinger.y = static_cast<float>((lb.offsetY + y * lb.scale) / drawableH);
    e.tfinger.pressure = 1;
    e.tfinger.windowID = SDL_GetWindowID(g_host->backend->window());
    SDL_PushEvent(&e);
  }
}
