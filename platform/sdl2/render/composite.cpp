// The composite; see composite.h.
#include "composite.h"

#include <algorithm>
#include <cstdlib>

#include "damage.h"
#include "rects.h"
#include "sdl_colour.h"
#include "targets.h"

namespace sdl2 {

namespace {

// Fills `rect` of the current target with `colour`, opaquely.
void fillOpaque(SDL_Renderer* sdl, const SDL_Rect& rect, const SDL_Color& colour) {
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, colour.r, colour.g, colour.b, 255);
  SDL_RenderFillRect(sdl, &rect);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
}

bool meetsAny(const std::vector<SDL_Rect>& areas, const SDL_Rect& box) {
  return std::any_of(areas.begin(), areas.end(),
                     [&](const SDL_Rect& d) { return SDL_HasIntersection(&box, &d); });
}

}  // namespace

bool Composite::Offset::add(long long ox, long long oy) {
  if (!have) {
    x = ox;
    y = oy;
    have = true;
    return true;
  }
  return ox == x && oy == y;
}

void Composite::startFrame(bool targetHoldsLast) {
  m_restore = m_restoreValid && targetHoldsLast;
  m_restoreValid = false;
  m_lastAreasAnew = m_figures.areasAnew;
  m_figures = Figures{};
}

void Composite::clear() {
  if (m_tex.texture) SDL_DestroyTexture(m_tex.texture);
  m_tex = Texture{};
  m_rest = 0;
  m_restoreValid = false;
}

void Composite::forgetUnused(std::uint64_t frame) {
  if (m_tex.texture && m_tex.lastUsed + kForgetFrames < frame) {
    SDL_DestroyTexture(m_tex.texture);
    m_tex = Texture{};
  }
}

std::optional<std::size_t> Composite::draw(const Frame& f, CompositeHost& host) {
  bool fits = match(f);
  // Once nothing changes, what lies above its end goes in.
  plan(f);
  // (What it does not hold below its end goes in on its own once it stays
  // unchanged, when nothing it holds lies over it; drawing it all anew for
  // that would cost a whole frame.)
  const bool settledDown = fits && m_match.dx == 0 && m_match.dy == 0 &&
                           m_match.end < f.items.size() && !f.last.anyChanged();
  // Drawn anew when it no longer fits, or when it would hold more: a pan
  // began, or changes moved up.
  // (Drawn over it: what is new, changed or gone since; a few dozen of
  // them, as a stroke being drawn makes, cost less than drawing it anew.)
  const bool worthRebuilding = m_plan.end > m_match.end ||
                               (m_plan.pan && m_tex.from >= m_tex.end) ||
                               m_match.drawnOver > kMaxDrawnOver || m_lastAreasAnew > kMaxAreasAnew;
  if (!fits || settledDown || worthRebuilding) {
    if (rebuild(f, host)) {
      fits = match(f);
      // The last frame was drawn from the composite as it was: the new one
      // differs from it beyond what was drawn over it then.
      m_restore = false;
    } else if (!m_tex.valid) {
      // Drawn anew and refused (a text too tall for the output): its
      // texture holds what it would have held, items it did not hold
      // before among them, which drawn over it again would show twice.
      fits = false;
    }
  }
  if (!fits) return std::nullopt;
  drawMatched(f, host);
  return m_match.end;
}

// --- the match of the frame's items to the slots ----------------------------

bool Composite::match(const Frame& f) {
  // Every item it holds must still be there, in the same order and unchanged,
  // but for the ones drawn over it each frame; items between them that are
  // new are drawn over it too. Those below `from` must not have moved; those
  // from it on may all have moved by the same whole pixels (a pan), when none
  // of them is drawn over it.
  m_match.slotOf.assign(f.items.size(), -1);
  m_match.end = 0;
  m_match.gone.clear();
  m_match.drawnOver = 0;
  m_match.dx = m_match.dy = 0;
  if (!m_tex.valid || !m_tex.texture || m_tex.key != f.key) return false;
  Offset moved;
  bool drawnOverMoving = false;
  if (!matchSlots(f, moved, drawnOverMoving)) return false;
  if (moved.x == 0 && moved.y == 0) return drawnOverIsSmall(f);
  return panShows(f, moved, drawnOverMoving);
}

