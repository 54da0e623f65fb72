// Test fixture: the real board scene on the null backend, opened as the user
// opens it (the scene is created, then shown), with the first refresh tick run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "runtime.h"

namespace board {

class BoardFixture : public ::testing::Test {
 protected:
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<Board> board;
  Board& b() { return *board; }

  // The content area of the default desktop window: 512 × 320.
  void SetUp() override { open(512, 320); }

  void open(int width, int height) {
    rt.content.longSide = width;
    rt.content.shortSide = height;
    board = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
    rt.advance(100);  // the first refresh tick
  }

  core::Object* obj(Handle h) { return rt.display.get(h); }
  bool visible(Handle h) { return obj(h) && rt.display.visibleOnStage(h); }

  // A whole touch of the mouse (identity 0) in content coordinates.
  void down(double x, double y) { rt.touch(core::Phase::Began, x, y, 0); }
  void move(double x, double y) { rt.touch(core::Phase::Moved, x, y, 0); }
  void up(double x, double y) { rt.touch(core::Phase::Ended, x, y, 0); }
  void tap(double x, double y) {
    down(x, y);
    up(x, y);
  }
  // Presses and releases a button at its centre.
  void press(Handle button) {
    core::Point c = rt.display.worldTransform(button).apply({0, 0});
    tap(c.x, c.y);
  }
  void frame() { rt.advance(core::Runtime::kFrameMs); }
  void tick() { rt.advance(100); }

  // Names of a group's children, bottom to top.
  std::vector<std::string> childNames(Handle group) {
    std::vector<std::string> out;
    for (Handle h : obj(group)->children()) out.push_back(obj(h)->name);
    return out;
  }
};

// A sketch as a board of its own writes it: the 8 ball dragged from the tray
// to (x8, 150) on the table of a 512 × 320 content area, and `note` typed.
inline std::string aSketch(double x8, const std::string& note) {
  nullsvc::Backend be;
  core::Runtime rt{be.services};
  rt.content = {320, 512, {}};
  auto b = registerBoardScene(rt);
  rt.scenes.gotoScene(kSceneName);
  rt.advance(100);
  rt.touch(core::Phase::Began, 194, 290);
  rt.touch(core::Phase::Moved, x8, 150);
  rt.touch(core::Phase::Ended, x8, 150);
  be.noteBox.setText(note);
  return writeSketch(*b);
}

}  // namespace board
