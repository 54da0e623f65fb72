// The desktop backend without its loop; see backend.h.
#include "backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include "alert.h"
#include "assets.h"
#include "audio.h"
#include "device.h"
#include "input.h"
#include "sdl2/desktop/page.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/files/sketch_library.h"
#include "sdl2/pictures/picture_sketch.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/render/capture.h"
#include "sdl2/render/frame_check.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/offscreen_drawing.h"
#include "sdl2/render/renderer.h"
#include "sdl2/render/scene_signature.h"
#include "sdl2/text/fonts.h"
#include "sdl2/text/note_box.h"
#include "worker.h"
#include "x_errors.h"

namespace sdl2 {

namespace {

// In a browser nothing is heard before the user's first touch, and making the
// audio context costs start-up time: there the device opens after the first
// frame. A desktop opens it at once (its sounds decode on threads meanwhile).
#if defined(__EMSCRIPTEN__)
constexpr Audio::Open kAudioOpens = Audio::Open::Later;
#else
constexpr Audio::Open kAudioOpens = Audio::Open::Now;
#endif

// Why no window can be opened, naming the display the user's environment names.
std::string noWindowReason(const char* sdlError) {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string why;
  if (x11 && *x11) {
    why = std::string("cannot open a window on display ") + x11;
  } else if (wayland && *wayland) {
    why = std::string("cannot open a window on Wayland display ") + wayland;
  } else {
    why = "cannot open a window: no display is set (DISPLAY or WAYLAND_DISPLAY)";
  }
  if (sdlError && *sdlError) why += std::string(" (") + sdlError + ")";
  return why;
}

#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
// SDL's large blocks (texture pixels, the frame, decoded pictures) asked for
// in whole huge pages where the kernel offers them: a fresh 10 MB picture
// otherwise costs 2,500 page faults the first time it is written, which at
// start-up took longer than decoding it. Only the whole huge pages inside a
// block are marked, so a block's tail never takes a huge page it would not
// fill. Every block is still the C library's, so free and realloc treat all
// blocks alike.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = kHugePage;

void* allocate(std::size_t size) {
  if (size < kHugeFrom) return std::malloc(size);
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
  madvise(p, size / kHugePage * kHugePage, MADV_HUGEPAGE);
  return p;
}

void* allocateZeroed(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  if (count * size < kHugeFrom) return std::calloc(count, size);
  void* p = allocate(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

void* reallocate(void* p, std::size_t size) {
  return std::realloc(p, size);
}
void release(void* p) {
  std::free(p);
}
#endif

// SDL and its libraries, started in order and shut down in reverse.
struct Libraries {
  bool ok = false;
  Libraries() {
#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
    static const bool hugeBlocks =
        SDL_SetMemoryFunctions(allocate, allocateZeroed, reallocate, release) == 0;
    (void)hugeBlocks;
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "shotboard: %s\n", noWindowReason(SDL_GetError()).c_str());
      return;
    }
    // SDL falls back to a driver that shows nothing when no display answers:
    // the app would run unseen. That is only right when it was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
      std::fprintf(stderr, "shotboard: %s\n", noWindowReason(nullptr).c_str());
      return;
    }
    // A request the X server refuses (a clipboard write too large for it) is
    // reported, not the end of the app.
    keepGoingOnXErrors();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
      std::fprintf(stderr, "shotboard: cannot start SDL_ttf: %s\n", TTF_GetError());
      return;
    }
    ok = true;
  }
  ~Libraries() {
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }
};

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct FontDeleter {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

constexpr const char* kRegularFont = "fonts/DejaVuSans.ttf";
constexpr const char* kBoldFont = "fonts/DejaVuSans-Bold.ttf";

std::string assetRoot() {
  std::string basePath;
  if (char* base = SDL_GetBasePath()) {
    basePath = base;
    SDL_free(base);
  }
  return findAssetRoot(basePath);
}

}  // namespace

