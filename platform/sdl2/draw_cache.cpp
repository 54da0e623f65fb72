// The renderer's caches of finished work; see draw_cache.h.
#include "draw_cache.h"

#include <algorithm>
#include <cmath>

#include "frame_target.h"
#include "renderer.h"
#include "scene_signature.h"

namespace sdl2 {

namespace {

// One paint of a shape: fine when it draws nothing or has the colour seen so far
// (the first one seen sets it); opacity may differ.
bool samePaint(const core::Color& c, bool& have, SDL_Color& colour) {
  const SDL_Color s = toSdl(c);
  if (s.a == 0) return true;
  if (!have) {
    colour = s;
    have = true;
    return true;
  }
  return s.r == colour.r && s.g == colour.g && s.b == colour.b;
}

// Whether everything `o` draws is of one colour (`colour`, set by the first paint
// found when `have` is false).
bool oneColour(const core::Display& d, const core::Object& o, bool& have, SDL_Color& colour) {
  if (!o.visible || !(o.alpha() > 0)) return true;
  switch (o.kind) {
    case core::Kind::Group:
      for (const core::Handle& h : o.children()) {
        const core::Object* c = d.get(h);
        if (c && !oneColour(d, *c, have, colour)) return false;
      }
      return true;
    case core::Kind::Circle:
      return (!(o.radius() > 0) || samePaint(o.fill, have, colour)) &&
             (!(o.strokeWidth > 0) || samePaint(o.strokeColor, have, colour));
    case core::Kind::Line:
      return !(o.strokeWidth > 0) || samePaint(o.strokeColor, have, colour);
    case core::Kind::Rect: {
      const bool filled = o.width > 0 && o.height > 0;
      if (filled && o.gradient()) return false;
      return (!filled || samePaint(o.fill, have, colour)) &&
             (!(o.strokeWidth > 0) || samePaint(o.strokeColor, have, colour));
    }
    case core::Kind::Picture:
      return o.path().empty() || !(o.width > 0) || !(o.height > 0);
    case core::Kind::Text:
      return o.text().empty();
  }
  return false;
}

// Grows `box` (device pixels, x0 y0 x1 y1) by what `o` may cover, fringes and
// ends included.
void cover(const core::Display& d, const core::Object& o, const core::Affine& toDevice,
           double box[4]) {
  if (!o.visible) return;
  const core::Affine world = toDevice * o.local();
  auto add = [&](double x, double y, double pad) {
    for (double sx : {-pad, pad}) {
      for (double sy : {-pad, pad}) {
        const core::Point p = world.apply({x + sx, y + sy});
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
      }
    }
  };
  const double stroke = std::max(0.0, o.strokeWidth);
  switch (o.kind) {
    case core::Kind::Group:
      for (const core::Handle& h : o.children()) {
        if (const core::Object* c = d.get(h)) cover(d, *c, world, box);
      }
      return;
    case core::Kind::Circle:
      add(0, 0, std::max(0.0, o.radius()) + stroke / 2);
      return;
    case core::Kind::Line:
      for (const core::Point& p : o.points()) add(p.x, p.y, stroke / 2);
      return;
    default:
      add(-o.width / 2, -o.height / 2, stroke / 2);
      add(o.width / 2, o.height / 2, stroke / 2);
      return;
  }
}

SDL_Texture* makeTarget(SDL_Renderer* r, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

DrawCache::~DrawCache() {
  clear();
}

void DrawCache::clear() {
  for (Run& run : m_runs) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run = Run{};
  }
  if (m_base) SDL_DestroyTexture(m_base);
  m_base = nullptr;
  m_baseW = m_baseH = 0;
  m_baseItems.clear();
  m_previous.clear();
}

void DrawCache::plan(const core::Object& o, const core::Affine& toDevice, double alpha) {
  if (!o.visible) return;
  alpha *= std::clamp(o.alpha(), 0.0, 1.0);
  if (!(alpha > 0)) return;
  const core::Affine world = toDevice * o.local();
  if (o.kind != core::Kind::Group) {
    Fingerprint h;
    feedShape(h, o);
    h.affine(world);
    h.num(alpha);
    m_items.push_back({&o, 0, 0, world, alpha, h.value()});
    return;
  }
  const core::ChildList& children = o.children();
  for (std::size_t i = 0; i < children.size();) {
    const core::Object* c = m_display->get(children[i]);
    if (!c) {
      ++i;
      continue;
    }
    if (!c->settled) {
      plan(*c, world, alpha);
      ++i;
      continue;
    }
    // A run: this settled child and the settled ones right after it.
    Fingerprint h;
    h.word(0x72756e);
    h.affine(world);
    h.num(alpha);
    std::size_t j = i;
    for (; j < children.size(); ++j) {
      const core::Object* m = m_display->get(children[j]);
      if (!m || !m->settled) break;
      h.handle(m->self);
      h.num(m->children().revision());
    }
    h.num(static_cast<std::uint64_t>(j - i));
    m_items.push_back({&o, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i), world,
                       alpha, h.value()});
    i = j;
  }
}

void DrawCache::assignRuns() {
  m_runItems.clear();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].count > 0) m_runItems.push_back(i);
  }
  // The longest runs get the textures.
  const std::size_t n = std::min(m_runItems.size(), kMaxRuns);
  std::partial_sort(
      m_runItems.begin(), m_runItems.begin() + static_cast<std::ptrdiff_t>(n), m_runItems.end(),
      [this](std::size_t a, std::size_t b) { return m_items[a].count > m_items[b].count; });
  m_runItems.resize(n);
  bool claimed[kMaxRuns] = {};
  auto firstMember = [](const Item& it) { return it.object->children()[it.first]; };
  // First the textures that already hold the same run (same group, same first
  // member), then the least recently used for the rest.
  for (std::size_t i : m_runItems) {
    Item& it = m_items[i];
    for (std::size_t r = 0; r < kMaxRuns; ++r) {
      const Run& run = m_runs[r];
      if (!claimed[r] && run.valid && run.group == it.object->self && !run.members.empty() &&
          run.members.front() == firstMember(it)) {
        claimed[r] = true;
        it.run = static_cast<int>(r);
        break;
      }
    }
  }
  for (std::size_t i : m_runItems) {
    Item& it = m_items[i];
    if (it.run >= 0) continue;
    std::size_t pick = kMaxRuns;
    for (std::size_t r = 0; r < kMaxRuns; ++r) {
      if (claimed[r]) continue;
      if (pick == kMaxRuns || m_runs[r].lastUsed < m_runs[pick].lastUsed) pick = r;
    }
    if (pick == kMaxRuns) break;
    claimed[pick] = true;
    m_runs[pick].valid = false;
    it.run = static_cast<int>(pick);
  }
  for (std::size_t r = 0; r < kMaxRuns; ++r) {
    Run& run = m_runs[r];
    if (!claimed[r] && run.texture && run.lastUsed + kForgetFrames < m_frame) {
      SDL_DestroyTexture(run.texture);
      run = Run{};
    }
  }
}

