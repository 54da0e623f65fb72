// The software renderer's own paths; see software_paths.h.
#include "software_paths.h"

#include <algorithm>

#include "rects.h"

namespace sdl2 {

bool SoftwarePaths::copyVisiblePart(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color colour,
                                    bool opaque, bool cuts) {
  // The software renderer scales a picture that crosses the output's edge whole
  // into a scratch surface, then copies the part that shows: zoomed in, a
  // full-window picture costs several times the window in scaling every frame.
  // Here the picture is scaled once, the same way, into a texture kept while
  // it is in use, and each frame copies only the part that shows, unscaled —
  // the same pixels, at the cost of one plain copy.
  const SDL_Rect* clip = m_clip.active();
  if (!cuts && !clip) return false;
  const SDL_Rect placed = softwarePlacement(dst);
  int outW = 0, outH = 0, texW = 0, texH = 0;
  SDL_GetRendererOutputSize(m_sdl, &outW, &outH);
  if (SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH) != 0) return false;
  SDL_Rect output{0, 0, outW, outH};
  // A clip: a scaled copy that it cuts would be scaled from a part of the
  // picture, which lands its pixels differently; it is scaled whole instead.
  if (clip && !SDL_IntersectRect(&output, clip, &output)) return true;
  SDL_Rect shown;
  if (placed.w <= 0 || placed.h <= 0) return false;
  if (!SDL_IntersectRect(&placed, &output, &shown)) return true;  // nothing lands on the output
  const bool allShown = shown.w == placed.w && shown.h == placed.h;
  const bool scaled = placed.w != texW || placed.h != texH;
  // Small pictures crossing the edge cost little as they are.
  const long long area = static_cast<long long>(placed.w) * placed.h;
  if (allShown || !scaled) return false;
  if (!clip && area * 4 < static_cast<long long>(outW) * outH) return false;
  SDL_Texture* whole = scaledPicture(texture, placed.w, placed.h);
  if (!whole) return false;
  SDL_SetTextureBlendMode(whole, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(whole, colour.r, colour.g, colour.b);
  SDL_SetTextureAlphaMod(whole, colour.a);
  const SDL_Rect src{shown.x - placed.x, shown.y - placed.y, shown.w, shown.h};
  SDL_RenderCopy(m_sdl, whole, &src, &shown);
  return true;
}

SDL_Texture* SoftwarePaths::scaledPicture(SDL_Texture* texture, int w, int h) {
  Scaled* pick = nullptr;
  for (Scaled& s : m_scaled) {
    if (s.scaled && s.source == texture && s.w == w && s.h == h) {
      s.used = m_frame;
      return s.scaled;
    }
    if (!pick || s.used < pick->used) pick = &s;
  }
  if (pick->scaled) SDL_DestroyTexture(pick->scaled);
  *pick = Scaled{};
  // In the frame's own format, so that each frame's copy is a plain one (a
  // picture without alpha gets opaque alpha: the same pixels).
  SDL_Texture* scaled =
      SDL_CreateTexture(m_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!scaled) return nullptr;
  SDL_Texture* target = SDL_GetRenderTarget(m_sdl);
  if (SDL_SetRenderTarget(m_sdl, scaled) != 0) {
    SDL_DestroyTexture(scaled);
    return nullptr;
  }
  // As that renderer scales into its scratch surface: no blending, no tint.
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureBlendMode(texture, &blend);
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderCopy(m_sdl, texture, nullptr, nullptr);
  SDL_SetTextureBlendMode(texture, blend);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  m_clip.returnTo(target);
  *pick = Scaled{texture, scaled, w, h, m_frame};
  return scaled;
}

void SoftwarePaths::forgetScaled(bool all) {
  for (Scaled& s : m_scaled) {
    if (s.scaled && (all || s.used + kForgetFrames < m_frame)) {
      SDL_DestroyTexture(s.scaled);
      s = Scaled{};
    }
  }
}

void SoftwarePaths::gradientRows(Vec top, Vec bottom,
                                 const std::function<SDL_Color(double)>& colourAt) {
  // The software renderer shades triangles pixel by pixel, slowly (a full-window
  // gradient costs more than the rest of a frame); runs of rows of one colour
  // level are filled by its fast path instead, each row in the colour of its
  // centre. `top` and `bottom` are the device positions of the rectangle's own
  // top-left and bottom-right corners (a mirrored rectangle has them swapped).
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(m_sdl, &outW, &outH);
  const double x0 = std::min(top.x, bottom.x), x1 = std::max(top.x, bottom.x);
  const double y0 = std::min(top.y, bottom.y), y1 = std::max(top.y, bottom.y);
  // Only the rows and columns the clip lets through, when one is set.
  const SDL_Rect* clip = m_clip.active();
  const SDL_Rect limit = clip ? *clip : SDL_Rect{0, 0, outW, outH};
  const int left = std::max({0, limit.x, static_cast<int>(std::lround(x0))});
  const int right = std::min({outW, limit.x + limit.w, static_cast<int>(std::lround(x1))});
  const int first = std::max({0, limit.y, static_cast<int>(std::lround(y0))});
  const int last = std::min({outH, limit.y + limit.h, static_cast<int>(std::lround(y1))});
  if (right <= left || last <= first || top.y == bottom.y) return;
  auto rowColour = [&](int row) { return colourAt((row + 0.5 - top.y) / (bottom.y - top.y)); };
  int start = first;
  SDL_Color colour = rowColour(first);
  for (int row = first + 1; row <= last; ++row) {
    SDL_Color next = row < last ? rowColour(row) : SDL_Color{};
    if (row < last && next.r == colour.r && next.g == colour.g && next.b == colour.b &&
        next.a == colour.a) {
      continue;
    }
    SDL_Rect band{left, start, right - left, row - start};
    SDL_SetRenderDrawBlendMode(m_sdl, colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_sdl, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRect(m_sdl, &band);
    start = row;
    colour = next;
  }
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
}

namespace {

// Whether the square from (x0, y0) to (x1, y1) lies wholly beyond one edge of
// the triangle `p` (a triangle of no area is apart from nothing).
bool apartFromTriangle(const SDL_FPoint (&p)[3], float x0, float y0, float x1, float y1) {
  const float turn = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (turn == 0) return false;
  for (int e = 0; e < 3; ++e) {
    const SDL_FPoint& u = p[e];
    const SDL_FPoint& v = p[(e + 1) % 3];
    // Positive on the triangle's side of the edge.
    auto side = [&](float x, float y) {
      return ((v.x - u.x) * (y - u.y) - (v.y - u.y) * (x - u.x)) * turn;
    };
    if (side(x0, y0) < 0 && side(x1, y0) < 0 && side(x0, y1) < 0 && side(x1, y1) < 0) return true;
  }
  return false;
}

// Moves the mesh's vertices into the raster of `area` (on whole pixels) and
// gives the squares of the raster its triangles reach.
std::vector<SDL_Rect> tilesReached(Mesh& mesh, const SDL_Rect& area) {
  // The squares of 16 pixels that its triangles reach. A thin slanted
  // triangle's bounding box is mostly empty: each square of it is tested
  // against the triangle itself, so that the copies blend little more than
  // the line's own pixels.
  constexpr int kTile = 16;
  const int cols = (area.w + kTile - 1) / kTile, rows = (area.h + kTile - 1) / kTile;
  std::vector<bool> touched(static_cast<std::size_t>(cols) * rows, false);
  for (SDL_Vertex& v : mesh.vertices) {
    v.position.x = wholePixel(v.position.x) - static_cast<float>(area.x);
    v.position.y = wholePixel(v.position.y) - static_cast<float>(area.y);
  }
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    SDL_FPoint p[3];
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 3; ++k) {
      p[k] = mesh.vertices[static_cast<std::size_t>(mesh.indices[i + k])].position;
      x0 = std::min(x0, p[k].x);
      y0 = std::min(y0, p[k].y);
      x1 = std::max(x1, p[k].x);
      y1 = std::max(y1, p[k].y);
    }
    const int c0 = std::clamp(static_cast<int>(x0) / kTile, 0, cols - 1);
    const int c1 = std::clamp(static_cast<int>(x1) / kTile, 0, cols - 1);
    const int r0 = std::clamp(static_cast<int>(y0) / kTile, 0, rows - 1);
    const int r1 = std::clamp(static_cast<int>(y1) / kTile, 0, rows - 1);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        // The square, a pixel larger on each side (the rasteriser's own
        // rounding), against each edge of the triangle.
        const float bx0 = static_cast<float>(c * kTile) - 1,
                    by0 = static_cast<float>(r * kTile) - 1;
        if (!apartFromTriangle(p, bx0, by0, bx0 + kTile + 2, by0 + kTile + 2)) {
          touched[static_cast<std::size_t>(r) * cols + c] = true;
        }
      }
    }
  }
  std::vector<SDL_Rect> tiles;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!touched[static_cast<std::size_t>(r) * cols + c]) continue;
      tiles.push_back({c * kTile, r * kTile, std::min(kTile, area.w - c * kTile),
                       std::min(kTile, area.h - r * kTile)});
    }
  }
  return tiles;
}

}  // namespace

