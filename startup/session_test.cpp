// What is read off the event thread at start and when a picture is opened:
// the title shows before the kept sketch has been read, a picture's sketch is
// applied only once its job has run, and the last request wins.
#include <gtest/gtest.h>

#include "board/board_fixture.h"
#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "board/sketch_link.h"
#include "null_services.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

namespace {

using core::Phase;

struct Session : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  startup::Session session;
  nullsvc::Library& library() { return backend.library; }
  nullsvc::Work& work() { return backend.work; }

  void SetUp() override { rt.content = {320, 512, {}}; }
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
  // A picture at `path` carrying `sketch`.
  void picture(const std::string& path, const std::string& sketch) {
    backend.pictureSketches.files[path] = {true, sketch, {}};
  }
  std::string shown() {
    if (rt.scenes.current() != board::kSceneName || !session.board()) return "";
    return board::writeSketch(*session.board());
  }
};

TEST_F(Session, TheTitleShowsAtOnceAndContinueJoinsItWhenTheKeptSketchIsRead) {
  library().add(board::aSketch(300, "kept"));
  library().answerLater = true;
  session.start(rt);
  EXPECT_TRUE(find("createNewButton") && find("titlePicture"));
  EXPECT_FALSE(find("continueButton"));
  EXPECT_FALSE(session.keptAnswered());
  rt.advance(500);
  EXPECT_FALSE(find("continueButton"));
  library().answerAll();
  EXPECT_TRUE(session.keptAnswered());
  tap(find("continueButton"));
  EXPECT_EQ(backend.noteBox.text(), "kept");
}

// "Create New" pressed before the answer opens a fresh board at once: it
// starts a sketch of its own, so nothing kept needs to move first. An
// unusable sketch is still set aside when its answer comes.
TEST_F(Session, CreateNewBeforeTheAnswerOpensAtOnceAndMovesNothing) {
  struct Case {
    const char* name;
    std::string kept;
    const char* setAside;  // the log's line once answered, "" for none
  } cases[] = {
      {"garbage", "{\"format\": \"shotboard-sk", "setAsideBroken s-0001: "},
      {"a sketch", board::aSketch(300, "kept"), ""},
  };
  for (const Case& c : cases) {
    nullsvc::Backend be;
    core::Runtime r{be.services};
    r.content = {320, 512, {}};
    startup::Session s;
    be.library.add(c.kept);
    be.library.answerLater = true;
    s.start(r);
    core::Object* create = nullptr;
    for (core::Handle h : r.display.get(r.display.stage())->children()) {
      if (r.display.get(h)->name == "createNewButton") create = r.display.get(h);
    }
    ASSERT_TRUE(create) << c.name;
    r.touch(Phase::Began, create->x, create->y);
    r.touch(Phase::Ended, create->x, create->y);
    EXPECT_EQ(r.scenes.current(), board::kSceneName) << c.name;
    EXPECT_EQ(be.library.log, (std::vector<std::string>{"create s-0002"})) << c.name;
    be.library.answerAll();
    ASSERT_EQ(be.library.log.size(), *c.setAside ? 2u : 1u) << c.name;
    if (*c.setAside) {
      EXPECT_EQ(be.library.log[1].rfind(c.setAside, 0), 0u) << be.library.log[1];
    }
    EXPECT_EQ(be.library.find("s-0001")->document, c.kept) << c.name;
    EXPECT_EQ(be.library.openId(), "s-0002") << c.name;
  }
}

TEST_F(Session, AnOpenedPictureIsReadOffTheEventThreadAndAppliedAfter) {
  session.start(rt);
  const std::string doc = board::aSketch(310, "opened");
  picture("a.png", doc);
  session.open(rt, "a.png");
  EXPECT_TRUE(session.opening());
  EXPECT_EQ(work().queued.size(), 1u);
  EXPECT_TRUE(find("createNewButton")) << "nothing applied before the job ran";
  work().finish();
  EXPECT_FALSE(session.opening());
  EXPECT_EQ(shown(), doc);
  EXPECT_FALSE(find("createNewButton"));
  EXPECT_TRUE(backend.alerts.shown.empty());
  // It joined the library as a sketch of its own, open on the board.
  EXPECT_EQ(library().log, (std::vector<std::string>{"create s-0001"}));
  EXPECT_EQ(library().kept(), doc);
}

TEST_F(Session, AnOpeningSheetShowsOnlyWhenItTakesLongerThanTheirTime) {
  session.start(rt);
  picture("a.png", board::aSketch(310, "opened"));
  session.open(rt, "a.png");
  rt.advance(startup::kOpeningSheetMs - 50);
  EXPECT_EQ(backend.alerts.waiting, "");
  rt.advance(100);
  EXPECT_EQ(backend.alerts.waiting, "Opening\u2026");
  work().finish();
  EXPECT_EQ(backend.alerts.waiting, "") << "the sheet goes with the answer";
  // A quick one shows no sheet at all.
  session.open(rt, "a.png");
  rt.advance(50);
  work().finish();
  rt.advance(500);
  EXPECT_EQ(backend.alerts.waited.size(), 1u);
}

TEST_F(Session, TheLastRequestWins) {
  const std::string first = board::aSketch(300, "first"), second = board::aSketch(320, "second");
  picture("first.png", first);
  picture("second.png", second);

  // A second picture dropped while the first is read: only the second opens.
  session.start(rt);
  session.open(rt, "first.png");
  session.open(rt, "missing.png");
  session.open(rt, "second.png");
  work().finish();
  EXPECT_EQ(shown(), second);
  EXPECT_TRUE(backend.alerts.shown.empty()) << "the dropped opens say nothing";
  EXPECT_EQ(library().log, (std::vector<std::string>{"create s-0001"}));

  // On the board too: the board shows what was last asked for.
  session.open(rt, "second.png");
  session.open(rt, "first.png");
  work().finish();
  EXPECT_EQ(shown(), first);
}

