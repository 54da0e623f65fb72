// Tessellation of shapes into triangles with a one-pixel antialiasing fringe.
// See mesh.h for the conventions; everything here is plain geometry.
#include "mesh.h"

#include <algorithm>
#include <cmath>

namespace sdl2 {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSame = 1e-3f;  // points closer than this count as one

Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, float s) {
  return {a.x * s, a.y * s};
}
float dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
float cross(Vec a, Vec b) {
  return a.x * b.y - a.y * b.x;
}
float length(Vec a) {
  return std::sqrt(dot(a, a));
}
Vec unit(Vec a) {
  float l = length(a);
  return l > 0 ? a * (1 / l) : Vec{};
}
bool same(Vec a, Vec b) {
  return std::abs(a.x - b.x) < kSame && std::abs(a.y - b.y) < kSame;
}

SDL_Color transparent(SDL_Color c) {
  return {c.r, c.g, c.b, 0};
}

// +1 when the outline turns counter-clockwise in a y-up frame, else -1; the
// outward normal of edge e is then (e.y, -e.x) times this sign.
float windingSign(const std::vector<Vec>& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vec& a = p[i];
    const Vec& b = p[(i + 1) % p.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area >= 0 ? 1.f : -1.f;
}

// Each point of a closed outline moved `d` pixels along its outward mitred
// normal (inward when d < 0), into `out`. Repeated points move like their
// neighbours.
void offsetLoop(const std::vector<Vec>& p, float d, std::vector<Vec>& out) {
  const std::size_t n = p.size();
  if (n < 3) {
    out = p;
    return;
  }
  out.resize(n);
  const float sign = windingSign(p);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
    for (std::size_t k = 0; k < n && same(p[prev], p[i]); ++k) prev = (prev + n - 1) % n;
    for (std::size_t k = 0; k < n && same(p[next], p[i]); ++k) next = (next + 1) % n;
    Vec e1 = unit(p[i] - p[prev]), e2 = unit(p[next] - p[i]);
    Vec n1 = Vec{e1.y, -e1.x} * sign, n2 = Vec{e2.y, -e2.x} * sign;
    Vec m = n1 + n2;
    float ml = length(m);
    m = ml > 1e-6f ? m * (1 / ml) : n1;
    float cosHalf = std::max(dot(m, n1), 0.25f);  // caps the miter at sharp corners
    out[i] = p[i] + m * (d / cosHalf);
  }
}

}  // namespace

SDL_Color withAlpha(SDL_Color c, float alphaScale) {
  float a = std::clamp(c.a * alphaScale, 0.f, 255.f);
  return {c.r, c.g, c.b, static_cast<Uint8>(std::lround(a))};
}

int circleSegments(float radius) {
  if (!(radius > 0.25f)) return 12;
  float step = 2 * std::acos(std::max(-1.f, 1 - 0.25f / radius));
  int n = static_cast<int>(std::ceil(2 * kPi / step));
  return std::clamp(n, 12, 256);
}