namespace {

// The pixels `box` (x0 y0 x1 y1, device pixels) may touch: two more on each
// side for the fringes and the renderer's rounding. Empty for an empty box.
SDL_Rect pixelsOf(const double box[4]) {
  if (!(box[0] <= box[2]) || !(box[1] <= box[3])) return {0, 0, 0, 0};
  const double limit = 1e8;  // far off content is far off the output anyway
  const int x0 = static_cast<int>(std::floor(std::clamp(box[0], -limit, limit))) - 2;
  const int y0 = static_cast<int>(std::floor(std::clamp(box[1], -limit, limit))) - 2;
  const int x1 = static_cast<int>(std::ceil(std::clamp(box[2], -limit, limit))) + 3;
  const int y1 = static_cast<int>(std::ceil(std::clamp(box[3], -limit, limit))) + 3;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool inside(const SDL_Rect& r, const SDL_Rect& outer) {
  return r.w <= 0 || r.h <= 0 ||
         (r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w &&
          r.y + r.h <= outer.y + outer.h);
}

SDL_Rect intersection(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &r)) r = {0, 0, 0, 0};
  return r;
}

SDL_Rect shifted(SDL_Rect r, int dx, int dy) {
  r.x += dx;
  r.y += dy;
  return r;
}

}  // namespace

