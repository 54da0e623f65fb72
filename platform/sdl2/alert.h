// Alerts as SDL message boxes (native where the platform has them; on X11 SDL
// draws its own). The first button is the default for Return, the last for
// Escape; the box has no callback.
//
// Limits: the box is modal and blocks the main loop until dismissed. Where no box
// can be shown (no display), "title: message" goes to stderr and the app goes on.
#pragma once

#include <SDL.h>

#include "services.h"

namespace sdl2 {

class Alert : public core::AlertService {
 public:
  explicit Alert(SDL_Window* parent) : m_parent(parent) {}
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons) override;

 private:
  SDL_Window* m_parent;
};

}  // namespace sdl2
