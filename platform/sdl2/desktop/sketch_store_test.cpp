/*
 * Runs the store against real files in a temporary folder and checks where it keeps the sketch,
 * what saves, moves and failed writes leave behind, and how a reading reaches load(). The save
 * tests call waitIdle() before they look at the folder or at the captured stderr, because the work
 * happens on the store's own thread. Two tests hold the reader on a promise, so that their calls
 * are sure to land while the read ahead is in progress.
 */
#include "sketch_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using sdl2::SketchStore;

// A file that is missing or cannot be opened reads as an empty string, just as an empty file does.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own new folder, removed with all its contents afterwards, so no test sees
// another's files.
struct StoreTest : ::testing::Test {
  fs::path root;
  void SetUp() override {
    // mkdtemp() writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/shotboard-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  // The files in a folder, by name.
  std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> out;
    // A store makes its folder only when it first saves, so a folder that is not there counts as
    // an empty one.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    // Directory order is not specified; sorting lets the tests compare whole lists and pick names
    // by index.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Loads as the event thread does: asks, then pumps until the answer came.
  core::StoredSketch load(SketchStore& s) {
    std::optional<core::StoredSketch> out;
    // `done` may run inside this call, when a read ahead is already there, or in a pump() below.
    // An exception from the reader takes the same two ways and passes through to the test.
    s.load([&](const core::StoredSketch& k) { out = k; });
    // At most 5000 rounds of 1 ms, so a lost answer fails the test instead of hanging it.
    for (int i = 0; !out && i < 5000; ++i) {
      s.pump();
      if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(out) << "no answer within 5 s";
    return out.value_or(core::StoredSketch{});
  }
};

TEST_F(StoreTest, TheFolderFollowsXdgStateHome) {
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string keep = old ? old : "";
  // The trailing slash is there on purpose: it must not end up doubled in the result.
  setenv("XDG_STATE_HOME", "/var/tmp/state/", 1);
  EXPECT_EQ(SketchStore::stateFolder(), "/var/tmp/state/shotboard");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // only an absolute path counts
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(SketchStore::stateFolder(), home + "/.local/state/shotboard");
  // The environment belongs to the whole process, so the old value, or its absence, is put back
  // for the tests that follow.
  old ? setenv("XDG_STATE_HOME", keep.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

TEST_F(StoreTest, SavesReadBackAndMoveAside) {
  const fs::path folder = root / "state" / "shotboard";
  {
    SketchStore store(folder);
    // Neither the folder nor its parent exists yet; loading must report that as nothing found and
    // must not need them.
    EXPECT_FALSE(load(store).found);
    EXPECT_TRUE(load(store).error.empty()) << "nothing kept is no error";
    store.save("first");
    // This replaces "first" if that still waits, or is written after it if the worker was quicker;
    // the file ends as "second" either way.
    store.save("second");
    store.waitIdle();
    EXPECT_EQ(files(folder), (std::vector<std::string>{"sketch.json"}));
    core::StoredSketch k = load(store);
    EXPECT_TRUE(k.found);
    EXPECT_EQ(k.document, "second");

    store.keepAsPrevious();
    store.waitIdle();
    EXPECT_EQ(files(folder), (std::vector<std::string>{"sketch.previous.json"}));
    EXPECT_FALSE(load(store).found);
    // sketch.json was moved away just before, so this rename finds no source and the previous file
    // keeps "second".
    store.keepAsPrevious();  // with nothing kept, the previous one stays
    store.save("third");
  }  // the destructor finishes the write
  EXPECT_EQ(readAll(folder / "sketch.json"), "third");
  EXPECT_EQ(readAll(folder / "sketch.previous.json"), "second");

  SketchStore store(folder);
  testing::internal::CaptureStderr();
  store.setAsideBroken("The sketch is damaged.");
  store.waitIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  // One newline means one message: the document set aside is told once, while the keepAsPrevious()
  // moves print nothing.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("The sketch is damaged."), std::string::npos) << err;
  std::vector<std::string> names = files(folder);
  ASSERT_EQ(names.size(), 2u);
  // Sorted, "sketch.broken-" comes before "sketch.previous.json". rfind() from position 0 can
  // match only at the start, so this tests the prefix.
  EXPECT_EQ(names[0].rfind("sketch.broken-", 0), 0u);
  EXPECT_EQ(names[0].substr(names[0].size() - 5), ".json");
  EXPECT_EQ(readAll(folder / names[0]), "third");
}

// makeFolders() finds that "file" exists but is no folder and stops with ENOTDIR, before any
// temporary file is made.
TEST_F(StoreTest, AnUnwritableFolderSaysSoOnceAndLeavesNothing) {
  std::ofstream(root / "file") << "x";  // a file where a folder should be
  const fs::path folder = root / "file" / "shotboard";
  SketchStore store(folder);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    store.save("doc " + std::to_string(i));
    // Waiting in each round keeps the three saves from merging into one, so three writes really
    // fail and the single line shows that the second and third stay silent.
    store.waitIdle();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("could not save the sketch"), std::string::npos) << err;
  EXPECT_EQ(files(root), (std::vector<std::string>{"file"}));
}

TEST_F(StoreTest, AFolderThatIsALinkToNothingIsToldAsSuch) {
  // The link's target is never made. mkdir() then says the name exists while stat() finds nothing,
  // and the message must name the link and its target instead of repeating mkdir's error.
  fs::create_symlink(root / "gone", root / "shotboard");
  SketchStore store(root / "shotboard");
  testing::internal::CaptureStderr();
  store.save("doc");
  store.waitIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((root / "shotboard").string() + " is a link to " + (root / "gone").string() +
                     ", which does not exist"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("File exists"), std::string::npos) << err;
}

TEST_F(StoreTest, AFullDiskKeepsTheLastWholeDocumentAndLeavesNoPart) {
  const fs::path folder = root / "shotboard";
  SketchStore store(folder);
  store.save("the last whole sketch");
  store.waitIdle();

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets write()
  // fail with an errno that the store can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit goes down, so the process may raise it again afterwards.
  small.rlim_cur = 1000;  // writes past 1000 bytes fail as on a full disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  // The first 1000 bytes still fit, so the failure comes with a partly written temporary file,
  // which is what has to be cleaned up. Whether the two saves merge or both fail, one line is
  // expected.
  store.save(std::string(5000, 'x'));
  store.save(std::string(6000, 'y'));
  store.waitIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  // The limit holds for every file this process writes, so it is lifted before the checks and the
  // later save.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(files(folder), (std::vector<std::string>{"sketch.json"}));
  EXPECT_EQ(readAll(folder / "sketch.json"), "the last whole sketch");
  // Once there is room again, saving works and says nothing.
  testing::internal::CaptureStderr();
  store.save("room again");
  store.waitIdle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(readAll(folder / "sketch.json"), "room again");
}

TEST_F(StoreTest, SomethingElseInThePlaceOfTheDocumentIsAnErrorNotAHang) {
  const fs::path folder = root / "shotboard";
  fs::create_directories(folder);
  // Opening a fifo for reading normally blocks until someone writes to it, and that would hold the
  // worker for good. The load has to answer with an error instead.
  ASSERT_EQ(mkfifo((folder / "sketch.json").c_str(), 0600), 0);
  SketchStore store(folder);
  core::StoredSketch k = load(store);
  EXPECT_FALSE(k.found);
  EXPECT_NE(k.error.find("not a regular file"), std::string::npos) << k.error;
}

// A reader that says which document it read, on which thread.
struct Reading {
  std::string document;
  std::thread::id thread;
};
core::SketchReader recordingReader() {
  return [](const std::string& doc) { return Reading{doc, std::this_thread::get_id()}; };
}

// For each state of the folder, a store without a reader gives the expected answer and a store
// with one must match it. The only difference allowed is `read`, which the reader fills.
TEST_F(StoreTest, AReadAheadGivesWhatALoadReadingTheDiskGives) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> make;
  } cases[] = {
      {"none kept", [](const fs::path&) {}},
      {"a document", [](const fs::path& f) { std::ofstream(f / "sketch.json") << "the kept"; }},
      {"an empty document", [](const fs::path& f) { std::ofstream(f / "sketch.json"); }},
      {"a fifo in its place",
       [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "sketch.json").c_str(), 0600), 0); }},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f / "sketch.json"); }},
  };
  for (const Case& c : cases) {
    // A folder for each case keeps the fifo or directory of one out of the way of the next.
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    c.make(folder);
    SketchStore plain(folder);
    const core::StoredSketch want = load(plain);
    SketchStore ahead(folder, recordingReader());
    const core::StoredSketch got = load(ahead);
    EXPECT_EQ(got.found, want.found) << c.name;
    EXPECT_EQ(got.document, want.document) << c.name;
    EXPECT_EQ(got.error, want.error) << c.name;
    EXPECT_FALSE(want.read.has_value()) << c.name;
    // The pointer form of any_cast gives null for an empty any instead of throwing. An empty
    // document still counts as found, so the reader runs on that as well.
    const Reading* r = std::any_cast<Reading>(&got.read);
    EXPECT_EQ(r != nullptr, want.found) << c.name << ": read exactly when found";
    if (r) {
      EXPECT_EQ(r->document, want.document) << c.name;
      EXPECT_NE(r->thread, std::this_thread::get_id()) << c.name << ": read on the worker";
    }
  }
}

