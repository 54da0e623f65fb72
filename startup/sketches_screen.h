// The sketches screen: every sketch of the library as a card (a thumbnail of
// its table, its name and the date it was changed), the last changed first,
// after a card for a new sketch, in a grid that scrolls by dragging and with
// the wheel. A tap on a card opens it; each card's menu (the dots at its
// corner) renames, duplicates, exports, shares or deletes it. Deleted sketches
// wait under "Deleted" in the header, where a tap brings one back, until the
// app closes (the library keeps them that long).
//
// Only the cards in view exist: a window of card objects, one row more than
// the screen shows, is bound anew to the sketches that scroll into it, so a
// library of any size costs the screen the same. Thumbnails are made one at a
// time off the event thread for the cards in view, and remembered for as long
// as the sketch is not changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime.h"
#include "startup/action_sheet.h"
#include "startup/sketch_thumbnail.h"

namespace startup {

inline constexpr const char* kSketchesScene = "sketches";

// What the screen asks of the rest of the app. An empty one hides what it does.
struct SketchesHooks {
  std::function<void(const std::string& id)> open;           // the sketch onto the board
  std::function<void()> createNew;                           // a new sketch onto the board
  std::function<void()> back;                                // the open sketch back onto the board
  std::function<void(const std::string& id)> exportPicture;  // the card menu's
  std::function<void(const std::string& id)> shareLink;      // the card menu's
  // Where the app can ask for a picture file (a page's file chooser), a card
  // after the new-sketch card opens a saved picture's sketch through it.
  std::function<void()> openPicture;
};

// The grid on a content area: cards of the table's shape with two lines of
// text beneath, in columns across the width, under a header bar.
struct SketchesLayout {
  double headerHeight = 44;
  int columns = 3;
  double left = 0;  // the first column's left edge
  double top = 0;   // the first row's top edge, below the header, unscrolled
  double cardWidth = 0, cardHeight = 0;
  double thumbWidth = 0, thumbHeight = 0;
  double gap = 10;
  double rowStep() const { return cardHeight + gap; }
  double columnStep() const { return cardWidth + gap; }
};
SketchesLayout sketchesLayout(double contentWidth, double contentHeight);

// A card's box in the list (unscrolled content units); its menu's box.
core::Bounds cardBox(const SketchesLayout& l, std::size_t index);
core::Bounds cardMenuBox(const SketchesLayout& l, std::size_t index);

// A thumbnail made, and the change of its sketch it was made from.
struct KeptThumbnail {
  std::int64_t changed = 0;
  std::shared_ptr<const Thumbnail> thumbnail;
};
using KeptThumbnails = std::unordered_map<std::string, KeptThumbnail>;

// The screen's record; it lives as long as the runtime's scene (a reset ends it).
struct SketchesScreen : std::enable_shared_from_this<SketchesScreen> {
  explicit SketchesScreen(core::Runtime& runtime) : rt(runtime) {}
  core::Runtime& rt;
  SketchesHooks hooks;
  SketchesLayout layout;

  core::Handle view;
  core::Handle backdrop;  // takes the touches that scroll and tap the cards
  core::Handle list;      // the cards, moved up by the scroll
  core::Handle header;
  core::Handle headerBar;
  core::Handle headerRule;
  core::Handle titleText;
  core::Handle backButton;
  core::Handle deletedButton;
  core::Handle overlay;  // the action sheet and the rename panel

  bool showingDeleted = false;
  std::vector<core::SketchInfo> sketches;  // as the library listed them
  std::vector<core::SketchInfo> removed;
  std::uint64_t listSeq = 0;  // only the newest list asked for is shown
  double scroll = 0;

  struct Card {
    core::Handle group;
    core::Handle plate;  // under the thumbnail until it is made
    core::Handle thumbHolder;
    core::Handle thumb;
    core::Handle plusText;  // the new-sketch card's sign
    core::Handle nameText;
    core::Handle dateText;
    core::Handle menuText;
    std::optional<std::size_t> index;  // the entry it shows
    std::string bound;                 // what it was bound to (id, change, name)
    bool thumbShown = false;
  };
  std::vector<Card> cards;

  // The touch on the cards: a drag scrolls, a tap acts.
  bool touching = false;
  bool dragging = false;
  double scrollAtBegin = 0;

  // The thumbnails made, by sketch id; shared with the screens that follow
  // this one in the session, so that a screen shown again has them at once.
  std::shared_ptr<KeptThumbnails> thumbnails = std::make_shared<KeptThumbnails>();
  std::string thumbnailMaking;  // the id being made, "" for none

  std::shared_ptr<ActionSheet> sheet;
  // The rename editor: the panel and the sketch it renames ("" when closed).
  core::Handle renamePanel;
  std::string renaming;
  std::string renameFrom;
};

// Registers the scene; it lists the library each time it shows. The
// thumbnails made are kept in `kept` when given (a store of their own else).
std::shared_ptr<SketchesScreen> registerSketchesScene(core::Runtime& rt, SketchesHooks hooks,
                                                      std::shared_ptr<KeptThumbnails> kept = {});

// Asks the library for the sketches again and shows them.
void refreshSketches(SketchesScreen& s);

// How many entries the grid shows now (the new-sketch card, and the
// open-picture card where there is one, included).
std::size_t entryCount(const SketchesScreen& s);
// How many of the first entries are cards that act rather than sketches.
std::size_t leadingCards(const SketchesScreen& s);
// The largest scroll the list allows.
double maxScroll(const SketchesScreen& s);
// Scrolls to `y` (clamped) and binds the cards that come into view.
void scrollTo(SketchesScreen& s, double y);

// A tap at a content point: the card under it opens (or, among the deleted,
// comes back; the new-sketch card makes one, the open-picture card asks for a
// picture), its menu opens the card's sheet.
void tapAt(SketchesScreen& s, double x, double y);
// The card menu of entry `index`.
void openCardMenu(SketchesScreen& s, std::size_t index);
// The rename editor for a sketch; closeRename keeps the name typed (`keep`)
// or leaves the old one.
void startRename(SketchesScreen& s, const std::string& id, const std::string& name);
void closeRename(SketchesScreen& s, bool keep);
// Between the list of sketches and the deleted ones.
void showDeleted(SketchesScreen& s, bool deleted);

// "3 Jan 2027, 14:05" in local time, from ms since 1970.
std::string cardDate(std::int64_t ms);

}  // namespace startup
