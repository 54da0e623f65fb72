#include "board/save_banner.h"

namespace board {

namespace {

constexpr double kBannerHeight = 30;
constexpr double kBannerTop = 6;

// Shows or hides the banner found by its handles: a stale handle (the board
// went) changes nothing.
void showOn(core::Display& d, Handle banner, Handle text, const std::string& problem) {
  core::Object* o = d.get(banner);
  if (!o) return;
  o->visible = !problem.empty();
  if (!problem.empty()) d.setText(text, kCannotSave + problem);
}

}  // namespace

void buildSaveBanner(Board& b) {
  core::Display& d = b.display();
  b.saveBanner = d.newGroup(b.view);
  core::Object* group = d.get(b.saveBanner);
  group->name = "saveBanner";
  group->visible = false;
  const double width = b.contentWidth - 40;
  const Handle bar =
      d.newRect(b.saveBanner, b.cx, kBannerTop + kBannerHeight / 2, width, kBannerHeight);
  d.paint(bar, {0.62, 0.1, 0.08, 0.92}, 0);
  core::TextStyle style{"", core::FontFace::Bold, 13, width - 24};
  b.saveBannerText = d.newText(b.saveBanner, style, b.cx, kBannerTop + kBannerHeight / 2);
  core::Object* text = d.get(b.saveBannerText);
  text->name = "saveBannerText";
  text->textColor() = {1, 1, 1, 1};
  // The library outlives the board: its watcher holds handles, never the board.
  core::Display* display = &d;
  const Handle banner = b.saveBanner, label = b.saveBannerText;
  b.rt.services.library.watchSaves([display, banner, label](const std::string& problem) {
    showOn(*display, banner, label, problem);
  });
  showSaveProblem(b, b.rt.services.library.saveProblem());
}

void showSaveProblem(Board& b, const std::string& problem) {
  showOn(b.display(), b.saveBanner, b.saveBannerText, problem);
}

}  // namespace board
