// The retained frame and its damage; see retained_frame.h.
#include "retained_frame.h"

#include "last_frame.h"
#include "rects.h"

namespace sdl2 {

namespace {

// Where a run drawn from its texture in frame `frame` lies: what the
// texture's members cover, moved as far as the run moved since. False when
// the texture did not draw exactly this run.
bool drawnFromTexture(const RunTextures& runs, const DrawItem& it, std::uint64_t frame,
                      SDL_Rect& box) {
  const RunTexture& run = runs.of(it);
  if (run.lastUsed != frame || !runs.matches(run, it) || !run.texture || run.mixed ||
      run.members.size() != it.count || run.members.front() != it.object->children()[it.first]) {
    return false;
  }
  box = shifted(run.content, run.dx, run.dy);
  return true;
}

}  // namespace

bool RetainedFrame::findDamage(const core::Display& display, const std::vector<DrawItem>& items,
                               std::uint64_t key, int outW, int outH) {
  m_boxes.resize(items.size());
  m_damage.reset(outW, outH);
  m_onTop.clear();
  if (!matchDrawn(display, items, holds(key))) return false;
  // A new item that nothing drawn after it reaches, and no area drawn anew,
  // is drawn over the last frame as it is (a stroke's newest segment): in
  // its place it would show the same. The others are drawn with their area.
  if (m_onTop.size() > kMaxOnTop) {
    for (std::size_t i : m_onTop) addNow(items, i);
    m_onTop.clear();
  }
  settleOnTop(items);
  return m_damage.worthDrawing();
}

bool RetainedFrame::matchDrawn(const core::Display& display, const std::vector<DrawItem>& items,
                               bool ok) {
  // The record in order; a few removed or restacked items are stepped over
  // (and count as gone). Every item gets its box, whatever `ok`.
  std::size_t j = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    const std::size_t k = findAhead(m_drawn, j, it);
    const bool found = k != kNotFound;
    if (found) {
      for (std::size_t g = j; g < k; ++g) addGone(m_drawn[g], ok);
      j = k + 1;
      if (m_drawn[k].hash == it.hash) {
        m_boxes[i] = m_drawn[k].box;
        continue;
      }
      addGone(m_drawn[k], ok);  // where it lay
    }
    // New or changed: where it lies now.
    if (it.count > 0) {
      ok = false;
      m_boxes[i] = kEverywhere;
      continue;
    }
    m_boxes[i] = boxOf(display, it);
    if (!found) {
      m_onTop.push_back(i);
    } else if (ok) {
      addNow(items, i);
    }
  }
  for (std::size_t g = j; g < m_drawn.size(); ++g) addGone(m_drawn[g], ok);
  return ok;
}

void RetainedFrame::addGone(const Drawn& was, bool& ok) {
  // A run's place is known only roughly: drawn whole.
  if (was.run) ok = false;
  if (!ok) return;
  if (was.along) {
    m_damage.addAlong(was.a, was.b, was.pad);
  } else {
    m_damage.add(was.box);
  }
}

void RetainedFrame::addNow(const std::vector<DrawItem>& items, std::size_t i) {
  core::Point a, b;
  double pad = 0;
  if (slantedLineOf(items[i], a, b, pad)) {
    m_damage.addAlong(a, b, pad);
  } else {
    m_damage.add(m_boxes[i]);
  }
}

void RetainedFrame::settleOnTop(const std::vector<DrawItem>& items) {
  // Each one moved into the damage may reach others: looked over again.
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t k = 0; k < m_onTop.size() && !moved; ++k) {
      if (!reachedAfter(k)) continue;
      addNow(items, m_onTop[k]);
      m_onTop.erase(m_onTop.begin() + static_cast<std::ptrdiff_t>(k));
      moved = true;
    }
  }
}

bool RetainedFrame::reachedAfter(std::size_t k) const {
  const std::size_t i = m_onTop[k];
  const SDL_Rect& b = m_boxes[i];
  if (m_damage.meets(b)) return true;
  for (std::size_t l = i + 1, next = k + 1; l < m_boxes.size(); ++l) {
    if (next < m_onTop.size() && m_onTop[next] == l) {
      ++next;  // drawn after it on top as well
      continue;
    }
    if (SDL_HasIntersection(&m_boxes[l], &b)) return true;
  }
  return false;
}

std::size_t RetainedFrame::drawDamage(ItemPainter& painter, const std::vector<DrawItem>& items,
                                      const core::Color& background, const OpaqueUnder& opaqueUnder,
                                      const DrawOne& drawOne) const {
  for (const SDL_Rect& d : m_damage.rects()) {
    painter.clip().set(&d);
    // From the last opaque upright picture that covers the area whole (the
    // table): what lies below it does not show there.
    const std::size_t start = opaqueUnder(d);
    if (start == 0) painter.fill(background);
    for (std::size_t i = start; i < items.size(); ++i) {
      if (SDL_HasIntersection(&m_boxes[i], &d)) drawOne(items[i]);
    }
    painter.clip().set(nullptr);
  }
  for (std::size_t i : m_onTop) drawOne(items[i]);
  return m_damage.rects().size();
}

void RetainedFrame::keep(const std::vector<DrawItem>& items, std::uint64_t key,
                         const RunTextures& runs, std::uint64_t frame, bool overLast) {
  m_drawn.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    SDL_Rect box = i < m_boxes.size() ? m_boxes[i] : kEverywhere;
    if (it.count > 0 && box.w == kEverywhere.w && it.run >= 0) {
      drawnFromTexture(runs, it, frame, box);
    }
    Drawn& d = m_drawn[i];
    d = Drawn{it.object->self, it.first, it.count > 0, it.hash, box};
    d.along = slantedLineOf(it, d.a, d.b, d.pad);
  }
  m_key = key;
  m_valid = true;
  m_overLast = overLast;
}

}  // namespace sdl2
