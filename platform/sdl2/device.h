// Device information on the desktop: the model name and screen size chosen at
// start, and the window's background colour.
//
// Limits: there is no status bar to hide on the desktop (hideStatusBar does
// nothing); the pixel size is the one given at start, not updated on resize.
#pragma once

#include <string>

#include "services.h"

namespace sdl2 {

class Device : public core::DeviceService {
 public:
  // The sides may come in either order: the short one becomes pixelWidth().
  Device(std::string model, int width, int height);

  std::string model() const override { return m_model; }
  int pixelWidth() const override { return m_short; }
  int pixelHeight() const override { return m_long; }
  void hideStatusBar() override {}
  void setBackground(const core::Color& c) override { m_background = c; }

  // What the whole window is filled with before each frame (white at first).
  const core::Color& background() const { return m_background; }

 private:
  std::string m_model;
  int m_short;
  int m_long;
  core::Color m_background = core::kWhite;
};

// Console lines on stdout, one a line, flushed at once.
class Console : public core::ConsoleService {
 public:
  void print(const std::string& line) override;
};

}  // namespace sdl2