// Everything the backend holds, in the order it is made; members are destroyed
// in reverse, so the textures go before the renderer and SDL stops last.
struct Backend::Parts {
  Parts(std::unique_ptr<Libraries> libs, SDL_Window* w, SDL_Renderer* r, const Options& options,
        const App& app, const Overrides& overrides, std::string assets,
        std::unique_ptr<FontFileAhead> regularFont, std::unique_ptr<SketchLibrary> sketchBook)
      : libraries(std::move(libs)),
        window(w),
        renderer(r),
        root(std::move(assets)),
        device(deviceFor(options)),
        content(app.configure ? app.configure(device)
                              : core::chooseContentArea(device.model(), device.pixelWidth(),
                                                        device.pixelHeight())),
        pictures(r, root),
        picturesStarted(startFirstPictures()),
        fonts(r, root + kRegularFont, root + kBoldFont, std::move(regularFont)),
        audio(root, kAudioOpens),
        noteBox(w),
        noteFont(fonts.openRegular(28)),
        alert(r, pictures, fonts, 0, 0),
        frame(r),
        capture(
            frame,
            [this](std::vector<std::uint8_t> rgb, int width, int height, std::string sketch,
                   std::function<void(core::CaptureResult)> done) {
              library.savePngAsync(
                  std::move(rgb), width, height,
                  [done = std::move(done)](const core::CaptureResult& res) { done(res); },
                  std::move(sketch));
            },
            [this] { return library.pending(); }),
        sketchLibrary(std::move(sketchBook)),
        drawing(r, pictures, fonts,
                [this](std::vector<std::uint8_t> rgb, int width, int height, std::string sketch,
                       std::function<void(const core::CaptureResult&)> done) {
                  library.savePngAsync(std::move(rgb), width, height, std::move(done),
                                       std::move(sketch));
                }),
        services{pictures,
                 fonts,
                 audio,
                 noteBox,
                 overrides.alerts ? *overrides.alerts : alert,
                 capture,
                 device,
                 console,
                 pictureSketches,
                 worker,
                 overrides.library ? *overrides.library : *sketchLibrary,
                 drawing,
                 page},
        runtime(services),
        draw(r, pictures, fonts) {
    runtime.content = content;
    contentW = runtime.content.width();
    contentH = runtime.content.height();
    alert.setContentSize(contentW, contentH);
    vp = viewportOf(window.get(), renderer.get(), contentW, contentH);
    runtime.setScreen(core::screenBounds(vp.box, vp.drawableWidth, vp.drawableHeight));
    // A copy or paste the note box refuses is said in the alert sheet.
    noteBox.setRefusalListener([this](const std::string& title, const std::string& message) {
      services.alerts.show(title, message, {"OK"});
    });
    // The note box sees events before the board, as a native text box would.
    input.offer = [this](const SDL_Event& e) {
      return noteBox.handleEvent(e, vp.box, static_cast<double>(vp.drawableWidth) / vp.windowWidth);
    };
  }
  ~Parts() { noteBox.releaseTextures(); }

  // While an alert sheet shows, nothing reaches the board: a touch that was down
  // when it appeared is cancelled, once, before any later event is routed.
  void cancelTouchesUnderSheet() {
    if (!alert.active() || (!input.mouseDown() && input.fingersDown() == 0)) return;
    touches.clear();
    input.cancelAll(touches);
    for (const Touch& t : touches) runtime.touch(t.phase, t.x, t.y, t.id);
  }

