// Alerts as SDL message boxes; see alert.h.
#include "alert.h"

#include <cstdio>

namespace sdl2 {

void Alert::show(const std::string& title, const std::string& message,
                 const std::vector<std::string>& buttons) {
  std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
  std::vector<SDL_MessageBoxButtonData> data(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    data[i].buttonid = static_cast<int>(i);
    data[i].text = labels[i].c_str();
    data[i].flags = 0;
  }
  data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = m_parent;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) < 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  }
}

}  // namespace sdl2
