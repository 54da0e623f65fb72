/*
 * Builds a modal sheet of a title, an optional message and one button per choice over a dimmed
 * screen, and closes it again. The texts are created first and measured, then the panel gets its
 * height and the rows are laid along its bottom. A released row and a touch lifted from the dim
 * both end in choose(), which removes the objects before it runs the action. The dim's listener
 * owns the sheet while it is up, and the rows hold only weak references.
 */
#include "startup/action_sheet.h"

#include <algorithm>
#include <memory>

#include "widgets/button.h"

namespace startup {

namespace {

constexpr double kSideMargin = 16;
constexpr double kPadding = 16;
constexpr double kTop = 14;
constexpr double kTitleGap = 4;
constexpr double kAboveRows = 12;
constexpr double kHairline = 0.6;
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 13;
constexpr double kRowSize = 17;

// Takes the sheet away, then runs the choice (which may show another).
void choose(core::Runtime& rt, ActionSheet& sheet, std::function<void()> action) {
  // A sheet already taken away is left alone, so a second release or dismissal can't run an action
  // twice.
  if (!rt.display.alive(sheet.group)) return;
  rt.display.remove(sheet.group);
  sheet.group = sheet.panel = {};
  sheet.rows.clear();
  // The action was passed by value, so clearing the choices doesn't destroy the function about to
  // run.
  sheet.choices.clear();
  // A choice may have no action; calling an empty std::function would throw.
  if (action) action();
}

}  // namespace

std::shared_ptr<ActionSheet> showActionSheet(core::Runtime& rt, core::Handle parent,
                                             const std::string& title, const std::string& message,
                                             std::vector<SheetChoice> choices) {
  core::Display& d = rt.display;
  auto sheet = std::make_shared<ActionSheet>();
  sheet->choices = std::move(choices);
  const double cw = rt.content.width(), ch = rt.content.height();
  // The dim reaches one unit past each edge of this area: its corner moves out by 1 and its size
  // grows by 2.
  const core::Bounds screen = rt.screen();

  sheet->group = d.newGroup(parent);
  d.get(sheet->group)->name = "actionSheet";
  // The dim takes every touch beside the panel; lifting one there cancels.
  const core::Handle dim =
      d.newRectByCorner(sheet->group, screen.left - 1, screen.top - 1,
                        screen.right - screen.left + 2, screen.bottom - screen.top + 2);
  d.get(dim)->fill() = kSheetDim;
  d.get(dim)->name = "actionSheetDim";
  // The dim's listener holds the sheet: it lives as long as its objects.
  std::weak_ptr<ActionSheet> weak = sheet;
  d.get(dim)->touch() = [&rt, sheet](core::TouchEvent& e) {
    // The dim takes the focus so that the end of this touch comes back here even if the finger has
    // slid elsewhere.
    if (e.phase == core::Phase::Began) rt.router.setFocus(e.target, e.id);
    if (core::isEnd(e.phase)) {
      rt.router.releaseFocus(e.id);
      // A touch that ends in another way, such as being cancelled, gives up the focus but leaves
      // the sheet open.
      if (e.phase == core::Phase::Ended) {
        dismissActionSheet(rt, *sheet);
      }
    }
    return true;
  };

  // The margins give way before the width drops under 60: a content width of 80 leaves 48 between
  // them, and the panel is still 60 wide.
  const double w = std::max(60.0, std::min(kSheetWidth, cw - 2 * kSideMargin));
  const double textW = w - 2 * kPadding;
  const double cx = cw / 2;
  // Created before the texts and rows so that they lie over it. Its height and y stay 0 until the
  // texts have been measured.
  sheet->panel = d.newRect(sheet->group, cx, 0, w, 0);
  d.get(sheet->panel)->name = "actionSheetPanel";
  // The panel itself takes touches, so that one between its rows does nothing.
  d.get(sheet->panel)->touch() = [](core::TouchEvent&) { return true; };
  const core::Handle titleText =
      d.newText(sheet->group, {title, core::FontFace::Bold, kTitleSize, textW}, cx, 0);
  core::Handle messageText;
  if (!message.empty()) {
    messageText =
        d.newText(sheet->group, {message, core::FontFace::Regular, kMessageSize, textW}, cx, 0);
  }
  const double titleH = d.get(titleText)->height();
  const double messageH = messageText ? d.get(messageText)->height() : 0;
  const std::size_t n = sheet->choices.size();
  // The gap under the title counts only with a message. A title 20 high and a message 32 high give
  // 14 + 20 + 4 + 32 + 12 = 82, plus the rows.
  const double h = kTop + titleH + (messageText ? kTitleGap + messageH : 0) + kAboveRows +
                   kSheetRow * static_cast<double>(n);
  // Centred, but a sheet taller than the content starts at 0, so its title stays visible and the
  // excess runs off the bottom.
  const double top = std::max(0.0, (ch - h) / 2);
  core::Object* p = d.get(sheet->panel);
  // Objects are placed by their centre, hence the half heights here and for the texts.
  p->y = top + h / 2;
  p->height() = h;
  p->fill() = kSheetPanel;
  p->cornerRadius() = kSheetCorner;
  d.get(titleText)->y = top + kTop + titleH / 2;
  if (messageText) {
    core::Object* m = d.get(messageText);
    m->y = top + kTop + titleH + kTitleGap + messageH / 2;
    m->textColor() = {0.15f, 0.15f, 0.15f, 1};
  }

  // Counted up from the panel's bottom edge, so the last row ends exactly there.
  double rowTop = top + h - kSheetRow * static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i, rowTop += kSheetRow) {
    const SheetChoice& c = sheet->choices[i];
    const core::Handle rule = d.newRectByCorner(sheet->group, cx - w / 2, rowTop, w, kHairline);
    d.get(rule)->fill() = kSheetSeparator;
    core::RoundedButtonOptions o;
    // The button is inset by 3 at the sides and 2 above and below, which keeps its pressed fill
    // clear of the hairline, 0.6 high, at the row's top.
    o.left = cx - w / 2 + 3;
    o.top = rowTop + 2;
    o.width = w - 6;
    o.height = kSheetRow - 4;
    o.cornerRadius = kSheetCorner - 6;
    o.label = c.label;
    o.labelColor = o.labelColorOver = c.destructive ? kSheetDestructive : kSheetButton;
    o.font = c.cancel ? core::FontFace::Bold : core::FontFace::Regular;
    o.fontSize = kRowSize;
    o.fillColor = {0, 0, 0, 0};
    o.fillColorOver = kSheetPressed;
    o.strokeWidth = 0;
    // The row keeps an index instead of a reference, and the check against the size covers choices
    // that have since been cleared.
    o.onRelease = [&rt, weak, i](core::TouchEvent&) {
      // This local pointer keeps the sheet alive through choose(), even when removing the group
      // drops the dim's listener.
      const std::shared_ptr<ActionSheet> s = weak.lock();
      if (!s || i >= s->choices.size()) return;
      choose(rt, *s, s->choices[i].action);
    };
    const core::Handle row = core::newRoundedButton(rt, sheet->group, o);
    d.get(row)->name = "sheetRow:" + c.label;
    sheet->rows.push_back(row);
  }
  return sheet;
}

void dismissActionSheet(core::Runtime& rt, ActionSheet& sheet) {
  if (!rt.display.alive(sheet.group)) return;
  std::function<void()> cancel;
  // If several choices are marked cancel, the last one's action is taken. With none, the sheet
  // just closes.
  for (const SheetChoice& c : sheet.choices) {
    if (c.cancel) cancel = c.action;
  }
  choose(rt, sheet, std::move(cancel));
}

}  // namespace startup
