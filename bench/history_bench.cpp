// Undo and redo on the largest sketch a document holds (two strokes of 2,000
// points, 100 shot lines, a note of 64 KB): what a change costs when a touch
// ends (the document written and kept as a step), what an undo costs (the
// state before read and put on the board), and what the history holds in
// memory per step, against its bound.
//
//   history/change       a ball moved and the change taken, per change
//   history/undo         one undo and one redo, per pair
//   history/steps/ball   200 ball moves: bytes per step (bytes_per_step), the
//                        whole history (book_bytes) and its bound (bound_bytes)
//   history/steps/note   200 steps that each change the whole note (the most a
//                        step can change): the bound holds, steps_kept say how
//                        many of them it keeps
//
//   build/history-bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "board/board_scene.h"
#include "board/history.h"
#include "board/sketch_document.h"
#include "board/sketch_samples.h"
#include "board/undo.h"
#include "null_services.h"
#include "runtime.h"

namespace {

struct LargestBoard {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<board::Board> board;
  LargestBoard() {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
    const std::string doc = board::samples::withShotLines(
        board::samples::withStrokes(board::samples::base(), 2, 2000), board::kMaxShotLines);
    std::string error;
    const std::optional<board::Sketch> s = board::readSketch(doc, error);
    if (!s) std::abort();
    board::applySketch(*board, *s);
    backend.noteBox.setText(note(0));
    board::historyOpened(*board, board::writeSketch(*board));
    rt.advance(100);
  }
  // A note of nearly the most bytes, of words drawn by `seed`: no two alike.
  static std::string note(unsigned seed) {
    static const char* const words[] = {"draw", "stun", "follow", "rail", "bank",  "kick",
                                        "cut",  "thin", "full",   "spin", "pocket"};
    std::mt19937 rng(seed);
    std::string n;
    while (n.size() + 16 < board::kMaxNoteBytes) {
      n += words[rng() % 11];
      n += ' ';
    }
    return n;
  }
  board::Board& b() { return *board; }
  // Moves the 8 ball by a step of its own, as a drag leaves it.
  void moveBall(int i) {
    core::Object* o = rt.display.get(b().balls[7].obj);
    o->x = 100 + (i % 300);
    o->y = 60 + (i % 7) * 20;
  }
};

void BM_Change(benchmark::State& state) {
  LargestBoard o;
  int i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    o.moveBall(++i);
    if (!board::recordChange(o.b())) std::abort();
  }
  bytes = board::writeSketch(o.b()).size();
  state.counters["doc_bytes"] = static_cast<double>(bytes);
}

void BM_Undo(benchmark::State& state) {
  LargestBoard o;
  o.moveBall(1);
  board::recordChange(o.b());
  const std::string moved = board::writeSketch(o.b());
  for (auto _ : state) {
    if (!board::undoChange(o.b()) || !board::redoChange(o.b())) std::abort();
  }
  if (board::writeSketch(o.b()) != moved) std::abort();  // shown whole
  state.counters["doc_bytes"] = static_cast<double>(moved.size());
}

void BM_Steps(benchmark::State& state, bool wholeNote) {
  constexpr int kSteps = 200;
  double perStep = 0, total = 0, kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LargestBoard o;
    board::recordChange(o.b());  // the history begins
    const std::size_t start = o.b().histories->bytes();
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      if (wholeNote) {
        o.backend.noteBox.setText(LargestBoard::note(static_cast<unsigned>(i + 1)));
      } else {
        o.moveBall(i + 1);
      }
      if (!board::recordChange(o.b())) std::abort();
    }
    state.PauseTiming();
    const board::HistoryBook& book = *o.b().histories;
    total = static_cast<double>(book.bytes());
    perStep = (total - static_cast<double>(start)) / kSteps;
    kept = static_cast<double>(board::boardHistory(o.b()).undoable());
    state.ResumeTiming();
  }
  state.counters["bytes_per_step"] = perStep;
  state.counters["book_bytes"] = total;
  state.counters["bound_bytes"] = static_cast<double>(board::kHistoryBytes);
  state.counters["steps_kept"] = kept;
}

}  // namespace

BENCHMARK(BM_Change)->Name("history/change")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo)->Name("history/undo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Steps, ball, false)
    ->Name("history/steps/ball")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Steps, note, true)
    ->Name("history/steps/note")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