bool DrawCache::runMatches(const Run& run, const Item& item) const {
  // The same linear part and the same fraction of a pixel in the translation:
  // the members fall on the same pixels, moved by whole ones.
  const core::Affine& a = run.world;
  const core::Affine& b = item.world;
  return run.valid && run.group == item.object->self && a.a == b.a && a.b == b.b && a.c == b.c &&
         a.d == b.d && a.tx - std::floor(a.tx) == b.tx - std::floor(b.tx) &&
         a.ty - std::floor(a.ty) == b.ty - std::floor(b.ty) && run.alpha == item.alpha &&
         run.outW == m_outW && run.outH == m_outH;
}

bool DrawCache::prepareRun(Run& run, const Item& item) {
  run.lastUsed = m_frame;
  const core::Display& d = *m_display;
  const core::ChildList& children = item.object->children();
  const std::size_t count = item.count;
  const SDL_Rect output{0, 0, m_outW, m_outH};
  // How many of the members it holds are still the run's first members.
  bool same = runMatches(run, item) && run.members.size() <= count;
  for (std::size_t k = 0; same && k < run.members.size(); ++k) {
    const core::Handle h = children[item.first + k];
    same = run.members[k] == h && run.revisions[k] == d.get(h)->children().revision();
  }
  // Whole pixels the members moved since they were rasterised.
  run.dx = same ? static_cast<int>(std::lround(item.world.tx - run.world.tx)) : 0;
  run.dy = same ? static_cast<int>(std::lround(item.world.ty - run.world.ty)) : 0;
  // What shows now, in the pixels of the raster: all of it must be in it.
  const SDL_Rect seen = shifted(output, -run.dx, -run.dy);
  same = same && (run.mixed || inside(intersection(run.content, seen), run.area));
  std::size_t from = same ? run.members.size() : 0;
  if (same && from == count) return !run.mixed;

  // New members: their colour, and where they lie in the pixels of the raster.
  bool have = same && run.haveColour;
  SDL_Color colour = run.colour;
  bool mixed = same && run.mixed;
  const core::Affine toRaster =
      same ? core::Affine{1, 0, 0, 1, -static_cast<double>(run.dx), -static_cast<double>(run.dy)} *
                 item.world
           : item.world;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (std::size_t k = from; k < count; ++k) {
    const core::Object& m = *d.get(children[item.first + k]);
    if (!mixed && !oneColour(d, m, have, colour)) mixed = true;
    if (!mixed) cover(d, m, toRaster, box);
  }
  const SDL_Rect added = pixelsOf(box);
  // Anew when they reach beyond the raster, or bring the first colour to a
  // raster cleared before any member drew.
  if (same && !mixed &&
      (!inside(intersection(added, seen), run.area) || (have && !run.haveColour))) {
    return rasterise(run, item);
  }
  for (std::size_t k = from; k < count; ++k) {
    run.members.push_back(children[item.first + k]);
    run.revisions.push_back(d.get(children[item.first + k])->children().revision());
  }
  if (!same) return rasterise(run, item);
  if (mixed) {
    // Once mixed, always mixed: its first members stay.
    run.mixed = true;
    if (run.texture) SDL_DestroyTexture(run.texture);
    run.texture = nullptr;
    return false;
  }
  if (added.w > 0) SDL_UnionRect(&run.content, &added, &run.content);
  run.colour = colour;
  run.haveColour = have;
  SDL_Texture* target = SDL_GetRenderTarget(m_sdl);
  SDL_SetRenderTarget(m_sdl, run.texture);
  drawMembers(
      item, from,
      core::Affine{1, 0, 0, 1, -static_cast<double>(run.area.x), -static_cast<double>(run.area.y)} *
          toRaster);
  SDL_SetRenderTarget(m_sdl, target);
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  ++stats.runsExtended;
  return true;
}