bool Composite::matchSlots(const Frame& f, Offset& moved, bool& drawnOverMoving) {
  const std::vector<Slot>& slots = m_tex.slots;
  const std::size_t n = f.items.size();
  std::size_t i = 0, j = 0;
  while (j < slots.size()) {
    const Slot& sl = slots[j];
    if (i == n || !sameThing(sl.self, sl.first, f.items[i])) {
      // A new item (it is not among the next few it holds), or the ones it
      // holds before that item are gone: either way drawn anew over the
      // composite where they lie or lay.
      if (i < n && !heldAhead(f.items[i], j)) {
        drawnOverMoving = drawnOverMoving || j >= m_tex.from;
        ++i;
      } else {
        if (!sl.moving) m_match.gone.push_back(j);
        drawnOverMoving = true;
        ++j;
      }
      ++m_match.drawnOver;
      continue;
    }
    const DrawItem& it = f.items[i];
    m_match.slotOf[i] = static_cast<int>(j);
    m_match.end = ++i;
    ++j;
    if (sl.moving) {
      ++m_match.drawnOver;
      drawnOverMoving = drawnOverMoving || j > m_tex.from;
      continue;
    }
    if (sl.unshifted != it.unshifted) return false;
    const long long ox = it.pixelX - sl.pixelX, oy = it.pixelY - sl.pixelY;
    if (j <= m_tex.from) {
      if (ox != 0 || oy != 0) return false;
    } else if (!moved.add(ox, oy)) {
      return false;
    }
  }
  return true;
}

bool Composite::heldAhead(const DrawItem& item, std::size_t slot) const {
  const std::vector<Slot>& slots = m_tex.slots;
  for (std::size_t k = slot + 1; k < slots.size() && k < slot + kLookahead; ++k) {
    if (sameThing(slots[k].self, slots[k].first, item)) return true;
  }
  return false;
}

bool Composite::isSmall(const Frame& f, const SDL_Rect& box) {
  const SDL_Rect b = intersection(box, SDL_Rect{0, 0, f.outW, f.outH});
  return areaOf(b) * kSmallPart < static_cast<long long>(f.outW) * f.outH;
}

bool Composite::drawnOverIsSmall(const Frame& f) {
  // Where what is drawn over it lies: each a small part of the output, or it
  // is better drawn anew.
  std::vector<SDL_Rect>& boxes = m_match.boxes;
  boxes.assign(m_match.end, SDL_Rect{});
  for (std::size_t i = 0; i < m_match.end; ++i) {
    const int slot = m_match.slotOf[i];
    if (slot >= 0 && !m_tex.slots[static_cast<std::size_t>(slot)].moving) {
      boxes[i] = m_tex.slots[static_cast<std::size_t>(slot)].box;
    } else if (!isSmall(f, boxes[i] = boxOf(f.display, f.items[i]))) {
      return false;
    }
  }
  for (std::size_t g : m_match.gone) {
    if (!isSmall(f, m_tex.slots[g].box)) return false;
  }
  return true;
}

bool Composite::panShows(const Frame& f, const Offset& moved, bool drawnOverMoving) {
  if (drawnOverMoving || m_tex.from >= m_tex.end || std::llabs(moved.x) > f.outW ||
      std::llabs(moved.y) > f.outH) {
    return false;
  }
  m_match.dx = static_cast<int>(moved.x);
  m_match.dy = static_cast<int>(moved.y);
  // Moved: only the part on the opaque picture is copied, and all of that
  // part must be in the texture; what reaches past the picture is drawn
  // beside it.
  const SDL_Rect shown = shifted(SDL_Rect{0, 0, f.outW, f.outH}, -m_match.dx, -m_match.dy);
  return inside(intersection(m_tex.backRect, shown), m_tex.area);
}

// --- the plan and drawing it anew --------------------------------------------

void Composite::plan(const Frame& f) {
  const std::size_t n = f.items.size();
  Plan& p = m_plan;
  p.moving.assign(n, false);
  p.backing = backingOf(f);
  p.pan = false;
  if (p.backing < n) {
    // A pan: the picture and the items of its group in a row around it.
    const core::Handle group = f.items[p.backing].object->parent;
    std::size_t end = p.backing + 1, from = p.backing;
    while (end < n && isInside(f.display, f.items[end].object, group)) ++end;
    while (from > 0 && isInside(f.display, f.items[from - 1].object, group)) --from;
    p.pan = panned(f, from, end);
    if (p.pan) {
      p.end = end;
      p.from = from;
      return;
    }
  }
  planMoving(f);
}

