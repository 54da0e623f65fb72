#include "render_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "board/board.h"
#include "board/board_scene.h"
#include "null_services.h"
#include "runtime.h"
#include "sdl2/backend.h"
#include "sdl2/render/frame_check.h"
#include "sdl2/render/renderer.h"
#include "startup/startup.h"

namespace fuzz {

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* d, std::size_t n) : m_d(d), m_n(n) {}
  bool empty() const { return m_i >= m_n; }
  std::uint8_t u8() { return m_i < m_n ? m_d[m_i++] : 0; }
  // A fraction of [0, 1] in 256 steps.
  double unit() { return u8() / 255.0; }

 private:
  const std::uint8_t* m_d;
  std::size_t m_n;
  std::size_t m_i = 0;
};

// The window sizes a step picks from: the suite's three, one pixel off them
// (fault-prone letterbox fractions), a tall one and small ones.
constexpr int kSizes[][2] = {{1024, 640}, {1025, 640}, {800, 800},  {1366, 768},
                             {667, 375},  {1023, 641}, {480, 320},  {320, 480},
                             {801, 799},  {600, 600},  {1280, 720}, {360, 640},
                             {1024, 639}, {700, 437},  {512, 320},  {999, 555}};
constexpr std::size_t kMaxSteps = 48;
constexpr int kMaxMoves = 14;

struct Process {
  nullsvc::Alerts alerts;
  nullsvc::Library library;
  std::unique_ptr<sdl2::Backend> backend;
  std::filesystem::path home;

  Process() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SHOTBOARD_CHECK_FRAMES", "1", 0);  // "fresh" may be asked for instead
    // The photo library is made with the backend: it may write only here.
    std::string pattern = (std::filesystem::temp_directory_path() / "render-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      home = pattern;
      setenv("HOME", pattern.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
      setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    }
    sdl2::Overrides overrides;
    overrides.alerts = &alerts;
    overrides.library = &library;
    backend =
        std::make_unique<sdl2::Backend>(sdl2::Options{}, sdl2::App{startup::configure}, overrides);
    if (!backend->ok() || !backend->frameCheck()) std::abort();
  }
  ~Process() {
    backend.reset();
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
  }
};

Process& process() {
  static Process p;
  return p;
}

struct Run {
  sdl2::Backend& backend;
  core::Runtime& rt;
  std::shared_ptr<board::Board> board;
  double now = 0;
  std::uint64_t differingBefore = 0;
  std::string broken;

  explicit Run(sdl2::Backend& be) : backend(be), rt(be.runtime()) {
    resize(1024, 640);
    // Every input from the same start: no cache or frame of the last one.
    backend.drawer().dropCaches();
    backend.invalidateFrame();
    rt.reset();
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    now = backend.clockMs();
    differingBefore = backend.frameCheck()->differing();
    frame();
  }
  ~Run() {
    // Nothing of this board may fire into the next input's.
    rt.reset();
  }

  board::Board& b() { return *board; }

  void frame(double ms = core::Runtime::kFrameMs) {
    if (!broken.empty()) return;
    backend.handleEvents();
    backend.frame(now += ms);
    const sdl2::FrameCheck* check = backend.frameCheck();
    if (check->differing() != differingBefore) {
      broken = "frame " + std::to_string(backend.presentCount()) +
               " differs from the display drawn from scratch";
    }
  }
  void resize(int w, int h) {
    SDL_SetWindowSize(backend.window(), w, h);
    backend.handleEvents();
  }
  core::Point at(Bytes& in) {
    // Mostly on the content, sometimes just beyond it.
    const double w = rt.content.width(), h = rt.content.height();
    return {in.unit() * (w + 40) - 20, in.unit() * (h + 40) - 20};
  }
  // A touch where a mouse or finger would give it: on whole pixels of the
  // window, as content units through the letterbox.
  void touch(core::Phase phase, core::Point p) {
    const core::Letterbox& lb = backend.letterbox();
    const double x = (std::round(lb.offsetX + p.x * lb.scale) - lb.offsetX) / lb.scale;
    const double y = (std::round(lb.offsetY + p.y * lb.scale) - lb.offsetY) / lb.scale;
    rt.touch(phase, x, y, 0);
  }
  void press(core::Handle button) {
    const core::Object* o = rt.display.get(button);
    if (!o) return;
    const core::Point c = rt.display.worldTransform(button).apply({0, 0});
    touch(core::Phase::Began, c);
    frame();
    touch(core::Phase::Ended, c);
  }
  std::vector<core::Handle> buttons() {
    return {b().settingsButton,  b().magnifierButton, b().drawButton,      b().linesButton,
            b().moveButton,      b().undoDrawButton,  b().undoLinesButton, b().resetButton,
            b().commentButton,   b().table1,          b().table2,          b().settingsButton,
            b().magnifierButton, b().linesButton,     b().drawButton,      b().moveButton};
  }

  void step(Bytes& in) {
    const std::uint8_t op = in.u8();
    switch (op % 8) {
      case 0:
      case 1: {  // a drag: a stroke, a line, a ball moved or a pan, by the mode
        core::Point p = at(in);
        const double dx = (in.unit() - 0.5) * 60, dy = (in.unit() - 0.5) * 60;
        const int moves = 1 + in.u8() % kMaxMoves;
        touch(core::Phase::Began, p);
        frame();
        for (int i = 0; i < moves; ++i) {
          p = {p.x + dx, p.y + dy};
          touch(core::Phase::Moved, p);
          frame();
        }
        touch(in.u8() % 8 == 0 ? core::Phase::Cancelled : core::Phase::Ended, p);
        break;
      }
      case 2: {  // one touch event of any phase
        touch(static_cast<core::Phase>(in.u8() % 4), at(in));
        break;
      }
      case 3:
      case 4: {  // a button
        const std::vector<core::Handle> all = buttons();
        press(all[in.u8() % all.size()]);
        break;
      }
      case 5: {  // the window resized, and sometimes back a moment later
        const int w = kSizes[in.u8() % std::size(kSizes)][0];
        const int h = kSizes[in.u8() % std::size(kSizes)][1];
        int oldW = 0, oldH = 0;
        SDL_GetWindowSize(backend.window(), &oldW, &oldH);
        resize(w, h);
        if (in.u8() % 2) {
          frame();
          resize(oldW, oldH);
        }
        break;
      }
      case 6:  // time passes: tweens run out, timers fire
        frame(in.u8() % 4 == 0 ? in.u8() * 8.0 : core::Runtime::kFrameMs);
        break;
      case 7: {  // a tap where a finger lands
        const core::Point p = at(in);
        touch(core::Phase::Began, p);
        frame();
        touch(core::Phase::Ended, p);
        break;
      }
    }
    frame();
  }
};

}  // namespace

std::string runRenderInput(const std::uint8_t* data, std::size_t size) {
  Process& p = process();
  Bytes in(data, size);
  Run run(*p.backend);
  for (std::size_t i = 0; i < kMaxSteps && !in.empty() && run.broken.empty(); ++i) run.step(in);
  // Whatever was moving comes to rest, drawn frame by frame.
  for (int i = 0; i < 30 && run.broken.empty(); ++i) run.frame();
  return run.broken;
}

}  // namespace fuzz