bool DrawCache::rasterise(Run& run, const Item& item) {
  const core::Display& d = *m_display;
  const core::ChildList& children = item.object->children();
  run.valid = true;
  run.group = item.object->self;
  run.world = item.world;
  run.alpha = item.alpha;
  run.outW = m_outW;
  run.outH = m_outH;
  run.dx = run.dy = 0;
  run.members.clear();
  run.revisions.clear();
  run.haveColour = false;
  run.mixed = false;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (std::size_t k = 0; k < item.count; ++k) {
    const core::Object& m = *d.get(children[item.first + k]);
    run.members.push_back(m.self);
    run.revisions.push_back(m.children().revision());
    if (!run.mixed && !oneColour(d, m, run.haveColour, run.colour)) run.mixed = true;
    if (!run.mixed) cover(d, m, item.world, box);
  }
  if (run.mixed) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run.texture = nullptr;
    run.texW = run.texH = 0;
    return false;
  }
  // The raster covers the output, and beyond it what the members reach up to
  // half the output's size on each side: a pan of that much draws from it.
  run.content = pixelsOf(box);
  const SDL_Rect output{0, 0, m_outW, m_outH};
  const SDL_Rect reach{-m_outW / 2, -m_outH / 2, 2 * m_outW, 2 * m_outH};
  SDL_Rect area = output;
  if (run.content.w > 0) SDL_UnionRect(&area, &run.content, &area);
  run.area = intersection(area, reach);
  if (!run.texture || run.texW != run.area.w || run.texH != run.area.h) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run.texture = makeTarget(m_sdl, run.area.w, run.area.h);
    run.texW = run.texture ? run.area.w : 0;
    run.texH = run.texture ? run.area.h : 0;
  }
  if (!run.texture) {
    run.valid = false;
    return false;
  }
  SDL_Texture* target = SDL_GetRenderTarget(m_sdl);
  SDL_SetRenderTarget(m_sdl, run.texture);
  // Cleared to the members' own colour at zero opacity: their antialiased edges
  // then composite as if drawn straight onto what lies beneath.
  SDL_SetRenderDrawColor(m_sdl, run.colour.r, run.colour.g, run.colour.b, 0);
  SDL_RenderClear(m_sdl);
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  // Whole pixels apart: the members fall on the pixels they fall on directly.
  drawMembers(
      item, 0,
      core::Affine{1, 0, 0, 1, -static_cast<double>(run.area.x), -static_cast<double>(run.area.y)} *
          item.world);
  SDL_SetRenderTarget(m_sdl, target);
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  ++stats.runsRasterised;
  return true;
}

void DrawCache::drawRun(const Run& run) {
  // What the members cover and the output shows, in the raster's pixels.
  const SDL_Rect output{0, 0, m_outW, m_outH};
  SDL_Rect part =
      intersection(intersection(run.content, shifted(output, -run.dx, -run.dy)), run.area);
  if (part.w <= 0 || part.h <= 0) return;
  const SDL_Rect src = shifted(part, -run.area.x, -run.area.y);
  const SDL_Rect dst = shifted(part, run.dx, run.dy);
  SDL_SetTextureAlphaMod(run.texture, 255);
  SDL_SetTextureColorMod(run.texture, 255, 255, 255);
  SDL_RenderCopy(m_sdl, run.texture, &src, &dst);
}

void DrawCache::drawMembers(const Item& item, std::size_t from, const core::Affine& world) {
  const core::ChildList& children = item.object->children();
  for (std::size_t k = from; k < item.count; ++k) {
    if (const core::Object* m = m_display->get(children[item.first + k])) {
      m_r.drawObject(*m_display, *m, world, item.alpha);
    }
  }
}

