// The text bridge: while the note box has the keyboard (SDL's text input is on),
// a hidden text field of the page has the focus, so that a phone shows its
// keyboard and input methods work. What the field receives (typed and pasted
// text, IME composition, editing keys) becomes SDL text, editing and key events
// for the note box, as the desktop's text input gives them.
#pragma once

namespace sdl2 {
class Backend;
}

namespace web {

class TextBridge {
 public:
  void attach(sdl2::Backend* backend);
  // Gives the field the focus or takes it away when SDL's text input changed;
  // while it has the focus, tells the page where the note box and its caret
  // are whenever they moved, so that the page keeps them above the keyboard.
  void sync();

 private:
  sdl2::Backend* m_backend = nullptr;
  bool m_focused = false;
  double m_placed[4] = {-1, -1, -1, -1};
};

}  // namespace web
