// Run textures; see run_textures.h.
#include "run_textures.h"

#include <algorithm>
#include <cmath>

#include "rects.h"

namespace sdl2 {

namespace {

SDL_Texture* makeTarget(SDL_Renderer* r, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

void RunTextures::clear() {
  for (RunTexture& run : m_runs) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run = RunTexture{};
  }
}

void RunTextures::sumUp(std::size_t& textures, std::size_t& pixels) const {
  textures = 0;
  pixels = 0;
  for (const RunTexture& run : m_runs) {
    textures += run.texture ? 1 : 0;
    if (run.texture) pixels += static_cast<std::size_t>(run.texW) * run.texH;
  }
}

void RunTextures::assign(std::vector<DrawItem>& items, const Frame& frame) {
  m_frame = frame;
  rasterised = extended = 0;
  m_runItems.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].count > 0) m_runItems.push_back(i);
  }
  // The longest runs get the textures.
  const std::size_t n = std::min(m_runItems.size(), kMaxRuns);
  std::partial_sort(
      m_runItems.begin(), m_runItems.begin() + static_cast<std::ptrdiff_t>(n), m_runItems.end(),
      [&items](std::size_t a, std::size_t b) { return items[a].count > items[b].count; });
  m_runItems.resize(n);
  bool claimed[kMaxRuns] = {};
  auto firstMember = [](const DrawItem& it) { return it.object->children()[it.first]; };
  // First the textures that already hold the same run (same group, same first
  // member), then the least recently used for the rest.
  for (std::size_t i : m_runItems) {
    DrawItem& it = items[i];
    for (std::size_t r = 0; r < kMaxRuns; ++r) {
      const RunTexture& run = m_runs[r];
      if (!claimed[r] && run.valid && run.group == it.object->self && !run.members.empty() &&
          run.members.front() == firstMember(it)) {
        claimed[r] = true;
        it.run = static_cast<int>(r);
        break;
      }
    }
  }
  for (std::size_t i : m_runItems) {
    DrawItem& it = items[i];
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
    RunTexture& run = m_runs[r];
    if (!claimed[r] && run.texture && run.lastUsed + kForgetFrames < m_frame.number) {
      SDL_DestroyTexture(run.texture);
      run = RunTexture{};
    }
  }
}

bool RunTextures::matches(const RunTexture& run, const DrawItem& item) const {
  // The same linear part and the same fraction of a pixel in the translation:
  // the members fall on the same pixels, moved by whole ones.
  const core::Affine& a = run.world;
  const core::Affine& b = item.world;
  return run.valid && run.group == item.object->self && a.a == b.a && a.b == b.b && a.c == b.c &&
         a.d == b.d && a.tx - std::floor(a.tx) == b.tx - std::floor(b.tx) &&
         a.ty - std::floor(a.ty) == b.ty - std::floor(b.ty) && run.alpha == item.alpha &&
         run.outW == m_frame.outW && run.outH == m_frame.outH;
}

bool RunTextures::prepare(const DrawItem& item, const SDL_Rect& view) {
  RunTexture& run = m_runs[item.run];
  if (run.lastUsed == m_frame.number && run.preparedHash == item.hash && run.valid &&
      SDL_RectEquals(&run.preparedView, &view)) {
    return run.prepared;
  }
  run.prepared = bringUpToDate(run, item, view);
  run.preparedHash = item.hash;
  run.preparedView = view;
  return run.prepared;
}

bool RunTextures::bringUpToDate(RunTexture& run, const DrawItem& item, const SDL_Rect& view) {
  run.lastUsed = m_frame.number;
  SDL_Rect kept{0, 0, 0, 0};
  const bool same = stillHolds(run, item, view, kept);
  if (same && run.members.size() == item.count) return !run.mixed;
  return addMembers(run, item, view, same, kept);
}

