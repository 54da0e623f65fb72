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