  // The first screen's pictures decode on threads while the rest of the
  // backend is made and the app starts, at the scale the first frame draws
  // them at.
  // Each is decoded only in the part the window shows (the letterbox bands
  // too), as the first frame draws it; a later draw that shows more decodes
  // it whole.
  bool startFirstPictures() {
    const Viewport first =
        viewportOf(window.get(), renderer.get(), content.width(), content.height());
    const core::Letterbox& lb = first.box;
    const core::Bounds screen = core::screenBounds(lb, first.drawableWidth, first.drawableHeight);
    for (const core::FirstPicture& pic : content.firstPictures) {
      pictures.decodeInPart(pic.path);
      const core::Bounds& b = pic.box;
      const double w = b.right - b.left, h = b.bottom - b.top;
      if (!(w > 0) || !(h > 0)) {
        pictures.prefetch(pic.path, lb.scale);
        continue;
      }
      Pictures::Need need;
      need.left = std::clamp((screen.left - b.left) / w, 0.0, 1.0);
      need.top = std::clamp((screen.top - b.top) / h, 0.0, 1.0);
      need.right = std::clamp((screen.right - b.left) / w, 0.0, 1.0);
      need.bottom = std::clamp((screen.bottom - b.top) / h, 0.0, 1.0);
      need.drawnW = w * lb.scale;
      need.drawnH = h * lb.scale;
      const double x = lb.offsetX + b.left * lb.scale, y = lb.offsetY + b.top * lb.scale;
      need.wholePixels = x == std::floor(x) && y == std::floor(y);
      pictures.prefetch(pic.path, lb.scale, &need);
    }
    return !content.firstPictures.empty();
  }

  Device deviceFor(const Options& options) {
    int drawableW = 0, drawableH = 0;
    SDL_GetRendererOutputSize(renderer.get(), &drawableW, &drawableH);
    return Device(options.model.empty() ? SDL_GetPlatform() : options.model,
                  options.screenW > 0 ? options.screenW : drawableW,
                  options.screenH > 0 ? options.screenH : drawableH);
  }

  std::unique_ptr<Libraries> libraries;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
  std::string root;
  Device device;
  core::ContentArea content;  // what app.configure chose
  Pictures pictures;
  bool picturesStarted = false;
  Fonts fonts;
  Audio audio;
  NoteBox noteBox;
  // The note box sets its own font size; it gets a font of its own.
  std::unique_ptr<TTF_Font, FontDeleter> noteFont;
  AlertSheet alert;
  FrameTarget frame;
  PhotoLibrary library;
  Capture capture;
  Console console;
  PictureSketchReader pictureSketches;
  Worker worker;
  std::unique_ptr<SketchLibrary> sketchLibrary;
  OffscreenDrawing drawing;
  Page page;
  core::Services services;
  core::Runtime runtime;
  Renderer draw;
  SceneSignature signature;
  double contentW = 0, contentH = 0;
  Viewport vp;
  InputTranslator input;
  std::vector<Touch> touches;
};