std::size_t Composite::backingOf(const Frame& f) const {
  const long long outArea = static_cast<long long>(f.outW) * f.outH;
  for (const Opaque& cv : f.opaques) {
    if (!f.items[cv.item].hidden &&
        static_cast<long long>(cv.rect.w) * cv.rect.h * kSmallPart >= outArea) {
      return cv.item;
    }
  }
  return f.items.size();
}

bool Composite::panned(const Frame& f, std::size_t from, std::size_t end) const {
  if (f.last.size() != f.items.size()) return false;
  Offset moved;
  for (std::size_t i = 0; i < end; ++i) {
    const DrawItem& it = f.items[i];
    const LastItem& was = f.last[i];
    if (!sameThing(was.self, was.first, it) || was.unshifted != it.unshifted) return false;
    const long long ox = it.pixelX - was.pixelX, oy = it.pixelY - was.pixelY;
    if (i < from ? ox != 0 || oy != 0 : !moved.add(ox, oy)) return false;
  }
  return moved.have && (moved.x != 0 || moved.y != 0);
}

void Composite::planMoving(const Frame& f) {
  // What changed since the last frame is drawn over the composite where it
  // lies, unless it is large or a run: the composite then ends below it.
  const std::size_t n = f.items.size();
  std::size_t end = n, moving = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!f.last.changed(i)) continue;
    const DrawItem& it = f.items[i];
    if (it.count > 0 || !isSmall(f, boxOf(f.display, it)) || ++moving > kMaxMoving) {
      end = i;
      break;
    }
    m_plan.moving[i] = true;
  }
  m_plan.end = m_plan.from = end;
}

bool Composite::rebuild(const Frame& f, CompositeHost& host) {
  if (m_rest > 0) {
    --m_rest;
    return false;
  }
  if (m_plan.end == 0) return false;
  if (!build(f, host)) {
    m_rest = kRefusedRestFrames;
    return false;
  }
  return true;
}

bool Composite::build(const Frame& f, CompositeHost& host) {
  Texture& c = m_tex;
  c.valid = false;
  const SDL_Rect area = areaToHold(f);
  if (!textureFor(area)) return false;
  c.area = area;
  c.key = f.key;
  c.end = m_plan.end;
  c.from = m_plan.from;
  c.slots.clear();
  c.beyond.clear();
  TargetSwitch into(m_r.sdl(), m_r.clip(), c.texture);
  clearOpaque(m_r.sdl(), toSdl(f.background));
  const ItemView view{area, -area.x, -area.y, true};
  m_r.takePartText();  // (what came before does not count)
  for (std::size_t i = 0; i < c.end; ++i) {
    const DrawItem& it = f.items[i];
    Slot sl{it.object->self, it.first, it.unshifted, it.pixelX, it.pixelY, m_plan.moving[i], {}};
    if (!sl.moving) host.drawItem(it, view);
    sl.box = boxFor(f, i);
    // (The opaque picture itself too, where its edge covers pixels in part.)
    if (i >= c.from && !inside(sl.box, c.backRect)) c.beyond.push_back(c.slots.size());
    c.slots.push_back(sl);
  }
  into.back();
  m_figures.built = true;
  // A text too tall for the output is rasterised in the band on it: drawn
  // elsewhere that band differs.
  c.valid = !m_r.takePartText();
  return c.valid;
}

SDL_Rect Composite::areaToHold(const Frame& f) {
  SDL_Rect area{0, 0, f.outW, f.outH};
  m_tex.backRect = SDL_Rect{};
  if (m_plan.from < m_plan.end) {
    // Moving: the part of the opaque picture within the reach of a pan of half
    // the output each way.
    // Only the pixels it covers whole: those of its edge show what lies
    // beneath as well, which a pan moves apart from it.
    for (const Opaque& cv : f.opaques) {
      if (cv.item == m_plan.backing) m_tex.backRect = coveredWhole(cv.rect);
    }
    SDL_UnionRect(&area, &m_tex.backRect, &area);
    area = intersection(area, panReach(f.outW, f.outH));
  }
  return area;
}

bool Composite::textureFor(const SDL_Rect& area) {
  Texture& c = m_tex;
  if (!c.texture || c.texW != area.w || c.texH != area.h) {
    if (c.texture) SDL_DestroyTexture(c.texture);
    c.texture = makeOpaqueTarget(m_r.sdl(), area.w, area.h);
    c.texW = c.texture ? area.w : 0;
    c.texH = c.texture ? area.h : 0;
  }
  return c.texture != nullptr;
}

