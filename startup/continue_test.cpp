// Autosave and "Continue": the library's sketch changed last on the title
// screen, and the board writing its sketch after every change that settles.
#include <gtest/gtest.h>

#include "board/autosave.h"
#include "board/board_fixture.h"
#include "board/board_scene.h"
#include "board/panel.h"
#include "board/save_banner.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

namespace {

using core::Phase;

// A sketch made on a board of its own: the 8 ball on the table and a note.
std::string aSketch() {
  return board::aSketch(300, "follow through");
}

struct Start : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  startup::Session session;
  nullsvc::Library& library() { return backend.library; }
  board::Board* board() { return session.board(); }
  std::string keptId;  // the sketch startWith() put in the library

  void startWith(std::optional<std::string> kept) {
    if (kept) keptId = library().add(*kept);
    rt.content = {320, 512, {}};
    session.start(rt);
  }
  core::Object* find(const std::string& name) {
    for (core::Handle h : rt.display.get(rt.display.stage())->children()) {
      if (rt.display.get(h)->name == name) return rt.display.get(h);
    }
    return nullptr;
  }
  void tap(core::Object* o) {
    ASSERT_TRUE(o);
    rt.touch(Phase::Began, o->x, o->y);
    rt.touch(Phase::Ended, o->x, o->y);
  }
};

TEST_F(Start, NoKeptSketchNoContinue) {
  startWith(std::nullopt);
  EXPECT_TRUE(find("createNewButton"));
  EXPECT_FALSE(find("continueButton"));
  EXPECT_TRUE(library().log.empty());
}

TEST_F(Start, AKeptSketchOffersContinueAndSketchesUnderCreateNewInTheSameStyle) {
  startWith(aSketch());
  core::Object* create = find("createNewButton");
  core::Object* cont = find("continueButton");
  core::Object* sketches = find("sketchesButton");
  ASSERT_TRUE(create && cont && sketches);
  // One row under "Create New", "Continue" on the left, the two apart.
  EXPECT_EQ(cont->y, create->y + 75);
  EXPECT_EQ(sketches->y, cont->y);
  EXPECT_LT(cont->x, sketches->x);
  EXPECT_LE(cont->x + startup::kPlateWidth / 2, sketches->x - startup::kSketchesPlateWidth / 2);
  for (core::Object* plate : {cont, sketches}) {
    EXPECT_GT(rt.display.indexInParent(plate->self),
              rt.display.indexInParent(find("titlePicture")->self));
    // Each plate lies wholly below "Create New" and inside the content area.
    EXPECT_GE(plate->y - startup::kPlateHeight / 2, create->y + 30);
    EXPECT_LE(plate->y + startup::kPlateHeight / 2, 320);
  }
  EXPECT_GE(cont->x - startup::kPlateWidth / 2, 0);
  EXPECT_LE(sketches->x + startup::kSketchesPlateWidth / 2, 512);
  // The same label as "Create New", in the same size and colour.
  auto label = [&](core::Object* button) -> core::Object* {
    for (core::Handle h : button->children()) {
      if (rt.display.get(h)->kind == core::Kind::Text) return rt.display.get(h);
    }
    return nullptr;
  };
  ASSERT_TRUE(label(cont) && label(create) && label(sketches));
  EXPECT_EQ(label(cont)->text(), "Continue");
  EXPECT_EQ(label(sketches)->text(), "Sketches");
  for (core::Object* plate : {cont, sketches}) {
    EXPECT_EQ(label(plate)->fontSize(), label(create)->fontSize());
    EXPECT_EQ(label(plate)->textColor(), label(create)->textColor());
  }
}

TEST_F(Start, ContinueOpensTheBoardWithTheSketchAndWritesNothingUntilAChange) {
  const std::string kept = aSketch();
  startWith(kept);
  tap(find("continueButton"));
  EXPECT_EQ(rt.scenes.current(), board::kSceneName);
  EXPECT_FALSE(find("createNewButton") || find("continueButton") || find("titlePicture"));
  EXPECT_EQ(backend.console.lines.front(), "Button was pressed and released");
  EXPECT_TRUE(backend.audio.sounds[0].released);
  EXPECT_EQ(backend.noteBox.text(), "follow through");
  EXPECT_EQ(library().openId(), keptId) << "the board writes into the sketch it continues";
  rt.advance(1000);
  EXPECT_EQ(library().saves, 0) << "the continued sketch is already kept";
  EXPECT_EQ(library().kept(), kept);
  // The first change is written.
  rt.touch(Phase::Began, 300, 150);
  rt.touch(Phase::Moved, 320, 160);
  rt.touch(Phase::Ended, 320, 160);
  rt.advance(1000);
  EXPECT_EQ(library().saves, 1);
  EXPECT_NE(*library().kept(), kept);
  EXPECT_EQ(library().openId(), keptId);
}

