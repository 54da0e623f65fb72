// The sketches screen on the null backend: its grid, the cards it builds,
// scrolling by drag and wheel, taps, thumbnails made off the event thread, and
// the card menu's actions against the in-memory library.
#include "startup/sketches_screen.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "board/board_fixture.h"
#include "board/notes.h"
#include "board/panel.h"
#include "null_services.h"

namespace startup {
namespace {

using core::Phase;

struct Screen : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  nullsvc::Library& library = backend.library;
  std::shared_ptr<SketchesScreen> screen;
  std::vector<std::string> opened;
  int created = 0, backs = 0;
  std::vector<std::string> exported, shared;

  void SetUp() override { rt.content = {320, 512, {}}; }

  int pictureAsked = 0;

  void show(bool withShare = false, bool withOpenPicture = false) {
    SketchesHooks hooks;
    if (withOpenPicture) hooks.openPicture = [this] { ++pictureAsked; };
    hooks.open = [this](const std::string& id) { opened.push_back(id); };
    hooks.createNew = [this] { ++created; };
    hooks.back = [this] { ++backs; };
    if (withShare) {
      hooks.exportPicture = [this](const std::string& id) { exported.push_back(id); };
      hooks.shareLink = [this](const std::string& id) { shared.push_back(id); };
    }
    screen = registerSketchesScene(rt, hooks);
    rt.scenes.gotoScene(kSketchesScene);
    rt.advance(20);
  }
  SketchesScreen& s() { return *screen; }

