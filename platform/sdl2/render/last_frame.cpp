// The record of the last frame and its match to this one; see last_frame.h.
#include "last_frame.h"

namespace sdl2 {

std::size_t LastFrame::stableCount(const std::vector<DrawItem>& items) const {
  std::size_t stable = 0;
  // Compares by index with no lookahead, so one item inserted at the bottom gives 0.
  while (stable < items.size() && stable < m_items.size() &&
         items[stable].hash == m_items[stable].hash) {
    ++stable;
  }
  return stable;
}

void LastFrame::match(const std::vector<DrawItem>& items) {
  const std::size_t n = items.size();
  m_changed.assign(n, true);
  m_age.assign(n, 0);
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const DrawItem& it = items[i];
    const std::size_t k = findAhead(m_items, j, it);
    // A miss leaves j in place, so a newly inserted item does not use up entries that later items
    // need.
    if (k == kNotFound) continue;
    m_changed[i] = m_items[k].hash != it.hash;
    if (!m_changed[i]) m_age[i] = std::min(m_items[k].age + 1, kMaxAge);
    // Entries stepped over cannot match later: with 0 to 5 kept and 1 raised, item 2 matches at k
    // = 2, j becomes 3, and 1, now last, stays new.
    j = k + 1;
  }
}

bool LastFrame::anyChanged() const {
  return std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end();
}

void LastFrame::keep(const std::vector<DrawItem>& items, bool withAges) {
  m_items.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    // Ages go by index, so they fit only if match() last ran on these same items.
    const int age = withAges && i < m_age.size() ? m_age[i] : 0;
    m_items[i] =
        LastItem{it.object->self, it.first, it.hash, it.unshifted, it.pixelX, it.pixelY, age};
  }
}

}  // namespace sdl2
