// The sketches screen with 1,000 sketches in the library, on the real desktop
// backend (offscreen video, software renderer), frames run as the main loop
// runs them on the real clock:
//
//   sketches/open/1000    from the title's "Sketches" to the first presented
//                         frame with the cards (the iteration's time, open_ms),
//                         and on to the frame in which every card in view
//                         shows its thumbnail (thumbs_ms)
//   sketches/scroll/1000  one frame of a drag through the list, a few units
//                         a frame down to its end and back, with the cards
//                         bound anew and thumbnails made as rows come into
//                         view: the frame's time, the longest (longest_ms)
//                         and the frames over the 60 Hz budget (over_budget)
//
//   build/sketches-bench [--benchmark_filter=...]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "sdl2/backend.h"
#include "startup/sketches_screen.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSketches = 1000;
constexpr double kBudgetMs = 1000.0 / 60;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

fs::path home() {
  static const fs::path h = [] {
    char tmpl[] = "/tmp/shotboard-sketches-bench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    setenv("HOME", made, 1);
    setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (std::string(made) + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(made) + "/data").c_str(), 1);
    return fs::path(made);
  }();
  return h;
}

// A typical drill: ten balls on the table, three shot lines, two strokes of
// sixty points and a note; `n` moves the balls so that no two are alike.
std::string drill(int n) {
  nullsvc::Backend be;
  core::Runtime rt{be.services};
  rt.content = {320, 512, {}};
  auto b = board::registerBoardScene(rt);
  rt.scenes.gotoScene(board::kSceneName);
  rt.advance(100);
  std::string error;
  std::optional<board::Sketch> s = board::readSketch(board::writeSketch(*b), error);
  if (!s) std::abort();
  const double shift = (n % 40) * 2.0;
  for (int i = 0; i < 10; ++i) {
    s->balls[static_cast<std::size_t>(i)] = {-200 + i * 40 + shift * 0.5, -80 + (i % 3) * 60.0};
  }
  s->balls[30] = {-150 + shift, 40};
  for (int i = 0; i < 3; ++i) s->shotLines.push_back({{-150 + shift, 40}, {-120 + i * 60.0, -80}});
  for (int k = 0; k < 2; ++k) {
    board::SketchStroke st;
    st.color = {0.9f, 0.1f, 0.1f, 1};
    for (int i = 0; i < 60; ++i) st.points.push_back({-200 + i * 6.0, 70.0 - k * 140 + (i % 7)});
    s->strokes.push_back(st);
    s->stack.push_back({board::StackItem::Kind::Stroke, k});
  }
  s->note = "Drill " + std::to_string(n) + ": draw the cue ball back to the rail";
  board::applySketch(*b, *s);
  rt.advance(200);
  return board::writeSketch(*b);
}

template <class Done>
bool runUntil(sdl2::Backend& backend, Done done, double limitMs) {
  const Clock::time_point start = Clock::now();
  while (msSince(start) < limitMs) {
    backend.handleEvents();
    backend.frame(backend.clockMs());
    if (done()) return true;
    SDL_Delay(1);
  }
  return false;
}

struct Bench {
  std::shared_ptr<startup::Session> session = std::make_shared<startup::Session>();
  std::unique_ptr<sdl2::Backend> backend;
  bool ok = false;

  Bench() {
    home();
    sdl2::App app{startup::configure, [this](core::Runtime& rt) { session->start(rt); }, nullptr,
                  startup::readKept};
    backend = std::make_unique<sdl2::Backend>(sdl2::Options{}, app);
    if (!backend->ok()) return;
    backend->start();
    core::SketchLibrary& library = backend->runtime().services.library;
    if (!runUntil(
            *backend, [&] { return session->keptAnswered(); }, 10000))
      return;
    std::vector<std::string> docs;
    for (int i = 0; i < 40; ++i) docs.push_back(drill(i));
    for (int i = 0; i < kSketches; ++i) library.create(docs[static_cast<std::size_t>(i) % 40]);
    // Every sketch written and listed.
    std::size_t listed = 0;
    bool asked = false;
    ok = runUntil(
        *backend,
        [&] {
          if (!asked) {
            asked = true;
            library.list([&](std::vector<core::SketchInfo> all) {
              listed = all.size();
              asked = listed < static_cast<std::size_t>(kSketches) ? false : true;
            });
          }
          return listed >= static_cast<std::size_t>(kSketches);
        },
        60000);
  }