  // Every object inside `root` whose name starts with `prefix`.
  std::vector<core::Handle> named(const std::string& prefix, core::Handle root = {}) {
    std::vector<core::Handle> out;
    std::vector<core::Handle> todo{root ? root : rt.display.stage()};
    while (!todo.empty()) {
      const core::Handle h = todo.back();
      todo.pop_back();
      const core::Object* o = rt.display.get(h);
      if (!o || !rt.display.visibleOnStage(h)) continue;
      if (std::string(o->name).rfind(prefix, 0) == 0) out.push_back(h);
      for (core::Handle c : o->children()) todo.push_back(c);
    }
    return out;
  }
  core::Handle card(std::size_t i) {
    const std::vector<core::Handle> found = named("card:" + std::to_string(i));
    for (core::Handle h : found) {
      if (std::string(rt.display.get(h)->name) == "card:" + std::to_string(i)) return h;
    }
    return {};
  }
  // The card's two lines of text: its name and its date.
  std::string cardName(std::size_t i) {
    const core::Object* c = rt.display.get(card(i));
    if (!c) return "";
    for (core::Handle h : c->children()) {
      const core::Object* o = rt.display.get(h);
      if (o->kind == core::Kind::Text && o->font() == core::FontFace::Bold && o->fontSize() == 13) {
        return o->text();
      }
    }
    return "";
  }
  void tap(double x, double y) {
    rt.touch(Phase::Began, x, y);
    rt.touch(Phase::Ended, x, y);
    rt.advance(20);
  }
  // A tap in the middle of a card, or of its menu, as the screen shows it now.
  void tapCard(std::size_t i) {
    const core::Bounds b = cardBox(s().layout, i);
    tap((b.left + b.right) / 2, (b.top + b.top + s().layout.thumbHeight) / 2 - s().scroll);
  }
  void tapMenu(std::size_t i) {
    const core::Bounds b = cardMenuBox(s().layout, i);
    tap((b.left + b.right) / 2, (b.top + b.bottom) / 2 - s().scroll);
  }
  void choose(const std::string& label) {
    const std::vector<core::Handle> rows = named("sheetRow:" + label);
    ASSERT_EQ(rows.size(), 1u) << label;
    const core::Object* o = rt.display.get(rows[0]);
    tap(o->x, o->y);
  }
  std::vector<std::string> sheetRows() {
    std::vector<std::string> out;
    if (!s().sheet) return out;
    for (core::Handle h : s().sheet->rows) {
      if (const core::Object* o = rt.display.get(h)) out.push_back(o->name.str().substr(9));
    }
    return out;
  }
};

TEST(SketchesLayout, CardsFitTheAreaInRowsOfTheTablesShape) {
  for (auto [w, h] : {std::pair{480, 320}, {512, 320}, {568, 320}, {570, 320}, {480, 360}}) {
    const SketchesLayout l = sketchesLayout(w, h);
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    EXPECT_GE(l.columns, 3);
    EXPECT_NEAR(l.thumbWidth / l.thumbHeight, kTableWidth / kTableHeight, 1e-9);
    EXPECT_GE(l.top, l.headerHeight);
    const core::Bounds first = cardBox(l, 0);
    const core::Bounds last = cardBox(l, l.columns - 1);
    const core::Bounds below = cardBox(l, l.columns);
    EXPECT_GE(first.left, 0);
    EXPECT_LE(last.right, w);
    EXPECT_NEAR(first.left, w - last.right, 1e-9) << "the grid is centred";
    EXPECT_GT(below.top, first.bottom) << "rows do not touch";
    EXPECT_EQ(below.left, first.left);
    // Two rows at least show under the header.
    EXPECT_LT(cardBox(l, l.columns).top + l.thumbHeight, h);
    const core::Bounds menu = cardMenuBox(l, 0);
    EXPECT_TRUE(menu.left > first.left && menu.right <= first.right && menu.bottom <= first.bottom);
  }
}

TEST_F(Screen, ShowsANewSketchCardThenTheSketchesLastChangedFirst) {
  library.add(board::aSketch(250, ""), "Break");
  library.add(board::aSketch(300, ""), "Safety");
  const std::string drill = library.add(board::aSketch(350, ""), "Drill");
  library.rename(library.entries[0].id, "Break shot");
  show();
  EXPECT_EQ(cardName(0), "New Sketch");
  EXPECT_EQ(cardName(1), "Drill");
  EXPECT_EQ(cardName(2), "Safety");
  EXPECT_EQ(cardName(3), "Break shot");
  EXPECT_FALSE(card(4));
  tapCard(1);
  EXPECT_EQ(opened, std::vector<std::string>{drill});
  tapCard(0);
  EXPECT_EQ(created, 1);
  // A tap in the gap between cards, or on the header, does nothing.
  const core::Bounds b = cardBox(s().layout, 0);
  tap(b.right + s().layout.gap / 2, b.top + 20);
  tap(100, 20);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(created, 1);
}

TEST_F(Screen, WhereThereIsAFileChooserAnOpenPictureCardFollowsTheNewSketchCard) {
  library.add(board::aSketch(250, ""), "Break");
  const std::string drill = library.add(board::aSketch(350, ""), "Drill");
  show(false, true);
  EXPECT_EQ(cardName(0), "New Sketch");
  EXPECT_EQ(cardName(1), "Open Picture");
  EXPECT_EQ(cardName(2), "Drill");
  EXPECT_EQ(cardName(3), "Break");
  EXPECT_FALSE(card(4));
  tapCard(1);
  EXPECT_EQ(pictureAsked, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(created, 0);
  tapCard(2);
  EXPECT_EQ(opened, std::vector<std::string>{drill});
  tapCard(0);
  EXPECT_EQ(created, 1);
  // The card has no menu: a tap at its corner asks for a picture too.
  const core::Bounds menu = cardMenuBox(s().layout, 1);
  tap((menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2);
  EXPECT_EQ(pictureAsked, 2);
  // Among the deleted there is neither card.
  library.remove(drill);
  refreshSketches(s());
  rt.advance(20);
  showDeleted(s(), true);
  rt.advance(20);
  EXPECT_EQ(entryCount(s()), 1u);
  EXPECT_EQ(cardName(0), "Drill");
}

TEST(SketchesDate, DayMonthYearAndTimeWithoutALeadingZero) {
  std::tm t{};
  t.tm_year = 127;
  t.tm_mon = 0;
  t.tm_mday = 3;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_isdst = -1;
  const std::int64_t ms = static_cast<std::int64_t>(std::mktime(&t)) * 1000 + 999;
  EXPECT_EQ(cardDate(ms), "3 Jan 2027, 14:05");
}

TEST_F(Screen, ALongNameIsCutToItsCard) {
  library.add(board::aSketch(250, ""), std::string(80, 'W'));
  show();
  const std::string name = cardName(1);
  ASSERT_GE(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 3), "\u2026");
  EXPECT_LE(backend.fonts.measure({name, core::FontFace::Bold, 13, 0}).width,
            s().layout.cardWidth - 14);
}

// A thousand sketches: only the cards in view are built, they are bound anew
// as the list scrolls, and thumbnails are made for those in view only.
TEST_F(Screen, ManySketchesBuildOnlyTheCardsInViewAndScroll) {
  const std::string doc = board::aSketch(300, "");
  for (int i = 0; i < 1000; ++i) library.add(doc, "S" + std::to_string(i));
  show();
  const std::size_t built = s().cards.size();
  EXPECT_LE(built, static_cast<std::size_t>(4 * s().layout.columns));
  EXPECT_EQ(cardName(1), "S999");
  backend.work.finish();
  EXPECT_GT(s().thumbnails->size(), 0u);
  EXPECT_LE(s().thumbnails->size(), built);

  // The wheel scrolls to the end; the same cards show the last sketches.
  for (int i = 0; i < 2000; ++i) rt.wheel(200, 200, 40);
  rt.advance(20);
  EXPECT_EQ(s().scroll, maxScroll(s()));
  EXPECT_EQ(s().cards.size(), built);
  EXPECT_EQ(cardName(1000), "S0");
  EXPECT_FALSE(card(0));
  // Past the end and before the start it stops.
  rt.wheel(200, 200, 400);
  EXPECT_EQ(s().scroll, maxScroll(s()));
  rt.wheel(200, 200, -1e9);
  EXPECT_EQ(s().scroll, 0);
  EXPECT_EQ(cardName(1), "S999");
}

TEST_F(Screen, ADragScrollsAndATapOpens) {
  const std::string doc = board::aSketch(300, "");
  for (int i = 0; i < 30; ++i) library.add(doc, "S" + std::to_string(i));
  show();
  // A drag that starts on a card scrolls by as far as the finger went, and opens nothing.
  const core::Bounds b = cardBox(s().layout, 4);
  rt.touch(Phase::Began, b.left + 20, b.top + 20);
  rt.touch(Phase::Moved, b.left + 20, b.top + 15);  // within the slop: no scroll yet
  EXPECT_EQ(s().scroll, 0);
  rt.touch(Phase::Moved, b.left + 20, b.top - 100);
  EXPECT_EQ(s().scroll, 120);
  rt.touch(Phase::Ended, b.left + 20, b.top - 100);
  rt.advance(20);
  EXPECT_TRUE(opened.empty());
  // The card under the finger now is the one a tap opens.
  tapCard(7);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], library.entries[30 - 7].id);
  // The wheel over another screen does nothing to this one.
  rt.scenes.add("other", {});
  rt.scenes.gotoScene("other");
  rt.wheel(200, 200, 80);
  EXPECT_EQ(s().scroll, 120);
}