bool RunTextures::stillHolds(RunTexture& run, const DrawItem& item, const SDL_Rect& view,
                             SDL_Rect& kept) const {
  const core::Display& d = *m_frame.display;
  const core::ChildList& children = item.object->children();
  // Drawn anew in the same view (members changed, or added beyond it): what its
  // texture held, in the pixels of this frame, is kept in the new one, unless
  // it held none of them.
  const bool sameView = matches(run, item);
  if (sameView && run.texture && intersection(run.content, run.area).w > 0) {
    kept = shifted(run.area, static_cast<int>(std::lround(item.world.tx - run.world.tx)),
                   static_cast<int>(std::lround(item.world.ty - run.world.ty)));
  }
  // How many of the members it holds are still the run's first members.
  bool same = sameView && run.members.size() <= item.count;
  // Which they are is known when the fingerprint of the members is the one it
  // was: then they need no comparing one by one.
  const bool known = same && run.members.size() == item.count && run.memberKey == item.memberKey;
  for (std::size_t k = 0; same && !known && k < run.members.size(); ++k) {
    const core::Handle h = children[item.first + k];
    same = run.members[k] == h && run.revisions[k] == d.get(h)->children().revision();
  }
  // Whole pixels the members moved since they were rasterised.
  run.dx = same ? static_cast<int>(std::lround(item.world.tx - run.world.tx)) : 0;
  run.dy = same ? static_cast<int>(std::lround(item.world.ty - run.world.ty)) : 0;
  // What shows now, in the pixels of the raster: all of it must be in it.
  const SDL_Rect seen = shifted(view, -run.dx, -run.dy);
  return same && (run.mixed || inside(intersection(run.content, seen), run.area));
}

bool RunTextures::addMembers(RunTexture& run, const DrawItem& item, const SDL_Rect& view, bool same,
                             const SDL_Rect& kept) {
  const core::Display& d = *m_frame.display;
  const core::ChildList& children = item.object->children();
  const std::size_t from = same ? run.members.size() : 0;
  // New members: their colour, and where they lie in the pixels of the raster.
  bool have = same && run.haveColour;
  SDL_Color colour = run.colour;
  bool mixed = same && run.mixed;
  const core::Affine toRaster =
      same ? core::Affine{1, 0, 0, 1, -static_cast<double>(run.dx), -static_cast<double>(run.dy)} *
                 item.world
           : item.world;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (std::size_t k = from; k < item.count; ++k) {
    const core::Object& m = *d.get(children[item.first + k]);
    if (!mixed && !oneColour(d, m, have, colour)) mixed = true;
    if (!mixed) addBounds(d, m, toRaster, box);
  }
  const SDL_Rect added = pixelsOf(box);
  // Anew when they reach beyond the raster, or bring the first colour to a
  // raster cleared before any member drew.
  const SDL_Rect seen = shifted(view, -run.dx, -run.dy);
  if (same && !mixed &&
      (!inside(intersection(added, seen), run.area) || (have && !run.haveColour))) {
    return rasterise(run, item, kept);
  }
  for (std::size_t k = from; k < item.count; ++k) {
    run.members.push_back(children[item.first + k]);
    run.revisions.push_back(d.get(children[item.first + k])->children().revision());
  }
  run.memberKey = item.memberKey;
  if (!same) return rasterise(run, item, kept);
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
  TargetSwitch into(m_r.sdl(), m_r.clip(), run.texture);
  SDL_SetRenderDrawBlendMode(m_r.sdl(), SDL_BLENDMODE_BLEND);
  drawMembers(item, from, toRaster, SDL_Point{run.area.x, run.area.y});
  into.back();
  ++extended;
  return true;
}

