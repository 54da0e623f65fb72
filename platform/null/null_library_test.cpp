// The in-memory library the app's tests run on: it must keep the library's
// promises (names, order, copies, removal, failed writes) as the real one does.
#include <gtest/gtest.h>

#include "null_services.h"

namespace {

// This relies on list() calling back before it returns, which holds while answerLater is false,
// its default. With answers held, the result would be empty.
std::vector<core::SketchInfo> listed(nullsvc::Library& lib) {
  std::vector<core::SketchInfo> out;
  lib.list([&out](std::vector<core::SketchInfo> all) { out = std::move(all); });
  return out;
}

std::vector<std::string> names(nullsvc::Library& lib) {
  std::vector<std::string> out;
  for (const core::SketchInfo& i : listed(lib)) out.push_back(i.name);
  return out;
}

// The note's first line is the document itself in these tests.
nullsvc::Library library() {
  nullsvc::Library lib;
  // Searching back from position 0 tests the prefix only: "note:Drill" gives "Drill", while "{}"
  // gives an empty note, so the sketch falls back to its number.
  lib.namer = [](const std::string& doc) {
    return doc.rfind("note:", 0) == 0 ? doc.substr(5) : "";
  };
  return lib;
}

TEST(NullLibrary, NamesOrderAndChanges) {
  struct Case {
    const char* what;
    std::function<void(nullsvc::Library&)> act;
    std::vector<std::string> names;  // as listed, the last changed first
  };
  const std::vector<Case> cases = {
      {"a fresh board is listed at its first save",
       [](nullsvc::Library& l) {
         // An empty document makes an entry without one, and list() skips such entries until
         // save() writes it.
         l.create("");
         EXPECT_TRUE(listed(l).empty());
         l.save("{}");
       },
       {"Sketch 1"}},
      {"the note names a sketch, else its number",
       [](nullsvc::Library& l) {
         // Both sketches take a number, 1 and 2, though the second shows its note instead.
         l.create("{}");
         l.create("note:Drill");
       },
       {"Drill", "Sketch 1"}},
      {"a given name stays over the note; an empty one gives it back",
       [](nullsvc::Library& l) {
         // save() changes the note to "Other" underneath the given name "Break"; clearing the
         // given name uncovers the new note, not the first one.
         const std::string a = l.create("note:Drill");
         l.rename(a, "Break");
         l.save("note:Other");
         EXPECT_EQ(names(l), std::vector<std::string>{"Break"});
         l.rename(a, "");
       },
       {"Other"}},
      {"a duplicate is named a copy and is not opened",
       [](nullsvc::Library& l) {
         const std::string a = l.create("note:Drill");
         EXPECT_NE(l.duplicate(a), a);
         EXPECT_EQ(l.openId(), a);
       },
       {"Drill (copy)", "Drill"}},
      {"a removed sketch leaves the list and comes back",
       [](nullsvc::Library& l) {
         // create() opens what it makes, so B is open here and only removing B clears the open id.
         // B also heads removed(), having gone last.
         const std::string a = l.create("note:A");
         const std::string b = l.create("note:B");
         l.remove(a);
         l.remove(b);
         EXPECT_TRUE(listed(l).empty());
         EXPECT_EQ(l.removed().size(), 2u);
         EXPECT_EQ(l.removed()[0].name, "B");
         EXPECT_EQ(l.openId(), "");
         l.restore(a);
       },
       {"A"}},
      {"saving the older sketch puts it first",
       [](nullsvc::Library& l) {
         // Creating B left it open, so A must be opened again or the save would land in B.
         const std::string a = l.create("note:A");
         l.create("note:B");
         l.open(a);
         l.save("note:A2");
       },
       {"A2", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nullsvc::Library lib = library();
    c.act(lib);
    EXPECT_EQ(names(lib), c.names);
  }
}

TEST(NullLibrary, ASketchOpenElsewhereOpensACopy) {
  nullsvc::Library lib = library();
  // add() keeps a sketch without opening it, unlike create().
  const std::string a = lib.add("note:Drill");
  lib.openElsewhere.push_back(a);
  const core::OpenedSketch o = lib.open(a);
  EXPECT_TRUE(o.copied);
  EXPECT_NE(o.id, a);
  EXPECT_EQ(o.name, "Drill (copy)");
  EXPECT_EQ(o.original, "Drill");
  // The copy is now the open sketch, so this save must change it alone and leave the document open
  // elsewhere as it was.
  lib.save("note:Mine");
  ASSERT_NE(lib.find(a), nullptr);
  EXPECT_EQ(*lib.find(a)->document, "note:Drill");
  EXPECT_EQ(*lib.find(o.id)->document, "note:Mine");
}

TEST(NullLibrary, AFailedWriteWaitsForARetry) {
  nullsvc::Library lib = library();
  const std::string a = lib.create("note:One");
  std::vector<std::string> told;
  lib.watchSaves([&told](const std::string& p) { told.push_back(p); });
  // Set only after create(), whose own write has to succeed for "note:One" to be there to fall
  // back on.
  lib.failWrites = "the disk is full";
  lib.save("note:Two");
  EXPECT_EQ(lib.saveProblem(), "the disk is full");
  EXPECT_EQ(*lib.find(a)->document, "note:One");
  // Clearing the reason writes nothing by itself; retry() puts the waiting document in place.
  lib.failWrites.clear();
  lib.retry();
  EXPECT_EQ(lib.saveProblem(), "");
  EXPECT_EQ(*lib.find(a)->document, "note:Two");
  // The watcher hears changes of the problem only: one call for the failure, one for its end.
  EXPECT_EQ(told, (std::vector<std::string>{"the disk is full", ""}));
}

TEST(NullLibrary, LatestIsTheLastChangedAndAnswersCanWait) {
  nullsvc::Library lib = library();
  lib.add("note:Old");
  const std::string b = lib.add("note:New");
  lib.answerLater = true;
  std::string got;
  lib.latest([&got](const core::LibrarySketch& s) { got = s.id; });
  EXPECT_EQ(got, "");
  // This also turns answerLater off, so the second latest() below answers at once.
  lib.answerAll();
  EXPECT_EQ(got, b);
  lib.setAsideBroken(b, "it is not JSON");
  lib.latest([&got](const core::LibrarySketch& s) { got = s.name; });
  EXPECT_EQ(got, "Old");
}

}  // namespace