TEST_F(Screen, ThumbnailsShowTheTableAsTheSketchDrawsItAndFollowChanges) {
  const std::string id = library.add(board::aSketch(300, "cut"), "One");
  show();
  core::Handle c = card(1);
  EXPECT_TRUE(named("thumbnail", c).empty()) << "made off the event thread first";
  backend.work.finish();
  rt.advance(20);
  std::vector<core::Handle> thumbs = named("thumbnail", c);
  ASSERT_EQ(thumbs.size(), 1u);
  const core::Object* t = rt.display.get(thumbs[0]);
  EXPECT_TRUE(t->settled);
  // The blue table and the 8 ball on it (the rest are in the tray).
  std::set<std::string> pictures;
  for (core::Handle h : t->children()) {
    const core::Object* o = rt.display.get(h);
    if (o->kind == core::Kind::Picture) pictures.insert(o->path());
  }
  EXPECT_EQ(pictures,
            (std::set<std::string>{"images/pool-table-2.png", "images/ball-free-8-sm.png"}));
  EXPECT_NEAR(t->xScale(), s().layout.thumbWidth / kTableWidth, 1e-9);

  // A change to the sketch makes the card's thumbnail again.
  library.open(id);
  library.save(board::aSketch(200, "cut"));
  refreshSketches(s());
  rt.advance(20);
  EXPECT_TRUE(named("thumbnail", card(1)).empty());
  backend.work.finish();
  rt.advance(20);
  EXPECT_EQ(named("thumbnail", card(1)).size(), 1u);
}

