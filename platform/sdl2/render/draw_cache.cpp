// The renderer's caches of finished work; see draw_cache.h.
#include "draw_cache.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "damage.h"
#include "draw_items.h"
#include "item_painter.h"
#include "last_frame.h"
#include "rects.h"
#include "retained_frame.h"
#include "run_textures.h"
#include "scene_signature.h"
#include "sdl_colour.h"

namespace sdl2 {

namespace {

// An opaque texture (the composite, the base) that is copied whole onto the
// current target: in the target's own format when that has no alpha (the
// frame texture in the window's format), so that the copy moves whole rows
// without converting each pixel.
SDL_Texture* makeOpaqueTarget(SDL_Renderer* r, int w, int h) {
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_Texture* target = SDL_GetRenderTarget(r)) {
    Uint32 f = 0;
    if (SDL_QueryTexture(target, &f, nullptr, nullptr, nullptr) == 0 &&
        !SDL_ISPIXELFORMAT_ALPHA(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) {
      format = f;
    }
  }
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

const char* DrawCache::wayName(Way way) {
  switch (way) {
    case Way::Whole:
      return "whole";
    case Way::OverLast:
      return "over-last";
    case Way::FromComposite:
      return "composite";
    case Way::AreasAnew:
      return "areas-anew";
    case Way::Panned:
      return "panned";
  }
  return "?";
}

DrawCache::~DrawCache() {
  clear();
}

void DrawCache::clear() {
  m_runTextures.clear();
  if (m_base) SDL_DestroyTexture(m_base);
  m_base = nullptr;
  if (m_comp.texture) SDL_DestroyTexture(m_comp.texture);
  m_comp = Composite{};
  m_last.clear();
  m_compRest = 0;
  m_baseW = m_baseH = 0;
  m_baseItems.clear();
  m_retained.clear();
  m_overValid = false;
}

void DrawCache::hideCoveredPictures() {
  // The opaque upright pictures, in drawing order (a handful: the table
  // pictures, a title): each that a later one covers whole is not drawn.
  m_opaques.clear();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const DrawItem& it = m_items[i];
    SDL_FRect rect;
    if (it.count == 0 && m_r.opaquePicture(*it.object, it.world, it.alpha, rect)) {
      m_opaques.push_back({i, rect});
    }
  }
  if (!m_r.cutsOn()) return;
  for (std::size_t a = 0; a < m_opaques.size(); ++a) {
    for (std::size_t b = a + 1; b < m_opaques.size(); ++b) {
      const SDL_FRect& under = m_opaques[a].rect;
      const SDL_FRect& over = m_opaques[b].rect;
      if (within(under, over) && within(softwarePlacement(under), softwarePlacement(over))) {
        m_items[m_opaques[a].item].hidden = true;
        ++stats.covered;
        break;
      }
    }
  }
}

void DrawCache::drawItem(const DrawItem& item) {
  if (item.hidden && !m_drawHidden) return;
  ++stats.drawn;
  const core::Affine world =
      core::Affine{1, 0, 0, 1, static_cast<double>(m_shiftX), static_cast<double>(m_shiftY)} *
      item.world;
  if (item.count == 0) {
    m_r.drawPlaced(*m_display, *item.object, world, item.alpha);
    return;
  }
  if (item.run >= 0) {
    if (m_runTextures.prepare(item, m_view)) {
      m_runTextures.draw(item, m_view, m_shiftX, m_shiftY);
      return;
    }
  }
  // As its texture would show it (in a layer of its own), or member by member.
  m_r.drawRunOf(*m_display, *item.object, item.first, item.count, world, item.alpha);
}

bool DrawCache::prepareBase(std::uint64_t key, std::size_t stable, const core::Color& background) {
  const std::size_t n = m_items.size();
  bool valid = m_base && key == m_baseKey && m_baseItems.size() <= n;
  for (std::size_t i = 0; valid && i < m_baseItems.size(); ++i) {
    valid = m_items[i].hash == m_baseItems[i];
  }
  std::size_t held = valid ? m_baseItems.size() : 0;
  if (stable > held) {
    // What stayed unchanged for a frame goes into the base.
    if (!m_base || m_baseW != m_outW || m_baseH != m_outH) {
      if (m_base) SDL_DestroyTexture(m_base);
      m_base = makeOpaqueTarget(m_sdl, m_outW, m_outH);
      m_baseW = m_base ? m_outW : 0;
      m_baseH = m_base ? m_outH : 0;
      held = 0;
    }
    if (!m_base) return false;
    TargetSwitch into(m_sdl, m_r.clip(), m_base);
    if (held == 0) {
      const SDL_Color bg = toSdl(background);
      SDL_SetRenderDrawColor(m_sdl, bg.r, bg.g, bg.b, 255);
      SDL_RenderClear(m_sdl);
      SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
      m_baseItems.clear();
    }
    for (std::size_t i = held; i < stable; ++i) {
      drawItem(m_items[i]);
      m_baseItems.push_back(m_items[i].hash);
    }
    into.back();
    m_baseKey = key;
    held = stable;
  } else if (!valid) {
    m_baseItems.clear();
  }
  if (held == 0) return false;
  m_baseUsed = m_frame;
  SDL_SetTextureBlendMode(m_base, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(m_sdl, m_base, nullptr, nullptr);
  m_unfilled = nullptr;  // the copy covers the output, opaquely
  SDL_SetTextureBlendMode(m_base, SDL_BLENDMODE_BLEND);
  stats.fromBase = held;
  return true;
}

bool DrawCache::compositeFits(std::uint64_t key, int& dx, int& dy) {
  // Every item the composite holds must still be there, in the same order and
  // unchanged, but for the ones drawn over it each frame; items between them
  // that are new are drawn over it too. Those below `from` must not have moved;
  // those from it on may all have moved by the same whole pixels (a pan), when
  // none of them is drawn over it.
  const Composite& c = m_comp;
  const std::size_t n = m_items.size();
  m_slotOf.assign(n, -1);
  dx = dy = 0;
  if (!c.valid || !c.texture || c.key != key) return false;
  std::size_t j = 0;
  bool have = false, drawnOver = false;
  long long mx = 0, my = 0;
  m_compEnd = 0;
  m_gone.clear();
  m_drawnOver = 0;
  auto matches = [&](const DrawItem& it, const Slot& sl) {
    return sl.self == it.object->self && sl.first == it.first;
  };
  for (std::size_t i = 0; j < c.slots.size();) {
    const Slot& sl = c.slots[j];
    if (i == n || !matches(m_items[i], sl)) {
      // A new item (it is not among the next few it holds), or the ones it
      // holds before that item are gone: either way drawn anew over the
      // composite where they lie or lay.
      bool held = false;
      for (std::size_t k = j + 1; i < n && k < c.slots.size() && k < j + kLookahead && !held; ++k) {
        held = matches(m_items[i], c.slots[k]);
      }
      if (i < n && !held) {
        drawnOver = drawnOver || j >= c.from;
        ++m_drawnOver;
        ++i;
      } else {
        if (!sl.moving) m_gone.push_back(j);
        ++m_drawnOver;
        drawnOver = true;
        ++j;
      }
      continue;
    }
    const DrawItem& it = m_items[i];
    m_slotOf[i] = static_cast<int>(j);
    m_compEnd = i + 1;
    if (sl.moving) ++m_drawnOver;
    ++i;
    ++j;
    if (sl.moving) {
      drawnOver = drawnOver || j > c.from;
      continue;
    }
    if (sl.unshifted != it.unshifted) return false;
    const long long ox = it.pixelX - sl.pixelX, oy = it.pixelY - sl.pixelY;
    if (j <= c.from) {
      if (ox != 0 || oy != 0) return false;
      continue;
    }
    if (!have) {
      mx = ox;
      my = oy;
      have = true;
    } else if (ox != mx || oy != my) {
      return false;
    }
  }
  if (mx == 0 && my == 0) {
    // Where what is drawn over it lies: each a small part of the output, or it
    // is better drawn anew.
    const SDL_Rect output{0, 0, m_outW, m_outH};
    const long long outArea = static_cast<long long>(m_outW) * m_outH;
    auto small = [&](const SDL_Rect& box) {
      const SDL_Rect b = intersection(box, output);
      return areaOf(b) * kSmallPart < outArea;
    };
    m_compositeBoxes.assign(m_compEnd, SDL_Rect{});
    for (std::size_t i = 0; i < m_compEnd; ++i) {
      const int slot = m_slotOf[i];
      if (slot >= 0 && !c.slots[static_cast<std::size_t>(slot)].moving) {
        m_compositeBoxes[i] = c.slots[static_cast<std::size_t>(slot)].box;
      } else if (!small(m_compositeBoxes[i] = boxOf(*m_display, m_items[i]))) {
        return false;
      }
    }
    for (std::size_t g : m_gone) {
      if (!small(c.slots[g].box)) return false;
    }
    return true;
  }
  if (drawnOver || c.from >= c.end || std::llabs(mx) > m_outW || std::llabs(my) > m_outH) {
    return false;
  }
  dx = static_cast<int>(mx);
  dy = static_cast<int>(my);
  // Moved: only the part on the opaque picture is copied, and all of that
  // part must be in the texture; what reaches past the picture is drawn
  // beside it.
  const SDL_Rect shown = shifted(SDL_Rect{0, 0, m_outW, m_outH}, -dx, -dy);
  return inside(intersection(c.backRect, shown), c.area);
}

void DrawCache::planComposite(Plan& p) {
  const std::size_t n = m_items.size();
  const long long outArea = static_cast<long long>(m_outW) * m_outH;
  const SDL_Rect output{0, 0, m_outW, m_outH};
  // A pan: an opaque picture as large as a quarter of the output and the items
  // of its group after it moved together by whole pixels since the last frame.
  std::size_t backing = n;
  for (const Opaque& cv : m_opaques) {
    if (!m_items[cv.item].hidden &&
        static_cast<long long>(cv.rect.w) * cv.rect.h * kSmallPart >= outArea) {
      backing = cv.item;
      break;
    }
  }
  std::size_t moveEnd = backing, moveFrom = backing;
  bool pan = false;
  if (backing < n && m_last.size() == n) {
    // The items of its group in a row around it.
    const core::Handle group = m_items[backing].object->parent;
    moveEnd = backing + 1;
    while (moveEnd < n && isInside(*m_display, m_items[moveEnd].object, group)) ++moveEnd;
    while (moveFrom > 0 && isInside(*m_display, m_items[moveFrom - 1].object, group)) --moveFrom;
    pan = true;
    bool have = false;
    long long mx = 0, my = 0;
    for (std::size_t i = 0; pan && i < moveEnd; ++i) {
      const DrawItem& it = m_items[i];
      const LastItem& was = m_last[i];
      if (was.self != it.object->self || was.first != it.first || was.unshifted != it.unshifted) {
        pan = false;
        break;
      }
      const long long ox = it.pixelX - was.pixelX, oy = it.pixelY - was.pixelY;
      if (i < moveFrom) {
        pan = ox == 0 && oy == 0;
      } else if (!have) {
        mx = ox;
        my = oy;
        have = true;
      } else {
        pan = ox == mx && oy == my;
      }
    }
    pan = pan && have && (mx != 0 || my != 0);
  }
  m_moving.assign(n, false);
  std::size_t end = n, from = n;
  p.pan = pan;
  p.backing = backing;
  if (pan) {
    end = moveEnd;
    from = moveFrom;
  } else {
    // What changed since the last frame is drawn over the composite where it
    // lies, unless it is large or a run: the composite then ends below it.
    std::size_t moving = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!m_last.changed(i)) continue;
      const SDL_Rect b =
          intersection(m_items[i].count ? output : boxOf(*m_display, m_items[i]), output);
      if (m_items[i].count > 0 || areaOf(b) * kSmallPart >= outArea || ++moving > kMaxMoving) {
        end = i;
        break;
      }
      m_moving[i] = true;
    }
    from = end;
  }
  p.end = end;
  p.from = from;
}

bool DrawCache::rebuildComposite(std::uint64_t key, const Plan& p, const core::Color& background) {
  if (m_compRest > 0) {
    --m_compRest;
    return false;
  }
  if (p.end == 0) return false;
  if (!buildComposite(key, p.end, p.from, p.backing, m_moving, background)) {
    m_compRest = kRefusedRestFrames;
    return false;
  }
  return true;
}

bool DrawCache::buildComposite(std::uint64_t key, std::size_t end, std::size_t from,
                               std::size_t backing, const std::vector<bool>& moving,
                               const core::Color& background) {
  Composite& c = m_comp;
  c.valid = false;
  const SDL_Rect output{0, 0, m_outW, m_outH};
  SDL_Rect area = output;
  c.backRect = SDL_Rect{};
  if (from < end) {
    // Moving: the part of the opaque picture within the reach of a pan of half
    // the output each way.
    // Only the pixels it covers whole: those of its edge show what lies
    // beneath as well, which a pan moves apart from it.
    for (const Opaque& cv : m_opaques) {
      if (cv.item == backing) c.backRect = coveredWhole(cv.rect);
    }
    const SDL_Rect reach = panReach(m_outW, m_outH);
    SDL_UnionRect(&area, &c.backRect, &area);
    area = intersection(area, reach);
  }
  if (!c.texture || c.texW != area.w || c.texH != area.h) {
    if (c.texture) SDL_DestroyTexture(c.texture);
    c.texture = makeOpaqueTarget(m_sdl, area.w, area.h);
    c.texW = c.texture ? area.w : 0;
    c.texH = c.texture ? area.h : 0;
  }
  if (!c.texture) return false;
  c.area = area;
  c.key = key;
  c.end = end;
  c.from = from;
  c.slots.clear();
  c.beyond.clear();
  TargetSwitch into(m_sdl, m_r.clip(), c.texture);
  const SDL_Color bg = toSdl(background);
  SDL_SetRenderDrawColor(m_sdl, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(m_sdl);
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  m_view = area;
  m_shiftX = -area.x;
  m_shiftY = -area.y;
  m_drawHidden = true;
  m_r.takePartText();  // (what came before does not count)
  for (std::size_t i = 0; i < end; ++i) {
    const DrawItem& it = m_items[i];
    Slot sl{it.object->self, it.first, it.unshifted, it.pixelX, it.pixelY, moving[i], SDL_Rect{}};
    if (!sl.moving) drawItem(it);
    // Where it lies: a run drawn from its texture knows; anything else is
    // measured (once, here).
    bool known = false;
    if (it.run >= 0) {
      const RunTexture& run = m_runTextures.of(it);
      if (run.valid && run.texture && !run.mixed && run.group == it.object->self &&
          run.members.size() == it.count) {
        sl.box = shifted(run.content, run.dx, run.dy);
        known = true;
      }
    }
    if (!known) sl.box = boxOf(*m_display, it);
    for (const Opaque& cv : m_opaques) {
      // An opaque upright picture touches the pixels of its rectangle.
      if (cv.item == i) sl.box = touchedBy(cv.rect);
    }
    // (The opaque picture itself too, where its edge covers pixels in part.)
    if (i >= from && !inside(sl.box, c.backRect)) c.beyond.push_back(c.slots.size());
    c.slots.push_back(sl);
  }
  m_drawHidden = false;
  m_view = output;
  m_shiftX = m_shiftY = 0;
  into.back();
  stats.compositeBuilt = true;
  // A text too tall for the output is rasterised in the band on it: drawn
  // elsewhere that band differs.
  c.valid = !m_r.takePartText();
  return c.valid;
}

void DrawCache::drawCompositeMoved(int dx, int dy, std::size_t end, const core::Color& background,
                                   std::uint64_t baseKey, std::size_t stable) {
  Composite& c = m_comp;
  const SDL_Rect output{0, 0, m_outW, m_outH};
  // A pan: below the moving part as without the composite, then the part of
  // the opaque picture that shows, moved.
  std::size_t moving = 0;
  while (moving < end && m_slotOf[moving] != static_cast<int>(c.from)) ++moving;
  const SDL_Rect part = intersection(c.backRect, shifted(output, -dx, -dy));
  // (Zoomed in, the picture covers the output whole: nothing below it shows.)
  if (!inside(output, shifted(part, dx, dy))) {
    std::size_t from = 0;
    if (prepareBase(baseKey, std::min(stable, moving), background)) {
      from = stats.fromBase;
    } else {
      fillUnfilled();
    }
    for (std::size_t i = from; i < moving; ++i) drawItem(m_items[i]);
  } else {
    m_unfilled = nullptr;  // the copy below covers it, opaquely
  }
  const SDL_Rect src = shifted(part, -c.area.x, -c.area.y);
  const SDL_Rect dst = shifted(part, dx, dy);
  SDL_RenderCopy(m_sdl, c.texture, &src, &dst);
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  // Beside the picture, what of the moving items reaches past it, in order,
  // clipped to each side of it.
  const SDL_Rect back = shifted(c.backRect, dx, dy);
  const int right = back.x + back.w, bottom = back.y + back.h;
  const SDL_Rect sides[4] = {{0, 0, m_outW, back.y},
                             {0, bottom, m_outW, m_outH - bottom},
                             {0, back.y, back.x, back.h},
                             {right, back.y, m_outW - right, back.h}};
  for (const SDL_Rect& side : sides) {
    const SDL_Rect clip = intersection(side, output);
    if (clip.w <= 0 || clip.h <= 0) continue;
    bool clipped = false;
    for (std::size_t i = 0; i < end; ++i) {
      const int slot = m_slotOf[i];
      if (slot < 0 ||
          !std::binary_search(c.beyond.begin(), c.beyond.end(), static_cast<std::size_t>(slot))) {
        continue;
      }
      const SDL_Rect box = shifted(c.slots[static_cast<std::size_t>(slot)].box, dx, dy);
      if (!SDL_HasIntersection(&box, &clip)) continue;
      if (!clipped) m_r.clip().set(&clip);
      clipped = true;
      drawItem(m_items[i]);
    }
    if (clipped) m_r.clip().set(nullptr);
  }
  stats.panned = true;
  stats.composited = end;
}

void DrawCache::drawComposite(int dx, int dy, std::size_t end, const core::Color& background,
                              std::uint64_t baseKey, std::size_t stable) {
  Composite& c = m_comp;
  c.lastUsed = m_frame;
  const SDL_Rect output{0, 0, m_outW, m_outH};
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(c.texture, 255);
  SDL_SetTextureColorMod(c.texture, 255, 255, 255);
  if (dx != 0 || dy != 0) {
    drawCompositeMoved(dx, dy, end, background, baseKey, stable);
    return;
  }
  if (m_restore) {
    // The target holds the last frame, drawn from this composite: it differs
    // from it only where things were drawn over it.
    for (const SDL_Rect& r : m_over) {
      const SDL_Rect src = shifted(r, -c.area.x, -c.area.y);
      SDL_RenderCopy(m_sdl, c.texture, &src, &r);
    }
    stats.restored = true;
  } else {
    const SDL_Rect src = shifted(output, -c.area.x, -c.area.y);
    SDL_RenderCopy(m_sdl, c.texture, &src, &output);
  }
  m_unfilled = nullptr;  // the copy covers the output, opaquely
  SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  stats.composited = end;
  // The items it does not hold. One that nothing it holds above it overlaps is
  // drawn on top of it as it comes (drawn in its place it would show the
  // same); around the others, and where items it holds are gone, the output
  // is drawn anew from the background up, clipped, one area for each group of
  // them in a row.
  auto over = [&](std::size_t i) {
    const int slot = m_slotOf[i];
    return slot < 0 || c.slots[static_cast<std::size_t>(slot)].moving;
  };
  auto heldAbove = [&](std::size_t i, const SDL_Rect& box) {
    for (std::size_t j = i + 1; j < end; ++j) {
      if (!over(j) && SDL_HasIntersection(&m_compositeBoxes[j], &box)) return true;
    }
    return false;
  };
  m_areasAnew.clear();
  m_onTop.clear();
  core::Handle group;
  for (std::size_t i = 0; i < end; ++i) {
    if (!over(i)) continue;
    const SDL_Rect b = intersection(m_compositeBoxes[i], output);
    if (b.w <= 0 || b.h <= 0) continue;
    if (!heldAbove(i, m_compositeBoxes[i])) {
      m_onTop.push_back(i);
      continue;
    }
    const core::Handle parent = m_items[i].object->parent;
    if (!m_areasAnew.empty() && parent == group) {
      SDL_UnionRect(&m_areasAnew.back(), &b, &m_areasAnew.back());
    } else {
      m_areasAnew.push_back(b);
    }
    group = parent;
  }
  for (std::size_t g : m_gone) m_areasAnew.push_back(intersection(c.slots[g].box, output));
  // One on top that an area drawn anew reaches is drawn with it instead.
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t k = 0; k < m_onTop.size(); ++k) {
      const SDL_Rect b = intersection(m_compositeBoxes[m_onTop[k]], output);
      for (const SDL_Rect& d : m_areasAnew) {
        if (SDL_HasIntersection(&b, &d)) {
          m_areasAnew.push_back(b);
          m_onTop.erase(m_onTop.begin() + static_cast<std::ptrdiff_t>(k));
          grew = true;
          break;
        }
      }
      if (grew) break;
    }
  }
  // What this frame draws over it, for the next frame.
  m_overKept = true;
  for (const SDL_Rect& d : m_areasAnew) addOver(d);
  for (std::size_t i : m_onTop) addOver(m_items[i], m_compositeBoxes[i]);
  const SDL_Color bg = toSdl(background);
  for (const SDL_Rect& d : m_areasAnew) {
    if (d.w <= 0 || d.h <= 0) continue;
    ++stats.dirty;
    m_r.clip().set(&d);
    // From the opaque picture under it, as an area drawn anew over the last
    // frame is.
    const std::size_t start = opaqueUnder(d, end);
    if (start == 0) {
      SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(m_sdl, bg.r, bg.g, bg.b, 255);
      SDL_RenderFillRect(m_sdl, &d);
      SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
    }
    for (std::size_t i = start; i < end; ++i) {
      if (SDL_HasIntersection(&m_compositeBoxes[i], &d)) drawItem(m_items[i]);
    }
    m_r.clip().set(nullptr);
  }
  m_lastAreasAnew = stats.dirty;
  for (std::size_t i : m_onTop) drawItem(m_items[i]);
  takeIntoComposite(background);
}