std::vector<Vec> roundedRectOutline(float width, float height, float radius, int segments) {
  float hw = width / 2, hh = height / 2;
  float r = std::clamp(radius, 0.f, std::min(hw, hh));
  int k = std::max(1, segments / 4);
  std::vector<Vec> out;
  out.reserve(4 * (k + 1));
  // Corners clockwise on screen from the top right; each arc has k + 1 points so
  // that outlines with different radii have the same count (ring() pairs them).
  const Vec centres[4] = {
      {hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
  for (int c = 0; c < 4; ++c) {
    float start = -kPi / 2 + c * kPi / 2;
    for (int i = 0; i <= k; ++i) {
      float a = start + (kPi / 2) * i / k;
      out.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
    }
  }
  return out;
}

void circleOutline(float radius, int segments, std::vector<Vec>& out) {
  out.resize(static_cast<std::size_t>(std::max(segments, 0)));
  for (int i = 0; i < segments; ++i) {
    float a = 2 * kPi * i / segments;
    out[i] = {radius * std::cos(a), radius * std::sin(a)};
  }
}

std::vector<Vec> circleOutline(float radius, int segments) {
  std::vector<Vec> out;
  circleOutline(radius, segments, out);
  return out;
}

void Mesh::clear() {
  vertices.clear();
  indices.clear();
}

int Mesh::add(Vec p, SDL_Color c, Vec uv) {
  vertices.push_back(SDL_Vertex{{p.x, p.y}, c, {uv.x, uv.y}});
  return static_cast<int>(vertices.size()) - 1;
}

void Mesh::tri(int a, int b, int c) {
  indices.insert(indices.end(), {a, b, c});
}

void Mesh::quad(int a, int b, int c, int d) {
  tri(a, b, c);
  tri(a, c, d);
}

void Mesh::fillConvex(const std::vector<Vec>& outline, const std::vector<SDL_Color>& colours,
                      SDL_Color centre) {
  std::vector<Vec>& p = m_points;
  std::vector<SDL_Color>& col = m_colours;
  p.clear();
  col.clear();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (!p.empty() && same(p.back(), outline[i])) continue;
    p.push_back(outline[i]);
    col.push_back(i < colours.size() ? colours[i] : centre);
  }
  while (p.size() > 1 && same(p.front(), p.back())) {
    p.pop_back();
    col.pop_back();
  }
  const std::size_t n = p.size();
  if (n < 3) return;

  Vec c{};
  for (const Vec& v : p) c = c + v;
  c = c * (1.f / n);
  // A shape thinner than a pixel keeps a solid core of half its inradius.
  const float sign = windingSign(p);
  float inradius = 1e9f;
  for (std::size_t i = 0; i < n; ++i) {
    Vec e = unit(p[(i + 1) % n] - p[i]);
    Vec outward = Vec{e.y, -e.x} * sign;
    inradius = std::min(inradius, dot(p[i] - c, outward));
  }
  if (!(inradius > 0)) return;
  const float inset = std::min(0.5f, inradius / 2);
  std::vector<Vec>& inner = m_inner;
  std::vector<Vec>& outer = m_outer;
  offsetLoop(p, -inset, inner);
  offsetLoop(p, 0.5f, outer);

  int centreIndex = add(c, centre);
  int first = static_cast<int>(vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    add(inner[i], col[i]);
    add(outer[i], transparent(col[i]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    int in0 = first + 2 * static_cast<int>(i), out0 = in0 + 1;
    int in1 = first + 2 * static_cast<int>((i + 1) % n), out1 = in1 + 1;
    tri(centreIndex, in0, in1);
    quad(in0, out0, out1, in1);
  }
}

void Mesh::ring(const std::vector<Vec>& outer, const std::vector<Vec>& inner, SDL_Color colour) {
  const std::size_t n = outer.size();
  if (n < 3 || inner.size() != n) return;
  float thickness = 1e9f;
  for (std::size_t i = 0; i < n; ++i) thickness = std::min(thickness, length(outer[i] - inner[i]));
  float h = std::min(0.5f, thickness / 4);
  std::vector<Vec>&oIn = m_inner, &oOut = m_outer, &iIn = m_innerIn, &iOut = m_innerOut;
  offsetLoop(outer, -h, oIn);
  offsetLoop(outer, 0.5f, oOut);
  offsetLoop(inner, h, iIn);
  offsetLoop(inner, -0.5f, iOut);
  int first = static_cast<int>(vertices.size());
  const SDL_Color clear = transparent(colour);
  for (std::size_t i = 0; i < n; ++i) {
    add(oIn[i], colour);
    add(oOut[i], clear);
    add(iIn[i], colour);
    add(iOut[i], clear);
  }
  for (std::size_t i = 0; i < n; ++i) {
    int a = first + 4 * static_cast<int>(i), b = first + 4 * static_cast<int>((i + 1) % n);
    quad(a, b, b + 2, a + 2);          // body
    quad(a, a + 1, b + 1, b);          // outer fringe
    quad(a + 2, b + 2, b + 3, a + 3);  // inner fringe
  }
}

void Mesh::arc(Vec centre, float radius, float from, float to, SDL_Color colour) {
  const float inner = std::max(0.f, radius - 0.5f), outer = radius + 0.5f;
  const float step = 2 * kPi / circleSegments(radius);
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / step)));
  const SDL_Color clear = transparent(colour);
  int c = add(centre, colour);
  int prevIn = -1, prevOut = -1;
  for (int k = 0; k <= steps; ++k) {
    float a = from + (to - from) * k / steps;
    Vec dir{std::cos(a), std::sin(a)};
    int in = add(centre + dir * inner, colour);
    int out = add(centre + dir * outer, clear);
    if (k > 0) {
      tri(c, prevIn, in);
      quad(prevIn, prevOut, out, in);
    }
    prevIn = in;
    prevOut = out;
  }
}

void Mesh::cap(int startIn, int startOut, int endIn, int endOut, Vec centre, float radius,
               float from, SDL_Color colour) {
  // Half a disc from `from` on, around `centre`, starting and ending on the
  // given vertices: a triangle fan from its first inner point, so that it
  // meets the segment along the very edge the segment ends on (a fan from
  // the centre meets it along two edges through the centre, which rounding
  // to whole pixels can move apart, covering a pixel twice).
  const float inner = std::max(0.f, radius - 0.5f), outer = radius + 0.5f;
  const float step = 2 * kPi / circleSegments(radius);
  const int steps = std::max(2, static_cast<int>(std::ceil(kPi / step)));
  const SDL_Color clear = transparent(colour);
  int prevIn = startIn, prevOut = startOut, last = -1;
  for (int k = 1; k <= steps; ++k) {
    int in = endIn, out = endOut;
    if (k < steps) {
      const float a = from + kPi * static_cast<float>(k) / static_cast<float>(steps);
      const Vec dir{std::cos(a), std::sin(a)};
      in = add(centre + dir * inner, colour);
      out = add(centre + dir * outer, clear);
    }
    quad(prevIn, prevOut, out, in);
    if (last >= 0) tri(startIn, last, in);
    last = in;
    prevIn = in;
    prevOut = out;
  }
}

