// Boards for tests: a board opened as the user opens it on the null backend,
// and the table of sketches the document's round trip is tried on (the empty
// board and seven boards of every kind of thing a sketch holds), so that other
// ways of carrying a sketch (links, pictures) are tried on the same ones.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "board/board_scene.h"
#include "board/panel.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "runtime.h"

namespace board {

// A board opened as the user opens it, on the null backend of its own.
struct OpenBoard {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<Board> board;

  OpenBoard() : OpenBoard(512, 320) {}
  OpenBoard(int width, int height) {
    rt.content.longSide = width;
    rt.content.shortSide = height;
    board = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
    rt.advance(100);
  }
  Board& b() { return *board; }
  core::Object* obj(Handle h) { return rt.display.get(h); }

  void drag(core::Point from, core::Point to, int steps = 4) {
    rt.touch(core::Phase::Began, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
      const double t = double(i) / steps;
      rt.touch(core::Phase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    rt.touch(core::Phase::Ended, to.x, to.y);
    rt.advance(core::Runtime::kFrameMs);
  }
  void press(Handle button) {
    core::Point c = rt.display.worldTransform(button).apply({0, 0});
    rt.touch(core::Phase::Began, c.x, c.y);
    rt.touch(core::Phase::Ended, c.x, c.y);
  }
  core::Point at(Handle h) { return {obj(h)->x, obj(h)->y}; }
  void mode(void (*action)(Board&)) {
    press(b().settingsButton);
    action(b());  // closes the panel again
  }
};

struct SampleBoard {
  const char* name;
  std::function<void(OpenBoard&)> sketch;
};

inline const SampleBoard kSampleBoards[] = {
    {"empty", [](OpenBoard&) {}},
    {"the README's sketch",
     [](OpenBoard& o) {
       o.drag(o.at(o.b().eightballs), {300, 150});
       o.mode(onDrawLines);
       o.drag(o.at(o.b().cueballs), {290, 155}, 6);
       o.press(o.b().commentButton);
       o.backend.noteBox.type("Stun, then draw back");
       o.press(o.b().commentButton);
       o.mode(onDraw);
       o.drag({290, 155}, {200, 200}, 12);
       o.rt.advance(300);
     }},
    {"every ball on the table",
     [](OpenBoard& o) {
       for (std::size_t i = 0; i < o.b().balls.size(); ++i) {
         o.drag(o.at(o.b().balls[i].obj), {40.0 + 12 * i, 60.0 + 5 * i});
       }
     }},
    {"ghosts a to d placed",
     [](OpenBoard& o) {
       const Handle ghosts[] = {o.b().cueballs2, o.b().cueballs3, o.b().cueballs4, o.b().cueballs5};
       // The solid cue ball lies over them: move it away first.
       o.drag(o.at(o.b().cueballs), {100, 100});
       for (int i = 0; i < 4; ++i) o.drag(o.at(ghosts[i]), {150.0 + 40 * i, 120.0 - 10 * i});
     }},
    {"green table, a ball dropped back in the tray",
     [](OpenBoard& o) {
       o.press(o.b().settingsButton);
       o.press(o.b().table2);
       o.press(o.b().settingsButton);
       o.drag(o.at(o.b().threeballs), {200, 100});
       o.drag({200, 100}, {260, 300});
       o.drag(o.at(o.b().aimingDot), {400, 300});
     }},
    {"a 10,000-point stroke",
     [](OpenBoard& o) {
       o.mode(onDraw);
       o.rt.touch(core::Phase::Began, 100, 100);
       for (int i = 1; i < 10000; ++i) {
         o.rt.touch(core::Phase::Moved, 100 + 200 * std::sin(i * 0.01), 100 + i * 0.013);
       }
       o.rt.touch(core::Phase::Ended, 100, 230);
     }},
    {"a note with non-ASCII text and newlines",
     [](OpenBoard& o) {
       o.press(o.b().commentButton);
       o.backend.noteBox.type("Kopfstoß — 8 in die Ecke\n\"tief\" ziehen\n\t½ Kugel 🎱");
       o.press(o.b().commentButton);
     }},
    {"strokes and lines between drags, then undo and reset",
     [](OpenBoard& o) {
       o.mode(onDraw);
       o.drag({50, 50}, {80, 90});
       o.drag({60, 50}, {90, 90});
       o.mode(onDrawLines);
       o.drag({100, 100}, {300, 120});
       o.drag({110, 100}, {310, 130});
       o.press(o.b().settingsButton);
       o.press(o.b().undoLinesButton);
       o.press(o.b().settingsButton);
       o.mode(onMoveBalls);
       o.drag(o.at(o.b().nineballs), {70, 70});  // above the strokes
       o.drag(o.at(o.b().cueballs3), {130, 80});
     }},
};

inline void PrintTo(const SampleBoard& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace board