bool RunTextures::rasterise(RunTexture& run, const DrawItem& item, const SDL_Rect& kept) {
  SDL_Renderer* sdl = m_r.sdl();
  const core::Display& d = *m_frame.display;
  const core::ChildList& children = item.object->children();
  run.valid = true;
  run.group = item.object->self;
  run.world = item.world;
  run.alpha = item.alpha;
  run.outW = m_frame.outW;
  run.outH = m_frame.outH;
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
    if (!run.mixed) addBounds(d, m, item.world, box);
  }
  run.memberKey = item.memberKey;
  if (run.mixed) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run.texture = nullptr;
    run.texW = run.texH = 0;
    return false;
  }
  run.content = pixelsOf(box);
  run.area = rasterArea(run.content, kept);
  if (!run.texture || run.texW != run.area.w || run.texH != run.area.h) {
    if (run.texture) SDL_DestroyTexture(run.texture);
    run.texture = makeTarget(sdl, run.area.w, run.area.h);
    run.texW = run.texture ? run.area.w : 0;
    run.texH = run.texture ? run.area.h : 0;
  }
  if (!run.texture) {
    run.valid = false;
    return false;
  }
  TargetSwitch into(sdl, m_r.clip(), run.texture);
  // Cleared to the members' own colour at zero opacity: their antialiased edges
  // then composite as if drawn straight onto what lies beneath.
  SDL_SetRenderDrawColor(sdl, run.colour.r, run.colour.g, run.colour.b, 0);
  SDL_RenderClear(sdl);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  // Placed in the output's pixels and moved into the texture's by whole ones
  // once on whole pixels: the members fall on the pixels they fall on directly.
  drawMembers(item, 0, item.world, SDL_Point{run.area.x, run.area.y});
  into.back();
  ++rasterised;
  return true;
}

SDL_Rect RunTextures::rasterArea(const SDL_Rect& content, const SDL_Rect& kept) const {
  const int m_outW = m_frame.outW, m_outH = m_frame.outH;
  // What the members cover, up to half the output's size beyond it on each
  // side: a pan of that much draws from it. Pixels no member covers are not
  // held, but neither is more than the output and what the members reach.
  const SDL_Rect output{0, 0, m_outW, m_outH};
  const SDL_Rect reach = panReach(m_outW, m_outH);
  SDL_Rect bound = output;
  if (content.w > 0) SDL_UnionRect(&bound, &content, &bound);
  bound = intersection(bound, reach);
  SDL_Rect area = intersection(content, reach);
  if (kept.w > 0 && kept.h > 0) {
    if (inside(area, kept)) {
      // What it held still holds them: the same size, so the same texture.
      area = intersection(kept, bound);
    } else {
      // Members landed beyond it: it grows by an eighth of the output on each
      // side, so that the next ones drawn nearby fit without drawing it anew.
      SDL_Rect grown = kept;
      if (area.w > 0) SDL_UnionRect(&grown, &area, &grown);
      const int mx = std::max(1, m_outW / 8), my = std::max(1, m_outH / 8);
      grown = {grown.x - mx, grown.y - my, grown.w + 2 * mx, grown.h + 2 * my};
      area = intersection(grown, bound);
    }
  }
  // Nothing to hold in view: one pixel, so that the run keeps a texture.
  if (area.w <= 0 || area.h <= 0) area = {0, 0, 1, 1};
  return area;
}

void RunTextures::draw(const DrawItem& item, const SDL_Rect& view, int shiftX, int shiftY) {
  const RunTexture& run = m_runs[item.run];
  // What the members cover and the view shows, in the raster's pixels.
  SDL_Rect part =
      intersection(intersection(run.content, shifted(view, -run.dx, -run.dy)), run.area);
  // Within the clip only: the same pixels, and no work on the rest.
  if (const SDL_Rect* clip = m_r.clip().active()) {
    part = intersection(part, shifted(*clip, -run.dx - shiftX, -run.dy - shiftY));
  }
  if (part.w <= 0 || part.h <= 0) return;
  const SDL_Rect src = shifted(part, -run.area.x, -run.area.y);
  const SDL_Rect dst = shifted(part, run.dx + shiftX, run.dy + shiftY);
  SDL_SetTextureAlphaMod(run.texture, 255);
  SDL_SetTextureColorMod(run.texture, 255, 255, 255);
  SDL_RenderCopy(m_r.sdl(), run.texture, &src, &dst);
}

void RunTextures::drawMembers(const DrawItem& item, std::size_t from, const core::Affine& world,
                              SDL_Point origin) {
  m_r.drawRunMembers(*m_frame.display, *item.object, item.first + from, item.first + item.count,
                     world, item.alpha, origin);
}

}  // namespace sdl2