bool SoftwarePaths::drawLineSprite(Vec a, Vec b, float width, SDL_Color colour) {
  // On the software renderer each triangle of a slanted line costs its whole
  // bounding box, in scratch memory and in blending, every frame: a line
  // across the window costs more than the rest of a frame. Its raster, made
  // once over a clear texture of its own colour (so that compositing it gives
  // what drawing it gives), is copied instead, only where the line passes.
  // (Not into a run's layer or texture: drawn once there, and drawn as
  // shapes it gives the pixels a run drawn afresh gets, where the shapes'
  // rounding covers a pixel twice as well.)
  const float lx = b.x - a.x, ly = b.y - a.y;
  if (std::abs(lx) < kLongLine || std::abs(ly) < kLongLine)
    return false;  // short or along an axis: cheap
  const Sprite wanted = spriteFor(a, b, width, colour);
  Sprite* hit = findSprite(wanted);
  if (!hit) {
    Sprite* pick = &m_sprites[0];
    for (Sprite& s : m_sprites) {
      if (!s.texture || s.used < pick->used) pick = &s;
      if (!s.texture) break;
    }
    switch (makeSprite(*pick, wanted, a, b)) {
      case Raster::Empty:
        return true;
      case Raster::Refused:
        return false;
      case Raster::Made:
        hit = pick;
        break;
    }
  }
  hit->used = m_frame;
  copySprite(*hit, static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)));
  return true;
}

