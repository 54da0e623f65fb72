// The sketch document of a large sketch: how long writing it from the board
// takes (on the event thread), how long the desktop store takes to put it on
// disk (on its worker: write, flush, rename), and how long reading it back onto
// a fresh board takes, with the document's size. The board's objects are
// counted as the display holds them: a freehand point is a segment and a dot.
//
//   build/sketch-bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "board/board_scene.h"
#include "board/panel.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "runtime.h"
#include "sdl2/sketch_store.h"

namespace {

struct OpenBoard {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<board::Board> board;
  OpenBoard() {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
  }
};

// A board whose strokes hold about `objects` display objects, drawn as a user
// draws: 100-point strokes in the draw mode, and ten shot lines.
std::unique_ptr<OpenBoard> sketchOf(int objects) {
  auto o = std::make_unique<OpenBoard>();
  board::Board& b = *o->board;
  board::showSettings(b);  // the mode buttons are pressed with the panel open
  board::onDrawLines(b);
  for (int i = 0; i < 10; ++i) {
    o->rt.touch(core::Phase::Began, 50 + 30 * i, 60);
    o->rt.touch(core::Phase::Moved, 80 + 30 * i, 200);
    o->rt.touch(core::Phase::Ended, 80 + 30 * i, 200);
  }
  board::showSettings(b);
  board::onDraw(b);
  int made = 0, stroke = 0;
  while (made < objects) {
    // Clear of the toolbar, the magnifier and the settings button.
    const double y0 = 70 + (stroke % 150) * 1.2;
    o->rt.touch(core::Phase::Began, 90, y0);
    ++made;
    for (int k = 1; k < 100 && made < objects; ++k, made += 2) {
      o->rt.touch(core::Phase::Moved, 90 + k * 3.123, y0 + 6 * std::sin(k * 0.3 + stroke));
    }
    o->rt.touch(core::Phase::Ended, 90, y0);
    ++stroke;
  }
  board::showSettings(b);
  board::onMoveBalls(b);
  o->rt.advance(300);
  return o;
}

std::size_t tableObjects(OpenBoard& o) {
  std::size_t n = 0;
  for (core::Handle s : o.board->state.strokes) n += 1 + o.rt.display.get(s)->children().size();
  return n;
}

void BM_Write(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string doc = board::writeSketch(*o->board);
    bytes = doc.size();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
  state.counters["doc_bytes"] = static_cast<double>(bytes);
}

void BM_DiskWrite(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  const std::string doc = board::writeSketch(*o->board);
  char tmpl[] = "/tmp/sketch-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  {
    sdl2::SketchStore store(std::string(tmpl) + "/shotboard");
    for (auto _ : state) {
      store.save(doc);
      store.waitIdle();
    }
  }
  std::filesystem::remove_all(tmpl);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
}

void BM_Restore(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  const std::string doc = board::writeSketch(*o->board);
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<OpenBoard>();
    state.ResumeTiming();
    std::string error;
    std::optional<board::Sketch> s = board::readSketch(doc, error);
    if (!s) std::abort();
    board::applySketch(*fresh->board, *s);
    state.PauseTiming();
    if (board::writeSketch(*fresh->board) != doc) std::abort();  // restored whole
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
}

}  // namespace

BENCHMARK(BM_Write)->Name("sketch/write")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskWrite)->Name("sketch/disk")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)
    ->Name("sketch/restore")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
