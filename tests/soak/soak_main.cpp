// Soak test: simulated use of the board on the null backend — drawing, laying
// lines, typing, zooming and panning, dragging balls, resetting — for a
// simulated time (5 minutes by default; `--minutes 60` for the full hour of
// 36,000 refresh ticks and 216,000 frames). After every reset the board holds
// what it held after the first one: the number of live display objects must
// match exactly, and the heap in use must not creep upward.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/board_scene.h"
#include "null_services.h"
#include "runtime.h"

namespace {

using board::Board;
using core::Handle;
using core::Phase;

struct Soak {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<Board> board;
  Board& b() { return *board; }

  Soak() {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
  }

  void frame() { rt.advance(core::Runtime::kFrameMs); }
  void press(Handle h) {
    core::Point c = rt.display.worldTransform(h).apply({0, 0});
    rt.touch(Phase::Began, c.x, c.y, 0);
    frame();
    rt.touch(Phase::Ended, c.x, c.y, 0);
    frame();
  }
  void drag(double x0, double y0, double x1, double y1, int moves) {
    rt.touch(Phase::Began, x0, y0, 0);
    for (int i = 1; i <= moves; ++i) {
      rt.touch(Phase::Moved, x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves, 0);
      frame();
    }
    rt.touch(Phase::Ended, x1, y1, 0);
    frame();
  }
  void mode(Handle button) {
    press(b().settingsButton);
    rt.advance(100);
    press(button);
    rt.advance(100);
  }

  // One round of use, about 30 simulated seconds, ending with a reset. Returns
  // what went wrong, if the use did not leave the marks it should have.
  std::string round(int n) {
    const double cx = b().cx, cy = b().cy;
    mode(b().drawButton);
    for (int s = 0; s < 6; ++s) drag(cx - 150 + s * 20, cy - 80, cx + 50, cy + 60 - s * 10, 40);
    mode(b().linesButton);
    for (int l = 0; l < 4; ++l) drag(cx + 130, cy + 130, cx - 100 + l * 30, cy - 50, 20);
    if (b().state.strokes.size() != 6) return "the strokes were not drawn";
    if (rt.display.get(b().shotLineLayer)->children().size() != 4) return "the lines were not laid";
    press(b().commentButton);
    backend.noteBox.type("round " + std::to_string(n) + ": bank it off the short rail");
    press(b().commentButton);
    rt.advance(300);
    mode(b().moveButton);
    drag(cx - 230 + 7 * 24, cy + 130, cx + 20, cy - 20, 30);  // the 8 ball onto the table
    press(b().magnifierButton);
    rt.advance(200);
    drag(300, 200, 200, 150, 30);  // pan
    press(b().magnifierButton);
    rt.advance(200);
    if (rt.display.get(b().eightballs)->y >= 280) return "the 8 ball was not dragged";
    press(b().saveButton);
    press(b().settingsButton);
    rt.advance(100);
    press(b().resetButton);
    if (!b().state.strokes.empty()) return "the reset left strokes";
    return {};
  }
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) minutes = std::atof(argv[++i]);
  }
  Soak soak;
  const double end = minutes * 60000;
  std::size_t baseObjects = 0, baseHeap = 0, maxHeap = 0;
  int rounds = 0;
  while (soak.rt.now() < end) {
    std::string wrong = soak.round(rounds);
    if (!wrong.empty()) {
      std::printf("FAIL in round %d: %s\n", rounds, wrong.c_str());
      return 1;
    }
    soak.rt.advance(30000 - std::fmod(soak.rt.now(), 30000));  // idle to the next round
    soak.rt.advance(200);  // the reset's empty label has replaced the old one
    // The recording services keep what they were asked; that is the test's
    // memory, not the board's.
    soak.backend.console.lines.clear();
    soak.backend.alerts.shown.clear();
    soak.backend.capture.saved.clear();
    soak.backend.capture.sketches.clear();
    soak.backend.library.log.clear();
    soak.backend.console.lines.shrink_to_fit();
    soak.backend.alerts.shown.shrink_to_fit();
    soak.backend.capture.saved.shrink_to_fit();
    soak.backend.capture.sketches.shrink_to_fit();
    soak.backend.library.log.shrink_to_fit();
    std::size_t objects = soak.rt.display.liveObjects();
    std::size_t heap = mallinfo2().uordblks;
    ++rounds;
    if (rounds == 2) {  // the first round warms caches and vectors up
      baseObjects = objects;
      baseHeap = heap;
    }
    if (rounds >= 2) {
      maxHeap = std::max(maxHeap, heap);
      if (objects != baseObjects) {
        std::printf("FAIL: %zu live objects after reset %d, %zu after the second\n", objects,
                    rounds, baseObjects);
        return 1;
      }
    }
  }
  std::printf("soak: %.0f simulated minutes, %d rounds, %llu frames\n", minutes, rounds,
              static_cast<unsigned long long>(soak.rt.frameCount()));
  std::printf("live objects after each reset: %zu; heap in use %zu bytes, highest %zu (+%zu)\n",
              baseObjects, baseHeap, maxHeap, maxHeap - baseHeap);
  // Leaked display objects fail the exact count above; this bound catches memory
  // kept outside the display (a growing list, a cache that never evicts) while
  // leaving room for the allocator's own slack.
  if (rounds > 2 && maxHeap > baseHeap + 64 * 1024) {
    std::printf("FAIL: the heap grew by %zu bytes\n", maxHeap - baseHeap);
    return 1;
  }
  return 0;
}