void DrawCache::takeIntoComposite(const core::Color& background) {
  Composite& c = m_comp;
  const std::size_t end = m_compositeBoxes.size();
  // What it holds now, before it changes.
  m_held.assign(end, false);
  for (std::size_t i = 0; i < end; ++i) {
    const int slot = m_slotOf[i];
    m_held[i] = slot >= 0 && !c.slots[static_cast<std::size_t>(slot)].moving;
  }
  m_goneSlots.clear();
  for (std::size_t g : m_gone) m_goneSlots.push_back(c.slots[g]);
  std::optional<TargetSwitch> into;
  auto intoComposite = [&] {
    if (into) return;
    into.emplace(m_sdl, m_r.clip(), c.texture);
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
    m_view = c.area;
    m_shiftX = -c.area.x;
    m_shiftY = -c.area.y;
  };
  // Those drawn on top that stayed unchanged for a while go into it, as if
  // drawn in their place: nothing it holds above them overlaps them.
  std::size_t inserted = 0;
  for (std::size_t i : m_onTop) {
    if (m_last.age(i) < kSettledAge) continue;
    intoComposite();
    drawItem(m_items[i]);
    m_held[i] = true;
    const DrawItem& it = m_items[i];
    const Slot sl{it.object->self, it.first, it.unshifted,       it.pixelX,
                  it.pixelY,       false,    m_compositeBoxes[i]};
    if (m_slotOf[i] >= 0) {
      c.slots[static_cast<std::size_t>(m_slotOf[i]) + inserted] = sl;
      continue;
    }
    // Its place: after the slot of the nearest item below it that has one.
    std::size_t at = 0;
    for (std::size_t k = i; k-- > 0;) {
      if (m_slotOf[k] >= 0) {
        at = static_cast<std::size_t>(m_slotOf[k]) + 1;
        break;
      }
    }
    c.slots.insert(c.slots.begin() + static_cast<std::ptrdiff_t>(at + inserted), sl);
    ++inserted;
  }
  // Where items it holds are gone, it is drawn anew from what it still holds,
  // and their slots go.
  const SDL_Color bg = toSdl(background);
  for (const Slot& was : m_goneSlots) {
    const SDL_Rect clip = shifted(intersection(was.box, c.area), -c.area.x, -c.area.y);
    if (clip.w > 0 && clip.h > 0) {
      intoComposite();
      m_r.clip().set(&clip);
      SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(m_sdl, bg.r, bg.g, bg.b, 255);
      SDL_RenderFillRect(m_sdl, &clip);
      SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
      for (std::size_t i = 0; i < end; ++i) {
        if (m_held[i] && SDL_HasIntersection(&m_compositeBoxes[i], &was.box)) drawItem(m_items[i]);
      }
      m_r.clip().set(nullptr);
    }
    for (std::size_t k = 0; k < c.slots.size(); ++k) {
      if (c.slots[k].self == was.self && c.slots[k].first == was.first && !c.slots[k].moving) {
        c.slots.erase(c.slots.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
    }
  }
  if (into) {
    m_view = SDL_Rect{0, 0, m_outW, m_outH};
    m_shiftX = m_shiftY = 0;
    into.reset();
  }
}

void DrawCache::draw(const core::Display& display, const core::Affine& toDevice,
                     const core::Color* background, Target target) {
  // The steps, in order, and what each leaves for the next:
  // 1. the frame's items (m_items), those an opaque picture hides whole
  //    (DrawItem::hidden, m_opaques) and the runs drawn from textures
  //    (DrawItem::run); how many items at the bottom stayed (`stable`);
  // 2. with a background: the match to the frame the target holds, where
  //    each item lies and the damage (m_retained); when the target holds
  //    that frame and the damage is small, only the damage is drawn;
  // 3. otherwise the bottom of the frame from the composite (m_slotOf,
  //    m_compEnd, m_compositeBoxes, drawn anew when it no longer fits or
  //    would hold more) or from the base, or the target filled;
  // 4. the items above that, drawn as they are;
  // 5. for the next frame: what was drawn over the composite (m_over), what
  //    the target holds (m_retained), the last frame's items (m_last), the way.
  ++m_frame;
  stats = {};
  m_sdl = m_r.sdl();
  m_display = &display;
  SDL_GetRendererOutputSize(m_sdl, &m_outW, &m_outH);
  m_flattener.flatten(display, toDevice, m_items);
  stats.items = m_items.size();
  hideCoveredPictures();
  m_runTextures.assign(m_items, RunTextures::Frame{&display, m_outW, m_outH, m_frame});

  const std::size_t stable = m_last.stableCount(m_items);
  m_view = SDL_Rect{0, 0, m_outW, m_outH};
  m_shiftX = m_shiftY = 0;
  std::size_t from = 0;
  const std::size_t lastAreasAnew = m_lastAreasAnew;
  m_lastAreasAnew = 0;
  Fingerprint key;
  bool damageOnly = false;
  m_unfilled = nullptr;
  // (Whether the target holds a frame drawn from the composite is known
  // below; this frame's is worked out as it is drawn.)
  m_restore = false;
  const bool overValid = m_overValid;
  m_overValid = false;
  m_overKept = false;
  m_overNext.clear();
  if (background) {
    key.num(static_cast<std::uint64_t>(m_outW));
    key.num(static_cast<std::uint64_t>(m_outH));
    key.affine(toDevice);
    key.colour(*background);
    m_restore = overValid && target == Target::Retained && m_retained.holds(key.value());
    damageOnly = m_retained.findDamage(display, m_items, key.value(), m_outW, m_outH) &&
                 target == Target::Retained;
    if (target != Target::Filled) m_unfilled = background;
  }
  if (damageOnly) {
    if (m_r.compositeOn()) m_last.match(m_items);
    stats.retained = true;
    stats.damaged = m_retained.drawDamage(
        m_r, m_items, *background,
        [this](const SDL_Rect& area) { return opaqueUnder(area, m_items.size()); },
        [this](const DrawItem& item) { drawItem(item); });
    from = m_items.size();
  } else if (background) {
    bool composed = false;
    // A frame drawn whole among frames drawn over the last one (a stroke
    // finished, an undo) is drawn as it is: the composite and the base pay
    // only in the frames after them, and those are drawn over this one.
    const bool afterOverLast = m_retained.lastDrawnOverLast();
    // (After one over the last, the ages are still matched: the next frames go by them.)
    if (m_r.compositeOn()) m_last.match(m_items);
    if (m_r.compositeOn() && !afterOverLast) {
      composed = drawFromComposite(key.value(), *background, stable, lastAreasAnew);
      if (composed) from = m_compEnd;
    }
    if (!composed) {
      if (!afterOverLast && prepareBase(key.value(), stable, *background)) {
        from = stats.fromBase;
      } else {
        fillUnfilled();
      }
    }
  }
  for (std::size_t i = from; i < m_items.size(); ++i) drawItem(m_items[i]);
  if (m_overKept && !stats.panned) keepDrawnOver(from);
  m_unfilled = nullptr;
  forgetUnused();
  if (background) {
    m_retained.keep(m_items, key.value(), m_runTextures, m_frame, damageOnly);
  } else {
    m_retained.keepNone();
  }
  m_last.keep(m_items, m_r.compositeOn());
  sumUp();
}

bool DrawCache::drawFromComposite(std::uint64_t key, const core::Color& background,
                                  std::size_t stable, std::size_t lastAreasAnew) {
  int dx = 0, dy = 0;
  bool fits = compositeFits(key, dx, dy);
  // Once nothing changes, what lies above its end goes in.
  Plan plan;
  planComposite(plan);
  // (What it does not hold below its end goes in on its own once it stays
  // unchanged, when nothing it holds lies over it; drawing it all anew for
  // that would cost a whole frame.)
  const bool settledDown =
      fits && dx == 0 && dy == 0 && m_compEnd < m_items.size() && !m_last.anyChanged();
  // Drawn anew when it no longer fits, or when it would hold more: a pan
  // began, or changes moved up.
  // (Drawn over it: what is new, changed or gone since; a few dozen of
  // them, as a stroke being drawn makes, cost less than drawing it anew.)
  const bool worthRebuilding = plan.end > m_compEnd || (plan.pan && m_comp.from >= m_comp.end) ||
                               m_drawnOver > kMaxDrawnOver || lastAreasAnew > kMaxAreasAnew;
  if (!fits || settledDown || worthRebuilding) {
    if (rebuildComposite(key, plan, background)) {
      fits = compositeFits(key, dx, dy);
      // The last frame was drawn from the composite as it was: the new one
      // differs from it beyond what was drawn over it then.
      m_restore = false;
    } else if (!m_comp.valid) {
      // Drawn anew and refused (a text too tall for the output): its
      // texture holds what it would have held, items it did not hold
      // before among them, which drawn over it again would show twice.
      fits = false;
    }
  }
  if (!fits) return false;
  drawComposite(dx, dy, m_compEnd, background, key, stable);
  return true;
}

void DrawCache::keepDrawnOver(std::size_t from) {
  // Drawn over the composite in its place: the items above its end as well.
  for (std::size_t i = from; i < m_items.size() && m_overKept; ++i) {
    const DrawItem& it = m_items[i];
    if (it.hidden) continue;
    const std::vector<SDL_Rect>& boxes = m_retained.boxes();
    const SDL_Rect box = i < boxes.size() ? boxes[i] : boxOf(*m_display, it);
    if (box.w == kEverywhere.w) {
      m_overKept = false;
    } else {
      addOver(it, box);
    }
  }
  long long area = 0;
  for (const SDL_Rect& r : m_overNext) area += areaOf(r);
  // Copying more than half the output in pieces costs about what one whole
  // copy does.
  if (m_overKept && area * 2 <= static_cast<long long>(m_outW) * m_outH) {
    m_over.swap(m_overNext);
    m_overValid = true;
  }
}

void DrawCache::sumUp() {
  stats.compositeHeld = m_comp.texture != nullptr;
  stats.baseHeld = m_base != nullptr;
  if (stats.retained) {
    m_way = Way::OverLast;
  } else if (stats.panned) {
    m_way = Way::Panned;
  } else if (stats.composited > 0) {
    m_way = stats.dirty > 0 ? Way::AreasAnew : Way::FromComposite;
  } else {
    m_way = Way::Whole;
  }
  m_runTextures.sumUp(stats.runTextures, stats.runPixels);
  stats.runsRasterised = m_runTextures.rasterised;
  stats.runsExtended = m_runTextures.extended;
}

void DrawCache::forgetUnused() {
  // The composite and the base are as large as the output (the composite up
  // to four times that while zoomed in): freed when frames drawn over the
  // last one have not needed them for a while.
  if (m_comp.texture && m_comp.lastUsed + kForgetFrames < m_frame) {
    SDL_DestroyTexture(m_comp.texture);
    m_comp = Composite{};
  }
  if (m_base && m_baseUsed + kForgetFrames < m_frame) {
    SDL_DestroyTexture(m_base);
    m_base = nullptr;
    m_baseW = m_baseH = 0;
    m_baseItems.clear();
  }
}

void DrawCache::fillUnfilled() {
  if (!m_unfilled) return;
  m_r.fill(*m_unfilled);
  m_unfilled = nullptr;
}

void DrawCache::addOver(const SDL_Rect& box) {
  const SDL_Rect r = intersection(box, SDL_Rect{0, 0, m_outW, m_outH});
  if (r.w > 0 && r.h > 0) m_overNext.push_back(r);
}

void DrawCache::addOver(const DrawItem& item, const SDL_Rect& box) {
  core::Point a, b;
  double pad = 0;
  if (slantedLineOf(item, a, b, pad)) {
    piecesAlong(a, b, pad, [this](const SDL_Rect& r) { addOver(r); });
  } else {
    addOver(box);
  }
}

std::size_t DrawCache::opaqueUnder(const SDL_Rect& d, std::size_t end) const {
  std::size_t start = 0;
  for (const Opaque& cv : m_opaques) {
    // Only where it covers every pixel whole: its edge shows what lies below.
    if (cv.item < end && !m_items[cv.item].hidden && inside(d, coveredWhole(cv.rect))) {
      start = std::max(start, cv.item);
    }
  }
  return start;
}

}  // namespace sdl2
