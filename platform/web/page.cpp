// The page in a browser (see sdl2/desktop/page.h): its address is the page's
// own without the fragment; a link is offered with the share sheet where the
// browser has one (navigator.share) and put on the clipboard otherwise; a
// picture is chosen with the page's file input. The page (shell.html) does
// the browser's part; answers come back through shotboard_web_link_done, on
// the browser's one thread, between frames.
#include "sdl2/desktop/page.h"

#include <emscripten.h>

#include <cstdlib>

// Wakes the browser's main loop (host.cpp): what the answer shows is drawn.
extern "C" void shotboard_web_wake();

// clang-format off
EM_JS(char*, web_page_address, (), {
  return stringToNewUTF8(location.href.split('#')[0]);
});
EM_JS(void, web_offer_link, (const char* url, const char* title, int token), {
  Module.shotboardPage.offerLink(UTF8ToString(url), UTF8ToString(title), token);
});
EM_JS(void, web_choose_picture, (), { Module.shotboardPage.choosePicture(); });
// clang-format on

namespace sdl2 {

namespace {
Page* g_page = nullptr;
}

Page::Page() {
  g_page = this;
}
Page::~Page() {
  if (g_page == this) g_page = nullptr;
}

bool Page::available() const {
  return true;
}

std::string Page::address() const {
  std::string out;
  if (char* a = web_page_address()) {
    out = a;
    std::free(a);
  }
  return out;
}

void Page::offerLink(const std::string& url, const std::string& title,
                     std::function<void(const core::LinkOffered&)> done) {
  const int token = m_next++;
  m_waiting[token] = std::move(done);
  web_offer_link(url.c_str(), title.c_str(), token);
}

void Page::choosePicture() {
  web_choose_picture();
}

void Page::answer(int token, const core::LinkOffered& offered) {
  auto it = m_waiting.find(token);
  if (it == m_waiting.end()) return;
  std::function<void(const core::LinkOffered&)> done = std::move(it->second);
  m_waiting.erase(it);
  if (done) done(offered);
}

}  // namespace sdl2

// The browser's answer to an offered link: shared or copied, or why not.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_link_done(int token, int ok, int copied,
                                                             const char* reason) {
  if (!sdl2::g_page) return;
  core::LinkOffered offered;
  offered.ok = ok != 0;
  offered.copied = copied != 0;
  if (!offered.ok) offered.error = reason && *reason ? reason : "The link could not be shared.";
  sdl2::g_page->answer(token, offered);
  shotboard_web_wake();
}