void DrawCache::skipCovered() {
  // The opaque upright pictures, in drawing order (a handful: the table
  // pictures, a title): each that a later one covers whole is not drawn.
  m_covers.clear();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const Item& it = m_items[i];
    SDL_FRect rect;
    if (it.count == 0 && m_r.opaquePicture(*it.object, it.world, it.alpha, rect)) {
      m_covers.push_back({i, rect});
    }
  }
  // Where the software renderer puts a copy: each value cut to a whole number.
  auto placed = [](const SDL_FRect& r) {
    return SDL_Rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                    static_cast<int>(r.h)};
  };
  auto within = [](auto in, auto out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
           in.y + in.h <= out.y + out.h;
  };
  for (std::size_t a = 0; a < m_covers.size(); ++a) {
    for (std::size_t b = a + 1; b < m_covers.size(); ++b) {
      const SDL_FRect& under = m_covers[a].rect;
      const SDL_FRect& over = m_covers[b].rect;
      if (within(under, over) && within(placed(under), placed(over))) {
        m_items[m_covers[a].item].covered = true;
        ++stats.covered;
        break;
      }
    }
  }
}

void DrawCache::drawItem(const Item& item) {
  if (item.covered) return;
  ++stats.drawn;
  if (item.count == 0) {
    m_r.drawPlaced(*m_display, *item.object, item.world, item.alpha);
    return;
  }
  if (item.run >= 0) {
    Run& run = m_runs[item.run];
    if (prepareRun(run, item)) {
      drawRun(run);
      return;
    }
  }
  drawMembers(item, 0, item.world);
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
      m_base = makeTarget(m_sdl, m_outW, m_outH);
      m_baseW = m_base ? m_outW : 0;
      m_baseH = m_base ? m_outH : 0;
      held = 0;
    }
    if (!m_base) return false;
    SDL_Texture* target = SDL_GetRenderTarget(m_sdl);
    SDL_SetRenderTarget(m_sdl, m_base);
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
    SDL_SetRenderTarget(m_sdl, target);
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
    m_baseKey = key;
    held = stable;
  } else if (!valid) {
    m_baseItems.clear();
  }
  if (held == 0) return false;
  SDL_SetTextureBlendMode(m_base, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(m_sdl, m_base, nullptr, nullptr);
  SDL_SetTextureBlendMode(m_base, SDL_BLENDMODE_BLEND);
  stats.fromBase = held;
  return true;
}

void DrawCache::draw(const core::Display& display, const core::Affine& toDevice,
                     const core::Color* background) {
  ++m_frame;
  stats = {};
  m_sdl = m_r.m_renderer;
  m_display = &display;
  SDL_GetRendererOutputSize(m_sdl, &m_outW, &m_outH);
  m_items.clear();
  if (const core::Object* stage = display.get(display.stage())) plan(*stage, toDevice, 1);
  stats.items = m_items.size();
  if (m_r.m_cuts) skipCovered();
  assignRuns();

  std::size_t stable = 0;
  while (stable < m_items.size() && stable < m_previous.size() &&
         m_items[stable].hash == m_previous[stable]) {
    ++stable;
  }
  std::size_t from = 0;
  if (background) {
    Fingerprint key;
    key.num(static_cast<std::uint64_t>(m_outW));
    key.num(static_cast<std::uint64_t>(m_outH));
    key.affine(toDevice);
    key.colour(*background);
    if (prepareBase(key.value(), stable, *background)) from = stats.fromBase;
  }
  for (std::size_t i = from; i < m_items.size(); ++i) drawItem(m_items[i]);

  m_previous.resize(m_items.size());
  for (std::size_t i = 0; i < m_items.size(); ++i) m_previous[i] = m_items[i].hash;
  stats.runTextures = 0;
  for (const Run& run : m_runs) stats.runTextures += run.texture ? 1 : 0;
}

}  // namespace sdl2