TEST(SketchThumbnail, ThinsStrokesAndLeavesTheTrayOut) {
  nullsvc::Backend be;
  core::Runtime rt{be.services};
  rt.content = {320, 512, {}};
  auto b = board::registerBoardScene(rt);
  rt.scenes.gotoScene(board::kSceneName);
  rt.advance(100);
  // A stroke of 400 points a unit apart, drawn in the draw mode.
  board::onDraw(*b);
  board::showSettings(*b);  // the mode chosen, the panel closed again
  rt.touch(Phase::Began, 100, 100);
  for (int i = 1; i < 400; ++i) rt.touch(Phase::Moved, 100 + i * 0.75, 100 + i * 0.25);
  rt.touch(Phase::Ended, 400, 200);
  const std::shared_ptr<const Thumbnail> t = thumbnailOf(board::writeSketch(*b), 256, 160);
  ASSERT_TRUE(t->error.empty()) << t->error;
  EXPECT_TRUE(t->balls.empty()) << "every ball is in the tray";
  ASSERT_EQ(t->strokes.size(), 1u);
  const std::vector<core::Point>& p = t->strokes[0].points;
  // A point every kThumbnailStep units along its 316 units, and its last.
  const double length = std::hypot(300, 100);
  EXPECT_NEAR(static_cast<double>(p.size()), length / kThumbnailStep + 1, 2);
  // The stroke keeps its ends, from the table's centre.
  EXPECT_NEAR(p.front().x, 100 - 256, 1);
  EXPECT_NEAR(p.back().x, 400 - 256, 1);
  EXPECT_FALSE(thumbnailOf("{", 256, 160)->error.empty());
}

TEST_F(Screen, TheCardMenuRenamesDuplicatesAndDeletes) {
  const std::string id = library.add(board::aSketch(300, ""), "Draw shot");
  show();
  tapMenu(1);
  EXPECT_EQ(sheetRows(), (std::vector<std::string>{"Rename", "Duplicate", "Delete", "Cancel"}));
  EXPECT_TRUE(opened.empty()) << "the menu does not open the sketch";
  // A tap beside the sheet takes it away and does nothing else.
  tap(5, 300);
  EXPECT_TRUE(named("actionSheet").empty());
  EXPECT_EQ(library.entries.size(), 1u);

  tapMenu(1);
  choose("Duplicate");
  EXPECT_EQ(cardName(1), "Draw shot (copy)");
  EXPECT_EQ(cardName(2), "Draw shot");

  // Rename through the note box: Return ends the name.
  tapMenu(2);
  choose("Rename");
  EXPECT_TRUE(backend.noteBox.focused);
  EXPECT_EQ(backend.noteBox.text(), "Draw shot");
  backend.noteBox.setText("");
  backend.noteBox.type("  Stun run  ");
  backend.noteBox.type("\n");
  rt.advance(20);
  EXPECT_FALSE(backend.noteBox.focused);
  EXPECT_EQ(backend.noteBox.x(), board::kParkedNoteX);
  EXPECT_TRUE(named("renamePanel").empty());
  EXPECT_EQ(library.info(*library.find(id)).name, "Stun run");
  EXPECT_EQ(cardName(1) + "|" + cardName(2), "Draw shot (copy)|Stun run");

  // Cancel leaves the name as it was.
  tapMenu(2);
  choose("Rename");
  backend.noteBox.type(" again");
  const std::vector<core::Handle> cancel = named("renameCancel");
  ASSERT_EQ(cancel.size(), 1u);
  tap(rt.display.get(cancel[0])->x, rt.display.get(cancel[0])->y);
  EXPECT_EQ(library.info(*library.find(id)).name, "Stun run");
  EXPECT_FALSE(backend.noteBox.focused);
}

