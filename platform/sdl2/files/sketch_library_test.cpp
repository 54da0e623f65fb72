/*
 * Exercises the sketch library against real folders under /tmp, checking what it lists, what it
 * writes to disk and what survives a close. A test asks for an operation, the library's worker
 * carries it out in order, and the helpers pump the library on the test's own thread until the
 * answer arrives. Listing goes by the time of each document's file, so tests that care about order
 * put a short pause between writes. Several tests close one library and open another on the same
 * folder to see what the next run, or a second window, would find.
 */
#include "sketch_library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using sdl2::SketchLibrary;

// A file that cannot be opened reads as an empty string, so a missing document shows up as a
// failed comparison and not as an exception.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream closes on return, so the bytes have been handed to
// the system before the caller sets a file time or starts a library.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The note's first line is what follows "note:" in these documents.
std::string noteOf(const std::string& doc) {
  // In "note:Break drill\nmore" the newline is at index 16, and 16 - 5 gives the 11 characters of
  // "Break drill". With no newline the rest of the text is the name, and a document without the
  // prefix has none.
  if (doc.rfind("note:", 0) != 0) return {};
  return doc.substr(5,
                    doc.find('\n') == std::string::npos ? std::string::npos : doc.find('\n') - 5);
}

// Gives each test its own root, so no sketch, index or claim carries over. Libraries are locals of
// the test body, so they are destroyed, with their last writes done, before TearDown deletes the
// tree.
struct LibraryTest : ::testing::Test {
  fs::path root;
  fs::path folder() const { return root / "data" / "shotboard" / "sketches"; }
  fs::path state() const { return root / "state" / "shotboard"; }
  void SetUp() override {
    char tmpl[] = "/tmp/shotboard-library-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why the template is a local array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<SketchLibrary> make(fs::path where = {}) {
    SketchLibrary::Options o;
    o.folder = where.empty() ? folder().string() : where.string();
    o.stateFolder = state().string();
    o.namer = noteOf;
    // Failed writes are tried again after 20 ms instead of the default 3000, so tests that wait
    // for a retry stay short.
    o.retryMs = 20;
    return std::make_unique<SketchLibrary>(std::move(o));
  }
  // Pumps as the event thread does until `got` holds an answer.
  template <typename T>
  void pumpUntil(SketchLibrary& lib, const std::optional<T>& got) {
    // Each empty turn sleeps at least 1 ms, so 5000 turns allow no less than about 5 s. The second
    // look at `got` skips the sleep once pump() has delivered the answer.
    for (int i = 0; !got && i < 5000; ++i) {
      lib.pump();
      if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion in a helper returns only from the helper, so the callers go on after a
    // timeout; they use value_or to avoid reading an empty optional.
    ASSERT_TRUE(got) << "no answer within 5 s";
  }
  std::vector<core::SketchInfo> listed(SketchLibrary& lib) {
    std::optional<std::vector<core::SketchInfo>> got;
    // Operations run in the order asked, so this listing already reflects every create, save or
    // rename the test asked of this library before it.
    lib.list([&](std::vector<core::SketchInfo> all) { got = std::move(all); });
    pumpUntil(lib, got);
    return got.value_or(std::vector<core::SketchInfo>{});
  }
  std::vector<std::string> names(SketchLibrary& lib) {
    std::vector<std::string> out;
    for (const core::SketchInfo& i : listed(lib)) out.push_back(i.name);
    return out;
  }
  core::LibrarySketch latest(SketchLibrary& lib) {
    std::optional<core::LibrarySketch> got;
    lib.latest([&](const core::LibrarySketch& s) { got = s; });
    pumpUntil(lib, got);
    return got.value_or(core::LibrarySketch{});
  }
  // Waits (pumping) until the library's save problem is `want`.
  bool problemBecomes(SketchLibrary& lib, const std::string& want) {
    // Returns false on a timeout instead of asserting, which lets the caller choose between
    // stopping the test and going on. Pumping all the while also lets a watcher hear of changes.
    for (int i = 0; i < 5000; ++i) {
      lib.pump();
      if (lib.saveProblem() == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits for the library's writes, then long enough that the next one has a
  // later time even on a coarse clock (sketches are listed by the time their
  // files were written).
  static void tick(SketchLibrary& l) {
    // The wait has to come before the sleep: a write still queued could otherwise land after the
    // pause and share its time with the next one.
    l.waitIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

TEST_F(LibraryTest, TheFolderFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because the setenv calls below may invalidate the text `old` points to; afterwards
  // `old` only tells whether the variable was set.
  const std::string keep = old ? old : "";
  setenv("XDG_DATA_HOME", "/somewhere/data/", 1);
  // The slash that ends the variable must not be doubled in the result.
  EXPECT_EQ(SketchLibrary::dataFolder(), "/somewhere/data/shotboard/sketches");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/coach", 1);
  EXPECT_EQ(SketchLibrary::dataFolder(), "/home/coach/.local/share/shotboard/sketches");
  if (old) {
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(LibraryTest, TheOldKeptSketchIsLookedForUnderXdgStateHome) {
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string keep = old ? old : "";
  setenv("XDG_STATE_HOME", "/var/tmp/state/", 1);
  EXPECT_EQ(SketchLibrary::stateFolder(), "/var/tmp/state/shotboard");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // only an absolute path counts
  // The expected path is built from HOME as it stands in the process, so the test does not depend
  // on a particular home folder.
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(SketchLibrary::stateFolder(), home + "/.local/state/shotboard");
  // A variable that was unset is unset again, not left as an empty string, which is a different
  // state.
  old ? setenv("XDG_STATE_HOME", keep.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

// Each case runs its steps on a library, then the names are checked as
// listed there and by a second library opened on the folder afterwards.
TEST_F(LibraryTest, CreateNameRenameDuplicateRemoveAndRestore) {
  struct Case {
    const char* what;
    std::function<void(SketchLibrary&)> act;
    std::vector<std::string> names;            // as listed, the last changed first
    std::vector<std::string> namesAfterClose;  // in the next run
  };
  const std::vector<Case> cases = {
      {"a fresh board is kept at its first save and numbered",
       [this](SketchLibrary& l) {
         // An empty document claims an id but puts nothing in the folder, so the listing stays
         // empty until save() supplies "{}". That text has no note, so the name falls back to
         // "Sketch 1".
         l.create("");
         l.waitIdle();
         EXPECT_TRUE(listed(l).empty());
         l.save("{}");
         tick(l);
         l.create("{\"b\":1}");
       },
       {"Sketch 2", "Sketch 1"},
       {"Sketch 2", "Sketch 1"}},
      {"the note's first line names a sketch",
       [](SketchLibrary& l) { l.create("note:Break drill\nmore"); },
       {"Break drill"},
       {"Break drill"}},
      {"a given name stays over the note, an empty one gives it back",
       [this](SketchLibrary& l) {
         const std::string a = l.create("note:Drill");
         l.rename(a, "Safety");
         tick(l);
         l.save("note:Other");
         EXPECT_EQ(names(l), std::vector<std::string>{"Safety"});
         const std::string b = l.create("note:Two");
         l.rename(b, "Given");
         // Clearing the name brings back "Other", the note saved meanwhile, not the "Drill" it
         // began with. Renaming leaves the document's time alone, so this sketch stays behind the
         // one created later.
         l.rename(a, "");
       },
       {"Given", "Other"},
       {"Given", "Other"}},
      {"a duplicate is a copy of the document, not opened",
       [](SketchLibrary& l) {
         const std::string a = l.create("note:Drill");
         l.waitIdle();
         tick(l);
         const std::string b = l.duplicate(a);
         EXPECT_NE(b, a);
         EXPECT_EQ(l.openId(), a);
         // duplicate() returns the new id at once while the copying is still queued, so the file
         // may be read only after the worker is idle.
         l.waitIdle();
         EXPECT_EQ(readAll(l.documentPath(b)), "note:Drill");
       },
       {"Drill (copy)", "Drill"},
       {"Drill (copy)", "Drill"}},
      {"a removed sketch comes back until the library closes",
       [this](SketchLibrary& l) {
         const std::string a = l.create("note:A");
         tick(l);
         const std::string b = l.create("note:B");
         tick(l);
         const std::string c = l.create("note:C");
         l.remove(a);
         l.remove(c);
         // The sketch created last is the open one, so removing it leaves no sketch open.
         EXPECT_EQ(l.openId(), "");
         EXPECT_EQ(names(l), std::vector<std::string>{"B"});
         ASSERT_EQ(l.removed().size(), 2u);
         // The latest removal comes first: "C" was removed after "A".
         EXPECT_EQ(l.removed()[0].name, "C");
         l.restore(a);
         EXPECT_EQ(l.removed().size(), 1u);
         EXPECT_EQ(l.open(c).id, "");  // removed: cannot be opened
         EXPECT_EQ(l.open(b).id, b);
       },
       {"B", "A"},
       {"B", "A"}},
      {"saving an older sketch puts it first",
       [](SketchLibrary& l) {
         const std::string a = l.create("note:A");
         tick(l);
         l.create("note:B");
         tick(l);
         EXPECT_EQ(l.open(a).id, a);
         l.save("note:A again");
       },
       {"A again", "B"},
       {"A again", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the index away with the documents, so numbering starts again at "Sketch 1" for each
    // case.
    fs::remove_all(folder());
    {
      std::unique_ptr<SketchLibrary> lib = make();
      c.act(*lib);
      EXPECT_EQ(names(*lib), c.names);
    }
    // The first library is gone by now: its destructor has finished the queued work and deleted
    // for good what was removed, so this one sees only what lasts.
    std::unique_ptr<SketchLibrary> next = make();
    EXPECT_EQ(names(*next), c.namesAfterClose);
    EXPECT_FALSE(fs::exists(folder() / "removed") && !fs::is_empty(folder() / "removed"));
  }
}

TEST_F(LibraryTest, ABrokenOrMissingIndexLosesNoSketch) {
  std::string a, b;
  {
    std::unique_ptr<SketchLibrary> lib = make();
    a = lib->create("note:Kept");
    tick(*lib);
    b = lib->create("{}");
  }
  // Three kinds of damage: a text with no characters makes the loop delete the index, and the
  // other two replace it with lines that are no valid entries.
  for (const char* index : {"", "garbage\n\t\t", "shotboard-sketches 1\nnot\ta\tline\n"}) {
    SCOPED_TRACE(index);
    if (*index) {
      writeFile(folder() / ".index", index);
    } else {
      fs::remove(folder() / ".index");
    }
    // A document put in the folder by hand is found too.
    writeFile(folder() / "s-by-hand.json", "note:By hand");
    std::unique_ptr<SketchLibrary> lib = make();
    std::vector<core::SketchInfo> all = listed(*lib);
    ASSERT_EQ(all.size(), 3u);
    std::vector<std::string> ids;
    for (const auto& i : all) ids.push_back(i.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), a), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), b), ids.end());
    for (const auto& i : all) {
      if (i.id == a) {
        EXPECT_EQ(i.name, "Kept");
      } else if (i.id == "s-by-hand") {
        EXPECT_EQ(i.name, "By hand");
      } else {
        // This sketch has no note to be named from, so it gets a numbered name. Only the prefix is
        // checked, since a rebuilt index need not give the same number.
        EXPECT_EQ(i.name.rfind("Sketch ", 0), 0u) << i.name;
      }
    }
  }
}

TEST_F(LibraryTest, TheKeptSketchAndThePreviousOneAreTakenInOnce) {
  fs::create_directories(state());
  writeFile(state() / "sketch.previous.json", "note:Earlier");
  writeFile(state() / "sketch.json", "note:Kept");
  // The older file is older on disk too.
  const auto now = fs::file_time_type::clock::now();
  // Times are set by hand because two files written back to back could share one, and the order
  // "Kept", "Earlier" rests on them.
  fs::last_write_time(state() / "sketch.previous.json", now - std::chrono::hours(2));
  fs::last_write_time(state() / "sketch.json", now - std::chrono::hours(1));
  {
    std::unique_ptr<SketchLibrary> lib = make();
    const core::LibrarySketch last = latest(*lib);
    EXPECT_TRUE(last.found);
    EXPECT_EQ(last.document, "note:Kept");  // "Continue" goes on with it
    EXPECT_EQ(names(*lib), (std::vector<std::string>{"Kept", "Earlier"}));
    const std::vector<core::SketchInfo> all = listed(*lib);
    ASSERT_EQ(all.size(), 2u);
    // The file was dated one hour back, 3,600,000 ms. Requiring more than 3,000,000 ms leaves ten
    // minutes of slack, yet a sketch dated at the moment it was taken in would fail.
    EXPECT_LT(all[0].changed, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                      .count() -
                                  3000000);  // dated as the file was
  }
  EXPECT_EQ(readAll(state() / "sketch.json"), "note:Kept");  // left where it was
  EXPECT_EQ(readAll(state() / "sketch.previous.json"), "note:Earlier");
  // Done once: the next start takes nothing in again, even a changed file.
  writeFile(state() / "sketch.json", "note:Changed later");
  std::unique_ptr<SketchLibrary> again = make();
  EXPECT_EQ(names(*again), (std::vector<std::string>{"Kept", "Earlier"}));
}

TEST_F(LibraryTest, TwoLibrariesOnOneFolderNeverWriteOneFile) {
  std::unique_ptr<SketchLibrary> first = make();
  const std::string a = first->create("note:Drill");
  first->waitIdle();
  std::unique_ptr<SketchLibrary> second = make();
  ASSERT_EQ(listed(*second).size(), 1u);
  const core::OpenedSketch o = second->open(a);
  // The first library still holds its claim on `a`, so the second is given a copy under a new id
  // and its saves go there.
  EXPECT_TRUE(o.copied);
  EXPECT_NE(o.id, a);
  EXPECT_EQ(o.original, "Drill");
  EXPECT_EQ(o.name, "Drill (copy)");
  second->save("note:Second's");
  second->waitIdle();
  tick(*second);  // two workers: the order of their writes is made plain
  first->save("note:First's");
  first->waitIdle();
  EXPECT_EQ(readAll(first->documentPath(a)), "note:First's");
  EXPECT_EQ(readAll(second->documentPath(o.id)), "note:Second's");
  // The first window saved last, so its sketch leads. The copy keeps "Drill (copy)" although its
  // note now reads "Second's", as a given name wins over the note.
  EXPECT_EQ(names(*second), (std::vector<std::string>{"First's", "Drill (copy)"}));
  // Once the first window closes, its sketch opens without a copy.
  first.reset();
  std::unique_ptr<SketchLibrary> third = make();
  listed(*third);
  // Closing the first library released its claim. The second is still running but holds only its
  // own copy, so nothing stands in the way of `a`.
  EXPECT_FALSE(third->open(a).copied);
  // And a window opening one held by no one but itself opens it again.
  EXPECT_FALSE(third->open(a).copied);
}

TEST_F(LibraryTest, AFolderThatCannotBeWrittenSaysSoUntilASaveSucceeds) {
  std::unique_ptr<SketchLibrary> lib = make();
  std::vector<std::string> told;
  lib->watchSaves([&told](const std::string& p) { told.push_back(p); });
  const std::string a = lib->create("note:One");
  // The first document must be on disk before the folder is moved, or its own write would fail and
  // blur which save caused the problem.
  lib->waitIdle();
  // The folder becomes a file: as root no permission bit stops a write, but
  // a path through a regular file does (ENOTDIR).
  fs::rename(folder(), root / "moved");
  writeFile(folder(), "not a folder");
  lib->save("note:Two");
  ASSERT_TRUE(problemBecomes(*lib, "a file is in the way of the sketches folder"));
  // Retried on the timer, failing still; the document waits in memory.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_NE(lib->saveProblem(), "");
  // The folder comes back in one step: with the file removed first, a retry
  // in between would make a new folder where the old one goes.
  ASSERT_EQ(
      renameat2(AT_FDCWD, (root / "moved").c_str(), AT_FDCWD, folder().c_str(), RENAME_EXCHANGE), 0)
      << std::strerror(errno);
  // After the exchange this path holds the plain file that stood in the way, and the sketches are
  // back in their folder.
  fs::remove(root / "moved");
  ASSERT_TRUE(problemBecomes(*lib, ""));  // the timer's retry succeeded
  EXPECT_EQ(readAll(lib->documentPath(a)), "note:Two");
  // However many retries failed, the watcher heard just two things: one problem, then its end. The
  // wording of the problem was checked above, so the first entry is compared with itself.
  EXPECT_EQ(told, (std::vector<std::string>{told.front(), ""}));
}

TEST_F(LibraryTest, AFullDiskSaysSoAndKeepsTheSketchWhole) {
  struct Case {
    const char* what;
    std::function<bool()> fill;  // false: cannot be set up here
    std::function<void()> free;
    std::string problem;
  };
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const fs::path mount = root / "small";
  const std::vector<Case> cases = {
      {"a file size limit (EFBIG)",
       [&] {
         // Passing the size limit raises SIGXFSZ, which by default ends the process. With the
         // signal ignored, the write fails with EFBIG and the library can report it.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = before;
         // Only the soft limit is lowered, so it can be raised again later. 4096 bytes hold the
         // 10-byte "note:Small" but not the 20,009-byte document saved next.
         small.rlim_cur = 4096;
         return setrlimit(RLIMIT_FSIZE, &small) == 0;
       },
       [&] { setrlimit(RLIMIT_FSIZE, &before); },
       "the file would be larger than the system allows"},
      {"a full file system (ENOSPC)",
       [&] {
         fs::create_directories(mount);
         if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
         // 60 KiB of filler in a 64 KiB file system leaves at most 4 KiB, too little for the large
         // document.
         writeFile(mount / "filler", std::string(60 * 1024, 'x'));
         return true;
       },
       [&] { fs::remove(mount / "filler"); }, "the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case is recognised by the text "ENOSPC" in its description, so rewording that
    // description would change how the case is run.
    const bool onMount = std::string(c.what).find("ENOSPC") != std::string::npos;
    const fs::path where = onMount ? mount / "sketches" : folder();
    fs::remove_all(folder());
    // Here filling comes first because it also mounts the file system the library's folder will be
    // on. Mounting needs privileges, so a refusal skips the case instead of failing it.
    if (onMount && !c.fill()) {
      std::printf("skipped %s: no tmpfs can be mounted here\n", c.what);
      continue;
    }
    // The filler makes way so that the folder, the index and the small document can be written; it
    // is put back just before the large save.
    if (onMount) fs::remove(mount / "filler");
    std::unique_ptr<SketchLibrary> lib = make(where);
    const std::string a = lib->create("note:Small");
    lib->waitIdle();
    if (!onMount) {
      ASSERT_TRUE(c.fill());
    }
    if (onMount) writeFile(mount / "filler", std::string(60 * 1024, 'x'));
    const std::string big = "note:Big\n" + std::string(20000, 'b');
    lib->save(big);
    EXPECT_TRUE(problemBecomes(*lib, c.problem));
    EXPECT_EQ(readAll(lib->documentPath(a)), "note:Small");  // the kept one is whole
    c.free();
    // No new save is asked for: the document kept in memory is written by the timer's retry once
    // there is room.
    EXPECT_TRUE(problemBecomes(*lib, ""));
    lib->waitIdle();
    EXPECT_EQ(readAll(lib->documentPath(a)), big);
    // No temporary file is left behind by the failed writes.
    for (const auto& e : fs::directory_iterator(where)) {
      EXPECT_EQ(e.path().extension() == ".tmp", false) << e.path();
    }
    // Closed before unmounting, since files the library holds open would keep the file system
    // busy.
    lib.reset();
    if (onMount) umount(mount.c_str());
  }
}

TEST_F(LibraryTest, StaleTemporaryFilesAreRemovedAtStart) {
  fs::create_directories(folder());
  fs::create_directories(state());
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // An hour ahead counts as younger than this process however long the test takes, which stands
  // for a save in progress in another window.
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  struct File {
    fs::path path;
    bool old;
    bool stays;
  };
  // A file goes only when both its name and its age match. "zz99zz99" shows that small letters and
  // digits fit the pattern, while capitals or a bare ".tmp" ending do not.
  const std::vector<File> files = {
      {folder() / ".sketch-abcd1234.tmp", true, false},
      {state() / ".sketch-zz99zz99.tmp", true, false},
      {folder() / ".sketch-abcd5678.tmp", false, true},  // a save running now elsewhere
      {folder() / ".sketch-ABCD1234.tmp", true, true},   // not our pattern
      {folder() / "notes.tmp", true, true},
  };
  for (const File& f : files) {
    writeFile(f.path, "partial");
    fs::last_write_time(f.path, f.old ? old : later);
  }
  std::unique_ptr<SketchLibrary> lib = make();
  // The clearing is done by the worker, so the files are looked at only once it is idle.
  lib->waitIdle();
  for (const File& f : files) EXPECT_EQ(fs::exists(f.path), f.stays) << f.path;
}

TEST_F(LibraryTest, ThumbnailsAreCurrentUntilTheDocumentChanges) {
  std::unique_ptr<SketchLibrary> lib = make();
  const std::string a = lib->create("note:A");
  lib->waitIdle();
  tick(*lib);
  lib->keepThumbnail(a, "PNG bytes");
  std::vector<core::SketchInfo> all = listed(*lib);
  ASSERT_EQ(all.size(), 1u);
  // `thumbnail` is the path of the picture, not its bytes.
  EXPECT_EQ(readAll(all[0].thumbnail), "PNG bytes");
  EXPECT_TRUE(all[0].thumbnailCurrent);
  // Gives the document a later time than the picture, so the result does not hang on two writes
  // sharing one clock step.
  tick(*lib);
  lib->save("note:A2");
  all = listed(*lib);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(all[0].thumbnailCurrent);
}

}  // namespace
