#include "board/save_banner.h"

namespace board {

namespace {

// Below the toolbar's row, so that no control is covered; as high as its
// text needs, wrapped to the bar's width.
constexpr double kBannerTop = 46;
constexpr double kBannerPadding = 6;

// Shows or hides the banner found by its handles: a stale handle (the board
// went) changes nothing.
void showOn(core::Display& d, Handle banner, Handle bar, Handle text, const std::string& problem) {
  core::Object* o = d.get(banner);
  if (!o) return;
  o->visible = !problem.empty();
  if (problem.empty()) return;
  d.setText(text, kCannotSave + problem);
  core::Object* label = d.get(text);
  core::Object* back = d.get(bar);
  if (!label || !back) return;
  const double height = label->height() + 2 * kBannerPadding;
  back->height() = height;
  back->y = kBannerTop + height / 2;
  label->y = back->y;
}

}  // namespace

void buildSaveBanner(Board& b) {
  core::Display& d = b.display();
  b.saveBanner = d.newGroup(b.view);
  core::Object* group = d.get(b.saveBanner);
  group->name = "saveBanner";
  group->visible = false;
  const double width = b.contentWidth - 80;
  b.saveBannerBar = d.newRect(b.saveBanner, b.cx, kBannerTop, width, 0);
  d.paint(b.saveBannerBar, {0.62, 0.1, 0.08, 0.92}, 0);
  core::TextStyle style{"", core::FontFace::Bold, 13, width - 24};
  b.saveBannerText = d.newText(b.saveBanner, style, b.cx, kBannerTop);
  core::Object* text = d.get(b.saveBannerText);
  text->name = "saveBannerText";
  text->textColor() = {1, 1, 1, 1};
  // The library outlives the board: its watcher holds handles, never the board.
  core::Display* display = &d;
  const Handle banner = b.saveBanner, bar = b.saveBannerBar, label = b.saveBannerText;
  b.rt.services.library.watchSaves([display, banner, bar, label](const std::string& problem) {
    showOn(*display, banner, bar, label, problem);
  });
  showSaveProblem(b, b.rt.services.library.saveProblem());
}

void showSaveProblem(Board& b, const std::string& problem) {
  showOn(b.display(), b.saveBanner, b.saveBannerBar, b.saveBannerText, problem);
}

}  // namespace board
