#include "board/share_link.h"

#include "board/sketch_document.h"
#include "board/sketch_link.h"

namespace board {

void shareLink(core::Runtime& rt, const std::string& document) {
  core::PageService& page = rt.services.page;
  if (!page.available()) return;
  core::AlertService& alerts = rt.services.alerts;
  const LinkResult link = sketchLink(page.address(), document);
  if (!link.ok) {
    alerts.show("Cannot Share", link.error, {"OK"});
    return;
  }
  // The answer may come after the screen that asked has gone: it reaches only
  // the alerts, which outlive screens.
  page.offerLink(link.text, "Shotboard sketch", [&alerts](const core::LinkOffered& offered) {
    if (offered.ok && offered.copied) {
      alerts.show("Link Copied", "The sketch's link is on the clipboard.", {"OK"});
    } else if (!offered.ok && !offered.error.empty()) {
      alerts.show("Cannot Share", offered.error, {"OK"});
    }
  });
}

void shareBoardLink(Board& b) {
  shareLink(b.rt, writeSketch(b));
}

void choosePictureToOpen(Board& b) {
  b.rt.services.page.choosePicture();
}

}  // namespace board
