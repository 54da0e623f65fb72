// The page the app runs in (core::PageService). The desktop has none: this
// file's desktop implementation says so and does nothing; the web build puts
// platform/web/page.cpp in its place, where the page gives its address, offers
// links with the share sheet or the clipboard and shows a file chooser for
// pictures.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "services.h"

namespace sdl2 {

class Page : public core::PageService {
 public:
  Page();
  ~Page() override;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  bool available() const override;
  std::string address() const override;
  void offerLink(const std::string& url, const std::string& title,
                 std::function<void(const core::LinkOffered&)> done) override;
  void choosePicture() override;

  // The browser's answer to an offered link (the web's own).
  void answer(int token, const core::LinkOffered& offered);

 private:
  std::map<int, std::function<void(const core::LinkOffered&)>> m_waiting;
  int m_next = 1;
};

}  // namespace sdl2
