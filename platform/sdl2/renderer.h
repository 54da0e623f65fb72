// The display renderer: walks the display tree from the stage and draws every
// object kind on an SDL_Renderer, into whatever target is current (the frame
// texture in the app). Groups draw their children first to last; transforms
// compose down the tree and opacity multiplies; hidden objects and everything
// inside them are skipped. Shapes are tessellated (mesh.h) and drawn with
// SDL_RenderGeometry; pictures and text are textured quads, so rotation and
// scale of any object are exact.
//
// A group is drawn by drawGroup(), the one place a later cache of a group's
// finished drawing (a texture kept while the group's children are unchanged)
// plugs in; layers (drawLayered) already render a mesh into a scratch target and
// composite it, which such a cache builds on.
//
// Limits: text is rasterised at its font size times the letterbox scale, not at
// a zoom applied by the app's groups (zoomed text is scaled up from that raster).
// Untextured geometry relies on the renderer's draw blend mode being BLEND,
// which draw() sets.
#pragma once

#include <SDL.h>

#include <functional>

#include "content_area.h"
#include "display/display.h"
#include "fonts.h"
#include "mesh.h"
#include "pictures.h"

namespace sdl2 {

class Renderer {
 public:
  Renderer(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the tree under the display's stage, with content coordinates mapped to
  // device pixels by `box`, over what the current target holds.
  void draw(const core::Display& display, const core::Letterbox& box);

  // Draws one object — for a group, everything in it. `toDevice` maps the
  // coordinates the object is placed in to device pixels; `alpha` is the opacity
  // it inherits.
  void drawObject(const core::Display& display, const core::Object& o, const core::Affine& toDevice,
                  double alpha);

  // Device pixels per content unit of the frame being drawn (picks picture
  // variants and text raster sizes).
  double scale() const { return m_scale; }

  // Triangles handed to SDL in the last draw(), for benchmarks and tests.
  std::size_t trianglesLastFrame() const { return m_triangles; }

 private:
  void drawGroup(const core::Display& display, const core::Object& g, const core::Affine& world,
                 double alpha);
  void drawPicture(const core::Object& o, const core::Affine& world, double alpha);
  void drawRect(const core::Object& o, const core::Affine& world, double alpha);
  void drawCircle(const core::Object& o, const core::Affine& world, double alpha);
  void drawLine(const core::Object& o, const core::Affine& world, double alpha);
  void drawText(const core::Object& o, const core::Affine& world, double alpha);
  void texturedBox(SDL_Texture* texture, const core::Object& o, const core::Affine& world,
                   SDL_Color colour);
  void flush(SDL_Texture* texture = nullptr);
  // An upright vertical gradient as solid rows (the software renderer's fast
  // path); colourAt maps a fraction of the height (0 top, 1 bottom) to a colour.
  void gradientRows(Vec top, Vec bottom, const std::function<SDL_Color(double)>& colourAt);
  // Draws m_mesh (built opaque) into a scratch target and composites it with
  // `alpha`, so that overlapping triangles do not add up.
  void drawLayered(Uint8 alpha);

  SDL_Renderer* m_renderer;
  bool m_software = false;  // SDL's software renderer: some shapes take its fast paths
  Pictures& m_pictures;
  Fonts& m_fonts;
  Mesh m_mesh;
  double m_scale = 1;
  std::size_t m_triangles = 0;
  SDL_Texture* m_layer = nullptr;
  int m_layerW = 0;
  int m_layerH = 0;
};

}  // namespace sdl2