SoftwarePaths::Sprite SoftwarePaths::spriteFor(Vec a, Vec b, float width, SDL_Color colour) {
  Sprite s;
  s.vx = b.x - a.x;
  s.vy = b.y - a.y;
  s.width = width;
  s.fx = a.x - std::floor(a.x);
  s.fy = a.y - std::floor(a.y);
  s.colour = colour;
  s.ax = static_cast<int>(std::floor(a.x));
  s.ay = static_cast<int>(std::floor(a.y));
  return s;
}

SoftwarePaths::Sprite* SoftwarePaths::findSprite(const Sprite& w) {
  for (Sprite& s : m_sprites) {
    if (s.texture && s.vx == w.vx && s.vy == w.vy && s.width == w.width && s.fx == w.fx &&
        s.fy == w.fy && s.colour.r == w.colour.r && s.colour.g == w.colour.g &&
        s.colour.b == w.colour.b && s.colour.a == w.colour.a) {
      return &s;
    }
  }
  return nullptr;
}

SoftwarePaths::Raster SoftwarePaths::makeSprite(Sprite& pick, const Sprite& wanted, Vec a, Vec b) {
  const SDL_Color colour = wanted.colour;
  m_mesh.polyline({a, b}, wanted.width, colour, 32.f);
  SDL_Rect area;
  if (!m_mesh.bounds(area)) return Raster::Empty;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(m_sdl, &outW, &outH);
  if (static_cast<long long>(area.w) * area.h > 4LL * outW * outH) {
    m_mesh.clear();
    return Raster::Refused;
  }
  if (pick.texture) SDL_DestroyTexture(pick.texture);
  pick = Sprite{};
  SDL_Texture* t =
      SDL_CreateTexture(m_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w, area.h);
  if (!t) {
    m_mesh.clear();
    return Raster::Refused;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  std::vector<SDL_Rect> tiles = tilesReached(m_mesh, area);
  TargetSwitch into(m_sdl, m_clip, t);
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m_sdl, colour.r, colour.g, colour.b, 0);
  SDL_RenderClear(m_sdl);
  // Written, not blended: the raster then holds each pixel's colour and
  // coverage exactly as drawing the line would blend them onto the target,
  // so that the copy gives the same pixels. (Blending into a texture that
  // has alpha rounds both, by up to three levels once composited.) The
  // triangles of one straight line do not overlap.
  m_flush();  // (the positions are whole pixels already)
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  into.back();
  pick = wanted;
  pick.texture = t;
  pick.area = area;
  pick.tiles = std::move(tiles);
  ++m_lineRasters;
  return Raster::Made;
}