Backend::Backend(const Options& options, const App& app, const Overrides& overrides)
    : m_app(app), m_openPath(options.openPath), m_openLink(options.openLink) {
  // The first screen's text needs the regular face: its file is read while
  // SDL starts and the window and renderer are made.
  std::string root = assetRoot();
  auto regularFont = std::make_unique<FontFileAhead>(root + kRegularFont, Fonts::kMaxFontBytes);
  // So is the sketch changed last, for "Continue": the library reads it and
  // the app's reader parses and checks it on the library's thread meanwhile.
  std::unique_ptr<SketchLibrary> sketchLibrary;
  if (!overrides.library) {
    sketchLibrary = std::make_unique<SketchLibrary>(SketchLibrary::Options{
        SketchLibrary::dataFolder(), SketchLibrary::stateFolder(), app.readKept, app.nameSketch});
  }
  auto libraries = std::make_unique<Libraries>();
  if (!libraries->ok) return;
  std::unique_ptr<SDL_Window, WindowDeleter> window(
      SDL_CreateWindow("Shotboard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowW,
                       options.windowH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) {
    std::fprintf(stderr, "shotboard: cannot open the window: %s\n", SDL_GetError());
    return;
  }
  // SDL starts with text input on; the note box turns it on while it has the
  // focus, so that no input method pops up over the board.
  SDL_StopTextInput();
  // Index -1 keeps SDL's draw batching on; SDL_RENDER_DRIVER may pick the driver.
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
      SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
  if (!renderer) {
    std::fprintf(stderr, "shotboard: cannot draw in the window: %s\n", SDL_GetError());
    return;
  }
  m_parts = std::make_unique<Parts>(std::move(libraries), window.release(), renderer.release(),
                                    options, app, overrides, std::move(root),
                                    std::move(regularFont), std::move(sketchLibrary));
  const char* driver = SDL_GetCurrentVideoDriver();
  m_headless =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  // A finished save, a file read and checked off the event thread or the
  // library's answer wake the loop from its sleep, so that the result shows at once.
  m_wakeEvent = SDL_RegisterEvents(1);
  if (m_wakeEvent != static_cast<std::uint32_t>(-1)) {
    auto wake = [type = m_wakeEvent] {
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    };
    m_parts->library.setOnFinished(wake);
    m_parts->worker.setOnFinished(wake);
    if (m_parts->sketchLibrary) m_parts->sketchLibrary->setOnFinished(wake);
  }
  if (const std::optional<FrameCheck::Reference> reference = FrameCheck::asked()) {
    m_check = std::make_unique<FrameCheck>(m_parts->renderer.get(), m_parts->pictures,
                                           m_parts->fonts, FrameCheck::askedFolder(), *reference);
  }
  m_start = SDL_GetPerformanceCounter();
}

Backend::~Backend() {
  if (m_check) std::fprintf(stderr, "%s\n", m_check->summary().c_str());
}

void Backend::start() {
  if (m_app.start) m_app.start(m_parts->runtime);
  if (m_app.open && !m_openPath.empty()) m_app.open(m_parts->runtime, m_openPath);
  if (m_app.openLink && !m_openLink.empty()) m_app.openLink(m_parts->runtime, m_openLink);
}

void Backend::openFile(const std::string& path) {
  if (m_app.open) m_app.open(m_parts->runtime, path);
}

void Backend::openLink(const std::string& link) {
  if (m_app.openLink) m_app.openLink(m_parts->runtime, link);
}

double Backend::clockMs() const {
  static const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
  return static_cast<double>(SDL_GetPerformanceCounter() - m_start) / perMs;
}

bool Backend::handleEvents() {
  Parts& p = *m_parts;
  SDL_Window* window = p.window.get();
  SDL_Renderer* r = p.renderer.get();
  auto measure = [&] {
    p.vp = viewportOf(window, r, p.contentW, p.contentH);
    // The app sees the whole window in its own units (its backdrop fills it).
    p.runtime.setScreen(core::screenBounds(p.vp.box, p.vp.drawableWidth, p.vp.drawableHeight));
  };
  measure();
  SDL_Event e;
  while (takeHeld(e) || SDL_PollEvent(&e)) {
    // Any event may change what is drawn: the next frame slot looks.
    m_eventsSinceFrame = true;
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          measure();
          m_presentWanted = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          // What the window shows may be gone or stale: show the frame again.
          m_presentWanted = true;
          break;
        default:
          break;
      }
    }
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
      // The frame texture and the renderer's caches lost what they held.
      invalidateFrame();
      p.draw.dropCaches();
      m_presentWanted = true;
    }
    if (e.type == SDL_DROPFILE) {
      const std::string path = e.drop.file ? e.drop.file : "";
      SDL_free(e.drop.file);
      // Between events, never inside a touch: the app may build a fresh board.
      if (m_app.open && !path.empty()) m_app.open(p.runtime, path);
      continue;
    }
    p.cancelTouchesUnderSheet();
    // The alert sheet sees events before the note box and the board.
    if (p.alert.handleEvent(e, p.vp)) {
      // A sheet shows: its keys are its own, so no shortcut acts under it.
    } else if (std::optional<core::Shortcut> s = shortcutOf(e, p.noteBox.hasFocus())) {
      p.runtime.shortcut(*s);
    } else if (std::optional<Wheel> w = wheelOf(e, p.vp)) {
      p.runtime.wheel(w->x, w->y, w->dy);
    } else {
      p.touches.clear();
      p.input.translate(e, p.vp, p.touches);
      for (const Touch& t : p.touches) p.runtime.touch(t.phase, t.x, t.y, t.id);
      p.cancelTouchesUnderSheet();
    }
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      return false;
    }
  }
  return true;
}