TEST_F(Start, CreateNewStartsANewSketchAndLeavesTheOthersAsTheyAre) {
  const std::string kept = aSketch();
  startWith(kept);
  tap(find("createNewButton"));
  EXPECT_EQ(library().log, (std::vector<std::string>{"create s-0002"}));
  EXPECT_EQ(backend.noteBox.text(), "");  // a fresh board
  rt.touch(Phase::Began, 300, 150);
  rt.touch(Phase::Moved, 320, 160);
  rt.touch(Phase::Ended, 320, 160);
  rt.advance(1000);
  EXPECT_EQ(library().openId(), "s-0002");
  EXPECT_EQ(library().kept(), board::writeSketch(*board()));
  EXPECT_EQ(library().find(keptId)->document, kept) << "the continued-before sketch is untouched";
}

TEST_F(Start, ContinueOnASketchOpenInAnotherWindowOpensACopyAndSaysSo) {
  const std::string kept = aSketch();
  library().namer = board::sketchName;
  startWith(kept);
  library().openElsewhere.push_back(keptId);
  tap(find("continueButton"));
  EXPECT_EQ(backend.noteBox.text(), "follow through");
  EXPECT_NE(library().openId(), keptId);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Opened a Copy");
  EXPECT_EQ(backend.alerts.shown[0].message,
            "\u201cfollow through\u201d is open in another window, so this window opened a copy of "
            "it: \u201cfollow through (copy)\u201d.");
  // The board's changes go into the copy alone.
  rt.touch(Phase::Began, 300, 150);
  rt.touch(Phase::Moved, 320, 160);
  rt.touch(Phase::Ended, 320, 160);
  rt.advance(1000);
  EXPECT_EQ(library().find(keptId)->document, kept);
  EXPECT_EQ(library().kept(), board::writeSketch(*board()));
}

TEST_F(Start, AnUnusableKeptSketchIsSetAsideAndNotOffered) {
  struct Case {
    const char* name;
    std::string kept;
    std::string unreadable;
    const char* reasonStarts;
  } cases[] = {
      {"not JSON", "{\"format\": \"shotboard-sk", "", "The sketch is damaged"},
      {"not a sketch", "[1, 2, 3]", "", "The file is no sketch"},
      {"unreadable", "", "it cannot be read: Permission denied", "it cannot be read"},
  };
  // The same whether the library read the document ahead or start() reads it.
  for (const bool ahead : {false, true}) {
    for (const Case& c : cases) {
      nullsvc::Backend be;
      core::Runtime r{be.services};
      const std::string id = be.library.add(c.kept);
      be.library.find(id)->unreadable = c.unreadable;
      if (ahead) be.library.reader = startup::readKept;
      r.content = {320, 512, {}};
      startup::Session session;
      session.start(r);
      ASSERT_EQ(be.library.log.size(), 1u) << c.name;
      EXPECT_EQ(be.library.log[0].rfind("setAsideBroken " + id + ": " + c.reasonStarts, 0), 0u)
          << c.name << ": " << be.library.log[0];
      bool offered = false;
      for (core::Handle h : r.display.get(r.display.stage())->children()) {
        offered |= r.display.get(h)->name == "continueButton";
      }
      EXPECT_FALSE(offered) << c.name;
    }
  }
}

TEST_F(Start, AnUnusableLatestSketchGivesWayToTheOneBefore) {
  library().add(board::aSketch(300, "the one before"));
  const std::string broken = library().add("[1, 2, 3]");
  startWith(std::nullopt);
  ASSERT_EQ(library().log.size(), 1u);
  EXPECT_EQ(library().log[0].rfind("setAsideBroken " + broken, 0), 0u) << library().log[0];
  tap(find("continueButton"));
  EXPECT_EQ(backend.noteBox.text(), "the one before");
}

TEST_F(Start, AKeptSketchReadByTheLibraryIsTheOneContinueOpens) {
  const std::string kept = aSketch();
  library().reader = startup::readKept;
  startWith(kept);
  tap(find("continueButton"));
  ASSERT_TRUE(board());
  EXPECT_EQ(board::writeSketch(*board()), kept);
  EXPECT_EQ(backend.noteBox.text(), "follow through");
}

TEST_F(Start, TheLibrarysReadingIsUsedNotReadAgain) {
  // A reader that gives the reading of another document shows which one the
  // title's "Continue" took: the library's, not one of its own.
  const std::string kept = aSketch();
  std::string other = kept;
  const std::size_t note = other.find("follow through");
  ASSERT_NE(note, std::string::npos);
  other.replace(note, 14, "another sketch");
  library().reader = [&](const std::string&) { return startup::readKept(other); };
  startWith(kept);
  tap(find("continueButton"));
  ASSERT_TRUE(board());
  EXPECT_EQ(backend.noteBox.text(), "another sketch");
  EXPECT_EQ(board::writeSketch(*board()), other);
}

// Autosave on the board itself.
struct Autosave : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<board::Board> board;
  void SetUp() override {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
  }
  board::Board& b() { return *board; }
  void press(core::Handle h) {
    core::Point c = rt.display.worldTransform(h).apply({0, 0});
    rt.touch(Phase::Began, c.x, c.y);
    rt.touch(Phase::Ended, c.x, c.y);
  }
  bool keptIsTheBoard() { return backend.library.kept() == board::writeSketch(b()); }
};

