#include "board/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace board {
namespace {

// A document-like text: `n` bytes of numbers and punctuation from `seed`.
std::string text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += std::to_string(rng() % 100000) + (rng() % 7 ? "," : "],[");
  s.resize(n);
  return s;
}

TEST(Pieces, CoverTheDocumentWithinTheirBoundsAndResyncAfterAnEdit) {
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 5000u, 200000u}) {
    const std::string doc = text(n, 1);
    const std::vector<std::size_t> lengths = pieceLengths(doc);
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), std::size_t{0}), n);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      EXPECT_LE(lengths[i], kMostPiece);
      if (i + 1 < lengths.size()) {
        EXPECT_GE(lengths[i], kLeastPiece);
      }
    }
  }
  // A few bytes put into the middle of a long text: the pieces before and
  // after it are the same pieces.
  const std::string doc = text(100000, 2);
  std::string edited = doc;
  edited.insert(50000, "12.5,");
  auto cuts = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t len : pieceLengths(s)) out.push_back(s.substr(at, len)), at += len;
    return out;
  };
  const std::vector<std::string> a = cuts(doc), b = cuts(edited);
  std::size_t shared = 0;
  for (const std::string& piece : b) shared += std::count(a.begin(), a.end(), piece) > 0;
  EXPECT_GE(shared + 6, b.size()) << "only the pieces about the edit are new";
}

TEST(History, UndoAndRedoWalkTheStatesAndANewOneDropsTheRedoSide) {
  HistoryBook book;
  History& h = book.of("a");
  EXPECT_FALSE(h.record("s0")) << "where it starts, not a change";
  EXPECT_TRUE(h.record("s1"));
  EXPECT_FALSE(h.record("s1")) << "no change";
  EXPECT_TRUE(h.record("s2"));
  EXPECT_EQ(h.undo(), "s1");
  EXPECT_EQ(h.undo(), "s0");
  EXPECT_EQ(h.undo(), std::nullopt);
  EXPECT_EQ(h.redo(), "s1");
  EXPECT_TRUE(h.record("s3"));
  EXPECT_EQ(h.redo(), std::nullopt) << "s2 dropped";
  EXPECT_EQ(h.current(), "s3");
  EXPECT_TRUE(h.isCurrent("s3"));
  EXPECT_FALSE(h.isCurrent("s3x"));
  EXPECT_FALSE(h.isCurrent("s"));
}

TEST(History, KeepsTheNewestStepsUpToItsBound) {
  HistoryBook book;
  History& h = book.of("a");
  for (std::size_t i = 0; i <= kMostSteps + 100; ++i) h.record("state " + std::to_string(i));
  EXPECT_EQ(h.undoable(), kMostSteps);
  std::optional<std::string> s;
  while (std::optional<std::string> older = h.undo()) s = older;
  EXPECT_EQ(s, "state 100") << "the oldest kept";
}

TEST(History, StatesShareTheirPiecesSoAStepCostsWhatItChanged) {
  HistoryBook book;
  History& h = book.of("a");
  std::string doc = text(400000, 3);
  h.record(doc);
  const std::size_t one = book.bytes();
  EXPECT_GE(one, doc.size());
  for (int i = 0; i < 200; ++i) {
    doc.replace(1000 + 1500 * i, 5, std::to_string(10000 + i));
    h.record(doc);
  }
  const std::size_t perStep = (book.bytes() - one) / 200;
  EXPECT_LT(perStep, 16000u) << "a small change of a large document keeps a few pieces";
  EXPECT_EQ(h.undoable(), 200u);
  for (int i = 0; i < 200; ++i) h.undo();
  EXPECT_EQ(h.current(), text(400000, 3));
}

