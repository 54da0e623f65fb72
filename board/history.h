// The histories of the sketches: for each sketch, the states it went through
// (its document after each change), oldest first, and which of them the board
// shows, so that a change can be taken back and done again. They live with the
// app, not in the documents: a sketch switched away from and back keeps its
// history while the app runs.
//
// A history keeps the document of the state the board shows whole, and each
// step as what differs between its two states: the places where they differ
// and, for each, the bytes the other state has there. Undo and redo swap a
// step's bytes with the document's, so a step costs what it changed (the few
// bytes of a ball moved, the points of a stroke) however large the sketch is.
// The places are found by cutting both documents into pieces at places their
// own bytes choose (a rolling hash), matching the pieces they share, and
// narrowing each run that differs to the bytes that differ. The longer runs
// of bytes a step keeps are cut the same way, and a piece that several steps
// hold (a sketch cleared and drawn alike again) is kept once, for every sketch
// together. The book is bounded by a number of steps per sketch and by the
// bytes of all of them together; past either, the oldest steps go (the
// histories of the sketches not in use first, whole). The state a board shows
// is never dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace board {

// The steps kept per sketch: the changes that can be taken back.
inline constexpr std::size_t kMostSteps = 500;
// What all the histories together may hold: the documents shown, the steps'
// bytes and their bookkeeping. A step of the largest sketch (190 KB) keeps
// some 110 bytes when it moves a ball and about 73 KB when it changes the
// whole of the longest note (its 64 KB and their pieces' bookkeeping), so 500
// steps of either fit (bench:
// history/steps); only documents whose every step changes hundreds of KB keep
// fewer than 500, but never none.
inline constexpr std::size_t kHistoryBytes = 64u << 20;

// The places where `document` is cut into pieces: each piece's length, in
// order (their sum is the document's). A piece is at least kLeastPiece bytes
// (but the last) and at most kMostPiece; the same bytes give the same cuts
// wherever they stand, so an edit changes only the pieces about it, and two
// documents are compared piece by piece.
inline constexpr std::size_t kLeastPiece = 64;
inline constexpr std::size_t kMostPiece = 4096;
std::vector<std::size_t> pieceLengths(std::string_view document);

class HistoryBook;

// The states of one sketch. Made and owned by its HistoryBook.
class History {
 public:
  explicit History(HistoryBook& book) : m_book(&book) {}
  bool empty() const { return m_states == 0; }
  std::size_t states() const { return m_states; }
  // Changes that undo() / redo() would take back or do again.
  std::size_t undoable() const { return m_at; }
  std::size_t redoable() const { return m_states == 0 ? 0 : m_states - 1 - m_at; }

  // The state the board shows; "" when empty.
  const std::string& current() const { return m_text; }
  // Whether the current state is `document` (false when empty).
  bool isCurrent(std::string_view document) const { return m_states != 0 && m_text == document; }

  // A change: `document` becomes the newest state and the current one, and the
  // states that redo() would have given are dropped. The first state of an
  // empty history is where it starts, not a change. False (nothing kept)
  // when `document` is the current state.
  bool record(std::string document);
  // The state before the current one becomes current, and is returned;
  // nullopt at the oldest.
  std::optional<std::string> undo();
  // The state after the current one becomes current, and is returned;
  // nullopt at the newest.
  std::optional<std::string> redo();

 private:
  friend class HistoryBook;
  // A piece of a document, kept once for every step that holds it.
  struct Piece {
    std::string text;
    std::uint64_t hash = 0;
    std::size_t uses = 0;
  };
  // A place where a step's two states differ: `length` bytes at `at` in the
  // state on this side of the step, and the bytes that the state on the other
  // side has in their place: in `bytes` when they are few, else as pieces
  // shared through the book.
  struct Splice {
    std::size_t at = 0;
    std::size_t length = 0;
    std::string bytes;
    std::vector<const Piece*> pieces;
  };
  // The places of one step, in order, apart from each other.
  using Step = std::vector<Splice>;
  // The bytes a step holds of its own (its shared pieces are the book's).
  static std::size_t cost(const Step& step);
  // Puts `other` into `s` as the other side's bytes, in place of those it held.
  void store(Splice& s, std::string_view other);
  // Crosses `step` from the document shown to the state on its other side.
  void cross(Step& step);
  void dropFront();
  void dropBack();
  // Gives back every piece the steps hold.
  void releaseAll();
  // Makes `document` the document of the current state.
  void keepText(std::string document);
  void setBytes(std::size_t bytes);

  HistoryBook* m_book;
  // The document of the current state.
  std::string m_text;
  // Step i goes between state i and state i + 1. A step behind the current
  // state (i < m_at) is told from its newer state, with the older one's
  // bytes; a step ahead of it from its older state, with the newer one's.
  std::deque<Step> m_steps;
  std::size_t m_states = 0;
  std::size_t m_at = 0;     // index of the current state
  std::size_t m_bytes = 0;  // the document's and the steps' own
  std::uint64_t m_used = 0;
};

class HistoryBook {
 public:
  explicit HistoryBook(std::size_t mostBytes = kHistoryBytes, std::size_t mostSteps = kMostSteps)
      : m_mostBytes(mostBytes), m_mostSteps(mostSteps) {}
  HistoryBook(const HistoryBook&) = delete;
  HistoryBook& operator=(const HistoryBook&) = delete;

  // The history of the sketch `id` (made empty when it has none), now the one
  // in use: the last to lose steps to the byte bound.
  History& of(const std::string& id);
  // Whether `id` has a history, without making one.
  bool has(const std::string& id) const { return m_histories.count(id) != 0; }
  // The history of `from` becomes the history of `to` (a sketch given a new
  // id); nothing when `from` has none or `to` has one already.
  void move(const std::string& from, const std::string& to);
  // How many sketches have a history.
  std::size_t sketches() const { return m_histories.size(); }

  // What the book holds, in bytes: each history's document and the bytes of
  // its steps, with the bookkeeping of each.
  std::size_t bytes() const { return m_bytes; }
  std::size_t mostBytes() const { return m_mostBytes; }
  std::size_t mostSteps() const { return m_mostSteps; }

 private:
  friend class History;
  const History::Piece* keep(std::string_view text);
  void release(const History::Piece* piece);
  // Drops steps until the bytes are within their bound, sparing `inUse` to the last.
  void trim(History& inUse);

  std::size_t m_mostBytes;
  std::size_t m_mostSteps;
  std::size_t m_bytes = 0;
  std::uint64_t m_uses = 0;
  std::map<std::string, History> m_histories;
  std::unordered_multimap<std::uint64_t, std::unique_ptr<History::Piece>> m_pieces;
};

}  // namespace board
