#include "board/history.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace board {

namespace {

// A table of 256 well-mixed words for the rolling hash, the same on every run.
constexpr std::array<std::uint64_t, 256> gearTable() {
  std::array<std::uint64_t, 256> t{};
  std::uint64_t x = 0x5eed'0f'5ce7c4ull;
  for (std::uint64_t& v : t) {
    x += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    v = z ^ (z >> 31);
  }
  return t;
}
constexpr std::array<std::uint64_t, 256> kGear = gearTable();

// A cut after a byte whose hash has these bits clear: about one place in
// 1,024, so that pieces are some 1,100 bytes on average (the bookkeeping of a
// piece is a tenth of that).
constexpr std::uint64_t kCutMask = 0x3FFull << 54;

std::uint64_t hashOf(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// What a piece and a state cost beyond their bytes: the piece's record and its
// place in the table, the state's list.
constexpr std::size_t kPieceOverhead = 96;
constexpr std::size_t kStateOverhead = 48;

}  // namespace

std::vector<std::size_t> pieceLengths(std::string_view document) {
  std::vector<std::size_t> out;
  std::size_t start = 0;
  const std::size_t n = document.size();
  while (start < n) {
    const std::size_t left = n - start;
    std::size_t len = std::min(left, kMostPiece);
    if (left > kLeastPiece) {
      // The hash takes in the piece from its first byte, so that at a place
      // where a cut may fall it depends on the 64 bytes before it alone.
      std::uint64_t h = 0;
      for (std::size_t i = 0; i < std::min(left, kMostPiece); ++i) {
        h = (h << 1) + kGear[static_cast<unsigned char>(document[start + i])];
        if (i + 1 >= kLeastPiece && (h & kCutMask) == 0) {
          len = i + 1;
          break;
        }
      }
    }
    out.push_back(len);
    start += len;
  }
  return out;
}

std::string History::text(const State& s) const {
  std::size_t size = 0;
  for (const Piece* p : s) size += p->text.size();
  std::string out;
  out.reserve(size);
  for (const Piece* p : s) out += p->text;
  return out;
}

std::string History::current() const {
  return m_states.empty() ? std::string() : text(m_states[m_at]);
}

bool History::isCurrent(std::string_view document) const {
  if (m_states.empty()) return false;
  std::size_t at = 0;
  for (const Piece* p : m_states[m_at]) {
    const std::string& t = p->text;
    if (document.size() - at < t.size() || document.compare(at, t.size(), t) != 0) return false;
    at += t.size();
  }
  return at == document.size();
}

bool History::record(std::string_view document) {
  if (isCurrent(document)) return false;
  while (redoable() > 0) dropBack();
  State s;
  std::size_t at = 0;
  for (std::size_t len : pieceLengths(document)) {
    s.push_back(m_book->keep(document.substr(at, len)));
    at += len;
  }
  m_book->addState(s, +1);
  const bool first = m_states.empty();
  m_states.push_back(std::move(s));
  m_at = m_states.size() - 1;
  while (undoable() > m_book->mostSteps()) dropFront();
  m_book->trim(*this);
  return !first;
}

std::optional<std::string> History::undo() {
  if (undoable() == 0) return std::nullopt;
  --m_at;
  return text(m_states[m_at]);
}

std::optional<std::string> History::redo() {
  if (redoable() == 0) return std::nullopt;
  ++m_at;
  return text(m_states[m_at]);
}

void History::dropFront() {
  m_book->addState(m_states.front(), -1);
  for (const Piece* p : m_states.front()) m_book->release(p);
  m_states.pop_front();
  --m_at;
}

void History::dropBack() {
  m_book->addState(m_states.back(), -1);
  for (const Piece* p : m_states.back()) m_book->release(p);
  m_states.pop_back();
}

HistoryBook::~HistoryBook() {
  // The histories release their pieces into the table as they go.
  for (auto& [id, h] : m_histories) {
    while (h.redoable() > 0) h.dropBack();
    while (h.undoable() > 0) h.dropFront();
    if (!h.empty()) h.dropBack();
  }
}

History& HistoryBook::of(const std::string& id) {
  History& h = m_histories.try_emplace(id, *this).first->second;
  h.m_used = ++m_uses;
  return h;
}

void HistoryBook::move(const std::string& from, const std::string& to) {
  auto it = m_histories.find(from);
  if (it == m_histories.end() || from == to || has(to)) return;
  auto node = m_histories.extract(it);
  node.key() = to;
  m_histories.insert(std::move(node));
}

const History::Piece* HistoryBook::keep(std::string_view text) {
  const std::uint64_t hash = hashOf(text);
  auto [first, last] = m_pieces.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (it->second->text == text) {
      ++it->second->uses;
      return it->second.get();
    }
  }
  auto piece = std::make_unique<History::Piece>();
  piece->text.assign(text);
  piece->hash = hash;
  piece->uses = 1;
  m_bytes += piece->text.capacity() + kPieceOverhead;
  return m_pieces.emplace(hash, std::move(piece))->second.get();
}

void HistoryBook::release(const History::Piece* piece) {
  auto [first, last] = m_pieces.equal_range(piece->hash);
  for (auto it = first; it != last; ++it) {
    if (it->second.get() != piece) continue;
    if (--it->second->uses == 0) {
      m_bytes -= it->second->text.capacity() + kPieceOverhead;
      m_pieces.erase(it);
    }
    return;
  }
}

void HistoryBook::addState(const History::State& s, int sign) {
  const std::size_t cost = s.size() * sizeof(void*) + kStateOverhead;
  if (sign > 0) {
    m_bytes += cost;
  } else {
    m_bytes -= cost;
  }
}

void HistoryBook::trim(History& inUse) {
  // First the sketches not in use, least recently used first, whole.
  while (m_bytes > m_mostBytes) {
    auto oldest = m_histories.end();
    for (auto it = m_histories.begin(); it != m_histories.end(); ++it) {
      if (&it->second == &inUse) continue;
      if (oldest == m_histories.end() || it->second.m_used < oldest->second.m_used) oldest = it;
    }
    if (oldest == m_histories.end()) break;
    History& h = oldest->second;
    while (h.redoable() > 0) h.dropBack();
    while (h.undoable() > 0) h.dropFront();
    if (!h.empty()) h.dropBack();
    m_histories.erase(oldest);
  }
  // Then the oldest steps of the one in use, then its furthest redo steps.
  while (m_bytes > m_mostBytes && inUse.undoable() > 0) inUse.dropFront();
  while (m_bytes > m_mostBytes && inUse.redoable() > 0) inUse.dropBack();
}

}  // namespace board
