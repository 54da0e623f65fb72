/*
 * Exercises the sketch store against real files, because its promises concern what is left on
 * disk. The fixture gives each test an empty folder of its own; a test hands a store a path below
 * it, asks for saves or moves, and compares the file names and contents found there. Saves and
 * moves run on the store's worker, so a test must call waitIdle() or destroy the store before it
 * looks at the folder or at captured stderr.
 */
#include "sketch_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using sdl2::SketchStore;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct StoreTest : ::testing::Test {
  fs::path root;
  void SetUp() override {
    // A writable array, because mkdtemp() replaces the X's in place with the name it made.
    char tmpl[] = "/tmp/shotboard-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  // Runs after the test body has ended and its stores are destroyed, so no worker is still writing
  // into the folder.
  void TearDown() override { fs::remove_all(root); }
  // The files in a folder, by name.
  std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    // Directory iteration has no set order; sorting makes the lists comparable and lets tests
    // index into them.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Relies on load() calling back before it returns, since the callback writes to a local
  // variable.
  core::StoredSketch load(SketchStore& s) {
    core::StoredSketch out;
    s.load([&](const core::StoredSketch& k) { out = k; });
    return out;
  }
};

TEST_F(StoreTest, TheFolderFollowsXdgStateHome) {
  const char* old = std::getenv("XDG_STATE_HOME");
  // Copied because setenv() may invalidate what getenv() returned; afterwards `old` only tells
  // whether the variable was set at all.
  const std::string keep = old ? old : "";
  setenv("XDG_STATE_HOME", "/var/tmp/state/", 1);
  EXPECT_EQ(SketchStore::stateFolder(), "/var/tmp/state/shotboard");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // only an absolute path counts
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(SketchStore::stateFolder(), home + "/.local/state/shotboard");
  old ? setenv("XDG_STATE_HOME", keep.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

TEST_F(StoreTest, SavesReadBackAndMoveAside) {
  const fs::path folder = root / "state" / "shotboard";
  {
    SketchStore store(folder);
    EXPECT_FALSE(load(store).found);
    EXPECT_TRUE(load(store).error.empty()) << "nothing kept is no error";
    store.save("first");
    // Whether the first document is written or replaced while waiting, the second must be the one
    // that remains.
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
    // Queued ahead of the third save, so it finds no document to move. Run after that save, it
    // would leave "third" as the previous one.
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
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("The sketch is damaged."), std::string::npos) << err;
  std::vector<std::string> names = files(folder);
  ASSERT_EQ(names.size(), 2u);
  // The broken file is names[0] because "b" sorts before "p" in "previous".
  EXPECT_EQ(names[0].rfind("sketch.broken-", 0), 0u);
  EXPECT_EQ(names[0].substr(names[0].size() - 5), ".json");
  EXPECT_EQ(readAll(folder / names[0]), "third");
}

TEST_F(StoreTest, AnUnwritableFolderSaysSoOnceAndLeavesNothing) {
  // A path below a regular file cannot become a folder for any user, even one who may ignore
  // permission bits.
  std::ofstream(root / "file") << "x";  // a file where a folder should be
  const fs::path folder = root / "file" / "shotboard";
  SketchStore store(folder);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    store.save("doc " + std::to_string(i));
    // Waiting inside the loop makes three separate failed writes; otherwise waiting documents
    // could replace each other and a single message would prove little.
    store.waitIdle();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("could not save the sketch"), std::string::npos) << err;
  EXPECT_EQ(files(root), (std::vector<std::string>{"file"}));
}

TEST_F(StoreTest, AFullDiskKeepsTheLastWholeDocumentAndLeavesNoPart) {
  const fs::path folder = root / "shotboard";
  SketchStore store(folder);
  store.save("the last whole sketch");
  store.waitIdle();

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the size limit raises SIGXFSZ, which by default ends the process; ignored, the
  // write fails with an error instead. The limit covers the whole process, the worker included.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;  // writes past 1000 bytes fail as on a full disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  store.save(std::string(5000, 'x'));
  store.save(std::string(6000, 'y'));
  store.waitIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  // The soft limit alone was lowered, so it may be raised again without privileges. It goes back
  // before the signal handler does, and before the checks below.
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
  // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
  ASSERT_EQ(mkfifo((folder / "sketch.json").c_str(), 0600), 0);
  SketchStore store(folder);
  core::StoredSketch k = load(store);
  EXPECT_FALSE(k.found);
  EXPECT_NE(k.error.find("not a regular file"), std::string::npos) << k.error;
}

}  // namespace
