// The display renderer: walks the display tree from the stage and draws every
// object kind on an SDL_Renderer, into whatever target is current (the frame
// texture in the app). Groups draw their children first to last; transforms
// compose down the tree and opacity multiplies; hidden objects and everything
// inside them are skipped. Shapes are tessellated (mesh.h) and drawn with
// SDL_RenderGeometry; pictures and text are textured quads, so rotation and
// scale of any object are exact.
//
// Finished work is drawn from caches, so that a frame costs about the same with
// a large sketch as with none (draw_cache.h has the rules):
// - each run of consecutive settled siblings (core::Object::settled: finished
//   strokes, committed shot lines) that draws in one colour is rasterised once
//   into a texture of the output's size and then drawn as one copy; a run that
//   grows at its end has only the new members added;
// - when the caller says what the target was cleared to, everything below the
//   lowest object that changed since the last frame is kept in a base texture
//   of the output's size and drawn as one opaque copy; only what lies above it
//   is drawn each frame.
// Caches are keyed by the device transform, the opacity, the output size and
// the objects they hold, so a zoom, a pan, a resize, an undo or a reset redraws
// them; at most four run textures and one base texture are held.
//
// Text is rasterised at the size its box is shown at, along each axis (the
// letterbox, the groups' zoom and a resized box all count), and no larger than
// the screen: a text taller than the screen only in the lines on it.
//
// Limits: a text wider than the screen that would take more pixels than the
// screen has is rasterised smaller and stretched. Untextured geometry relies on the renderer's draw
// blend mode being BLEND, which draw() sets. A run in one colour is drawn through a layer
// whether cached or not, and a long line's raster is written, not blended: frames drawn from the
// caches equal the scene drawn from scratch to a level at every pixel (on the software renderer,
// where shapes' rounding covers a pixel twice, a line drawn from its raster shows it once).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "content_area.h"
#include "display/display.h"
#include "draw_cache.h"
#include "mesh.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/text/fonts.h"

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
  // The same over a target just filled with `background`: this lets the base
  // texture stand in for everything below the lowest change.
  void draw(const core::Display& display, const core::Letterbox& box,
            const core::Color& background);
  // A whole frame over a target that holds anything: it is covered, the parts
  // that show `background` filled with it. With `retained`, the target holds
  // the frame this renderer drew last with drawFrame(), and only the areas
  // that changed since are drawn anew (when they are a small part of it).
  void drawFrame(const core::Display& display, const core::Letterbox& box,
                 const core::Color& background, bool retained);

  // Caching on (the default) or off; off, every object is drawn every frame and
  // the caches are freed. Tests compare the two.
  void setCaching(bool on);
  // Forgets every cached raster (after SDL lost the contents of its targets).
  void dropCaches();
  // The cuts in work that change no pixel on (the default) or off: a picture
  // reaching beyond the output is copied only where it lands on it, an opaque
  // picture that an opaque picture above it covers whole is not drawn, and a
  // long slanted line is copied from a raster of it (software renderer).
  // Tests compare the two.
  void setCuts(bool on);
  // The composite (draw_cache.h) on (the default) or off; off, frames are drawn
  // as without it. Tests compare the two.
  void setComposite(bool on);
  // What the caches did in the last draw().
  const DrawCache::Stats& cacheStats() const { return m_cache.stats; }
  // Which way the last draw() drew its frame; Whole with caching off.
  DrawCache::Way lastWay() const { return m_caching ? m_cache.lastWay() : DrawCache::Way::Whole; }

  // Draws one object — for a group, everything in it. `toDevice` maps the
  // coordinates the object is placed in to device pixels; `alpha` is the opacity
  // it inherits.
  void drawObject(const core::Display& display, const core::Object& o, const core::Affine& toDevice,
                  double alpha);

  // Draws the children [first, first + count) of group `g`, a run of settled
  // siblings, placed by the group's device transform `world`: when they draw in
  // one colour, into a layer cleared to that colour at zero opacity and then
  // composited once, as a run's cached texture is (so that drawing from the
  // cache and drawing afresh give the same pixels: members blended into a
  // layer round otherwise than blended onto the target); otherwise one by one.
  void drawRunOf(const core::Display& display, const core::Object& g, std::size_t first,
                 std::size_t count, const core::Affine& world, double alpha);

  // Device pixels per content unit of the frame being drawn (picks picture
  // variants and text raster sizes).
  double scale() const { return m_scale; }

  // Rasters of long slanted lines made so far (tests).
  std::size_t lineRasters() const { return m_lineRasters; }

  // Triangles handed to SDL in the last draw(), for benchmarks and tests.
  std::size_t trianglesLastFrame() const { return m_triangles; }

  // The most vertices of geometry queued in SDL before they are handed to the
  // driver (SDL_RenderFlush), and how many times that was done so far (tests).
  static constexpr std::size_t kMaxQueuedVertices = 1 << 16;
  std::size_t flushes() const { return m_flushes; }

 private:
  friend class DrawCache;
  void drawTree(const core::Display& display, const core::Letterbox& box,
                const core::Color* background, DrawCache::Target target);
  // Fills the whole target (within the clip) with `background`, opaquely.
  void fill(const core::Color& background);
  void drawGroup(const core::Display& display, const core::Object& g, const core::Affine& world,
                 double alpha);
  // One object whose device transform and opacity are already known.
  void drawPlaced(const core::Display& display, const core::Object& o, const core::Affine& world,
                  double alpha);
  void drawPicture(const core::Object& o, const core::Affine& world, double alpha);
  void drawRect(const core::Object& o, const core::Affine& world, double alpha);
  void drawCircle(const core::Object& o, const core::Affine& world, double alpha);
  void drawLine(const core::Object& o, const core::Affine& world, double alpha);
  void drawText(const core::Object& o, const core::Affine& world, double alpha);
  // With a `crop`, the texture holds only that part of the picture (see
  // Pictures::Drawn), drawn where it lies in the picture's box.
  void texturedBox(SDL_Texture* texture, const core::Object& o, const core::Affine& world,
                   SDL_Color colour, const Pictures::Drawn* crop = nullptr);
  // What drawing picture `o` with `world` shows of it on the output (the
  // whole when it is turned or mirrored).
  Pictures::Need pictureNeed(const core::Object& o, const core::Affine& world) const;
  // Copies the part of an upright picture placed at `dst` that lands on the
  // output; false when the plain copy is as cheap (it is then not drawn).
  bool copyVisiblePart(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color colour, bool opaque);
  // `texture` scaled whole to w × h, kept while it is drawn.
  SDL_Texture* scaledPicture(SDL_Texture* texture, int w, int h);
  void forgetScaled(bool all);
  // Whether `o` is a picture that covers its box opaquely when drawn upright
  // with `world` and `alpha`, and the device rectangle it covers.
  bool opaquePicture(const core::Object& o, const core::Affine& world, double alpha,
                     SDL_FRect& rect);
  void flush(SDL_Texture* texture = nullptr);
  // Where an upright box of `w` × `h` units placed by `world` is copied, in the
  // target's pixels. On the software renderer its corner is on whole pixels,
  // rounded down, and its size cut to whole pixels as that renderer cuts it, so
  // that a copy moved by whole pixels lands exactly that much apart.
  SDL_FRect uprightRect(const core::Affine& world, double w, double h) const;
  // Drawing into the current target limited to `clip` (its pixels), or not
  // limited (nullptr). The clip belongs to that target: drawing into another
  // one (a cache's texture) is not limited by it, and returnTo() sets it again.
  void setClip(const SDL_Rect* clip);
  // The clip of the current target, or null when it has none.
  const SDL_Rect* activeClip() const {
    return m_clipOn && SDL_GetRenderTarget(m_renderer) == m_clipTarget ? &m_clip : nullptr;
  }
  // Makes `target` the render target again after drawing elsewhere, with the
  // clip that was set for it.
  void returnTo(SDL_Texture* target);
  // An upright vertical gradient as solid rows (the software renderer's fast
  // path); colourAt maps a fraction of the height (0 top, 1 bottom) to a colour.
  void gradientRows(Vec top, Vec bottom, const std::function<SDL_Color(double)>& colourAt);
  // A long slanted straight line (the guides) on the software renderer, from a
  // raster of it kept while it only moves by whole pixels; false when it is
  // to be drawn as shapes.
  bool drawLineSprite(Vec a, Vec b, float width, SDL_Color colour);
  // The same line without the cuts: drawn as its raster is made, into a layer
  // (software renderer); false when it is drawn as shapes.
  bool drawLineWritten(Vec a, Vec b, float width, SDL_Color colour);
  void forgetSprites(bool all);
  // Draws m_mesh (built opaque) into a scratch target and composites it with
  // `alpha`, so that overlapping triangles do not add up.
  void drawLayered(Uint8 alpha);

  SDL_Renderer* m_renderer;
  bool m_software = false;  // SDL's software renderer: some shapes take its fast paths
  Pictures& m_pictures;
  Fonts& m_fonts;
  Mesh m_mesh;
  std::vector<Vec> m_outline, m_outline2;  // scratch, kept between shapes
  double m_scale = 1;
  std::size_t m_triangles = 0;
  SDL_Texture* m_runLayer = nullptr;  // drawRunOf()'s
  int m_runLayerW = 0;
  int m_runLayerH = 0;
  std::size_t m_queuedVertices = 0;  // since the last SDL_RenderFlush this renderer made
  std::size_t m_flushes = 0;
  SDL_Texture* m_layer = nullptr;
  int m_layerW = 0;
  int m_layerH = 0;
  bool m_caching = true;
  bool m_cuts = true;
  bool m_composite = true;
  bool m_partText = false;
  bool m_inRun = false;  // drawing the members of a run into its layer or texture  // a text was
                         // rasterised only in the band on the output
  bool m_clipOn = false;
  SDL_Rect m_clip{};
  SDL_Texture* m_clipTarget = nullptr;  // the target m_clip was set for
  // The frame's output in pixels: text raster limits are taken against it,
  // whatever target a cache draws into.
  int m_screenW = 0;
  int m_screenH = 0;
  std::uint64_t m_frame = 0;
  // Pictures scaled whole for copyVisiblePart(), freed when not drawn for a while.
  struct Scaled {
    SDL_Texture* source = nullptr;
    SDL_Texture* scaled = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
  };
  static constexpr std::uint64_t kForgetScaledFrames = 120;
  // Rasters of straight lines: the line's vector, width, colour and the
  // fraction of a pixel of its first point say what it holds; its tiles are the
  // squares of the raster the line touches, copied each frame moved by the
  // whole pixels its first point moved.
  struct Sprite {
    SDL_Texture* texture = nullptr;
    float vx = 0, vy = 0, width = 0, fx = 0, fy = 0;
    SDL_Color colour{};
    int ax = 0, ay = 0;  // the whole pixels of the first point when drawn
    SDL_Rect area{};     // the raster's place then, in the target's pixels
    std::vector<SDL_Rect> tiles;
    std::uint64_t used = 0;
  };
  Sprite m_sprites[4];
  std::size_t m_lineRasters = 0;
  Scaled m_scaled[6];
  DrawCache m_cache;
};

}  // namespace sdl2