void Backend::frame(double nowMs) {
  Parts& p = *m_parts;
  SDL_Renderer* r = p.renderer.get();
  // The grid of frame slots: one every frame period; after an idle stretch or a
  // stall (a modal alert, a slow frame) it starts afresh from this frame
  // instead of racing to catch up. A frame before its slot (a timer between
  // slots) leaves the grid as it is.
  if (!m_framed || nowMs - m_nextSlot > 4 * core::Runtime::kFrameMs) {
    m_nextSlot = nowMs + core::Runtime::kFrameMs;
  } else if (nowMs >= m_nextSlot) {
    m_nextSlot += core::Runtime::kFrameMs;
  }
  m_framed = true;
  // What the app sees changed since the last frame: the followers owe a run.
  // A frame drawn anew counts too, for what the followers did in it may be
  // what another follows.
  if (m_eventsSinceFrame || m_presentWanted || m_drew || p.library.hasFinished() ||
      p.worker.hasFinished() || (p.sketchLibrary && p.sketchLibrary->hasFinished())) {
    p.runtime.noteChange();
  }
  m_eventsSinceFrame = false;
  // An audio opened later opens once the first picture is up, so that making
  // the audio context and decoding the sounds do not hold that picture back.
  if (m_presents > 0) p.audio.open();
  p.library.pump();
  // What was read off the event thread reaches the app here, between its frames.
  if (p.sketchLibrary) p.sketchLibrary->pump();
  p.worker.pump();
  p.runtime.frame(nowMs);
  p.cancelTouchesUnderSheet();

  // Redraw only what changed since the last frame drawn; present only when the
  // window would show something else than it does.
  const Viewport& vp = p.vp;
  const std::uint64_t signature = p.signature(p.runtime.display, vp.box, vp.drawableWidth,
                                              vp.drawableHeight, p.device.background());
  m_drew = signature != m_drawnSignature || !p.frame.holds(vp.drawableWidth, vp.drawableHeight);
  if (m_drew) {
    // The frame texture still holds the frame drawn last (nothing else began
    // one since): only what changed is drawn over it.
    const bool retained =
        p.frame.holds(vp.drawableWidth, vp.drawableHeight) && p.frame.begun() == m_drawnBegun;
    p.frame.begin(p.device.background(), false);
    m_drawnBegun = p.frame.begun();
    p.draw.drawFrame(p.runtime.display, vp.box, p.device.background(), retained);
    m_drawnSignature = signature;
    m_drawnWay = DrawCache::wayName(p.draw.lastWay());
  }
  m_presented = m_drew || m_presentWanted || p.noteBox.drawState(vp.box) != m_presentedNote ||
                p.alert.revision() != m_presentedSheet;
  if (m_presented) {
    p.frame.finish();
    // Above everything, and outside the frame texture: like a native text box,
    // the note box is not part of screen captures.
    p.noteBox.render(r, vp.box, p.noteFont.get());
    // The alert sheet above everything, and likewise not part of captures.
    p.alert.render(vp);
    // Taken after drawing: render() restarts the caret's blink after an edit.
    m_presentedNote = p.noteBox.drawState(vp.box);
    m_presentedSheet = p.alert.revision();
    m_presentWanted = false;
    present();
    // After the present, so that the check does not hold the frame back; the
    // frame texture still holds it (the overlays went onto the window only).
    if (m_check) {
      m_check->check(p.frame, p.runtime.display, vp.box, p.device.background(), m_presents,
                     m_drawnWay);
    }
  }
  p.fonts.endFrame();
  m_settled = !p.runtime.stirredLastFrame() && !m_drew;
}

