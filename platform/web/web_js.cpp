// The browser calls of the web platform; see web_js.h. The page (shell.html)
// owns the text field, the share and download and the picture packs' format.
#include "web_js.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(char*, web_user_agent, (), {
  return stringToNewUTF8(navigator.userAgent || "");
});
// A property the browser lacks reads as undefined, and `| 0` turns that into 0, so the C++ side
// gets a whole number either way.
EM_JS(int, web_max_touch_points, (), { return navigator.maxTouchPoints | 0; });
EM_JS(double, web_screen_width, (), { return screen.width || 0; });
EM_JS(double, web_screen_height, (), { return screen.height || 0; });
// A ratio that is missing or 0 becomes 1, so that a CSS size multiplied by it stays usable.
EM_JS(double, web_pixel_ratio, (), { return window.devicePixelRatio || 1; });
// The canvas's laid-out size in CSS pixels, not the size of its drawing buffer; `| 0` keeps it an
// int.
EM_JS(int, web_window_width, (), { return Module.canvas.clientWidth | 0; });
EM_JS(int, web_window_height, (), { return Module.canvas.clientHeight | 0; });
EM_JS(void, web_load_pictures, (const char* suffix), {
  Module.shotboardPage.loadPictures(UTF8ToString(suffix));
});
EM_JS(void, web_add_variant, (const char* suffix), {
  Module.shotboardPage.addVariant(UTF8ToString(suffix));
});
// The page sets this flag as it loads, so it is polled; until it is set, undefined counts as 0.
EM_JS(int, web_pictures_ready, (), { return Module.shotboardPage.picturesReady ? 1 : 0; });
EM_JS(int, web_pictures_added, (), { return Module.shotboardPage.picturesAdded | 0; });
EM_JS(void, web_mount_state, (), { Module.shotboardPage.mountState(); });
EM_JS(int, web_state_ready, (), { return Module.shotboardPage.stateReady ? 1 : 0; });
EM_JS(void, web_report_failure, (const char* message), {
  Module.shotboardPage.fail(UTF8ToString(message));
});
EM_JS(void, web_announce, (const char* text), {
  Module.shotboardPage.announce(UTF8ToString(text));
});
EM_JS(void, web_first_frame, (), { Module.shotboardPage.firstFrame(); });
EM_JS(void, web_want_audio, (int playing), { Module.shotboardPage.wantAudio(!!playing); });
// get() gives null when the address lacks the parameter, and `|| ""` turns that into an empty
// string, since stringToNewUTF8 needs a string. The result is allocated on the wasm heap and
// belongs to the caller, which frees it.
EM_JS(char*, web_check_frames_asked, (), {
  return stringToNewUTF8(new URLSearchParams(location.search).get('SHOTBOARD_CHECK_FRAMES') || "");
});
EM_JS(void, web_focus_text_field, (int focused), {
  Module.shotboardPage.focusText(!!focused);
});
EM_JS(void, web_place_note, (double top, double bottom, double caretTop, double caretBottom), {
  Module.shotboardPage.placeNote(top, bottom, caretTop, caretBottom);
});
// A pointer arrives in JavaScript as a plain number, a byte offset into HEAPU8, so data and data +
// size are the bounds of the slice.
EM_JS(void, web_offer_file, (const unsigned char* data, int size, const char* name, int token), {
  // A copy: the wasm memory may move before the browser has read it.
  Module.shotboardPage.offerFile(HEAPU8.slice(data, data + size), UTF8ToString(name), token);
});
EM_JS(char*, web_take_page_link, (), {
  return stringToNewUTF8(Module.shotboardPage.takeLink());
});
// clang-format on

extern "C" void shotboard_web_deps();

namespace web_js {

BrowserDevice browserDevice() {
  shotboard_web_deps();
  BrowserDevice d;
  // The string is copied into the struct before the buffer is freed. A null result, as from a
  // failed allocation, leaves userAgent empty.
  if (char* ua = web_user_agent()) {
    d.userAgent = ua;
    std::free(ua);
  }
  d.maxTouchPoints = web_max_touch_points();
  d.screenWidth = web_screen_width();
  d.screenHeight = web_screen_height();
  d.pixelRatio = web_pixel_ratio();
  d.windowWidth = web_window_width();
  d.windowHeight = web_window_height();
  return d;
}

std::string checkFramesAsked() {
  std::string asked;
  // Same ownership as in browserDevice(): copy first, then free. An empty result means that no
  // check was asked for.
  if (char* v = web_check_frames_asked()) {
    asked = v;
    std::free(v);
  }
  return asked;
}

// The pointer from c_str() is needed only during the call, as the JavaScript side decodes it with
// UTF8ToString before it hands the text to the page. The other calls that pass text rely on this
// too.
void loadPictures(const std::string& suffix) {
  web_load_pictures(suffix.c_str());
}
void addVariant(const std::string& suffix) {
  web_add_variant(suffix.c_str());
}
bool picturesReady() {
  return web_pictures_ready() != 0;
}
int picturesAdded() {
  return web_pictures_added();
}
void mountState() {
  web_mount_state();
}
bool stateReady() {
  return web_state_ready() != 0;
}
void reportFailure(const std::string& message) {
  web_report_failure(message.c_str());
}
void announce(const std::string& text) {
  web_announce(text.c_str());
}
void firstFrame() {
  web_first_frame();
}
// The flag crosses as 0 or 1, and `!!` on the other side makes it a JavaScript boolean again.
void wantAudio(bool playing) {
  web_want_audio(playing ? 1 : 0);
}
void focusTextField(bool focused) {
  web_focus_text_field(focused ? 1 : 0);
}
void placeNote(double top, double bottom, double caretTop, double caretBottom) {
  web_place_note(top, bottom, caretTop, caretBottom);
}
// The bytes are copied within the call, so the caller may release or reuse data once this returns.
// The token goes through unchanged.
void offerFile(const unsigned char* data, int size, const std::string& name, int token) {
  web_offer_file(data, size, name.c_str(), token);
}

std::string takePageLink() {
  std::string link;
  if (char* v = web_take_page_link()) {
    link = v;
    std::free(v);
  }
  return link;
}

}  // namespace web_js
