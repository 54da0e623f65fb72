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

// The composite's way into this cache for one frame: it draws items as the
// cache does, and below a pan's picture the items as without it.
class DrawCache::ForComposite final : public CompositeHost {
 public:
  ForComposite(DrawCache& cache, std::uint64_t key, std::size_t stable,
               const core::Color& background)
      : m_cache(cache), m_key(key), m_stable(stable), m_background(background) {}
  void drawItem(const DrawItem& item, const ItemView& view) override {
    m_cache.drawItem(item, view);
  }
  void drawBelow(std::size_t end) override {
    m_cache.drawBelowComposite(m_key, m_stable, m_background, end);
  }

 private:
  DrawCache& m_cache;
  std::uint64_t m_key;
  std::size_t m_stable;
  const core::Color& m_background;
};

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
  m_composite.clear();
  m_last.clear();
  m_baseW = m_baseH = 0;
  m_baseItems.clear();
  m_retained.clear();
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

void DrawCache::drawItem(const DrawItem& item, const ItemView& view) {
  if (item.hidden && !view.hidden) return;
  ++stats.drawn;
  const core::Affine world =
      core::Affine{1, 0, 0, 1, static_cast<double>(view.shiftX), static_cast<double>(view.shiftY)} *
      item.world;
  if (item.count == 0) {
    m_r.drawPlaced(*m_display, *item.object, world, item.alpha);
    return;
  }
  if (item.run >= 0) {
    if (m_runTextures.prepare(item, view.view)) {
      m_runTextures.draw(item, view.view, view.shiftX, view.shiftY);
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
      clearOpaque(m_sdl, toSdl(background));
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

void DrawCache::draw(const core::Display& display, const core::Affine& toDevice,
                     const core::Color* background, Target target) {
  // The steps, in order, and what each leaves for the next:
  // 1. the frame's items (m_items), those an opaque picture hides whole
  //    (DrawItem::hidden, m_opaques) and the runs drawn from textures
  //    (DrawItem::run); how many items at the bottom stayed (`stable`);
  // 2. with a background: the match to the frame the target holds, where
  //    each item lies and the damage (m_retained), and the match to the last
  //    frame's items (m_last); when the target holds that frame and the
  //    damage is small, only the damage is drawn;
  // 3. otherwise the bottom of the frame from the composite (which keeps
  //    what it drew over itself for the next frame) or from the base, or the
  //    target filled;
  // 4. the items above that, drawn as they are;
  // 5. for the next frame: what the target holds (m_retained), the last
  //    frame's items (m_last), the way.
  startFrame(display, toDevice);
  const std::size_t stable = m_last.stableCount(m_items);
  std::uint64_t key = 0;
  bool overLast = false;
  std::size_t from = 0;
  if (background) {
    key = keyOf(toDevice, *background);
    m_composite.startFrame(target == Target::Retained && m_retained.holds(key));
    overLast =
        m_retained.findDamage(display, m_items, key, m_outW, m_outH) && target == Target::Retained;
    if (target != Target::Filled) m_unfilled = background;
    // (After one over the last, the ages are still matched: the next frames go by them.)
    if (m_r.compositeOn()) m_last.match(m_items);
    from = overLast ? drawOverLast(*background) : drawBottom(key, stable, *background);
  } else {
    m_composite.startFrame(false);
  }
  for (std::size_t i = from; i < m_items.size(); ++i) drawItem(m_items[i]);
  m_unfilled = nullptr;
  keepForNext(background, key, overLast);
  sumUp();
}

void DrawCache::startFrame(const core::Display& display, const core::Affine& toDevice) {
  ++m_frame;
  stats = {};
  m_sdl = m_r.sdl();
  m_display = &display;
  SDL_GetRendererOutputSize(m_sdl, &m_outW, &m_outH);
  m_view = ItemView{SDL_Rect{0, 0, m_outW, m_outH}};
  m_unfilled = nullptr;
  m_flattener.flatten(display, toDevice, m_items);
  stats.items = m_items.size();
  hideCoveredPictures();
  m_runTextures.assign(m_items, RunTextures::Frame{&display, m_outW, m_outH, m_frame});
}

std::uint64_t DrawCache::keyOf(const core::Affine& toDevice, const core::Color& background) const {
  Fingerprint key;
  key.num(static_cast<std::uint64_t>(m_outW));
  key.num(static_cast<std::uint64_t>(m_outH));
  key.affine(toDevice);
  key.colour(background);
  return key.value();
}

std::size_t DrawCache::drawOverLast(const core::Color& background) {
  stats.retained = true;
  stats.damaged = m_retained.drawDamage(
      m_r, m_items, background,
      [this](const SDL_Rect& area) {
        return opaqueUnder(m_opaques, m_items, area, m_items.size());
      },
      [this](const DrawItem& item) { drawItem(item); });
  return m_items.size();
}

std::size_t DrawCache::drawBottom(std::uint64_t key, std::size_t stable,
                                  const core::Color& background) {
  // A frame drawn whole among frames drawn over the last one (a stroke
  // finished, an undo) is drawn as it is: the composite and the base pay
  // only in the frames after them, and those are drawn over this one.
  if (!m_retained.lastDrawnOverLast()) {
    if (m_r.compositeOn()) {
      if (const std::optional<std::size_t> end = drawFromComposite(key, background, stable)) {
        m_unfilled = nullptr;  // its copy (in a pan, and what is drawn below it) covers the target
        return *end;
      }
    }
    if (prepareBase(key, stable, background)) return stats.fromBase;
  }
  fillUnfilled();
  return 0;
}

void DrawCache::keepForNext(const core::Color* background, std::uint64_t key, bool overLast) {
  forgetUnused();
  if (background) {
    m_retained.keep(m_items, key, m_runTextures, m_frame, overLast);
  } else {
    m_retained.keepNone();
  }
  m_last.keep(m_items, m_r.compositeOn());
}

std::optional<std::size_t> DrawCache::drawFromComposite(std::uint64_t key,
                                                        const core::Color& background,
                                                        std::size_t stable) {
  ForComposite host(*this, key, stable, background);
  const Composite::Frame frame{*m_display, m_items, m_opaques, m_last, m_retained.boxes(),
                               m_outW,     m_outH,  m_frame,   key,    background};
  return m_composite.draw(frame, host);
}

void DrawCache::drawBelowComposite(std::uint64_t key, std::size_t stable,
                                   const core::Color& background, std::size_t end) {
  std::size_t from = 0;
  if (prepareBase(key, std::min(stable, end), background)) {
    from = stats.fromBase;
  } else {
    fillUnfilled();
  }
  for (std::size_t i = from; i < end; ++i) drawItem(m_items[i]);
}

void DrawCache::sumUp() {
  const Composite::Figures& composite = m_composite.figures();
  stats.compositeBuilt = composite.built;
  stats.panned = composite.panned;
  stats.restored = composite.restored;
  stats.composited = composite.composited;
  stats.dirty = composite.areasAnew;
  stats.compositeHeld = m_composite.held();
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
  m_composite.forgetUnused(m_frame);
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

}  // namespace sdl2
