// Tessellation of the display's shapes into SDL_RenderGeometry triangles, in
// device pixels. Every outline gets a one-pixel alpha fringe centred on the true
// edge (the solid part stops half a pixel inside, the colour fades to nothing half
// a pixel outside), which antialiases curves and slanted edges and leaves edges
// on whole pixels crisp.
//
// Limits: shapes are filled as convex outlines (every display shape is convex);
// a polyline's segments overlap on the inside of each bend, which is invisible
// for opaque colours only — the renderer draws translucent polylines through a
// layer. SDL's software renderer snaps vertices to whole pixels, so there the
// fringe softens edges but may sit up to a pixel off; the GPU renderers place it
// exactly. Nothing here touches a renderer except draw().
#pragma once

#include <SDL.h>

#include <vector>

namespace sdl2 {

struct Vec {
  float x = 0;
  float y = 0;
};

class Mesh {
 public:
  void clear();
  bool empty() const { return indices.empty(); }

  // A convex outline (either winding) filled with per-point colours; `centre` is
  // the colour at the centroid and of every point past the end of `colours` (all
  // of them when it is empty). Repeated points are skipped; fewer than three
  // distinct points draw nothing.
  void fillConvex(const std::vector<Vec>& outline, const std::vector<SDL_Color>& colours,
                  SDL_Color centre);

  // The band between two closed outlines of the same point count (an outer one
  // and the inner one inside it), in one colour, fringed on both sides.
  void ring(const std::vector<Vec>& outer, const std::vector<Vec>& inner, SDL_Color colour);

  // A line through `points` of `width` pixels with round ends and round outer
  // bends. A width under a pixel is drawn one pixel wide with the alpha scaled
  // down; a line whose points all coincide is a dot.
  // `piece` > 0 builds each slanted segment from pieces about that many pixels
  // across, end to end with shared corners: the same shape, for a rasteriser
  // that tests every pixel of each triangle's bounding box.
  void polyline(const std::vector<Vec>& points, float width, SDL_Color colour, float piece = 0);

  // A quad without fringe (for edges that lie along the pixel grid), corners in
  // order around it, each with its colour.
  void fillQuad(const Vec corners[4], const SDL_Color colours[4]);

  // A textured quad: corners in order top-left, top-right, bottom-right,
  // bottom-left, each mapped to that corner of the texture.
  void texturedQuad(const Vec corners[4], SDL_Color colour);

  // Renders the triangles (with `texture`, or untextured) and keeps them.
  void draw(SDL_Renderer* renderer, SDL_Texture* texture = nullptr) const;

  // The bounding box of the vertices, in whole pixels; false when empty.
  bool bounds(SDL_Rect& out) const;

  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

 private:
  // Scratch outlines, kept between calls so that building shapes allocates
  // only while the largest shape so far grows.
  std::vector<Vec> m_points, m_inner, m_outer, m_innerIn, m_innerOut, m_dot;
  std::vector<SDL_Color> m_colours;

  int add(Vec p, SDL_Color c, Vec uv = {});
  void tri(int a, int b, int c);
  void quad(int a, int b, int c, int d);  // a-b-c-d around the quad
  // The segment from p[i] to p[i + 1] of a polyline of half width h: its
  // body and fringe in `piece`-long pieces, a round cap at an end, the wedge
  // of the bend at p[i + 1].
  void polylineSegment(const std::vector<Vec>& p, std::size_t i, float h, SDL_Color colour,
                       float piece);
  void arc(Vec centre, float radius, float from, float to, SDL_Color colour);
  // A round end: half a disc of `radius` from angle `from` on, fringed, from
  // the inner and outer vertices where it starts to those where it ends.
  void cap(int startIn, int startOut, int endIn, int endOut, Vec centre, float radius, float from,
           SDL_Color colour);
};

// Outline points of shapes in their own coordinates, for the caller to transform.
// `segments` is the number of steps for a full turn of a circle.
std::vector<Vec> roundedRectOutline(float width, float height, float radius, int segments);
std::vector<Vec> circleOutline(float radius, int segments);
void circleOutline(float radius, int segments, std::vector<Vec>& out);

// Steps for a full circle of `radius` device pixels, so that the chord never
// strays more than a quarter of a pixel from the arc (between 12 and 256).
int circleSegments(float radius);

SDL_Color withAlpha(SDL_Color c, float alphaScale);

}  // namespace sdl2