TEST_F(Screen, DeleteAsksFirstAndTheDeletedComeBackFromTheSameScreen) {
  const std::string keep = library.add(board::aSketch(250, ""), "Keep");
  const std::string gone = library.add(board::aSketch(300, ""), "Gone");
  show();
  EXPECT_TRUE(named("headerDeleted").empty());
  tapMenu(1);
  choose("Delete");
  EXPECT_EQ(sheetRows(), (std::vector<std::string>{"Delete", "Cancel"}));
  choose("Cancel");
  EXPECT_EQ(cardName(1), "Gone");
  tapMenu(1);
  choose("Delete");
  choose("Delete");
  EXPECT_EQ(cardName(1), "Keep");
  EXPECT_FALSE(card(2));

  // The header's "Deleted (1)" lists it; a tap brings it back.
  const std::vector<core::Handle> deleted = named("headerDeleted");
  ASSERT_EQ(deleted.size(), 1u);
  tap(rt.display.get(deleted[0])->x, rt.display.get(deleted[0])->y);
  EXPECT_TRUE(s().showingDeleted);
  EXPECT_EQ(cardName(0), "Gone");
  tapCard(0);
  EXPECT_FALSE(s().showingDeleted) << "nothing left to show among the deleted";
  EXPECT_EQ(cardName(1), "Gone");
  EXPECT_EQ(cardName(2), "Keep");
  EXPECT_TRUE(library.removed().empty());
  EXPECT_TRUE(opened.empty());
  (void)keep;
  (void)gone;
}

TEST_F(Screen, ExportAndShareAreOfferedWhenTheAppGivesThem) {
  const std::string id = library.add(board::aSketch(300, ""), "Handout");
  show(true);
  tapMenu(1);
  EXPECT_EQ(sheetRows(), (std::vector<std::string>{"Rename", "Duplicate", "Export Picture",
                                                   "Share Link", "Delete", "Cancel"}));
  choose("Export Picture");
  EXPECT_EQ(exported, std::vector<std::string>{id});
  tapMenu(1);
  choose("Share Link");
  EXPECT_EQ(shared, std::vector<std::string>{id});
}

TEST_F(Screen, BackReturnsToTheOpenSketchAndDismissClosesWhatIsOpenFirst) {
  library.add(board::aSketch(300, ""), "One");
  show();
  EXPECT_TRUE(named("headerBack").empty()) << "no sketch is open";
  library.open(library.entries[0].id);
  refreshSketches(s());
  ASSERT_EQ(named("headerBack").size(), 1u);
  tapMenu(1);
  ASSERT_FALSE(named("actionSheet").empty());
  rt.shortcut(core::Shortcut::Dismiss);
  EXPECT_TRUE(named("actionSheet").empty());
  EXPECT_EQ(backs, 0);
  rt.shortcut(core::Shortcut::Dismiss);
  EXPECT_EQ(backs, 1);
  const core::Object* back = rt.display.get(named("headerBack")[0]);
  tap(back->x, back->y);
  EXPECT_EQ(backs, 2);
}

}  // namespace
}  // namespace startup