TEST(History, UndoAndRedoGiveBackEveryStateOfChangesAtManyPlacesAtOnce) {
  HistoryBook book;
  History& h = book.of("a");
  std::mt19937 rng(7);
  std::vector<std::string> states{text(200000, 20)};
  h.record(states[0]);
  for (int i = 1; i <= 300; ++i) {
    std::string doc = states.back();
    if (i % 50 == 0) {
      doc = text(rng() % 3000, 30 + i);  // the board cleared
    } else if (i % 70 == 40) {
      // A byte changed every 500: more places than the comparison follows.
      for (std::size_t at = 0; at < doc.size(); at += 500)
        doc[at] = static_cast<char>('a' + i % 26);
    } else {
      // One to four places: bytes put in, taken out or replaced, from one to
      // some thousands, anywhere (at either end too).
      for (int places = 1 + static_cast<int>(rng() % 4); places > 0; --places) {
        const std::size_t at = doc.empty() ? 0 : rng() % (doc.size() + 1);
        const std::size_t out =
            std::min<std::size_t>(doc.size() - at, rng() % 3 ? rng() % 40 : rng() % 5000);
        doc.replace(at, out, text(rng() % 3 ? rng() % 40 : rng() % 5000, 40 + i));
      }
    }
    if (doc == states.back()) continue;
    EXPECT_TRUE(h.record(doc));
    states.push_back(doc);
  }
  const std::size_t newest = book.bytes();
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_EQ(h.undo(), states[i - 1]) << "state " << i - 1;
  }
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_EQ(h.redo(), states[i]) << "state " << i;
  EXPECT_EQ(book.bytes(), newest) << "the steps hold what they held before";
  // Back half-way and a change there: the older states stay as they were.
  for (std::size_t i = 0; i < states.size() / 2; ++i) h.undo();
  const std::size_t at = states.size() - 1 - states.size() / 2;
  EXPECT_TRUE(h.record("another"));
  EXPECT_EQ(h.redo(), std::nullopt);
  for (std::size_t i = at + 1; i > 0; --i) ASSERT_EQ(h.undo(), states[i - 1]);
}

TEST(History, AStepThatChangesTwoFarPlacesKeepsOnlyTheirBytes) {
  // A stroke added to a large sketch: its points at the end of the strokes,
  // its name at the end of the stacking, 200 KB apart.
  HistoryBook book;
  History& h = book.of("a");
  std::string doc = text(400000, 8);
  h.record(doc);
  // What the steps hold: the book less the document shown.
  auto steps = [&] { return book.bytes() - h.current().size(); };
  const std::size_t none = steps();
  const std::string stroke = text(600, 9);
  for (int i = 0; i < 100; ++i) {
    doc.insert(200000, stroke);
    doc.insert(doc.size() - 10, "\"stroke:" + std::to_string(i) + "\",");
    h.record(doc);
  }
  EXPECT_LT((steps() - none) / 100, 400u) << "a stroke added costs its bookkeeping";
  for (int i = 0; i < 100; ++i) h.undo();
  EXPECT_EQ(h.current(), text(400000, 8));
  EXPECT_LT((steps() - none) / 100, 1200u) << "a stroke undone keeps its bytes";
}

TEST(History, StepsThatHoldTheSameBytesShareThemAndAnUndoStaysWithinTheBound) {
  const std::string drawn = text(100000, 11);
  HistoryBook book;
  History& h = book.of("a");
  for (int i = 0; i < 20; ++i) {
    h.record(drawn + std::to_string(i));
    h.record("cleared " + std::to_string(i));
  }
  EXPECT_LT(book.bytes(), 2 * drawn.size()) << "twenty clearings of the same drawing";
  // Undone, the drawing is the document shown as well as the steps' pieces.
  HistoryBook bounded(book.bytes() + drawn.size() / 2);
  History& b = bounded.of("a");
  for (int i = 0; i < 20; ++i) {
    b.record(drawn + std::to_string(i));
    b.record("cleared " + std::to_string(i));
  }
  EXPECT_EQ(b.undo(), drawn + "19");
  EXPECT_LE(bounded.bytes(), bounded.mostBytes());
  EXPECT_GT(b.undoable(), 0u);
  EXPECT_EQ(b.redo(), "cleared 19");
}

TEST(History, TheByteBoundDropsOtherSketchesFirstThenTheOldestSteps) {
  const std::size_t bound = 600000;
  HistoryBook book(bound);
  book.of("old").record(text(150000, 4));
  book.of("old").record(text(150000, 5));
  History& h = book.of("now");
  for (unsigned i = 0; i < 10; ++i) {
    h.record(text(100000, 10 + i));
    EXPECT_LE(book.bytes(), bound);
  }
  EXPECT_FALSE(book.has("old"));
  EXPECT_LT(h.undoable(), 9u);
  EXPECT_GE(h.undoable(), 3u);
  EXPECT_EQ(h.current(), text(100000, 19));
  // A single state beyond the bound is still the one the board shows.
  h.record(text(bound * 2, 99));
  EXPECT_EQ(h.current(), text(bound * 2, 99));
  EXPECT_EQ(h.undoable(), 0u);
}

TEST(History, MovesToANewIdUnlessThatHasOne) {
  HistoryBook book;
  book.of("").record("a");
  book.of("").record("b");
  book.move("", "id1");
  EXPECT_FALSE(book.has(""));
  EXPECT_EQ(book.of("id1").undoable(), 1u);
  book.of("id2").record("c");
  book.move("id1", "id2");
  EXPECT_TRUE(book.has("id1"));
  EXPECT_EQ(book.of("id2").current(), "c");
}

}  // namespace
}  // namespace board
