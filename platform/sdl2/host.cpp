// The desktop host: options, window, services and the main loop; see host.h.
#include "host.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "alert.h"
#include "assets.h"
#include "audio.h"
#include "capture.h"
#include "device.h"
#include "fonts.h"
#include "frame_target.h"
#include "input.h"
#include "note_box.h"
#include "photo_library.h"
#include "pictures.h"
#include "renderer.h"
#include "scene_signature.h"

namespace sdl2 {

namespace {

const char* const kUsage =
    "usage: shotboard [--window WxH] [--model NAME] [--screen WxH]\n"
    "  --window WxH   window size in pixels (default 1024x640)\n"
    "  --model NAME   device model the content area is chosen for (default: the platform)\n"
    "  --screen WxH   screen size in pixels for that choice (default: the window's)\n";

// The whole string has to be one decimal number. std::from_chars stops at the first character it
// cannot use, so "1024px" leaves ptr short of end and is refused, as are an empty string, a
// leading space or plus sign, and a value too big for int. The range is checked only after out is
// written: "-5" returns false but leaves -5 there, so out means nothing after a failure.
bool parseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end && out > 0 && out <= 16384;
}

// Splits at the first x, so "1024x640" gives 1024 and 640, while "800x600x2" fails because "600x2"
// is not a number. When only the height is bad, w has already been changed; tryParseArgs then
// drops its whole Options.
bool parseSize(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h);
}

// SDL and its libraries, started in order and shut down in reverse.
struct Libraries {
  // Stays false unless both SDL and SDL_ttf start; run() checks it before using either.
  bool ok = false;
  Libraries() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      std::fprintf(stderr, "shotboard: cannot start SDL: %s\n", SDL_GetError());
      return;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
      std::fprintf(stderr, "shotboard: cannot start SDL_ttf: %s\n", TTF_GetError());
      return;
    }
    ok = true;
  }
  // Also runs after a failed start, since the constructor returns normally instead of throwing.
  // SDL_ttf may then not be running, hence the test before TTF_Quit.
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

// Milliseconds since start, with fractions. At a counter frequency of 10 MHz perMs is 10000, so
// 160000 ticks give 16 ms. The frequency does not change while the program runs, so it is read
// once.
double clockMs(Uint64 start) {
  static const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
  return static_cast<double>(SDL_GetPerformanceCounter() - start) / perMs;
}

}  // namespace

// Stops at the first bad argument, with error set and no options returned. A flag given twice
// keeps its last value.
std::optional<Options> tryParseArgs(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool inlineValue = false;
    // Only the first equals sign splits, so "--model=a=b" gives the name "a=b".
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    if (flag != "--window" && flag != "--model" && flag != "--screen") {
      error = "unknown argument \"" + args[i] + "\"";
      return std::nullopt;
    }
    // An inline value counts even when empty: "--window=" fails in parseSize and does not swallow
    // the next argument.
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return std::nullopt;
      }
      // Steps past the value so that the loop does not read it as a flag. It is taken as it
      // stands, even if it begins with dashes.
      value = args[++i];
    }
    if (flag == "--model") {
      if (value.empty()) {
        error = "--model needs a name";
        return std::nullopt;
      }
      o.model = value;
    } else if (!parseSize(value, flag == "--window" ? o.windowW : o.screenW,
                          flag == "--window" ? o.windowH : o.screenH)) {
      error = flag + " wants WIDTHxHEIGHT in pixels (1 to 16384), not \"" + value + "\"";
      return std::nullopt;
    }
  }
  return o;
}

// Returns only with usable options: help exits with 0, a bad argument with 2. Help is looked for
// first, so it wins over errors anywhere on the line.
Options parseArgs(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
  }
  std::string error;
  std::optional<Options> o = tryParseArgs(args, error);
  if (!o) {
    std::fprintf(stderr, "shotboard: %s\n%s", error.c_str(), kUsage);
    std::exit(2);
  }
  return *o;
}

