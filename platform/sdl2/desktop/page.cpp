// The desktop has no page: links are not offered and pictures are opened by
// naming them at start or dropping them on the window.
#include "page.h"

namespace sdl2 {

Page::Page() = default;
Page::~Page() = default;

bool Page::available() const {
  return false;
}

std::string Page::address() const {
  return {};
}

// Answered at once: there is no browser to ask.
void Page::offerLink(const std::string&, const std::string&,
                     std::function<void(const core::LinkOffered&)> done) {
  const int token = m_next++;
  m_waiting[token] = std::move(done);
  core::LinkOffered offered;
  offered.error = "Links are shared from the app in a browser.";
  answer(token, offered);
}

void Page::choosePicture() {}

void Page::answer(int token, const core::LinkOffered& offered) {
  auto it = m_waiting.find(token);
  if (it == m_waiting.end()) return;
  std::function<void(const core::LinkOffered&)> done = std::move(it->second);
  m_waiting.erase(it);
  if (done) done(offered);
}

}  // namespace sdl2