SDL_Rect Composite::boxFor(const Frame& f, std::size_t i) const {
  // An opaque upright picture touches the pixels of its rectangle.
  for (const Opaque& cv : f.opaques) {
    if (cv.item == i) return touchedBy(cv.rect);
  }
  // A run drawn from its texture knows where it lies; anything else is
  // measured (once, here).
  const DrawItem& it = f.items[i];
  if (it.run >= 0) {
    const RunTexture& run = m_runs.of(it);
    if (run.valid && run.texture && !run.mixed && run.group == it.object->self &&
        run.members.size() == it.count) {
      return shifted(run.content, run.dx, run.dy);
    }
  }
  return boxOf(f.display, it);
}

// --- drawing the frame from it ------------------------------------------------

void Composite::drawMatched(const Frame& f, CompositeHost& host) {
  m_tex.lastUsed = f.number;
  SDL_SetTextureBlendMode(m_tex.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(m_tex.texture, 255);
  SDL_SetTextureColorMod(m_tex.texture, 255, 255, 255);
  if (m_match.dx != 0 || m_match.dy != 0) {
    drawMoved(f, host);
  } else {
    drawInPlace(f, host);
  }
}

void Composite::drawInPlace(const Frame& f, CompositeHost& host) {
  copyInPlace(f);
  m_figures.composited = m_match.end;
  sortDrawnOver(f);
  joinReachedOnTop(f);
  // What this frame draws over it, for the next frame.
  m_restoreNext.clear();
  for (const SDL_Rect& d : m_over.areasAnew) addOver(f, d);
  for (std::size_t i : m_over.onTop) addOver(f, f.items[i], m_match.boxes[i]);
  drawAreasAnew(f, host);
  const ItemView onTarget{SDL_Rect{0, 0, f.outW, f.outH}};
  for (std::size_t i : m_over.onTop) host.drawItem(f.items[i], onTarget);
  takeIn(f, host);
  keepDrawnOver(f, m_match.end);
}

void Composite::copyInPlace(const Frame& f) {
  SDL_Renderer* sdl = m_r.sdl();
  const Texture& c = m_tex;
  if (m_restore) {
    // The target holds the last frame, drawn from this composite: it differs
    // from it only where things were drawn over it.
    for (const SDL_Rect& r : m_restoreList) {
      const SDL_Rect src = shifted(r, -c.area.x, -c.area.y);
      SDL_RenderCopy(sdl, c.texture, &src, &r);
    }
    m_figures.restored = true;
  } else {
    const SDL_Rect output{0, 0, f.outW, f.outH};
    const SDL_Rect src = shifted(output, -c.area.x, -c.area.y);
    SDL_RenderCopy(sdl, c.texture, &src, &output);
  }
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
}

bool Composite::drawnOver(std::size_t i) const {
  const int slot = m_match.slotOf[i];
  return slot < 0 || m_tex.slots[static_cast<std::size_t>(slot)].moving;
}

bool Composite::heldAbove(std::size_t i, const SDL_Rect& box) const {
  for (std::size_t j = i + 1; j < m_match.end; ++j) {
    if (!drawnOver(j) && SDL_HasIntersection(&m_match.boxes[j], &box)) return true;
  }
  return false;
}

void Composite::sortDrawnOver(const Frame& f) {
  // The items it does not hold. One that nothing it holds above it overlaps is
  // drawn on top of it as it comes (drawn in its place it would show the
  // same); around the others, and where items it holds are gone, the output
  // is drawn anew from the background up, clipped, one area for each group of
  // them in a row.
  const SDL_Rect output{0, 0, f.outW, f.outH};
  std::vector<SDL_Rect>& areas = m_over.areasAnew;
  areas.clear();
  m_over.onTop.clear();
  core::Handle group;
  for (std::size_t i = 0; i < m_match.end; ++i) {
    if (!drawnOver(i)) continue;
    const SDL_Rect b = intersection(m_match.boxes[i], output);
    if (b.w <= 0 || b.h <= 0) continue;
    if (!heldAbove(i, m_match.boxes[i])) {
      m_over.onTop.push_back(i);
      continue;
    }
    const core::Handle parent = f.items[i].object->parent;
    if (!areas.empty() && parent == group) {
      SDL_UnionRect(&areas.back(), &b, &areas.back());
    } else {
      areas.push_back(b);
    }
    group = parent;
  }
  for (std::size_t g : m_match.gone) areas.push_back(intersection(m_tex.slots[g].box, output));
}

void Composite::joinReachedOnTop(const Frame& f) {
  // Its area joins the areas drawn anew, and the first on top is looked at
  // again: the new area may reach one before it.
  const SDL_Rect output{0, 0, f.outW, f.outH};
  std::vector<std::size_t>& onTop = m_over.onTop;
  for (std::size_t k = 0; k < onTop.size();) {
    const SDL_Rect b = intersection(m_match.boxes[onTop[k]], output);
    if (!meetsAny(m_over.areasAnew, b)) {
      ++k;
      continue;
    }
    m_over.areasAnew.push_back(b);
    onTop.erase(onTop.begin() + static_cast<std::ptrdiff_t>(k));
    k = 0;
  }
}

void Composite::drawAreasAnew(const Frame& f, CompositeHost& host) {
  const SDL_Color bg = toSdl(f.background);
  const ItemView onTarget{SDL_Rect{0, 0, f.outW, f.outH}};
  for (const SDL_Rect& d : m_over.areasAnew) {
    if (d.w <= 0 || d.h <= 0) continue;
    ++m_figures.areasAnew;
    m_r.clip().set(&d);
    // From the opaque picture under it, as an area drawn anew over the last
    // frame is.
    const std::size_t start = opaqueUnder(f.opaques, f.items, d, m_match.end);
    if (start == 0) fillOpaque(m_r.sdl(), d, bg);
    for (std::size_t i = start; i < m_match.end; ++i) {
      if (SDL_HasIntersection(&m_match.boxes[i], &d)) host.drawItem(f.items[i], onTarget);
    }
    m_r.clip().set(nullptr);
  }
}

void Composite::drawMoved(const Frame& f, CompositeHost& host) {
  const Texture& c = m_tex;
  const int dx = m_match.dx, dy = m_match.dy;
  const SDL_Rect output{0, 0, f.outW, f.outH};
  std::size_t moving = 0;
  while (moving < m_match.end && m_match.slotOf[moving] != static_cast<int>(c.from)) ++moving;
  const SDL_Rect part = intersection(c.backRect, shifted(output, -dx, -dy));
  // (Zoomed in, the picture covers the output whole: nothing below it shows.)
  if (!inside(output, shifted(part, dx, dy))) host.drawBelow(moving);
  const SDL_Rect src = shifted(part, -c.area.x, -c.area.y);
  const SDL_Rect dst = shifted(part, dx, dy);
  SDL_RenderCopy(m_r.sdl(), c.texture, &src, &dst);
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  // Beside the picture, what of the moving items reaches past it, in order,
  // clipped to each side of it.
  const SDL_Rect back = shifted(c.backRect, dx, dy);
  const int right = back.x + back.w, bottom = back.y + back.h;
  const SDL_Rect sides[4] = {{0, 0, f.outW, back.y},
                             {0, bottom, f.outW, f.outH - bottom},
                             {0, back.y, back.x, back.h},
                             {right, back.y, f.outW - right, back.h}};
  for (const SDL_Rect& side : sides) drawBeside(f, host, intersection(side, output));
  m_figures.panned = true;
  m_figures.composited = m_match.end;
}

void Composite::drawBeside(const Frame& f, CompositeHost& host, const SDL_Rect& clip) {
  if (clip.w <= 0 || clip.h <= 0) return;
  const ItemView onTarget{SDL_Rect{0, 0, f.outW, f.outH}};
  bool clipped = false;
  for (std::size_t i = 0; i < m_match.end; ++i) {
    const int slot = m_match.slotOf[i];
    if (slot < 0 || !std::binary_search(m_tex.beyond.begin(), m_tex.beyond.end(),
                                        static_cast<std::size_t>(slot))) {
      continue;
    }
    const SDL_Rect box =
        shifted(m_tex.slots[static_cast<std::size_t>(slot)].box, m_match.dx, m_match.dy);
    if (!SDL_HasIntersection(&box, &clip)) continue;
    if (!clipped) m_r.clip().set(&clip);
    clipped = true;
    host.drawItem(f.items[i], onTarget);
  }
  if (clipped) m_r.clip().set(nullptr);
}

// --- taking what stayed into it ------------------------------------------------

void Composite::takeIn(const Frame& f, CompositeHost& host) {
  // What it holds now, before it changes.
  m_held.assign(m_match.end, false);
  for (std::size_t i = 0; i < m_match.end; ++i) m_held[i] = !drawnOver(i);
  m_goneSlots.clear();
  for (std::size_t g : m_match.gone) m_goneSlots.push_back(m_tex.slots[g]);
  std::optional<TargetSwitch> into;
  // Those drawn on top that stayed unchanged for a while go into it, as if
  // drawn in their place: nothing it holds above them overlaps them.
  std::size_t inserted = 0;
  for (std::size_t i : m_over.onTop) {
    if (f.last.age(i) < kSettledAge) continue;
    switchInto(into);
    const DrawItem& it = f.items[i];
    host.drawItem(it, intoView());
    m_held[i] = true;
    const Slot sl{it.object->self, it.first, it.unshifted,    it.pixelX,
                  it.pixelY,       false,    m_match.boxes[i]};
    if (m_match.slotOf[i] >= 0) {
      m_tex.slots[static_cast<std::size_t>(m_match.slotOf[i]) + inserted] = sl;
    } else {
      insertSlot(i, sl, inserted++);
    }
  }
  // Where items it holds are gone, it is drawn anew from what it still holds,
  // and their slots go.
  for (const Slot& was : m_goneSlots) {
    drawGoneAnew(f, host, was, into);
    dropSlot(was);
  }
}

void Composite::insertSlot(std::size_t i, const Slot& sl, std::size_t inserted) {
  // Its place: after the slot of the nearest item below it that has one.
  std::size_t at = 0;
  for (std::size_t k = i; k-- > 0;) {
    if (m_match.slotOf[k] >= 0) {
      at = static_cast<std::size_t>(m_match.slotOf[k]) + 1;
      break;
    }
  }
  m_tex.slots.insert(m_tex.slots.begin() + static_cast<std::ptrdiff_t>(at + inserted), sl);
}

void Composite::drawGoneAnew(const Frame& f, CompositeHost& host, const Slot& was,
                             std::optional<TargetSwitch>& into) {
  const SDL_Rect& area = m_tex.area;
  const SDL_Rect clip = shifted(intersection(was.box, area), -area.x, -area.y);
  if (clip.w <= 0 || clip.h <= 0) return;
  switchInto(into);
  m_r.clip().set(&clip);
  fillOpaque(m_r.sdl(), clip, toSdl(f.background));
  const ItemView view = intoView();
  for (std::size_t i = 0; i < m_match.end; ++i) {
    if (m_held[i] && SDL_HasIntersection(&m_match.boxes[i], &was.box)) {
      host.drawItem(f.items[i], view);
    }
  }
  m_r.clip().set(nullptr);
}

void Composite::dropSlot(const Slot& was) {
  std::vector<Slot>& slots = m_tex.slots;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (slots[k].self == was.self && slots[k].first == was.first && !slots[k].moving) {
      slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
  }
}

void Composite::switchInto(std::optional<TargetSwitch>& into) {
  if (into) return;
  into.emplace(m_r.sdl(), m_r.clip(), m_tex.texture);
  SDL_SetRenderDrawBlendMode(m_r.sdl(), SDL_BLENDMODE_BLEND);
}

// --- the restore list ----------------------------------------------------------

void Composite::addOver(const Frame& f, const SDL_Rect& box) {
  const SDL_Rect r = intersection(box, SDL_Rect{0, 0, f.outW, f.outH});
  if (r.w > 0 && r.h > 0) m_restoreNext.push_back(r);
}

void Composite::addOver(const Frame& f, const DrawItem& item, const SDL_Rect& box) {
  core::Point a, b;
  double pad = 0;
  if (slantedLineOf(item, a, b, pad)) {
    piecesAlong(a, b, pad, [&](const SDL_Rect& r) { addOver(f, r); });
  } else {
    addOver(f, box);
  }
}

void Composite::keepDrawnOver(const Frame& f, std::size_t from) {
  // Drawn over it in its place: the items above its end as well. One whose
  // place is not known (a run drawn whole) and none is kept.
  for (std::size_t i = from; i < f.items.size(); ++i) {
    const DrawItem& it = f.items[i];
    if (it.hidden) continue;
    const SDL_Rect box = i < f.itemBoxes.size() ? f.itemBoxes[i] : boxOf(f.display, it);
    if (box.w == kEverywhere.w) return;
    addOver(f, it, box);
  }
  long long area = 0;
  for (const SDL_Rect& r : m_restoreNext) area += areaOf(r);
  // Copying more than half the output in pieces costs about what one whole
  // copy does.
  if (area * 2 <= static_cast<long long>(f.outW) * f.outH) {
    m_restoreList.swap(m_restoreNext);
    m_restoreValid = true;
  }
}

}  // namespace sdl2
