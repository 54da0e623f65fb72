#include "board/history.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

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

// What a block taken from the heap costs beyond the bytes asked for.
constexpr std::size_t kBlockOverhead = 16;
// What a shared piece costs beyond its bytes: its record and its place in
// the book's table.
constexpr std::size_t kPieceOverhead = 96;
// The other side's bytes of a place are kept as shared pieces from this
// many on; fewer are kept as they are, where a piece's bookkeeping would
// cost more than sharing them saves.
constexpr std::size_t kSharedBytes = 512;

// A place where two documents differ: `olderLength` bytes at `olderAt` in the
// older and `newerLength` at `newerAt` in the newer.
struct Place {
  std::size_t olderAt = 0, olderLength = 0, newerAt = 0, newerLength = 0;
};

// The heap bytes a string holds: none while its bytes sit within it.
std::size_t heapBytes(const std::string& s) {
  const auto* inside = reinterpret_cast<const char*>(&s);
  if (s.data() >= inside && s.data() < inside + sizeof s) return 0;
  return s.capacity() + 1 + kBlockOverhead;
}

// The pieces of a text (pieceLengths): where each begins, the text's end last,
// and a number for each, the same for every piece of the same bytes among the
// texts numbered with one `Numbering`.
struct Pieces {
  std::vector<std::size_t> starts;
  std::vector<std::uint32_t> ids;
};
struct Numbering {
  std::unordered_map<std::uint64_t, std::pair<std::string_view, std::uint32_t>> known;
  std::uint32_t next = 0;
};
Pieces cut(std::string_view text, Numbering& numbering) {
  Pieces out;
  const std::vector<std::size_t> lengths = pieceLengths(text);
  out.starts.reserve(lengths.size() + 1);
  out.ids.reserve(lengths.size());
  std::size_t at = 0;
  out.starts.push_back(0);
  for (std::size_t len : lengths) {
    const std::string_view piece = text.substr(at, len);
    const auto [it, fresh] = numbering.known.try_emplace(hashOf(piece), piece, numbering.next);
    if (fresh || it->second.first != piece) {
      // A piece not seen before, or one of other bytes with the same hash: a
      // number of its own.
      out.ids.push_back(numbering.next++);
    } else {
      out.ids.push_back(it->second.second);
    }
    at += len;
    out.starts.push_back(at);
  }
  return out;
}

// A run of pieces that two lists share: `n` pieces from `a` in the first and
// from `b` in the second.
struct Shared {
  int a = 0, b = 0, n = 0;
};

// The pieces that lists `a` and `b` share, in order, as few runs apart as
// can be (the shortest edit between them, found by following the furthest
// reach on each diagonal, one more edit a round). Nullopt when more than
// `mostEdits` pieces would have to go or come.
std::optional<std::vector<Shared>> sharedRuns(const std::vector<std::uint32_t>& a,
                                              const std::vector<std::uint32_t>& b, int mostEdits) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  const int most = std::min(n + m, mostEdits);
  const int off = most + 1;
  constexpr int kNone = std::numeric_limits<int>::min() / 2;
  // reach[off + k]: how far along `a` the furthest path of this round goes on
  // diagonal k (pieces of `a` taken less pieces of `b`); kNone where none does.
  std::vector<int> reach(static_cast<std::size_t>(2 * most + 3), kNone);
  reach[off + 1] = 0;  // so that the first round starts at the corner
  // The step onto diagonal k from the round before: from k + 1 taking a piece
  // of `b`, or from k - 1 taking one of `a`, whichever goes further and stays
  // within both lists. Sets `x` to where it lands; false when neither does.
  auto step = [&](const std::vector<int>& before, int k, int& x, bool& took) {
    const int down = before[off + k + 1];
    const int right = before[off + k - 1] == kNone ? kNone : before[off + k - 1] + 1;
    const bool downFits = down != kNone && down - k <= m;
    const bool rightFits = right != kNone && right <= n;
    if (!downFits && !rightFits) return false;
    took = downFits && (!rightFits || down >= right);
    x = took ? down : right;
    return true;
  };
  std::vector<std::vector<int>> rounds;
  for (int d = 0; d <= most; ++d) {
    const std::vector<int> before = reach;
    for (int k = -d; k <= d; k += 2) {
      int x = 0;
      bool took = false;
      if (!step(before, k, x, took)) {
        reach[off + k] = kNone;
        continue;
      }
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      reach[off + k] = x;
      if (x != n || y != m) continue;
      // Found: back from the end, round by round, to the corner.
      rounds.push_back(reach);
      std::vector<Shared> out;
      for (int r = d; r > 0; --r) {
        const int kk = x - y;
        int sx = 0;
        bool down = false;
        step(rounds[r - 1], kk, sx, down);
        const int sy = sx - kk;
        if (x > sx) out.push_back({sx, sy, x - sx});
        x = down ? sx : sx - 1;
        y = down ? sy - 1 : sy;
      }
      if (x > 0) out.push_back({0, 0, x});
      std::reverse(out.begin(), out.end());
      return out;
    }
    rounds.push_back(reach);
  }
  return std::nullopt;
}