void Mesh::polyline(const std::vector<Vec>& points, float width, SDL_Color colour, float piece) {
  if (!(width > 0)) return;
  if (width < 1) {
    colour = withAlpha(colour, width);
    width = 1;
  }
  std::vector<Vec>& p = m_innerIn;  // fillConvex, for a dot, needs the others
  p.clear();
  for (const Vec& v : points) {
    if (p.empty() || length(v - p.back()) > 0.01f) p.push_back(v);
  }
  if (p.empty()) return;
  const float h = width / 2;
  if (p.size() == 1) {
    circleOutline(h, circleSegments(h), m_dot);
    for (Vec& v : m_dot) v = v + p[0];
    fillConvex(m_dot, {}, colour);
    return;
  }
  for (std::size_t i = 0; i + 1 < p.size(); ++i) polylineSegment(p, i, h, colour, piece);
}

void Mesh::polylineSegment(const std::vector<Vec>& p, std::size_t i, float h, SDL_Color colour,
                           float piece) {
  const float body = std::max(0.f, h - 0.5f), edge = h + 0.5f;
  const SDL_Color clear = transparent(colour);
  auto angleOf = [](Vec v) { return std::atan2(v.y, v.x); };
  Vec d = unit(p[i + 1] - p[i]);
  Vec n{-d.y, d.x};
  const Vec along = p[i + 1] - p[i];
  int pieces = 1;
  if (piece > 0) {
    const float span = std::sqrt(std::abs(along.x * along.y));
    pieces = static_cast<int>(std::min(1024.f, std::ceil(span / piece)));
    pieces = std::max(pieces, 1);
  }
  // Across the line at each end of each piece: the fringe's outer edge, the
  // body's edge, on either side; pieces share the corners between them.
  int a = add(p[i] + n * body, colour), e = add(p[i] - n * body, colour);
  int ao = add(p[i] + n * edge, clear), eo = add(p[i] - n * edge, clear);
  const int a0 = a, e0 = e, ao0 = ao, eo0 = eo;
  for (int k = 1; k <= pieces; ++k) {
    const Vec q = k == pieces ? p[i + 1] : p[i] + along * (static_cast<float>(k) / pieces);
    const int b = add(q + n * body, colour), c = add(q - n * body, colour);
    const int bo = add(q + n * edge, clear), co = add(q - n * edge, clear);
    if (body > 0) quad(a, b, c, e);
    quad(a, ao, bo, b);
    quad(e, c, co, eo);
    a = b;
    e = c;
    ao = bo;
    eo = co;
  }

  // Round ends on the segment's own end vertices.
  if (i == 0) cap(a0, ao0, e0, eo0, p[i], h, angleOf(n), colour);
  if (i + 2 == p.size()) cap(e, eo, a, ao, p[i + 1], h, angleOf(n * -1), colour);
  if (i + 2 < p.size()) {
    // The outer side of the bend at p[i + 1] gets a wedge of a disc; the inner
    // side is covered by the two segments' overlap.
    Vec d2 = unit(p[i + 2] - p[i + 1]);
    Vec n2{-d2.y, d2.x};
    float turn = std::atan2(cross(d, d2), dot(d, d2));
    if (std::abs(turn) > 1e-3f) {
      float s = turn > 0 ? -1.f : 1.f;
      float from = angleOf(n * s);
      float delta = std::atan2(cross(n * s, n2 * s), dot(n * s, n2 * s));
      arc(p[i + 1], h, from, from + delta, colour);
    }
  }
}

void Mesh::fillQuad(const Vec corners[4], const SDL_Color colours[4]) {
  int first = static_cast<int>(vertices.size());
  for (int i = 0; i < 4; ++i) add(corners[i], colours[i]);
  quad(first, first + 1, first + 2, first + 3);
}

void Mesh::texturedQuad(const Vec corners[4], SDL_Color colour) {
  const Vec uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  int first = static_cast<int>(vertices.size());
  for (int i = 0; i < 4; ++i) add(corners[i], colour, uv[i]);
  quad(first, first + 1, first + 2, first + 3);
}

void Mesh::draw(SDL_Renderer* renderer, SDL_Texture* texture) const {
  if (indices.empty()) return;
  SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

bool Mesh::bounds(SDL_Rect& out) const {
  if (vertices.empty()) return false;
  float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
  for (const SDL_Vertex& v : vertices) {
    x0 = std::min(x0, v.position.x);
    x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y);
    y1 = std::max(y1, v.position.y);
  }
  out.x = static_cast<int>(std::floor(x0));
  out.y = static_cast<int>(std::floor(y0));
  out.w = static_cast<int>(std::ceil(x1)) - out.x + 1;
  out.h = static_cast<int>(std::ceil(y1)) - out.y + 1;
  return true;
}

}  // namespace sdl2
