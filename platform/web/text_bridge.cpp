// The text bridge; see text_bridge.h.
#include "text_bridge.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "sdl2/backend.h"
#include "sdl2/text/note_box.h"
#include "web_js.h"

namespace {

Uint32 g_window = 0;

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

struct KeyName {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scan;
};
constexpr KeyName kKeys[] = {
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {"ArrowLeft", SDLK_LEFT, SDL_SCANCODE_LEFT},
    {"ArrowRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
    {"ArrowUp", SDLK_UP, SDL_SCANCODE_UP},
    {"ArrowDown", SDLK_DOWN, SDL_SCANCODE_DOWN},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME},
    {"End", SDLK_END, SDL_SCANCODE_END},
    {"a", SDLK_a, SDL_SCANCODE_A},
    {"c", SDLK_c, SDL_SCANCODE_C},
    {"x", SDLK_x, SDL_SCANCODE_X},
    {"z", SDLK_z, SDL_SCANCODE_Z},
    {"y", SDLK_y, SDL_SCANCODE_Y},
};

}  // namespace

namespace web {

void TextBridge::attach(sdl2::Backend* backend) {
  m_backend = backend;
  g_window = SDL_GetWindowID(backend->window());
}

void TextBridge::sync() {
  const bool active = SDL_IsTextInputActive();
  if (active != m_focused) {
    m_focused = active;
    web_js::focusTextField(active);
    if (!active) std::fill(std::begin(m_placed), std::end(m_placed), -1);
  }
  if (!m_focused || !m_backend) return;
  // The window's coordinates are the canvas's CSS pixels; the letterbox is in
  // drawable pixels.
  int windowW = 0, drawableW = 0;
  SDL_GetWindowSize(m_backend->window(), &windowW, nullptr);
  SDL_GetRendererOutputSize(m_backend->renderer(), &drawableW, nullptr);
  if (windowW <= 0 || drawableW <= 0) return;
  const double perCss = static_cast<double>(drawableW) / windowW;
  const core::Letterbox& lb = m_backend->letterbox();
  const sdl2::NoteBox& box = m_backend->noteBox();
  const core::Bounds b = box.bounds();
  const SDL_Rect& caret = box.inputRect();
  const double placed[4] = {(lb.offsetY + b.top * lb.scale) / perCss,
                            (lb.offsetY + b.bottom * lb.scale) / perCss,
                            static_cast<double>(caret.y), static_cast<double>(caret.y + caret.h)};
  if (std::equal(std::begin(placed), std::end(placed), std::begin(m_placed))) return;
  std::copy(std::begin(placed), std::end(placed), std::begin(m_placed));
  web_js::placeNote(placed[0], placed[1], placed[2], placed[3]);
}

}  // namespace web

// Text the field received: SDL text events of at most 31 bytes, cut between
// characters.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_text(const char* utf8) {
  const std::string text = utf8 ? utf8 : "";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size()) {
      const std::size_t n = sequenceLength(static_cast<unsigned char>(text[end]));
      if (end + n - i > sizeof(SDL_TextInputEvent::text) - 1) break;
      end += n;
    }
    if (end == i) break;
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = g_window;
    std::memcpy(e.text.text, text.data() + i, std::min(end, text.size()) - i);
    SDL_PushEvent(&e);
    i = end;
  }
}

// The field's composition (an input method's text not yet committed); empty
// ends it.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_composition(const char* utf8, int cursor) {
  SDL_Event e{};
  e.edit.type = SDL_TEXTEDITING;
  e.edit.timestamp = SDL_GetTicks();
  e.edit.windowID = g_window;
  std::size_t n = utf8 ? std::strlen(utf8) : 0;
  // Cut between characters to fit the event.
  std::size_t fit = 0;
  while (fit < n) {
    const std::size_t len = sequenceLength(static_cast<unsigned char>(utf8[fit]));
    if (fit + len > sizeof(e.edit.text) - 1) break;
    fit += len;
  }
  if (fit) std::memcpy(e.edit.text, utf8, std::min(fit, n));
  e.edit.start = cursor;
  e.edit.length = 0;
  SDL_PushEvent(&e);
}

// An editing key the field took (DOM key name, modifiers: 1 shift, 2 control,
// 4 alt, 8 meta). Returns whether it is one the note box knows; the page then
// keeps it from the field.
extern "C" EMSCRIPTEN_KEEPALIVE int shotboard_web_key(const char* name, int modifiers) {
  for (const KeyName& k : kKeys) {
    if (std::strcmp(k.name, name) != 0) continue;
    const bool letter = k.name[1] == '\0';
    if (letter && !(modifiers & (2 | 8))) return 0;  // a plain letter is text
    Uint16 mod = 0;
    if (modifiers & 1) mod |= KMOD_LSHIFT;
    if (modifiers & 2) mod |= KMOD_LCTRL;
    if (modifiers & 4) mod |= KMOD_LALT;
    if (modifiers & 8) mod |= KMOD_LGUI;
    SDL_Event e{};
    e.key.type = SDL_KEYDOWN;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = g_window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k.sym;
    e.key.keysym.scancode = k.scan;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.key.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    return 1;
  }
  return 0;
}