// The most pieces the comparison takes in or out before it gives up and keeps
// the whole span between the first and the last difference.
constexpr int kMostPieceEdits = 256;

// Where `newer` differs from `older`, in order and apart from each other.
std::vector<Place> differences(std::string_view older, std::string_view newer) {
  std::vector<Place> out;
  // The bytes of `older` in [olderAt, olderEnd) for those of `newer` in
  // [newerAt, newerEnd), less what both spans begin and end with.
  auto differ = [&](std::size_t olderAt, std::size_t olderEnd, std::size_t newerAt,
                    std::size_t newerEnd) {
    while (olderAt < olderEnd && newerAt < newerEnd && older[olderAt] == newer[newerAt]) {
      ++olderAt, ++newerAt;
    }
    while (olderAt < olderEnd && newerAt < newerEnd && older[olderEnd - 1] == newer[newerEnd - 1]) {
      --olderEnd, --newerEnd;
    }
    if (olderAt == olderEnd && newerAt == newerEnd) return;
    out.push_back({olderAt, olderEnd - olderAt, newerAt, newerEnd - newerAt});
  };
  const std::size_t shorter = std::min(older.size(), newer.size());
  std::size_t front = 0;
  while (front < shorter && older[front] == newer[front]) ++front;
  std::size_t back = 0;
  while (back < shorter - front &&
         older[older.size() - 1 - back] == newer[newer.size() - 1 - back]) {
    ++back;
  }
  const std::string_view a = older.substr(front, older.size() - front - back);
  const std::string_view b = newer.substr(front, newer.size() - front - back);
  auto whole = [&] { differ(front, front + a.size(), front, front + b.size()); };
  // Between spans this short, or where one side is, one place costs as much.
  if (a.size() <= kMostPiece || b.size() <= kMostPiece) {
    whole();
    return out;
  }
  Numbering numbering;
  const Pieces pa = cut(a, numbering), pb = cut(b, numbering);
  const std::optional<std::vector<Shared>> shared = sharedRuns(pa.ids, pb.ids, kMostPieceEdits);
  if (!shared) {
    whole();
    return out;
  }
  std::size_t ia = 0, ib = 0;  // the pieces up to which the places are known
  auto upTo = [&](std::size_t toA, std::size_t toB) {
    if (toA > ia || toB > ib) {
      differ(front + pa.starts[ia], front + pa.starts[toA], front + pb.starts[ib],
             front + pb.starts[toB]);
    }
  };
  for (const Shared& run : *shared) {
    upTo(static_cast<std::size_t>(run.a), static_cast<std::size_t>(run.b));
    ia = static_cast<std::size_t>(run.a + run.n);
    ib = static_cast<std::size_t>(run.b + run.n);
  }
  upTo(pa.ids.size(), pb.ids.size());
  return out;
}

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

std::size_t History::cost(const Step& step) {
  std::size_t bytes = sizeof(Step);
  if (step.capacity() > 0) bytes += step.capacity() * sizeof(Splice) + kBlockOverhead;
  for (const Splice& s : step) {
    bytes += heapBytes(s.bytes);
    if (s.pieces.capacity() > 0) bytes += s.pieces.capacity() * sizeof(void*) + kBlockOverhead;
  }
  return bytes;
}

void History::store(Splice& s, std::string_view other) {
  std::vector<const Piece*> pieces;
  std::string bytes;
  if (other.size() >= kSharedBytes) {
    const std::vector<std::size_t> lengths = pieceLengths(other);
    pieces.reserve(lengths.size());
    std::size_t at = 0;
    for (std::size_t len : lengths) {
      pieces.push_back(m_book->keep(other.substr(at, len)));
      at += len;
    }
  } else {
    bytes.assign(other);
  }
  for (const Piece* p : s.pieces) m_book->release(p);
  // Swapped, not moved: a short string moved into a long one keeps the long
  // one's room.
  s.pieces.swap(pieces);
  s.bytes.swap(bytes);
}

