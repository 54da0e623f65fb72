// Drawing the display tree on an SDL_Renderer; see renderer.h.
#include "renderer.h"

#include <algorithm>
#include <cmath>

#include "rects.h"
#include "sdl_colour.h"
#include "software_paths.h"

namespace sdl2 {

namespace {

Vec apply(const core::Affine& m, double x, double y) {
  core::Point p = m.apply({x, y});
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// How much the transform scales lengths (the square root of its area factor).
double lengthScale(const core::Affine& m) {
  return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

// The widest text raster made, in pixels.
constexpr double kMaxTextWidth = 8192;

core::Color mix(const core::Color& a, const core::Color& b, double t) {
  const float f = static_cast<float>(t);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts)
    : m_renderer(renderer),
      m_pictures(pictures),
      m_fonts(fonts),
      m_clip(renderer),
      m_soft(renderer, m_clip, m_mesh, [this] { flush(); }),
      m_cache(*this) {
  SDL_RendererInfo info;
  m_software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Renderer::~Renderer() {
  m_cache.clear();
}

void Renderer::draw(const core::Display& display, const core::Letterbox& box) {
  drawTree(display, box, nullptr, DrawCache::Target::Filled);
}

void Renderer::draw(const core::Display& display, const core::Letterbox& box,
                    const core::Color& background) {
  drawTree(display, box, &background, DrawCache::Target::Filled);
}

void Renderer::drawFrame(const core::Display& display, const core::Letterbox& box,
                         const core::Color& background, bool retained) {
  drawTree(display, box, &background,
           retained ? DrawCache::Target::Retained : DrawCache::Target::Unfilled);
}

void Renderer::fill(const core::Color& background) {
  const SDL_Color bg = toSdl(background);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
  if (const SDL_Rect* clip = m_clip.active()) {
    SDL_RenderFillRect(m_renderer, clip);
  } else {
    SDL_RenderClear(m_renderer);
  }
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

void Renderer::setCaching(bool on) {
  m_caching = on;
  if (!on) m_cache.clear();
}

void Renderer::dropCaches() {
  m_cache.clear();
  m_soft.forget();
}

void Renderer::setCuts(bool on) {
  m_cuts = on;
  if (!on) m_soft.forget();
}

void Renderer::setComposite(bool on) {
  m_composite = on;
  if (!on) m_cache.clear();
}

SDL_FRect Renderer::uprightRect(const core::Affine& world, double w, double h) const {
  const core::Point a = world.apply({-w / 2, -h / 2}), b = world.apply({w / 2, h / 2});
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  const float fw = static_cast<float>(std::abs(b.x - a.x)),
              fh = static_cast<float>(std::abs(b.y - a.y));
  if (!m_software) return {static_cast<float>(x), static_cast<float>(y), fw, fh};
  // That renderer cuts each value toward zero on its own: left of or above the
  // output that would move the corner right or down by up to a pixel, and a
  // raster drawn elsewhere and moved here would not match. So the corner is
  // put on a whole pixel here, in double precision and with the half step by
  // which the draw cache's fingerprints round a translation: a corner a hair
  // left of a pixel (307.9999999) lands on it wherever it is drawn, on the
  // output or moved into a cache's texture, as its fingerprint says it does.
  // (Cut in float, it landed on 307 near the output's left edge and on 308
  // far from it.)
  constexpr double kHalfStep = 0.5 / 4096;
  return {static_cast<float>(std::floor(x + kHalfStep)),
          static_cast<float>(std::floor(y + kHalfStep)), std::trunc(fw), std::trunc(fh)};
}

void Renderer::drawTree(const core::Display& display, const core::Letterbox& box,
                        const core::Color* background, DrawCache::Target target) {
  m_scale = box.scale;
  SDL_GetRendererOutputSize(m_renderer, &m_screenW, &m_screenH);
  m_soft.newFrame(m_cuts);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  const core::Object* stage = display.get(display.stage());
  const bool unfilled = background && target != DrawCache::Target::Filled;
  if (!stage || !m_caching) {
    // The cache's idea of what the target holds is stale from here on.
    m_cache.forgetDrawn();
    if (unfilled) fill(*background);
    if (!stage) return;
  }
  core::Affine toDevice{box.scale, 0, 0, box.scale, box.offsetX, box.offsetY};
  if (m_caching) {
    m_cache.draw(display, toDevice, background, target);
  } else {
    drawObject(display, *stage, toDevice, 1);
  }
}

void Renderer::drawObject(const core::Display& display, const core::Object& o,
                          const core::Affine& toDevice, double alpha) {
  if (!o.visible) return;
  alpha *= std::clamp(o.alpha(), 0.0, 1.0);
  if (!(alpha > 0)) return;
  drawPlaced(display, o, toDevice * o.local(), alpha);
}

void Renderer::drawPlaced(const core::Display& display, const core::Object& o,
                          const core::Affine& world, double alpha) {
  switch (o.kind) {
    case core::Kind::Group:
      drawGroup(display, o, world, alpha);
      break;
    case core::Kind::Picture:
      drawPicture(o, world, alpha);
      break;
    case core::Kind::Rect:
      drawRect(o, world, alpha);
      break;
    case core::Kind::Circle:
      drawCircle(o, world, alpha);
      break;
    case core::Kind::Line:
      drawLine(o, world, alpha);
      break;
    case core::Kind::Text:
      drawText(o, world, alpha);
      break;
  }
}

void Renderer::drawGroup(const core::Display& display, const core::Object& g,
                         const core::Affine& world, double alpha) {
  const core::ChildList& children = g.children();
  for (std::size_t i = 0; i < children.size();) {
    const core::Object* child = display.get(children[i]);
    if (child && child->settled) {
      // A run of settled siblings, drawn as the draw cache draws one.
      std::size_t end = i + 1;
      while (end < children.size()) {
        const core::Object* c = display.get(children[end]);
        if (!c || !c->settled) break;
        ++end;
      }
      drawRunOf(display, g, i, end - i, world, alpha);
      i = end;
      continue;
    }
    if (child) drawObject(display, *child, world, alpha);
    ++i;
  }
}

void Renderer::drawRunOf(const core::Display& display, const core::Object& g, std::size_t first,
                         std::size_t count, const core::Affine& world, double alpha) {
  const core::ChildList& children = g.children();
  auto oneByOne = [&] {
    for (std::size_t k = first; k < first + count && k < children.size(); ++k) {
      if (const core::Object* m = display.get(children[k])) drawObject(display, *m, world, alpha);
    }
  };
  SDL_Color colour{};
  SDL_Rect box{};
  if (!oneColourRun(display, g, first, count, world, colour, box)) return oneByOne();
  box.x -= m_origin.x;
  box.y -= m_origin.y;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  const SDL_Rect all{0, 0, w, h};
  if (!SDL_IntersectRect(&box, &all, &box)) return;
  TargetSwitch into(m_renderer, m_clip,
                    m_runLayer.ensure(m_renderer, w, h) ? m_runLayer.texture : nullptr);
  if (!into.ok()) {
    into.back();
    return oneByOne();
  }
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m_renderer, colour.r, colour.g, colour.b, 0);
  SDL_RenderFillRect(m_renderer, &box);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  const bool inRun = m_inRun;
  m_inRun = true;
  oneByOne();
  m_inRun = inRun;
  into.back();
  SDL_SetTextureAlphaMod(m_runLayer.texture, 255);
  SDL_SetTextureColorMod(m_runLayer.texture, 255, 255, 255);
  SDL_RenderCopy(m_renderer, m_runLayer.texture, &box, &box);
}

void Renderer::drawRunMembers(const core::Display& display, const core::Object& g, std::size_t from,
                              std::size_t end, const core::Affine& world, double alpha,
                              SDL_Point origin) {
  const core::ChildList& children = g.children();
  // Lines as shapes, as a run drawn afresh draws them into its layer. Their
  // vertices are worked out in device pixels, as drawn afresh, and moved into
  // the texture's pixels only once on whole pixels: worked out in the
  // texture's, the float rounding of smaller numbers put a vertex near a
  // pixel's edge on the next pixel now and then.
  const bool inRun = m_inRun;
  const SDL_Point before = m_origin;
  m_inRun = true;
  m_origin = SDL_Point{before.x + origin.x, before.y + origin.y};
  for (std::size_t k = from; k < end; ++k) {
    if (const core::Object* m = display.get(children[k])) drawObject(display, *m, world, alpha);
  }
  m_origin = before;
  m_inRun = inRun;
}

void Renderer::flush(SDL_Texture* texture) {
  if (m_software) {
    // That renderer cuts vertices to whole pixels toward zero; rounded down
    // here, a shape moved by whole pixels lands exactly that much apart, left
    // of and above the output as well (the caches rely on it).
    snapToWholePixels(m_mesh.vertices);
  }
  if (m_origin.x != 0 || m_origin.y != 0) {
    const float ox = static_cast<float>(m_origin.x), oy = static_cast<float>(m_origin.y);
    for (SDL_Vertex& v : m_mesh.vertices) {
      v.position.x -= ox;
      v.position.y -= oy;
    }
  }
  m_mesh.draw(m_renderer, texture);
  // SDL queues every call until the target changes or the frame is presented:
  // a stroke of a million points would queue tens of millions of vertices in
  // one batch. Handed over in pieces, the queue stays small whatever is drawn.
  m_queuedVertices += m_mesh.vertices.size();
  if (m_queuedVertices >= kMaxQueuedVertices) {
    SDL_RenderFlush(m_renderer);
    m_queuedVertices = 0;
    ++m_flushes;
  }
  m_mesh.clear();
}

void Renderer::texturedBox(SDL_Texture* texture, const core::Object& o, const core::Affine& world,
                           SDL_Color colour, const Pictures::Drawn* crop) {
  const double hw = o.width() / 2, hh = o.height() / 2;
  if (isUpright(world)) {
    // Upright (maybe mirrored): a plain copy, which every renderer does fastest
    // (the software one blits instead of rasterising triangles).
    SDL_FRect dst = uprightRect(world, o.width(), o.height());
    if (crop && crop->cropped && crop->width > 0 && crop->height > 0) {
      // Drawn pixel for pixel, so the part lands on whole pixels, where the
      // whole picture would put those pixels.
      const float sx = dst.w / static_cast<float>(crop->width),
                  sy = dst.h / static_cast<float>(crop->height);
      dst = SDL_FRect{dst.x + static_cast<float>(crop->part.x) * sx,
                      dst.y + static_cast<float>(crop->part.y) * sy,
                      static_cast<float>(crop->part.w) * sx, static_cast<float>(crop->part.h) * sy};
    }
    const int flip =
        (world.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (world.d < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(texture, colour.a);
    // A picture without an alpha channel drawn fully opaque covers what lies
    // beneath: a plain copy gives the same pixels as blending, much faster on
    // the software renderer.
    Uint32 format = 0;
    const bool opaque = colour.a == 255 &&
                        SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 &&
                        !SDL_ISPIXELFORMAT_ALPHA(format);
    if (opaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    if (flip == 0 && m_software && m_soft.copyVisiblePart(texture, dst, colour, opaque, m_cuts)) {
      // Only what lands on the output was copied.
    } else if (flip == 0) {
      // The software renderer copies only the part that lands on the output;
      // its copy with a flip works through the whole picture.
      SDL_RenderCopyF(m_renderer, texture, nullptr, &dst);
    } else {
      SDL_RenderCopyExF(m_renderer, texture, nullptr, &dst, 0, nullptr,
                        static_cast<SDL_RendererFlip>(flip));
    }
    if (opaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return;
  }
  const Vec corners[4] = {apply(world, -hw, -hh), apply(world, hw, -hh), apply(world, hw, hh),
                          apply(world, -hw, hh)};
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  m_mesh.texturedQuad(corners, colour);
  flush(texture);
}

bool Renderer::opaquePicture(const core::Object& o, const core::Affine& world, double alpha,
                             SDL_FRect& rect) {
  if (o.kind != core::Kind::Picture || o.path().empty() || !(o.width() > 0) || !(o.height() > 0)) {
    return false;
  }
  if (!isUpright(world)) return false;
  if (toSdl(o.tint(), alpha).a != 255) return false;
  const Pictures::Need need = pictureNeed(o, world);
  const Pictures::Drawn drawn = m_pictures.texture(o.path(), m_scale, &need);
  Uint32 format = 0;
  if (!drawn.texture || drawn.placeholder ||
      SDL_QueryTexture(drawn.texture, &format, nullptr, nullptr, nullptr) != 0 ||
      SDL_ISPIXELFORMAT_ALPHA(format)) {
    return false;
  }
  rect = uprightRect(world, o.width(), o.height());
  return true;
}

Pictures::Need Renderer::pictureNeed(const core::Object& o, const core::Affine& world) const {
  Pictures::Need need;  // the whole, drawn at no particular size
  if (!isUpright(world) || world.a < 0 || world.d < 0) {
    return need;
  }
  const SDL_FRect dst = uprightRect(world, o.width(), o.height());
  if (!(dst.w > 0) || !(dst.h > 0)) return need;
  // The whole output, not a clip: a clip comes and goes.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
  need.left = std::clamp((0 - static_cast<double>(dst.x)) / dst.w, 0.0, 1.0);
  need.top = std::clamp((0 - static_cast<double>(dst.y)) / dst.h, 0.0, 1.0);
  need.right = std::clamp((outW - static_cast<double>(dst.x)) / dst.w, 0.0, 1.0);
  need.bottom = std::clamp((outH - static_cast<double>(dst.y)) / dst.h, 0.0, 1.0);
  need.drawnW = dst.w;
  need.drawnH = dst.h;
  need.wholePixels = dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y);
  return need;
}

void Renderer::drawPicture(const core::Object& o, const core::Affine& world, double alpha) {
  // A screen capture (no path) shows nothing: the capture is in the photo library.
  if (o.path().empty() || !(o.width() > 0) || !(o.height() > 0)) return;
  const Pictures::Need need = pictureNeed(o, world);
  Pictures::Drawn drawn = m_pictures.texture(o.path(), m_scale, &need);
  if (!drawn.texture) return;
  texturedBox(drawn.texture, o, world, toSdl(o.tint(), alpha), &drawn);
}

// What a rectangle shows, in its own units: its size, corner, border and
// colours (the fill's at a height, for a gradient).
struct Renderer::RectLook {
  const core::Object& o;
  double alpha;
  double w, h, radius, stroke;
  bool filled, stroked;
  SDL_Color strokeColour;

  RectLook(const core::Object& obj, double opacity, double unit)
      : o(obj),
        alpha(opacity),
        w(std::max(0.0, obj.width())),
        h(std::max(0.0, obj.height())),
        radius(std::clamp(obj.cornerRadius(), 0.0, std::min(w, h) / 2)),
        stroke(std::max(0.0, obj.strokeWidth())),
        filled(w > 0 && h > 0 && (obj.fill().a > 0 || (obj.gradient() && obj.fill2().a > 0))),
        stroked(stroke > 0 && obj.strokeColor().a > 0),
        strokeColour(toSdl(obj.strokeColor(), opacity * std::min(1.0, stroke * unit))) {}

  SDL_Color colourAt(double localY) const {
    const double t = o.gradient() && h > 0 ? std::clamp(localY / h + 0.5, 0.0, 1.0) : 0;
    return toSdl(o.gradient() ? mix(o.fill(), o.fill2(), t) : o.fill(), alpha);
  }
};

void Renderer::drawRect(const core::Object& o, const core::Affine& world, double alpha) {
  const double unit = lengthScale(world);
  const RectLook look(o, alpha, unit);
  // Square corners along the pixel grid need no fringe: plain quads keep their
  // edges crisp (the backdrop, panels, bands).
  if (look.radius == 0 && isUpright(world)) {
    drawSquareRect(look, world);
  } else {
    drawRoundedRect(look, world, unit);
  }
}

void Renderer::drawSquareRect(const RectLook& look, const core::Affine& world) {
  const double w = look.w, h = look.h, stroke = look.stroke;
  auto box = [&](double x0, double y0, double x1, double y1, const SDL_Color* colours) {
    const Vec corners[4] = {apply(world, x0, y0), apply(world, x1, y0), apply(world, x1, y1),
                            apply(world, x0, y1)};
    m_mesh.fillQuad(corners, colours);
  };
  if (look.filled && look.o.gradient() && m_software) {
    m_soft.gradientRows(apply(world, -w / 2, -h / 2), apply(world, w / 2, h / 2),
                        [&](double t) { return look.colourAt((t - 0.5) * h); });
  } else if (look.filled) {
    const SDL_Color top = look.colourAt(-h / 2), bottom = look.colourAt(h / 2);
    const SDL_Color colours[4] = {top, top, bottom, bottom};
    box(-w / 2, -h / 2, w / 2, h / 2, colours);
  }
  if (look.stroked) {
    const SDL_Color& sc = look.strokeColour;
    const SDL_Color c[4] = {sc, sc, sc, sc};
    const double ox = w / 2 + stroke / 2, oy = h / 2 + stroke / 2;
    const double ix = w / 2 - stroke / 2, iy = h / 2 - stroke / 2;
    if (ix > 0 && iy > 0) {
      box(-ox, -oy, ox, -iy, c);  // top
      box(-ox, iy, ox, oy, c);    // bottom
      box(-ox, -iy, -ix, iy, c);  // left
      box(ix, -iy, ox, iy, c);    // right
    } else {
      box(-ox, -oy, ox, oy, c);
    }
  }
  flush();
}

void Renderer::drawRoundedRect(const RectLook& look, const core::Affine& world, double unit) {
  const double w = look.w, h = look.h, radius = look.radius, stroke = look.stroke;
  const int segments = circleSegments(static_cast<float>((radius + stroke / 2) * unit));
  if (look.filled) {
    std::vector<Vec> local = roundedRectOutline(static_cast<float>(w), static_cast<float>(h),
                                                static_cast<float>(radius), segments);
    std::vector<Vec> device(local.size());
    std::vector<SDL_Color> colours(local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
      device[i] = apply(world, local[i].x, local[i].y);
      colours[i] = look.colourAt(local[i].y);
    }
    m_mesh.fillConvex(device, colours, look.colourAt(0));
    flush();
  }
  if (!look.stroked || !(w + stroke > 0) || !(h + stroke > 0)) return;
  // The border is centred on the rectangle's edge, over the fill.
  auto outline = [&](double ow, double oh, double r) {
    std::vector<Vec> pts = roundedRectOutline(static_cast<float>(ow), static_cast<float>(oh),
                                              static_cast<float>(r), segments);
    for (Vec& p : pts) p = apply(world, p.x, p.y);
    return pts;
  };
  std::vector<Vec> outer = outline(w + stroke, h + stroke, radius + stroke / 2);
  if (w - stroke > 0 && h - stroke > 0) {
    m_mesh.ring(outer, outline(w - stroke, h - stroke, std::max(0.0, radius - stroke / 2)),
                look.strokeColour);
  } else {
    m_mesh.fillConvex(outer, std::vector<SDL_Color>(outer.size(), look.strokeColour),
                      look.strokeColour);
  }
  flush();
}

void Renderer::drawCircle(const core::Object& o, const core::Affine& world, double alpha) {
  const double r = std::max(0.0, o.radius());
  const double unit = lengthScale(world);
  const double stroke = std::max(0.0, o.strokeWidth());
  const int segments = circleSegments(static_cast<float>((r + stroke / 2) * unit));
  auto outline = [&](double radius, std::vector<Vec>& pts) {
    circleOutline(static_cast<float>(radius), segments, pts);
    for (Vec& p : pts) p = apply(world, p.x, p.y);
  };
  if (r > 0 && o.fill().a > 0) {
    outline(r, m_outline);
    m_mesh.fillConvex(m_outline, {}, toSdl(o.fill(), alpha));
    flush();
  }
  if (stroke > 0 && o.strokeColor().a > 0) {
    SDL_Color c = toSdl(o.strokeColor(), alpha * std::min(1.0, stroke * unit));
    outline(r + stroke / 2, m_outline);
    if (r - stroke / 2 > 0) {
      outline(r - stroke / 2, m_outline2);
      m_mesh.ring(m_outline, m_outline2, c);
    } else {
      m_mesh.fillConvex(m_outline, {}, c);
    }
    flush();
  }
}

void Renderer::drawLine(const core::Object& o, const core::Affine& world, double alpha) {
  if (o.points().empty() || !(o.strokeWidth() > 0)) return;
  std::vector<Vec>& pts = m_outline;
  pts.resize(o.points().size());
  for (std::size_t i = 0; i < pts.size(); ++i)
    pts[i] = apply(world, o.points()[i].x, o.points()[i].y);
  const float width = static_cast<float>(o.strokeWidth() * lengthScale(world));
  SDL_Color colour = toSdl(o.strokeColor(), alpha);
  if (colour.a == 0) return;
  if (colour.a < 255 && pts.size() > 2) {
    // The segments of a bent line overlap at the bends; drawn opaque into a layer
    // and composited once, a translucent line keeps one even tone.
    SDL_Color opaque = colour;
    opaque.a = 255;
    m_mesh.polyline(pts, width, opaque, m_software ? 32.f : 0.f);
    drawLayered(colour.a);
    return;
  }
  // A long slanted straight line on the software renderer: from a raster of it
  // with the cuts, drawn as that raster is made without (not into a run's
  // layer or texture, where it is drawn as shapes, as a run drawn afresh
  // draws it).
  if (pts.size() == 2 && m_software && !m_inRun) {
    if (m_cuts ? m_soft.drawLineSprite(pts[0], pts[1], width, colour)
               : m_soft.drawLineWritten(pts[0], pts[1], width, colour, m_layer)) {
      return;
    }
  }
  // The software renderer tests every pixel of a triangle's bounding box: a
  // long slanted line (a guide across the window) is built from short pieces.
  m_mesh.polyline(pts, width, colour, m_software ? 32.f : 0.f);
  flush();
}

void Renderer::drawText(const core::Object& o, const core::Affine& world, double alpha) {
  if (o.text().empty() || !(o.fontSize() > 0) || !(o.width() > 0) || !(o.height() > 0)) return;
  // Rasterised at the size the box is shown at, along each of its axes: the
  // letterbox, the scale of the groups above it (the zoom) and a box resized
  // from the text's own size all count, so the raster is copied about pixel for
  // pixel. A box stretched to another aspect gets glyphs stretched to match.
  const core::Size natural = o.measured();
  const double axisX = std::hypot(world.a, world.b), axisY = std::hypot(world.c, world.d);
  const double shownW = o.width() * axisX, shownH = o.height() * axisY;
  double emX = o.fontSize() * (natural.width > 0 ? shownW / natural.width : axisX);
  double emY = o.fontSize() * (natural.height > 0 ? shownH / natural.height : axisY);
  // Limits against the frame's output, whatever target a cache draws into.
  const int outW = m_screenW, outH = m_screenH;
  if (outW <= 0 || outH <= 0 || !(shownW > 0) || !(shownH > 0)) return;
  // No text is rasterised at more than the screen's pixels: a tall one only in
  // the lines on the screen (below), and one that would still take more pixels
  // than the screen has, or be wider than a texture, at a smaller size, stretched.
  const double screenPixels = static_cast<double>(outW) * outH;
  const double rasterPixels = shownW * std::min(shownH, static_cast<double>(outH));
  double cap = rasterPixels > screenPixels ? std::sqrt(screenPixels / rasterPixels) : 1;
  cap = std::min(cap, kMaxTextWidth / shownW);
  // Nor is a single glyph made larger than the screen.
  cap = std::min({cap, outW / emX, outH / emY});
  emX *= cap;
  emY *= cap;
  if (!std::isfinite(emX) || !std::isfinite(emY)) return;
  Fonts::Sizing sizing;
  sizing.emHeight = static_cast<int>(std::lround(emY * Fonts::kEmSteps));
  sizing.emWidth = static_cast<int>(std::lround(emX * Fonts::kEmSteps));
  if (sizing.emHeight < Fonts::kEmSteps / 2 || sizing.emWidth <= 0) return;
  sizing.maxHeight = outH;
  // The part of the box's height that lies on the target drawn into (upright
  // boxes; a turned one asks for its middle): the output, or a cache's texture,
  // which may reach beyond it (a text there below the screen's height is
  // drawn there too).
  int targetW = 0, targetH = 0;
  SDL_GetRendererOutputSize(m_renderer, &targetW, &targetH);
  if (isUpright(world)) {
    // Target y of a fraction f of the box's height (0 top, 1 bottom).
    const double y0 = world.ty - world.d * o.height() / 2, span = world.d * o.height();
    const double f0 = (0 - y0) / span, f1 = (targetH - y0) / span;
    sizing.top = std::max(0.0, std::min(f0, f1));
    sizing.bottom = std::min(1.0, std::max(f0, f1));
    if (!(sizing.bottom > sizing.top)) return;  // wholly above or below the output
  } else {
    sizing.top = sizing.bottom = 0.5;
  }
  Fonts::Raster r = m_fonts.raster(o.text(), o.font(), o.fontSize(), o.wrapWidth(), sizing);
  if (!r.texture) return;
  if (r.top > 0 || r.bottom < 1) {
    m_partText = true;
    // Only a band of the box is rasterised: map the raster onto that band.
    const double y0 = o.height() * (r.top - 0.5), y1 = o.height() * (r.bottom - 0.5);
    const core::Affine band =
        world * core::Affine{1, 0, 0, (y1 - y0) / o.height(), 0, (y0 + y1) / 2};
    texturedBox(r.texture, o, band, toSdl(o.textColor(), alpha));
    return;
  }
  texturedBox(r.texture, o, world, toSdl(o.textColor(), alpha));
}

void Renderer::drawLayered(Uint8 alpha) {
  SDL_Rect box;
  if (!m_mesh.bounds(box)) return;
  box.x -= m_origin.x;
  box.y -= m_origin.y;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  SDL_Rect all{0, 0, w, h};
  if (!SDL_IntersectRect(&box, &all, &box)) {
    m_mesh.clear();
    return;
  }
  TargetSwitch into(m_renderer, m_clip,
                    m_layer.ensure(m_renderer, w, h) ? m_layer.texture : nullptr);
  if (!into.ok()) {
    // No layer: draw straight through (bends show darker, nothing is lost).
    for (SDL_Vertex& v : m_mesh.vertices) {
      v.color.a = static_cast<Uint8>(v.color.a * alpha / 255);
    }
    into.back();
    flush();
    return;
  }
  // The layer is cleared to the line's own colour at zero opacity, so that the
  // fringe keeps the colour and only its opacity fades.
  const SDL_Color c = m_mesh.vertices.front().color;
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, 0);
  SDL_RenderFillRect(m_renderer, &box);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  flush();
  into.back();
  SDL_SetTextureBlendMode(m_layer.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(m_layer.texture, alpha);
  SDL_RenderCopy(m_renderer, m_layer.texture, &box, &box);
}

}  // namespace sdl2