TEST_F(Session, CreateNewOrContinueWhileAPictureIsReadDropsIt) {
  for (const char* button : {"createNewButton", "continueButton"}) {
    nullsvc::Backend be;
    core::Runtime r{be.services};
    r.content = {320, 512, {}};
    startup::Session s;
    be.library.add(board::aSketch(300, "kept"));
    be.pictureSketches.files["a.png"] = {true, board::aSketch(320, "opened"), {}};
    s.start(r);
    s.open(r, "a.png");
    core::Object* o = nullptr;
    for (core::Handle h : r.display.get(r.display.stage())->children()) {
      if (r.display.get(h)->name == button) o = r.display.get(h);
    }
    ASSERT_TRUE(o) << button;
    r.touch(Phase::Began, o->x, o->y);
    r.touch(Phase::Ended, o->x, o->y);
    ASSERT_TRUE(s.board()) << button;
    const std::string board = board::writeSketch(*s.board());
    be.work.finish();
    EXPECT_FALSE(s.opening()) << button;
    EXPECT_EQ(board::writeSketch(*s.board()), board) << button << ": the open was not dropped";
    EXPECT_EQ(be.noteBox.text(), std::string(button) == "continueButton" ? "kept" : "") << button;
  }
}

// A picture opened before the sketch changed last was answered is applied at
// once: it joins the library as a new sketch, so nothing kept needs to move.
TEST_F(Session, AnOpenBeforeTheKeptAnswerIsAppliedAndMovesNothing) {
  library().add("not a sketch");
  library().answerLater = true;
  const std::string doc = board::aSketch(310, "opened");
  picture("a.png", doc);
  session.start(rt);
  session.open(rt, "a.png");
  work().finish();
  EXPECT_EQ(shown(), doc);
  EXPECT_FALSE(session.opening());
  library().answerAll();
  ASSERT_EQ(library().log.size(), 2u);
  EXPECT_EQ(library().log[0], "create s-0002");
  EXPECT_EQ(library().log[1].rfind("setAsideBroken s-0001: ", 0), 0u) << library().log[1];
  EXPECT_EQ(library().kept(), doc);
  EXPECT_FALSE(find("continueButton"));
}

// A picture read while a finger is down on the board waits for it to lift:
// the drag ends on the board it began on and is kept in that board's sketch.
TEST_F(Session, AnOpenWaitsForTheTouchInProgress) {
  session.start(rt);
  tap(find("createNewButton"));
  const std::string doc = board::aSketch(310, "opened");
  picture("a.png", doc);
  rt.touch(Phase::Began, 194, 290);  // the 8 ball, out of the tray
  rt.touch(Phase::Moved, 250, 200);
  session.open(rt, "a.png");
  work().finish();
  rt.advance(100);
  EXPECT_TRUE(session.opening());
  EXPECT_NE(shown(), doc);
  rt.touch(Phase::Ended, 250, 200);
  const std::string dragged = shown();
  rt.advance(50);
  EXPECT_EQ(shown(), doc);
  ASSERT_TRUE(library().find("s-0001"));
  EXPECT_EQ(library().find("s-0001")->document, dragged)
      << "the drag was kept with the board it was made on";
  EXPECT_EQ(library().kept(), doc);
}

// A session that never showed the title (nothing kept to wait for) opens
// pictures as well.
TEST_F(Session, AnOpenWithoutTheTitleIsApplied) {
  const std::string doc = board::aSketch(310, "opened");
  picture("a.png", doc);
  session.open(rt, "a.png");
  work().finish();
  EXPECT_FALSE(session.opening());
  EXPECT_EQ(shown(), doc);
}

TEST_F(Session, ABadPictureSaysWhyAndLeavesTheBoard) {
  session.start(rt);
  tap(find("createNewButton"));
  const std::string before = shown();
  backend.pictureSketches.files["bad.png"] = {false, "", "It is not a PNG picture."};
  session.open(rt, "/some/where/bad.png");
  session.open(rt, "bad.png");
  work().finish();
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Cannot Open");
  EXPECT_EQ(backend.alerts.shown[0].message, "bad.png: It is not a PNG picture.");
  EXPECT_EQ(shown(), before);
}

// A sketch link opens as a picture does: read off the event thread, then
// shown; a damaged one says why and leaves the board; an address without a
// sketch is passed over.
TEST_F(Session, ALinkOpensItsSketchAndADamagedOneSaysWhy) {
  session.start(rt);
  tap(find("createNewButton"));
  const std::string before = shown();
  const std::string doc = board::aSketch(310, "from a link");
  const board::LinkResult link = board::sketchLink("https://shotboard.example/app/", doc);
  ASSERT_TRUE(link.ok) << link.error;

  session.openLink(rt, link.text.substr(0, link.text.size() - 10));
  work().finish();
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Cannot Open");
  EXPECT_EQ(backend.alerts.shown[0].message.rfind("The link is cut short", 0), 0u)
      << backend.alerts.shown[0].message;
  EXPECT_EQ(shown(), before);

  session.openLink(rt, "https://shotboard.example/app/#section-2");
  EXPECT_FALSE(session.opening());
  EXPECT_TRUE(work().queued.empty());

  session.openLink(rt, link.text);
  EXPECT_TRUE(session.opening());
  work().finish();
  EXPECT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(shown(), board::documentFromLink(link.text).text);
  EXPECT_EQ(backend.noteBox.text(), "from a link");
}

}  // namespace