TEST_F(Autosave, ADragIsKeptWithinASecondOfItsEndAndNotWhileItLasts) {
  rt.touch(Phase::Began, 194, 290);
  rt.touch(Phase::Moved, 250, 200);
  rt.advance(2000);
  EXPECT_EQ(backend.library.saves, 0) << "nothing is written while the finger is down";
  rt.touch(Phase::Ended, 250, 200);
  rt.advance(1000);
  EXPECT_EQ(backend.library.saves, 1);
  EXPECT_TRUE(keptIsTheBoard());
  // A touch that changes nothing writes nothing.
  rt.touch(Phase::Began, 10, 10);
  rt.touch(Phase::Ended, 10, 10);
  rt.advance(1000);
  EXPECT_EQ(backend.library.saves, 1);
}

TEST_F(Autosave, EachKindOfSettledChangeIsKept) {
  struct Step {
    const char* name;
    std::function<void()> act;
  } steps[] = {
      {"a stroke",
       [&] {
         press(b().settingsButton);
         press(b().drawButton);
         rt.touch(Phase::Began, 100, 100);
         rt.touch(Phase::Moved, 140, 120);
         rt.touch(Phase::Ended, 140, 120);
       }},
      {"an undo",
       [&] {
         press(b().settingsButton);
         press(b().undoDrawButton);
       }},
      {"a table chosen", [&] { press(b().table2); }},
      {"a reset", [&] { press(b().resetButton); }},
      {"the note box closed",
       [&] {
         rt.advance(200);
         press(b().commentButton);
         backend.noteBox.type("bank it");
         press(b().commentButton);
       }},
  };
  int saves = 0;
  for (const Step& s : steps) {
    s.act();
    rt.advance(1000);
    EXPECT_EQ(backend.library.saves, ++saves) << s.name;
    EXPECT_TRUE(keptIsTheBoard()) << s.name;
  }
  EXPECT_NE(backend.library.kept()->find("bank it"), std::string::npos);
}

// The note is kept while it is typed, not only when its box closes: a killed
// app keeps what was typed up to the last settle.
TEST_F(Autosave, TheNoteIsKeptWhileItIsTyped) {
  rt.advance(200);
  press(b().commentButton);
  ASSERT_TRUE(backend.noteBox.hasFocus());
  backend.noteBox.type("bank it");
  rt.advance(1000);
  ASSERT_TRUE(backend.noteBox.hasFocus()) << "the box is still open";
  EXPECT_EQ(backend.library.saves, 1);
  EXPECT_NE(backend.library.kept()->find("bank it"), std::string::npos);
  // Keys in quick succession make one write.
  for (const char* c : {" off", " the", " rail"}) backend.noteBox.type(c);
  rt.advance(1000);
  EXPECT_EQ(backend.library.saves, 2);
  EXPECT_NE(backend.library.kept()->find("bank it off the rail"), std::string::npos);
  // Closing the box changes nothing more: nothing new to write.
  press(b().commentButton);
  rt.advance(1000);
  EXPECT_EQ(backend.library.saves, 2);
}

// A save that fails says so on the board until one succeeds; the board goes
// on working and its document waits in memory.
TEST_F(Autosave, AFailedSaveShowsTheBannerUntilASaveSucceeds) {
  auto banner = [&] { return rt.display.get(b().saveBanner); };
  ASSERT_TRUE(banner());
  EXPECT_FALSE(banner()->visible);
  backend.library.failWrites = "the disk is full";
  rt.touch(Phase::Began, 194, 290);
  rt.touch(Phase::Moved, 250, 200);
  rt.touch(Phase::Ended, 250, 200);
  rt.advance(1000);
  EXPECT_TRUE(banner()->visible);
  EXPECT_EQ(rt.display.get(b().saveBannerText)->text(),
            std::string(board::kCannotSave) + "the disk is full");
  // The board goes on: a later change is made and waits with the first.
  rt.touch(Phase::Began, 250, 200);
  rt.touch(Phase::Moved, 260, 180);
  rt.touch(Phase::Ended, 260, 180);
  rt.advance(1000);
  EXPECT_TRUE(banner()->visible);
  EXPECT_EQ(backend.library.unsaved, board::writeSketch(b()));
  EXPECT_EQ(backend.library.saves, 0);
  // The library's retry succeeds: the banner goes and the board is kept.
  backend.library.failWrites.clear();
  backend.library.retry();
  EXPECT_FALSE(banner()->visible);
  EXPECT_TRUE(keptIsTheBoard());
}

TEST_F(Autosave, ChangesInQuickSuccessionMakeOneWrite) {
  press(b().settingsButton);
  press(b().drawButton);
  for (int i = 0; i < 5; ++i) {
    rt.touch(Phase::Began, 100 + i * 10, 100);
    rt.touch(Phase::Moved, 105 + i * 10, 120);
    rt.touch(Phase::Ended, 105 + i * 10, 120);
  }
  rt.advance(1000);
  EXPECT_EQ(backend.library.saves, 1);
  EXPECT_TRUE(keptIsTheBoard());
}

}  // namespace