TEST_F(StoreTest, ALaterLoadReadsTheDiskAgain) {
  const fs::path folder = root / "shotboard";
  fs::create_directories(folder);
  std::ofstream(folder / "sketch.json") << "first";
  SketchStore store(folder, recordingReader());
  EXPECT_EQ(std::any_cast<Reading>(load(store).read).document, "first");
  // The first load() used up the read ahead, so the second has to queue a read of its own and
  // finds the new text.
  std::ofstream(folder / "sketch.json") << "changed by another";
  const core::StoredSketch again = load(store);
  EXPECT_EQ(again.document, "changed by another");
  EXPECT_EQ(std::any_cast<Reading>(again.read).document, "changed by another");
}

// The reader holds the worker until the test lets it go, so that writes and
// moves are asked for while the read ahead is in progress.
TEST_F(StoreTest, AWriteOrMoveAskedForDuringTheReadAheadIsWhatTheLoadSees) {
  struct Case {
    const char* name;
    std::function<void(SketchStore&)> act;
    bool found;
    const char* document;
    const char* left;  // sketch.json afterwards, or "" for none
  } cases[] = {
      {"a save", [](SketchStore& s) { s.save("newer"); }, true, "newer", "newer"},
      {"two saves",
       [](SketchStore& s) {
         s.save("newer");
         s.save("newest");
       },
       true, "newest", "newest"},
      {"kept as previous", [](SketchStore& s) { s.keepAsPrevious(); }, false, "", ""},
      {"set aside", [](SketchStore& s) { s.setAsideBroken("unusable"); }, false, "", ""},
  };
  for (const Case& c : cases) {
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    std::ofstream(folder / "sketch.json") << "older";
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    int reads = 0;
    SketchStore store(folder, [&](const std::string& doc) {
      // The reader runs again for the load after a save, and setting the promise twice would
      // throw, so only the first run signals and waits.
      if (++reads == 1) {
        started.set_value();
        released.wait();
      }
      return Reading{doc, std::this_thread::get_id()};
    });
    // From here the worker is known to be inside the read ahead, so whatever the case asks for
    // waits in the queue and makes that reading stale.
    started.get_future().wait();
    testing::internal::CaptureStderr();
    c.act(store);
    // The worker is still in the read: nothing was written or moved under it.
    EXPECT_EQ(readAll(folder / "sketch.json"), "older") << c.name;
    release.set_value();
    // Being stale, the first reading of "older" is dropped and a new one queued behind the case's
    // saves or moves. With two saves, "newest" has already replaced "newer", as the worker was
    // busy.
    const core::StoredSketch k = load(store);
    store.waitIdle();
    // Setting the sketch aside prints a line; it is captured only to keep it out of the test
    // output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(k.found, c.found) << c.name;
    EXPECT_EQ(k.document, c.document) << c.name;
    const Reading* r = std::any_cast<Reading>(&k.read);
    EXPECT_EQ(r != nullptr, c.found) << c.name;
    if (r) {
      EXPECT_EQ(r->document, c.document) << c.name;
    }
    EXPECT_EQ(fs::exists(folder / "sketch.json") ? readAll(folder / "sketch.json") : "", c.left)
        << c.name;
  }
}