void SoftwarePaths::copySprite(const Sprite& s, int ax, int ay) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(m_sdl, &outW, &outH);
  SDL_Rect output{0, 0, outW, outH};
  if (const SDL_Rect* clip = m_clip.active(); clip && !SDL_IntersectRect(&output, clip, &output)) {
    return;
  }
  const int dx = s.area.x + ax - s.ax, dy = s.area.y + ay - s.ay;
  SDL_SetTextureAlphaMod(s.texture, 255);
  SDL_SetTextureColorMod(s.texture, 255, 255, 255);
  for (const SDL_Rect& tile : s.tiles) {
    const SDL_Rect dst{tile.x + dx, tile.y + dy, tile.w, tile.h};
    if (!SDL_HasIntersection(&dst, &output)) continue;
    SDL_RenderCopy(m_sdl, s.texture, &tile, &dst);
  }
}

bool SoftwarePaths::drawLineWritten(Vec a, Vec b, float width, SDL_Color colour,
                                    ScratchLayer& layer) {
  // Without the cuts, a line that drawLineSprite() would draw from a raster is
  // drawn as that raster is made, in a layer, each time: the software
  // renderer's rasteriser covers some pixels on an edge shared by two of its
  // triangles twice, which blending shows and writing does not.
  if (std::abs(b.x - a.x) < kLongLine || std::abs(b.y - a.y) < kLongLine) return false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_sdl, &w, &h);
  m_mesh.polyline({a, b}, width, colour, 32.f);
  SDL_Rect box;
  const SDL_Rect all{0, 0, w, h};
  if (!m_mesh.bounds(box)) return true;
  // (As large as drawLineSprite() would draw as shapes: so here too.)
  if (static_cast<long long>(box.w) * box.h > 4LL * w * h) {
    m_mesh.clear();
    return false;
  }
  if (!SDL_IntersectRect(&box, &all, &box)) {
    m_mesh.clear();
    return true;
  }
  TargetSwitch into(m_sdl, m_clip, layer.ensure(m_sdl, w, h) ? layer.texture : nullptr);
  if (!into.ok()) {
    into.back();
    m_mesh.clear();
    return false;
  }
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m_sdl, colour.r, colour.g, colour.b, 0);
  SDL_RenderFillRect(m_sdl, &box);
  m_flush();
  SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  into.back();
  SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(layer.texture, 255);
  SDL_SetTextureColorMod(layer.texture, 255, 255, 255);
  SDL_RenderCopy(m_sdl, layer.texture, &box, &box);
  return true;
}

void SoftwarePaths::forgetSprites(bool all) {
  for (Sprite& s : m_sprites) {
    if (s.texture && (all || s.used + kForgetFrames < m_frame)) {
      SDL_DestroyTexture(s.texture);
      s = Sprite{};
    }
  }
}

}  // namespace sdl2
