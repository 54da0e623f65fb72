/*
 * Shows the library's sketches as a scrolling grid of cards, with a second list of deleted ones, a
 * menu for a card and a panel to rename. refreshSketches asks the library for the list, and
 * scrollTo then clamps the offset, fills the cards in view and starts on missing thumbnails. The
 * cards are a pool reused while scrolling, so an entry's index is not its place in the pool.
 * Touches land on the backdrop, which tells drags from taps and finds the card by arithmetic. The
 * layout is set in build, before cards are made. Listeners hold the screen weakly.
 */
#include "startup/sketches_screen.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "board/notes.h"
#include "widgets/button.h"

namespace startup {

namespace {

constexpr double kMargin = 12;
// Decides how many columns fit; the cards are then widened to fill the row.
constexpr double kNarrowestCard = 140;
constexpr double kInset = 4;             // the thumbnail inside its card
constexpr double kTextBelow = 41;        // the card's height below the thumbnail
constexpr double kDragStart = 8;         // how far a touch moves before it scrolls
constexpr std::size_t kNameBytes = 120;  // the most a name may hold
// At this count makeThumbnails first drops those not bound to a card, then adds the new one.
constexpr std::size_t kKeptThumbnails = 240;

constexpr core::Color kBackdrop{0.93f, 0.94f, 0.95f, 1};
constexpr core::Color kBar{0.97f, 0.98f, 0.98f, 1};
constexpr core::Color kPlateFill{0.97f, 0.98f, 0.98f, 1};
constexpr core::Color kPlateOver{0.82f, 0.83f, 0.85f, 1};
constexpr core::Color kPlateStroke{0.78f, 0.79f, 0.8f, 1};
constexpr core::Color kCardFill{1, 1, 1, 1};
constexpr core::Color kPlaceholder{0.86f, 0.88f, 0.9f, 1};
constexpr core::Color kGreyText{0.42f, 0.44f, 0.47f, 1};

// Bytes after the first of a UTF-8 character have the form 10xxxxxx. In C3 A9 the second gives A9
// & C0 = 80, so a cut before it would split the character.
bool isUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// `text` cut at the end, whole characters, with an ellipsis, to fit `width`.
std::string fitted(core::Runtime& rt, const std::string& text, core::FontFace font, double size,
                   double width) {
  core::FontService& fonts = rt.services.fonts;
  if (fonts.measure({text, font, size, 0}).width <= width) return text;
  // The longest prefix that fits with the ellipsis, by halving.
  std::size_t lo = 0, hi = text.size();
  // lo is a cut known to fit, or 0, and stands at the start of a character. hi is the longest cut
  // still in question.
  while (lo < hi) {
    // Rounded up so that mid passes lo when the two are one apart. With lo 4 and hi 5, rounding
    // down would give 4 again and the loop would not move.
    std::size_t mid = (lo + hi + 1) / 2;
    while (mid > 0 && mid < text.size() &&
           isUtf8Continuation(static_cast<unsigned char>(text[mid])))
      --mid;
    // Stepping back to the start of a character can land on lo itself. Going on from there would
    // test the same cut for ever.
    if (mid <= lo) break;
    if (fonts.measure({text.substr(0, mid) + "\u2026", font, size, 0}).width <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
      while (hi > lo && hi < text.size() &&
             isUtf8Continuation(static_cast<unsigned char>(text[hi])))
        --hi;
    }
  }
  // If not even one character fits, lo is still 0 and the ellipsis stands alone.
  return text.substr(0, lo) + "\u2026";
}

// A plate in the title's style: light, rounded, black letters.
core::Handle plateButton(core::Runtime& rt, core::Handle parent, const std::string& label,
                         double left, double top, double width, core::ButtonAction act) {
  core::RoundedButtonOptions o;
  o.left = left;
  o.top = top;
  o.width = width;
  o.height = 30;
  o.cornerRadius = 8;
  o.label = label;
  // Label and stroke look the same pressed or not; the fill alone shows the press.
  o.labelColor = o.labelColorOver = core::kBlack;
  o.fontSize = 15;
  o.fillColor = kPlateFill;
  o.fillColorOver = kPlateOver;
  o.strokeColor = o.strokeColorOver = kPlateStroke;
  o.strokeWidth = 1;
  o.onRelease = std::move(act);
  return core::newRoundedButton(rt, parent, o);
}

// The entry's sketch, or null for the cards that act (new sketch, open picture).
const core::SketchInfo* entryAt(const SketchesScreen& s, std::size_t i) {
  // The pointer leads into the screen's own list, and refreshSketches replaces that list. Code
  // that runs later must copy what it needs instead of keeping the pointer. With two leading
  // cards, index 2 is sketches[0].
  if (s.showingDeleted) return i < s.removed.size() ? &s.removed[i] : nullptr;
  const std::size_t lead = leadingCards(s);
  return i >= lead && i - lead < s.sketches.size() ? &s.sketches[i - lead] : nullptr;
}

// The card for opening a saved picture, second in the list where it is offered.
bool isOpenPictureCard(const SketchesScreen& s, std::size_t i) {
  return !s.showingDeleted && s.hooks.openPicture && i == 1;
}

// The size of the card pool: the rows that fill the space below the header, and one more because a
// scrolled list shows part of a row at both ends. With 450 to fill and a row step of 200,
// ceil(2.25) + 1 gives 4 rows, or 8 cards in two columns. The floor of 1.0 keeps the result above
// zero on a tiny screen, which bindCards needs as it takes indices modulo this number.
std::size_t slotCount(const SketchesScreen& s) {
  const core::Bounds screen = s.rt.screen();
  const double shown = std::max(1.0, screen.bottom - s.layout.headerHeight);
  const int rows = static_cast<int>(std::ceil(shown / s.layout.rowStep())) + 1;
  return static_cast<std::size_t>(rows * s.layout.columns);
}

// An object's x is its centre, so a left edge needs half the width added. Call it after setText,
// as the width depends on the text.
void placeText(core::Display& d, core::Handle h, double left, double y) {
  core::Object* o = d.get(h);
  o->x = left + o->width() / 2;
  o->y = y;
}

// Builds a card of the pool without an entry: the texts are blanks that bindCard fills in. Sizes
// come from the layout at this moment and are not set again on binding. The card takes no touches
// itself, since tapAt works out from the position what was hit.
SketchesScreen::Card makeCard(SketchesScreen& s) {
  core::Display& d = s.rt.display;
  const SketchesLayout& l = s.layout;
  SketchesScreen::Card c;
  c.group = d.newGroup(s.list);
  d.get(c.group)->name = "card";
  c.thumbHolder = d.newGroup(c.group);
  // The holder's origin is the middle of the thumbnail, so plate, plus sign and thumbnail are all
  // placed around 0, 0.
  d.get(c.thumbHolder)->x = l.cardWidth / 2;
  d.get(c.thumbHolder)->y = kInset + l.thumbHeight / 2;
  // Until its thumbnail is made (and for the new-sketch card), a plain plate.
  c.plate = d.newRect(c.thumbHolder, 0, 0, l.thumbWidth, l.thumbHeight);
  d.get(c.plate)->fill() = kPlaceholder;
  c.plusText = d.newText(c.thumbHolder, {"+", core::FontFace::Regular, 44, 0}, 0, -2);
  d.get(c.plusText)->textColor() = kGreyText;
  c.nameText = d.newText(c.group, {" ", core::FontFace::Bold, 13, 0}, 0, 0);
  c.dateText = d.newText(c.group, {" ", core::FontFace::Regular, 10, 0}, 0, 0);
  d.get(c.dateText)->textColor() = kGreyText;
  c.menuText = d.newText(c.group, {"\u2022\u2022\u2022", core::FontFace::Bold, 12, 0}, 0, 0);
  core::Object* m = d.get(c.menuText);
  m->textColor() = kGreyText;
  m->x = l.cardWidth - 17;
  m->y = l.cardHeight - 12;
  return c;
}

// Takes away the card's old thumbnail before anything else, so a reused card cannot show another
// sketch's picture. The plate stays when there is no entry, when the kept thumbnail is of another
// changed time, or when making it ended in an error.
void showThumbnail(SketchesScreen& s, SketchesScreen::Card& c, const core::SketchInfo* info) {
  core::Display& d = s.rt.display;
  d.remove(c.thumb);
  c.thumb = {};
  c.thumbShown = false;
  d.get(c.plate)->visible = true;
  if (!info) return;
  auto it = s.thumbnails->find(info->id);
  if (it == s.thumbnails->end() || it->second.changed != info->changed || !it->second.thumbnail ||
      !it->second.thumbnail->error.empty()) {
    return;
  }
  c.thumb = drawThumbnail(s.rt, c.thumbHolder, *it->second.thumbnail, s.layout.thumbWidth);
  c.thumbShown = true;
  d.get(c.plate)->visible = false;  // the table covers it
}

// Makes a card of the pool show the entry at index. It runs for the cards in view on each scroll
// step, so it leaves early when nothing would change.
void bindCard(SketchesScreen& s, SketchesScreen::Card& c, std::size_t index) {
  core::Display& d = s.rt.display;
  const SketchesLayout& l = s.layout;
  const core::SketchInfo* info = entryAt(s, index);
  const bool openCard = isOpenPictureCard(s, index);
  // Names what the card shows: id, changed time and name. A rename or a new save gives another
  // key, and the card is then filled again though its index is the same.
  const std::string key = info ? info->id + "@" + std::to_string(info->changed) + "|" + info->name
                          : openCard ? std::string("open")
                                     : std::string("new");
  const core::Bounds box = cardBox(l, index);
  core::Object* g = d.get(c.group);
  // Position and visibility are set before the early return, since a card that was hidden may come
  // back with the same entry.
  g->x = box.left;
  g->y = box.top;
  g->visible = true;
  g->name = "card:" + std::to_string(index);
  // A sketch still without its thumbnail does not leave here, so a later pass can show one that
  // has been made since.
  if (c.index == index && c.bound == key && (c.thumbShown || !info)) return;
  // Compared before c.bound is overwritten below. When the same sketch has just moved to another
  // index, its drawn thumbnail can stay.
  const bool sameSketch = c.bound == key;
  c.index = index;
  c.bound = key;
  const std::string name = info       ? info->name
                           : openCard ? std::string("Open Picture")
                                      : std::string("New Sketch");
  const double textLeft = 7, textWidth = l.cardWidth - 14;
  d.setText(c.nameText, fitted(s.rt, name, core::FontFace::Bold, 13, textWidth));
  placeText(d, c.nameText, textLeft, kInset + l.thumbHeight + 13);
  d.setText(c.dateText, info       ? cardDate(info->changed)
                        : openCard ? std::string("A picture saved from a sketch")
                                   : std::string("Start a new sketch"));
  placeText(d, c.dateText, textLeft, kInset + l.thumbHeight + 29);
  d.get(c.menuText)->visible = info != nullptr;
  d.get(c.plusText)->visible = info == nullptr;
  if (!info) d.setText(c.plusText, openCard ? "\u2191" : "+");
  if (!sameSketch || !c.thumbShown) showThumbnail(s, c, info);
}

// Makes the next thumbnail a card in view lacks, one at a time.
void makeThumbnails(const std::shared_ptr<SketchesScreen>& self) {
  SketchesScreen& s = *self;
  // thumbnailMaking holds the id of the one in progress, and doubles as the lock that keeps a
  // scroll from starting more.
  if (!s.thumbnailMaking.empty()) return;
  for (const SketchesScreen::Card& c : s.cards) {
    if (!c.index || !s.rt.display.get(c.group)->visible) continue;
    const core::SketchInfo* info = entryAt(s, *c.index);
    if (!info) continue;
    auto it = s.thumbnails->find(info->id);
    // An entry that holds an error counts as made too, so a sketch that cannot be read is not
    // tried again until its changed time moves.
    if (it != s.thumbnails->end() && it->second.changed == info->changed) continue;
    if (s.thumbnails->size() >= kKeptThumbnails) {
      // Those of cards out of view go first; they are made again when needed.
      KeptThumbnails inView;
      for (const SketchesScreen::Card& k : s.cards) {
        const core::SketchInfo* shown = k.index ? entryAt(s, *k.index) : nullptr;
        auto kept = shown ? s.thumbnails->find(shown->id) : s.thumbnails->end();
        if (kept != s.thumbnails->end()) inView.insert(*kept);
      }
      *s.thumbnails = std::move(inView);
    }
    // Copies, because the list that info points into may be replaced before the library answers.
    const std::string id = info->id;
    const std::int64_t changed = info->changed;
    s.thumbnailMaking = id;
    std::weak_ptr<SketchesScreen> weak = self;
    const double cx = s.rt.content.width() / 2.0, cy = s.rt.content.height() / 2.0;
    core::Runtime& rt = s.rt;
    // The callbacks capture the runtime by reference but the screen weakly, so a screen that goes
    // away meanwhile just ends the chain. The content centre is captured as plain numbers, which
    // leaves the job nothing of the screen to read.
    rt.services.library.read(id, [&rt, weak, id, changed, cx, cy](const core::LibrarySketch& got) {
      if (weak.expired()) return;
      // Unpacking and thinning the document is done off the event thread.
      rt.services.work.run(
          [document = got.found ? got.document : std::string(), found = got.found, cx, cy] {
            // The declared type matters: std::any_cast in the second callback asks for exactly
            // this shared_ptr to const. Putting `none` into the any directly would make that cast
            // throw.
            std::shared_ptr<const Thumbnail> t;
            if (found) {
              t = thumbnailOf(document, cx, cy);
            } else {
              auto none = std::make_shared<Thumbnail>();
              none->error = "not found";
              t = none;
            }
            return std::any(t);
          },
          [weak, id, changed](std::any result) {
            const std::shared_ptr<SketchesScreen> s = weak.lock();
            if (!s) return;
            // Must be cleared before makeThumbnails is called at the end, which would otherwise
            // return at once and stop the chain after one thumbnail.
            s->thumbnailMaking.clear();
            (*s->thumbnails)[id] = {changed,
                                    std::any_cast<std::shared_ptr<const Thumbnail>>(result)};
            // The card that asked may have scrolled on to another entry, so the cards are searched
            // again by id and changed time. If the sketch was saved in the meantime, none matches,
            // and the next pass makes a new thumbnail.
            for (SketchesScreen::Card& c : s->cards) {
              const core::SketchInfo* info = c.index ? entryAt(*s, *c.index) : nullptr;
              if (info && info->id == id && info->changed == changed) showThumbnail(*s, c, info);
            }
            // Goes on to the next card in view that lacks one. The chain ends when the loop finds
            // none.
            makeThumbnails(s);
          });
    });
    return;
  }
}

// Gives the entries in view their cards and hides the rest. An entry goes to slot i % slots, so it
// keeps its card while it stays in view and just the rows coming in are filled. With 8 slots and
// first at 4, entries 4 to 11 take slots 4 to 7 and then 0 to 3.
void bindCards(SketchesScreen& s) {
  const SketchesLayout& l = s.layout;
  const std::size_t slots = slotCount(s);
  while (s.cards.size() < slots) s.cards.push_back(makeCard(s));
  const std::size_t count = entryCount(s);
  // A row shows once its bottom edge is below the header, so this is the offset that a row's step
  // must pass. With a gap of 10, cards 190 high, a step of 200 and the list scrolled by 450, it is
  // 250: floor(1.25) + 1 makes row 2 the first. Unscrolled it is -200, which gives row 0.
  const double firstTop = s.scroll + l.headerHeight - l.top - l.cardHeight;
  const long firstRow = std::max(0L, static_cast<long>(std::floor(firstTop / l.rowStep())) + 1);
  const std::size_t first = static_cast<std::size_t>(firstRow) * l.columns;
  std::vector<bool> used(s.cards.size(), false);
  for (std::size_t i = first; i < std::min(count, first + slots); ++i) {
    const std::size_t slot = i % slots;
    used[slot] = true;
    bindCard(s, s.cards[slot], i);
  }
  // Also reaches pool cards past the current slot count, left over from when the screen needed
  // more.
  for (std::size_t k = 0; k < s.cards.size(); ++k) {
    if (used[k]) continue;
    s.rt.display.get(s.cards[k].group)->visible = false;
  }
}

// Runs each frame, so that the backdrop covers the real screen when that changes size or is larger
// than the content. It reaches one unit past each edge.
void fitToScreen(SketchesScreen& s) {
  core::Display& d = s.rt.display;
  const core::Bounds screen = s.rt.screen();
  if (!d.alive(s.backdrop)) return;
  const double w = screen.right - screen.left + 2, h = screen.bottom - screen.top + 2;
  const double x = (screen.left + screen.right) / 2, y = (screen.top + screen.bottom) / 2;
  auto place = [&d](core::Handle h, double cx, double cy, double width, double height) {
    // Values are read through a const Display, and the object is fetched for writing just when one
    // of them differs. On a frame without a change nothing is touched.
    const core::Display& peek = d;
    const core::Object* o = peek.get(h);
    if (!o || (o->x == cx && o->y == cy && o->width() == width && o->height() == height)) return;
    core::Object* p = d.get(h);
    p->x = cx;
    p->y = cy;
    p->width() = width;
    p->height() = height;
  };
  place(s.backdrop, x, y, w, h);
  // The header from the screen's top edge down to the bottom of its row.
  const double barH = s.layout.headerHeight - screen.top + 1;
  place(s.headerBar, x, screen.top - 1 + barH / 2, w, barH);
  place(s.headerRule, x, s.layout.headerHeight - 0.3, w, 0.6);
}

// The header's controls for what the screen shows now.
void updateHeader(const std::shared_ptr<SketchesScreen>& self) {
  SketchesScreen& s = *self;
  core::Display& d = s.rt.display;
  const double cw = s.rt.content.width();
  d.setText(s.titleText, s.showingDeleted ? "Recently Deleted" : "Sketches");
  d.remove(s.backButton);
  d.remove(s.deletedButton);
  // Emptied and not just removed: the Dismiss shortcut reads backButton to tell whether there is a
  // board to go back to.
  s.backButton = s.deletedButton = {};
  std::weak_ptr<SketchesScreen> weak = self;
  const double top = (s.layout.headerHeight - 30) / 2;
  if (s.showingDeleted) {
    s.backButton = plateButton(s.rt, s.header, "\u2039 Sketches", kMargin, top, 100,
                               [weak](core::TouchEvent&) {
                                 if (auto p = weak.lock()) showDeleted(*p, false);
                               });
  } else if (s.hooks.back && !s.rt.services.library.openId().empty()) {
    s.backButton =
        plateButton(s.rt, s.header, "\u2039 Board", kMargin, top, 84, [weak](core::TouchEvent&) {
          if (auto p = weak.lock(); p && p->hooks.back) p->hooks.back();
        });
  }
  if (s.backButton) d.get(s.backButton)->name = "headerBack";
  if (!s.showingDeleted && !s.removed.empty()) {
    const std::string label = "Deleted (" + std::to_string(s.removed.size()) + ")";
    s.deletedButton =
        plateButton(s.rt, s.header, label, cw - kMargin - 110, top, 110, [weak](core::TouchEvent&) {
          if (auto p = weak.lock()) showDeleted(*p, true);
        });
    d.get(s.deletedButton)->name = "headerDeleted";
  }
}

// Runs when the scene is created. Backdrop, list, header and overlay are added in this order,
// which puts cards under the header and the sheets over both. No cards are made here; they come
// with the first answer from the library.
void build(const std::shared_ptr<SketchesScreen>& self, core::Handle view) {
  SketchesScreen& s = *self;
  core::Runtime& rt = s.rt;
  core::Display& d = rt.display;
  const double cw = rt.content.width();
  s.view = view;
  // Has to come before the header is built and cards are made, as both take their sizes from it.
  s.layout = sketchesLayout(cw, rt.content.height());

  s.backdrop = d.newRect(view, cw / 2, rt.content.height() / 2.0, cw, rt.content.height());
  d.get(s.backdrop)->fill() = kBackdrop;
  d.get(s.backdrop)->name = "sketchesBackdrop";
  std::weak_ptr<SketchesScreen> weak = self;
  d.get(s.backdrop)->touch() = [weak](core::TouchEvent& e) {
    const std::shared_ptr<SketchesScreen> p = weak.lock();
    if (!p) return false;
    SketchesScreen& s = *p;
    switch (e.phase) {
      case core::Phase::Began:
        s.touching = true;
        s.dragging = false;
        // The drag is measured from where the scroll stood at this moment, so small moves do not
        // add up rounding or clamping errors.
        s.scrollAtBegin = s.scroll;
        s.rt.router.setFocus(s.backdrop, e.id);
        break;
      case core::Phase::Moved:
        if (!s.touching) break;
        // Once set, dragging stays on until the touch ends. A finger that returns to its starting
        // point therefore scrolls back and does not open a card.
        if (!s.dragging && std::abs(e.y - e.yStart) > kDragStart) s.dragging = true;
        // A finger moving up by 30 makes e.y - e.yStart -30, so a scroll of 100 becomes 130.
        if (s.dragging) scrollTo(s, s.scrollAtBegin - (e.y - e.yStart));
        break;
      case core::Phase::Ended:
      case core::Phase::Cancelled: {
        // Worked out before the flags are cleared on the next line. A cancelled touch counts as no
        // tap, however still it was.
        const bool tap = s.touching && !s.dragging && e.phase == core::Phase::Ended;
        s.touching = s.dragging = false;
        s.rt.router.releaseFocus(e.id);
        if (tap) tapAt(s, e.x, e.y);
        break;
      }
    }
    return true;
  };
  s.list = d.newGroup(view);
  d.get(s.list)->name = "sketchesList";

  s.header = d.newGroup(view);
  const core::Bounds screen = rt.screen();
  const double barTop = std::min(0.0, screen.top) - 400;  // above any band
  const core::Handle bar =
      d.newRectByCorner(s.header, std::min(0.0, screen.left) - 400, barTop,
                        cw + 800 + std::abs(screen.left) * 2, s.layout.headerHeight - barTop);
  d.get(bar)->fill() = kBar;
  d.get(bar)->name = "sketchesHeader";
  d.get(bar)->touch() = [](core::TouchEvent&) { return true; };  // no scrolling from here
  const core::Handle rule =
      d.newRectByCorner(s.header, std::min(0.0, screen.left) - 400, s.layout.headerHeight - 0.6,
                        cw + 800 + std::abs(screen.left) * 2, 0.6);
  d.get(rule)->fill() = kPlateStroke;
  s.titleText = d.newText(s.header, {"Sketches", core::FontFace::Bold, 20, 0}, cw / 2,
                          s.layout.headerHeight / 2);
  d.get(s.titleText)->name = "sketchesTitle";
  // Added last, so that action sheets and the rename panel lie above list and header.
  s.overlay = d.newGroup(view);

  // It only makes the backdrop and header follow the screen: an idle list sleeps.
  rt.frames.add(
      [weak] {
        if (const std::shared_ptr<SketchesScreen> p = weak.lock()) fitToScreen(*p);
      },
      core::Duty::Follows);
  fitToScreen(s);
  updateHeader(self);
}

}  // namespace

SketchesLayout sketchesLayout(double contentWidth, double contentHeight) {
  (void)contentHeight;
  SketchesLayout l;
  l.columns = std::max(
      2, static_cast<int>((contentWidth - 2 * kMargin + l.gap) / (kNarrowestCard + l.gap)));
  l.left = kMargin;
  l.top = l.headerHeight + l.gap;
  l.cardWidth = (contentWidth - 2 * kMargin - (l.columns - 1) * l.gap) / l.columns;
  l.thumbWidth = l.cardWidth - 2 * kInset;
  // The thumbnail keeps the proportions of the table, so card height follows from card width.
  l.thumbHeight = l.thumbWidth * kTableHeight / kTableWidth;
  l.cardHeight = kInset + l.thumbHeight + kTextBelow;
  return l;
}

// In list coordinates, as if nothing were scrolled; take s.scroll off for a place on the screen.
// In two columns index 5 is column 1, row 2.
core::Bounds cardBox(const SketchesLayout& l, std::size_t index) {
  const double col = static_cast<double>(index % static_cast<std::size_t>(l.columns));
  const double row = static_cast<double>(index / static_cast<std::size_t>(l.columns));
  const double x = l.left + col * l.columnStep(), y = l.top + row * l.rowStep();
  return {x, y, x + l.cardWidth, y + l.cardHeight};
}

// The corner that counts as the menu, 36 by 26. The dots drawn by makeCard, centred 17 from the
// right and 12 from the bottom, lie inside it. Move one and the other must follow.
core::Bounds cardMenuBox(const SketchesLayout& l, std::size_t index) {
  const core::Bounds c = cardBox(l, index);
  return {c.right - 36, c.bottom - 26, c.right, c.bottom};
}

// The offset between card index and sketch index. It must agree with isOpenPictureCard, which
// takes index 1 under the same conditions.
std::size_t leadingCards(const SketchesScreen& s) {
  if (s.showingDeleted) return 0;
  return s.hooks.openPicture ? 2 : 1;
}

std::size_t entryCount(const SketchesScreen& s) {
  return s.showingDeleted ? s.removed.size() : s.sketches.size() + leadingCards(s);
}

double maxScroll(const SketchesScreen& s) {
  const SketchesLayout& l = s.layout;
  const std::size_t cols = static_cast<std::size_t>(l.columns);
  // Rounded up to whole rows: 5 entries in two columns are (5 + 1) / 2 = 3 rows.
  const std::size_t rows = (entryCount(s) + cols - 1) / cols;
  const double bottom = l.top + static_cast<double>(rows) * l.rowStep();
  // Zero when the list fits, so the bounds given to std::clamp in scrollTo stay in order.
  return std::max(0.0, bottom - s.rt.content.height());
}

// The one way to change what is in view: it clamps, moves the list group, fills cards and looks
// for missing thumbnails. Calling it with the current offset is useful too, as it pulls the list
// back when entries have gone. The screen must be owned by a shared_ptr, or shared_from_this
// throws.
void scrollTo(SketchesScreen& s, double y) {
  s.scroll = std::clamp(y, 0.0, maxScroll(s));
  if (core::Object* list = s.rt.display.get(s.list)) list->y = -s.scroll;
  bindCards(s);
  makeThumbnails(s.shared_from_this());
}

void refreshSketches(SketchesScreen& s) {
  // Numbers the request. If two are under way, the answer to the first finds a higher listSeq and
  // is dropped, so an old list cannot replace a newer one, in whatever order they arrive.
  const std::uint64_t seq = ++s.listSeq;
  std::weak_ptr<SketchesScreen> weak = s.weak_from_this();
  s.rt.services.library.list([weak, seq](std::vector<core::SketchInfo> all) {
    const std::shared_ptr<SketchesScreen> p = weak.lock();
    if (!p || seq != p->listSeq) return;
    p->sketches = std::move(all);
    p->removed = p->rt.services.library.removed();
    // When the last deleted sketch has been brought back, the screen returns to the normal list
    // instead of staying on an empty one.
    if (p->showingDeleted && p->removed.empty()) p->showingDeleted = false;
    updateHeader(p);
    scrollTo(*p, p->scroll);
  });
}

void showDeleted(SketchesScreen& s, bool deleted) {
  if (s.showingDeleted == deleted) return;
  s.showingDeleted = deleted;
  // The same indices now count through another list. Without an index a card is filled again by
  // bindCard and is passed over by makeThumbnails until then.
  for (SketchesScreen::Card& c : s.cards) c.index.reset();
  s.scroll = 0;
  updateHeader(s.shared_from_this());
  scrollTo(s, 0);
}

// Finds the card by dividing the position by the column and row steps, so no card needs a listener
// of its own. Taps in the header, the margins, the gaps and the empty places after the last card
// do nothing.
void tapAt(SketchesScreen& s, double x, double y) {
  const SketchesLayout& l = s.layout;
  if (y < l.headerHeight) return;
  const double ly = y + s.scroll;
  // floor and not a cast: a tap just left of the first column gives -1, where a cast would round
  // to column 0.
  const double col = std::floor((x - l.left) / l.columnStep());
  const double row = std::floor((ly - l.top) / l.rowStep());
  if (col < 0 || col >= l.columns || row < 0) return;
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(l.columns) +
                        static_cast<std::size_t>(col);
  if (i >= entryCount(s)) return;
  const core::Bounds box = cardBox(l, i);
  if (x > box.right || ly > box.bottom) return;  // the gap between cards
  const core::SketchInfo* info = entryAt(s, i);
  const core::Bounds menu = cardMenuBox(l, i);
  // Tested before opening, as the menu's corner is part of the card.
  if (info && x >= menu.left && ly >= menu.top) {
    openCardMenu(s, i);
    return;
  }
  // In the deleted list a tap brings the sketch back at once. In the normal list the open-picture
  // card is tested before the new-sketch card, because both have no entry and `!info` alone would
  // take either.
  if (s.showingDeleted) {
    if (info) {
      s.rt.services.library.restore(info->id);
      refreshSketches(s);
    }
  } else if (isOpenPictureCard(s, i)) {
    s.hooks.openPicture();
  } else if (!info) {
    if (s.hooks.createNew) s.hooks.createNew();
  } else if (s.hooks.open) {
    s.hooks.open(info->id);
  }
}

void openCardMenu(SketchesScreen& s, std::size_t index) {
  const core::SketchInfo* found = entryAt(s, index);
  if (!found) return;
  // A copy, as the sheet stays open while a refresh may replace the list that found points into.
  const core::SketchInfo info = *found;
  std::weak_ptr<SketchesScreen> weak = s.weak_from_this();
  core::SketchLibrary& library = s.rt.services.library;
  // Wraps an action so that it gets the screen if it still exists when the row is tapped, and
  // otherwise does nothing.
  auto later = [weak](std::function<void(SketchesScreen&)> fn) {
    return [weak, fn] {
      if (const std::shared_ptr<SketchesScreen> p = weak.lock()) fn(*p);
    };
  };
  std::vector<SheetChoice> choices;
  if (s.showingDeleted) {
    choices.push_back({"Bring Back", later([&library, id = info.id](SketchesScreen& s) {
                         library.restore(id);
                         refreshSketches(s);
                       })});
  } else {
    choices.push_back(
        {"Rename", later([info](SketchesScreen& s) { startRename(s, info.id, info.name); })});
    choices.push_back({"Duplicate", later([&library, id = info.id](SketchesScreen& s) {
                         library.duplicate(id);
                         refreshSketches(s);
                       })});
    if (s.hooks.exportPicture) {
      choices.push_back({"Export Picture", later([id = info.id](SketchesScreen& s) {
                           if (s.hooks.exportPicture) s.hooks.exportPicture(id);
                         })});
    }
    if (s.hooks.shareLink) {
      choices.push_back({"Share Link", later([id = info.id](SketchesScreen& s) {
                           if (s.hooks.shareLink) s.hooks.shareLink(id);
                         })});
    }
    // Deleting asks first, in a sheet of its own.
    choices.push_back({"Delete", later([&library, info](SketchesScreen& s) {
                         std::weak_ptr<SketchesScreen> weak = s.weak_from_this();
                         std::vector<SheetChoice> confirm;
                         confirm.push_back({"Delete",
                                            [weak, &library, id = info.id] {
                                              // The removal does not depend on the screen; just
                                              // the refresh after it does.
                                              library.remove(id);
                                              if (auto p = weak.lock()) refreshSketches(*p);
                                            },
                                            true});
                         confirm.push_back({"Cancel", {}, false, true});
                         // Replaces the sheet kept in s.sheet, so hiding the scene or Dismiss now
                         // closes the question and not the menu before it.
                         s.sheet = showActionSheet(
                             s.rt, s.overlay, "Delete \u201c" + info.name + "\u201d?",
                             "It can be brought back from Deleted until the app closes.",
                             std::move(confirm));
                       }),
                       true});
  }
  choices.push_back({"Cancel", {}, false, true});
  s.sheet = showActionSheet(s.rt, s.overlay, info.name, cardDate(info.changed), std::move(choices));
}

void startRename(SketchesScreen& s, const std::string& id, const std::string& name) {
  // There is one note box for the whole app, so a rename still open is dropped first, without
  // saving. An empty s.renaming means that none is open, so id must not be empty.
  closeRename(s, false);
  core::Runtime& rt = s.rt;
  core::Display& d = rt.display;
  const double cw = rt.content.width();
  const core::Bounds screen = rt.screen();
  s.renaming = id;
  s.renameFrom = name;
  // Near the top, so that a phone's keyboard leaves it in view.
  const double w = std::min(kSheetWidth, cw - 32), top = 16, fieldH = 32;
  // The height adds up to 128: the button row then starts at 16 + 128 - 40 = 104, and the field,
  // centred at 76, reaches from 60 to 92.
  const double h = 14 + 20 + 10 + fieldH + 12 + 40;
  s.renamePanel = d.newGroup(s.overlay);
  d.get(s.renamePanel)->name = "renamePanel";
  const core::Handle dim =
      d.newRectByCorner(s.renamePanel, screen.left - 1, screen.top - 1,
                        screen.right - screen.left + 2, screen.bottom - screen.top + 2);
  d.get(dim)->fill() = kSheetDim;
  // Takes the touches beside the panel, which would otherwise scroll the list or open a card
  // behind it.
  d.get(dim)->touch() = [](core::TouchEvent&) { return true; };
  const core::Handle panel = d.newRect(s.renamePanel, cw / 2, top + h / 2, w, h);
  d.get(panel)->fill() = kSheetPanel;
  d.get(panel)->cornerRadius() = kSheetCorner;
  d.newText(s.renamePanel, {"Rename Sketch", core::FontFace::Bold, 17, 0}, cw / 2, top + 24);
  const double fieldY = top + 44 + fieldH / 2;
  const core::Handle field = d.newRect(s.renamePanel, cw / 2, fieldY, w - 28, fieldH);
  d.get(field)->fill() = kCardFill;
  d.get(field)->strokeColor() = kPlateStroke;
  d.get(field)->strokeWidth() = 1;
  d.get(field)->cornerRadius() = 6;
  const double rowTop = top + h - 40;
  const core::Handle rule = d.newRectByCorner(s.renamePanel, cw / 2 - w / 2, rowTop, w, 0.6);
  d.get(rule)->fill() = kSheetSeparator;
  const core::Handle split = d.newRectByCorner(s.renamePanel, cw / 2, rowTop, 0.6, 40);
  d.get(split)->fill() = kSheetSeparator;
  std::weak_ptr<SketchesScreen> weak = s.weak_from_this();
  // Cancel fills the left half and Save the right, with 3 units free around each. Just the second
  // one passes keep as true.
  for (int i = 0; i < 2; ++i) {
    core::RoundedButtonOptions o;
    o.left = cw / 2 - w / 2 + (i == 0 ? 3 : w / 2 + 3);
    o.top = rowTop + 3;
    o.width = w / 2 - 6;
    o.height = 34;
    o.cornerRadius = kSheetCorner - 6;
    o.label = i == 0 ? "Cancel" : "Save";
    o.font = i == 0 ? core::FontFace::Regular : core::FontFace::Bold;
    o.labelColor = o.labelColorOver = kSheetButton;
    o.fontSize = 17;
    o.fillColor = {0, 0, 0, 0};
    o.fillColorOver = kSheetPressed;
    o.onRelease = [weak, keep = i == 1](core::TouchEvent&) {
      if (auto p = weak.lock()) closeRename(*p, keep);
    };
    const core::Handle b = core::newRoundedButton(rt, s.renamePanel, o);
    d.get(b)->name = i == 0 ? "renameCancel" : "renameSave";
  }

  // The note box edits the name: the same editor, keyboard and text bridge.
  core::NoteBoxService& box = rt.services.noteBox;
  // Slightly smaller than the field drawn under it, so the outline stays visible around the text.
  box.create(cw / 2, fieldY, w - 36, fieldH - 4);
  // A limit in bytes and not in characters: 120 bytes hold 60 letters of two bytes.
  box.setMaxBytes(kNameBytes);
  box.setEditable(true);
  box.setAlpha(1);
  box.setText(name);
  box.setInputListener([&rt, weak](const core::NoteInputEvent& e) {
    // Return ends the name: it keeps what was typed before it.
    if (e.phase != core::NoteInputEvent::Phase::Editing ||
        e.newCharacters.find('\n') == std::string::npos) {
      return;
    }
    // Put off until the listener has returned, because closeRename replaces this very listener.
    // Save or Cancel may close the panel first, hence the second look at renaming.
    rt.after(0, [weak] {
      if (auto p = weak.lock(); p && !p->renaming.empty()) closeRename(*p, true);
    });
  });
  box.setFocus(true);
}

// Ends a rename, saving the name if keep is set. Without one open it does nothing, so the hide
// handler and startRename can call it freely. The text is read first, since the box is emptied
// further down.
void closeRename(SketchesScreen& s, bool keep) {
  if (s.renaming.empty()) return;
  core::NoteBoxService& box = s.rt.services.noteBox;
  std::string name = box.text();
  // Without a line break find gives npos, and substr then keeps the whole text.
  name = name.substr(0, name.find('\n'));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  std::size_t lead = 0;
  while (lead < name.size() && blank(name[lead])) ++lead;
  name.erase(0, lead);
  // Removed before the text is cleared below, so that clearing cannot reach the rename's listener.
  box.setInputListener({});
  box.setFocus(false);
  box.setX(board::kParkedNoteX);
  box.setText("");
  s.rt.display.remove(s.renamePanel);
  s.renamePanel = {};
  const std::string id = s.renaming;
  s.renaming.clear();
  // An unchanged name is not written, and needs no refresh. The comparison is with the trimmed
  // text, so added blanks at the ends do not count as a change; a name of blanks alone arrives
  // here empty.
  if (keep && name != s.renameFrom) {
    s.rt.services.library.rename(id, name);
    refreshSketches(s);
  }
}

// Takes milliseconds since the epoch and gives the day, month, year and time in the device's own
// time zone, or an empty text if the conversion fails.
std::string cardDate(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  if (!localtime_r(&t, &local)) return "";
  // The day without a leading zero, in plain strftime (not every C library
  // knows a flag for it).
  char rest[32];
  if (std::strftime(rest, sizeof rest, " %b %Y, %H:%M", &local) == 0) return "";
  // rest begins with a space, so the fifth of a month starts with "5 " and not "05 ".
  return std::to_string(local.tm_mday) + rest;
}

std::shared_ptr<SketchesScreen> registerSketchesScene(core::Runtime& rt, SketchesHooks hooks,
                                                      std::shared_ptr<KeptThumbnails> kept) {
  auto screen = std::make_shared<SketchesScreen>(rt);
  screen->hooks = std::move(hooks);
  // Thumbnails in a map handed in can outlive this screen and be shown at once by the next.
  // Without one the screen uses the map it already has.
  if (kept) screen->thumbnails = std::move(kept);
  std::weak_ptr<SketchesScreen> weak = screen;
  core::SceneHandlers h;
  // The one handler that owns the screen, so it lives at least as long as this handler does. The
  // others hold it weakly.
  h.create = [screen](core::Handle view) { build(screen, view); };
  h.show = [weak](core::ScenePhase phase, core::Handle) {
    if (phase != core::ScenePhase::Will) return;
    // The list is asked for on each showing, as sketches may have been saved or added while the
    // board was open. Thumbnails whose changed time still fits are used again.
    if (auto s = weak.lock()) refreshSketches(*s);
  };
  h.hide = [weak](core::ScenePhase phase, core::Handle) {
    if (phase != core::ScenePhase::Will) return;
    if (auto s = weak.lock()) {
      if (s->sheet) dismissActionSheet(s->rt, *s->sheet);
      // Leaving the scene drops a half-typed name and parks the note box, so that it does not stay
      // over the next scene.
      closeRename(*s, false);
    }
  };
  rt.scenes.add(kSketchesScene, h);
  rt.addWheelListener([weak](double, double, double dy) {
    const std::shared_ptr<SketchesScreen> s = weak.lock();
    // The listener belongs to the runtime and hears the wheel in other scenes too, so it checks
    // the current one itself.
    if (!s || s->rt.scenes.current() != kSketchesScene || !s->renaming.empty()) return;
    // s->sheet is not reset when a sheet closes, so whether its group is still on the display
    // decides if one is open.
    if (s->sheet && s->rt.display.alive(s->sheet->group)) return;
    scrollTo(*s, s->scroll + dy);
  });
  rt.addShortcutListener([weak](core::Shortcut key) {
    const std::shared_ptr<SketchesScreen> s = weak.lock();
    if (!s || key != core::Shortcut::Dismiss || s->rt.scenes.current() != kSketchesScene) return;
    // Closes the innermost thing first: the sheet, then the rename without saving, then the
    // deleted list, and at last the screen itself if the header offers a way back.
    if (s->sheet && s->rt.display.alive(s->sheet->group)) {
      dismissActionSheet(s->rt, *s->sheet);
    } else if (!s->renaming.empty()) {
      closeRename(*s, false);
    } else if (s->showingDeleted) {
      showDeleted(*s, false);
    } else if (s->backButton && s->hooks.back) {
      s->hooks.back();
    }
  });
  return screen;
}

}  // namespace startup
