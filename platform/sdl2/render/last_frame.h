// The record of the last frame: each of its draw items as it was (object, run
// start, fingerprint, where it was placed) and for how many frames it had
// stayed unchanged. This frame's items are matched to it in order, each among
// the next kLookahead entries not yet matched (findAhead, the one matcher of
// the renderer's records: a few items removed or restacked at once are
// stepped over and count as gone). The match tells, for each item of this
// frame, whether it is new or changed and its age; the items at the bottom
// that are the same index by index are the part of the frame that stayed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "draw_items.h"

namespace sdl2 {

// This frame's items are matched to a record of the last frame's in order,
// each among the next this many not yet matched: more removed or restacked at
// once and the ones after them count as new.
constexpr std::size_t kLookahead = 8;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The first of the entries [from, from + kLookahead) of a record of the last
// frame that is the same thing as `item` (by object and run start), or
// kNotFound. `Entry` has the fields `self` and `first`.
template <typename Entry>
std::size_t findAhead(const std::vector<Entry>& record, std::size_t from, const DrawItem& item) {
  const std::size_t end = std::min(record.size(), from + kLookahead);
  for (std::size_t k = from; k < end; ++k) {
    if (sameThing(record[k].self, record[k].first, item)) return k;
  }
  return kNotFound;
}

// One item of the last frame.
struct LastItem {
  core::Handle self;
  std::uint32_t first = 0;
  std::uint64_t hash = 0;
  std::uint64_t unshifted = 0;
  long long pixelX = 0;
  long long pixelY = 0;
  int age = 0;  // frames it stayed unchanged
};

class LastFrame {
 public:
  static constexpr int kMaxAge = 1000;  // ages are counted up to this

  // How many of `items` at the bottom have, index by index, the fingerprints
  // of the last frame's (0 when there was none).
  std::size_t stableCount(const std::vector<DrawItem>& items) const;
  // Matches `items` to the last frame's: sets changed() and age() for them.
  void match(const std::vector<DrawItem>& items);
  // Of the items of the last match(): whether item `i` is new or changed since
  // the last frame, and for how many frames it stayed unchanged (0 when it
  // changed).
  bool changed(std::size_t i) const { return m_changed[i]; }
  int age(std::size_t i) const { return m_age[i]; }
  // Whether any item of the last match() is new or changed.
  bool anyChanged() const;

  // The last frame's items, by index.
  std::size_t size() const { return m_items.size(); }
  const LastItem& operator[](std::size_t i) const { return m_items[i]; }

  // Keeps `items` as the last frame's; with `withAges`, each with the age the
  // last match() gave the item of its index (0 past its end), else 0.
  void keep(const std::vector<DrawItem>& items, bool withAges);
  // Forgets the last frame.
  void clear() { m_items.clear(); }

 private:
  std::vector<LastItem> m_items;
  std::vector<bool> m_changed;  // of the last match()'s items
  std::vector<int> m_age;       // of the last match()'s items
};

}  // namespace sdl2