bool Backend::takeHeld(SDL_Event& e) {
  if (!m_held) return false;
  e = m_heldEvent;
  m_held = false;
  return true;
}

void Backend::present() {
  SDL_RenderPresent(m_parts->renderer.get());
  ++m_presents;
}

double Backend::nextFrameAt() const {
  const Parts& p = *m_parts;
  if (!m_framed) return 0;  // the first frame: at once
  const core::Runtime& rt = p.runtime;
  // Work that runs every frame, followers that are still settling, or work
  // that waits to be looked at: the next slot.
  if (rt.frames.count(core::Duty::Always) > 0 || (rt.frames.count() > 0 && !m_settled) ||
      rt.tweens.count() > 0 || m_eventsSinceFrame || m_presentWanted || p.library.hasFinished() ||
      p.worker.hasFinished() || (p.sketchLibrary && p.sketchLibrary->hasFinished()) ||
      p.noteBox.drawState(p.vp.box) != m_presentedNote || p.alert.revision() != m_presentedSheet) {
    return m_nextSlot;
  }
  // Otherwise only the clock changes anything: the next timer (not a follower
  // that has run since the last change), the caret's blink.
  double next = rt.timers.nextDueAtRest();
  const double blink = p.noteBox.msToNextChange();
  if (blink >= 0) next = std::min(next, clockMs() + blink);
  return next;
}

void Backend::waitUntil(double untilMs) {
  if (m_held) return;
  const double wait = untilMs - clockMs();
  if (!(wait > 0)) return;
  // Whole milliseconds, rounded up: never woken before the moment. The event
  // that wakes it is taken from the queue (SDL counts its own poll marker as a
  // waiting event when asked to leave events queued) and handled first by the
  // next handleEvents(), so the order of events is kept.
  if (m_headless) {
    // The headless drivers cannot wait for an event: SDL would poll them every
    // millisecond. They have no input of their own, so the loop sleeps in steps
    // of up to 10 ms and looks for events (other threads' wake-ups) between them.
    for (double left = wait; left > 0; left = untilMs - clockMs()) {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, 10.0)));
      if (SDL_PollEvent(&m_heldEvent) == 1) {
        m_held = true;
        return;
      }
    }
    return;
  }
  const int ms = std::isinf(wait) ? -1 : static_cast<int>(std::ceil(std::min(wait, 3.6e6)));
  m_held = SDL_WaitEventTimeout(&m_heldEvent, ms) == 1;
}

void Backend::invalidateFrame() {
  m_parts->frame.invalidate();
}

void Backend::picturesAdded() {
  if (!m_parts->pictures.refresh()) return;
  m_parts->draw.dropCaches();
  m_parts->frame.invalidate();
  m_presentWanted = true;
}

core::Runtime& Backend::runtime() {
  return m_parts->runtime;
}
const core::Letterbox& Backend::letterbox() const {
  return m_parts->vp.box;
}
core::Color Backend::background() const {
  return m_parts->device.background();
}
SDL_Window* Backend::window() {
  return m_parts->window.get();
}
SDL_Renderer* Backend::renderer() {
  return m_parts->renderer.get();
}
FrameTarget& Backend::frameTarget() {
  return m_parts->frame;
}
Renderer& Backend::drawer() {
  return m_parts->draw;
}
Pictures& Backend::pictures() {
  return m_parts->pictures;
}
Fonts& Backend::fonts() {
  return m_parts->fonts;
}
PhotoLibrary& Backend::library() {
  return m_parts->library;
}
AlertSheet& Backend::alertSheet() {
  return m_parts->alert;
}
const NoteBox& Backend::noteBox() const {
  return m_parts->noteBox;
}
Worker& Backend::worker() {
  return m_parts->worker;
}

}  // namespace sdl2