  const startup::SketchesScreen* screen() const { return session->sketchesScreen(); }
  bool listShown() const {
    const startup::SketchesScreen* s = screen();
    return s && backend->runtime().scenes.current() == startup::kSketchesScene &&
           s->sketches.size() >= static_cast<std::size_t>(kSketches) &&
           backend->presentedLastFrame();
  }
  bool thumbnailsShown() const {
    const startup::SketchesScreen* s = screen();
    if (!s) return false;
    const core::Display& d = backend->runtime().display;
    for (const startup::SketchesScreen::Card& c : s->cards) {
      const core::Object* g = d.get(c.group);
      if (g && g->visible && c.index && *c.index > 0 && !c.thumbShown) return false;
    }
    return backend->presentedLastFrame();
  }
};

Bench& bench() {
  static Bench* b = new Bench();  // lives to the end: SDL is torn down by the exit
  return *b;
}

void open(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) {
    state.SkipWithError("the library could not be filled");
    return;
  }
  std::vector<double> opens, thumbs;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    b.session->showSketches(b.backend->runtime());
    if (!runUntil(
            *b.backend, [&] { return b.listShown(); }, 10000)) {
      state.SkipWithError("no list within 10 s");
      return;
    }
    opens.push_back(msSince(start));
    state.SetIterationTime(opens.back() / 1000);
    if (!runUntil(
            *b.backend, [&] { return b.thumbnailsShown(); }, 10000)) {
      state.SkipWithError("no thumbnails within 10 s");
      return;
    }
    thumbs.push_back(msSince(start));
  }
  std::sort(opens.begin(), opens.end());
  std::sort(thumbs.begin(), thumbs.end());
  state.counters["open_ms"] = opens[opens.size() / 2];
  state.counters["thumbs_ms"] = thumbs[thumbs.size() / 2];
}

// One frame of the drag, apart so that callgrind can count it alone
// (--toggle-collect='*scrollFrame*').
[[gnu::noinline]] void scrollFrame(Bench& b, double x, double y) {
  b.backend->runtime().touch(core::Phase::Moved, x, y);
  b.backend->handleEvents();
  b.backend->frame(b.backend->clockMs());
}

void scroll(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) {
    state.SkipWithError("the library could not be filled");
    return;
  }
  core::Runtime& rt = b.backend->runtime();
  if (rt.scenes.current() != startup::kSketchesScene) {
    b.session->showSketches(rt);
    runUntil(
        *b.backend, [&] { return b.thumbnailsShown(); }, 10000);
  }
  const startup::SketchesScreen* s = b.screen();
  const double x = 100, top = 280;
  double y = top, step = -12;
  rt.touch(core::Phase::Began, x, y);
  rt.touch(core::Phase::Moved, x, y - 10);  // past the slop: a drag from here on
  y -= 10;
  double longest = 0;
  int over = 0;
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    y += step;
    scrollFrame(b, x, y);
    const double ms = msSince(t);
    state.SetIterationTime(ms / 1000);
    longest = std::max(longest, ms);
    over += ms > kBudgetMs;
    // At either end of the list the drag turns back.
    if ((step < 0 && s->scroll >= startup::maxScroll(*s)) || (step > 0 && s->scroll <= 0)) {
      step = -step;
    }
  }
  rt.touch(core::Phase::Ended, x, y);
  state.counters["longest_ms"] = longest;
  state.counters["over_budget"] = over;
  state.counters["scroll_reached"] = s->scroll;
}

}  // namespace

BENCHMARK(open)
    ->Name("sketches/open/1000")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(scroll)
    ->Name("sketches/scroll/1000")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(std::getenv("SKETCHES_BENCH_FRAMES")
                     ? std::atoi(std::getenv("SKETCHES_BENCH_FRAMES"))
                     : 3000);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path h = home();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(h, ec);
  std::_Exit(0);
}