// The order of the locals is their lifetime: they are destroyed in reverse, so whatever holds
// textures goes before the renderer, the renderer before the window, and the libraries last.
int run(const Options& options, const App& app) {
  Libraries libraries;
  if (!libraries.ok) return 1;

  std::unique_ptr<SDL_Window, WindowDeleter> window(
      SDL_CreateWindow("Shotboard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowW,
                       options.windowH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) {
    std::fprintf(stderr, "shotboard: cannot open the window: %s\n", SDL_GetError());
    return 1;
  }
  // SDL starts with text input on; the note box turns it on while it has the
  // focus, so that no input method pops up over the board.
  SDL_StopTextInput();
  // Index -1 keeps SDL's draw batching on; SDL_RENDER_DRIVER may pick the driver.
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
      SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC));
  // Each retry asks for less: first without vertical sync, then without render targets too.
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
  if (!renderer) {
    std::fprintf(stderr, "shotboard: cannot draw in the window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* r = renderer.get();

  std::string basePath;
  if (char* base = SDL_GetBasePath()) {
    basePath = base;
    SDL_free(base);
  }
  const std::string root = findAssetRoot(basePath);

  int drawableW = 0, drawableH = 0;
  SDL_GetRendererOutputSize(r, &drawableW, &drawableH);
  Device device(options.model.empty() ? SDL_GetPlatform() : options.model,
                options.screenW > 0 ? options.screenW : drawableW,
                options.screenH > 0 ? options.screenH : drawableH);

  Pictures pictures(r, root);
  // Must stay declared before noteFont: fonts are opened over the file bytes held in here, without
  // a copy, so noteFont has to be closed first.
  Fonts fonts(r, root + "fonts/DejaVuSans.ttf", root + "fonts/DejaVuSans-Bold.ttf");
  Audio audio(root);
  NoteBox noteBox(window.get());
  // The note box sets its own font size; it gets a font of its own.
  std::unique_ptr<TTF_Font, FontDeleter> noteFont(fonts.openRegular(28));
  Alert alert(window.get());
  FrameTarget frame(r);
  PhotoLibrary library;
  Capture capture(frame, [&library](std::vector<std::uint8_t> rgb, int w, int h,
                                    std::function<void(core::CaptureResult)> done) {
    library.savePngAsync(std::move(rgb), w, h,
                         [done = std::move(done)](const core::CaptureResult& res) { done(res); });
  });
  Console console;
  core::Services services{pictures, fonts, audio, noteBox, alert, capture, device, console};

  core::Runtime runtime(services);
  runtime.content = app.configure ? app.configure(device)
                                  : core::chooseContentArea(device.model(), device.pixelWidth(),
                                                            device.pixelHeight());
  // Read once; a later change of runtime.content does not reach the viewport.
  const double contentW = runtime.content.width(), contentH = runtime.content.height();

  Renderer draw(r, pictures, fonts);
  Viewport vp = viewportOf(window.get(), r, contentW, contentH);
  InputTranslator input;
  // The note box sees events before the board, as a native text box would.
  input.offer = [&noteBox, &vp](const SDL_Event& e) {
    return noteBox.handleEvent(e, vp.box, static_cast<double>(vp.drawableWidth) / vp.windowWidth);
  };
  std::vector<Touch> touches;

  const Uint64 start = SDL_GetPerformanceCounter();
  if (app.start) app.start(runtime);

  // Taken after app.start, so that time spent there does not count as lag.
  double nextFrame = clockMs(start);
  std::uint64_t drawnSignature = 0;
  bool running = true;
  while (running) {
    vp = viewportOf(window.get(), r, contentW, contentH);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Later events of the same batch are then mapped with the new size.
        vp = viewportOf(window.get(), r, contentW, contentH);
      }
      if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
        // The texture's contents are lost on a reset, even though the scene's signature may be
        // unchanged.
        frame.invalidate();
      }
      touches.clear();
      input.translate(e, vp, touches);
      for (const Touch& t : touches) runtime.touch(t.phase, t.x, t.y, t.id);
      if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // The rest of the queue is still handled and one last frame drawn before the loop ends.
        running = false;
      }
    }

    library.pump();
    runtime.frame(clockMs(start));

    // Redraw only what changed since the last frame drawn; an idle screen is
    // shown again from the frame texture.
    const std::uint64_t signature = sceneSignature(runtime.display, vp.box, vp.drawableWidth,
                                                   vp.drawableHeight, device.background());
    if (signature != drawnSignature || !frame.holds(vp.drawableWidth, vp.drawableHeight)) {
      frame.begin(device.background());
      draw.draw(runtime.display, vp.box);
      drawnSignature = signature;
    }
    frame.finish();
    // Above everything, and outside the frame texture: like a native text box, the
    // note box is not part of screen captures.
    noteBox.render(r, vp.box, noteFont.get());
    SDL_RenderPresent(r);
    // May destroy text textures, so it comes after the frame's drawing.
    fonts.endFrame();

    // Pace to 60 frames a second; after a long stall (a modal alert, a slow
    // frame) start counting afresh instead of racing to catch up.
    nextFrame += core::Runtime::kFrameMs;
    const double now = clockMs(start);
    // With frames of about 16.7 ms, being 33 ms late is made up by passes without a delay; being
    // 83 ms late resets the schedule to now.
    if (now - nextFrame > 4 * core::Runtime::kFrameMs) nextFrame = now;
    // The test also keeps a negative difference from becoming a huge unsigned delay.
    if (nextFrame > now) SDL_Delay(static_cast<Uint32>(nextFrame - now));
  }
  noteBox.releaseTextures();
  return 0;
}

}  // namespace sdl2