void History::cross(Step& step) {
  std::size_t size = m_text.size();
  for (const Splice& s : step) {
    size -= s.length;
    size += s.bytes.size();
    for (const Piece* p : s.pieces) size += p->text.size();
  }
  std::string out;
  out.reserve(size);
  std::size_t from = 0;
  for (Splice& s : step) {
    out.append(m_text, from, s.at - from);
    const std::size_t at = out.size();
    out += s.bytes;
    for (const Piece* p : s.pieces) out += p->text;
    store(s, std::string_view(m_text).substr(s.at, s.length));
    from = s.at + s.length;
    s.at = at;
    s.length = out.size() - at;
  }
  out.append(m_text, from);
  m_text.swap(out);
}

void History::releaseAll() {
  for (Step& step : m_steps) {
    for (Splice& s : step) {
      for (const Piece* p : s.pieces) m_book->release(p);
      s.pieces.clear();
    }
  }
}

void History::keepText(std::string document) {
  m_text.swap(document);
  std::string().swap(document);  // the old text goes before a copy is made
  // Room the writer left beyond the text is not kept for as long as it stands.
  if (m_text.capacity() - m_text.size() > m_text.size() / 8) m_text.shrink_to_fit();
}

void History::setBytes(std::size_t bytes) {
  m_book->m_bytes = m_book->m_bytes - m_bytes + bytes;
  m_bytes = bytes;
}

bool History::record(std::string document) {
  if (isCurrent(document)) return false;
  while (redoable() > 0) dropBack();
  const bool first = m_states == 0;
  if (first) {
    keepText(std::move(document));
    m_states = 1;
    m_at = 0;
    setBytes(heapBytes(m_text));
  } else {
    const std::vector<Place> places = differences(m_text, document);
    Step step(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      step[i].at = places[i].newerAt;
      step[i].length = places[i].newerLength;
      store(step[i], std::string_view(m_text).substr(places[i].olderAt, places[i].olderLength));
    }
    const std::size_t steps = m_bytes - heapBytes(m_text) + cost(step);
    keepText(std::move(document));
    m_steps.push_back(std::move(step));
    ++m_states;
    m_at = m_states - 1;
    setBytes(steps + heapBytes(m_text));
  }
  while (undoable() > m_book->mostSteps()) dropFront();
  m_book->trim(*this);
  return !first;
}

std::optional<std::string> History::undo() {
  if (undoable() == 0) return std::nullopt;
  Step& step = m_steps[m_at - 1];
  const std::size_t rest = m_bytes - cost(step) - heapBytes(m_text);
  cross(step);
  --m_at;
  setBytes(rest + cost(step) + heapBytes(m_text));
  m_book->trim(*this);
  return m_text;
}

std::optional<std::string> History::redo() {
  if (redoable() == 0) return std::nullopt;
  Step& step = m_steps[m_at];
  const std::size_t rest = m_bytes - cost(step) - heapBytes(m_text);
  cross(step);
  ++m_at;
  setBytes(rest + cost(step) + heapBytes(m_text));
  m_book->trim(*this);
  return m_text;
}

void History::dropFront() {
  setBytes(m_bytes - cost(m_steps.front()));
  for (Splice& s : m_steps.front()) {
    for (const Piece* p : s.pieces) m_book->release(p);
  }
  m_steps.pop_front();
  --m_states;
  --m_at;
}

void History::dropBack() {
  setBytes(m_bytes - cost(m_steps.back()));
  for (Splice& s : m_steps.back()) {
    for (const Piece* p : s.pieces) m_book->release(p);
  }
  m_steps.pop_back();
  --m_states;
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
  m_bytes += heapBytes(piece->text) + kPieceOverhead;
  return m_pieces.emplace(hash, std::move(piece))->second.get();
}

void HistoryBook::release(const History::Piece* piece) {
  auto [first, last] = m_pieces.equal_range(piece->hash);
  for (auto it = first; it != last; ++it) {
    if (it->second.get() != piece) continue;
    if (--it->second->uses == 0) {
      m_bytes -= heapBytes(it->second->text) + kPieceOverhead;
      m_pieces.erase(it);
    }
    return;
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
    oldest->second.releaseAll();
    m_bytes -= oldest->second.m_bytes;
    m_histories.erase(oldest);
  }
  // Then the oldest steps of the one in use, then its furthest redo steps.
  while (m_bytes > m_mostBytes && inUse.undoable() > 0) inUse.dropFront();
  while (m_bytes > m_mostBytes && inUse.redoable() > 0) inUse.dropBack();
}

}  // namespace board