// A load never waits for the read: the answer comes from a pump after the
// reader finished, and the store says so (the backend wakes its loop then).
TEST_F(StoreTest, ALoadDoesNotWaitForASlowReadItIsPumpedWhenThere) {
  const fs::path folder = root / "shotboard";
  fs::create_directories(folder);
  std::ofstream(folder / "sketch.json") << "slow";
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  SketchStore store(folder, [&](const std::string& doc) {
    // No counter is needed here: load() takes the read that is already running, so the reader is
    // called once.
    started.set_value();
    released.wait();
    return Reading{doc, std::this_thread::get_id()};
  });
  // Atomic because the store's thread raises it while the test's thread reads it.
  std::atomic<int> told{0};
  store.setOnFinished([&] { ++told; });
  started.get_future().wait();
  std::optional<core::StoredSketch> got;
  store.load([&](const core::StoredSketch& k) { got = k; });
  store.pump();
  EXPECT_FALSE(got) << "answered before the reader finished";
  EXPECT_FALSE(store.hasFinished());
  release.set_value();
  // Asks hasFinished() and does not pump, so that the check below can show the answer still
  // waiting.
  for (int i = 0; !store.hasFinished() && i < 5000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(told.load(), 1);
  EXPECT_FALSE(got) << "only a pump gives the answer";
  store.pump();
  ASSERT_TRUE(got);
  EXPECT_EQ(std::any_cast<Reading>(got->read).document, "slow");
  // The pump took the reading out, so nothing is left for another one to give.
  EXPECT_FALSE(store.hasFinished());
}

TEST_F(StoreTest, WhatTheReaderThrowsOnTheWorkerTheLoadThrows) {
  const fs::path folder = root / "shotboard";
  fs::create_directories(folder);
  std::ofstream(folder / "sketch.json") << "doc";
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void, which does not fit a reader.
  SketchStore store(
      folder, [](const std::string&) -> std::any { throw std::runtime_error("no memory for it"); });
  // The exception is caught on the worker and thrown again by load() if the read ahead is done by
  // then, or by pump() if not. The helper calls both, so the timing does not matter.
  EXPECT_THROW(load(store), std::runtime_error);
}

}  // namespace
