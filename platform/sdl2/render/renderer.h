// The display renderer: walks the display tree from the stage and draws every
// object kind on an SDL_Renderer, into whatever target is current (the frame
// texture in the app). Groups draw their children first to last; transforms
// compose down the tree and opacity multiplies; hidden objects and everything
// inside them are skipped. Shapes are tessellated (mesh.h) and drawn with
// SDL_RenderGeometry; pictures and text are textured quads, so rotation and
// scale of any object are exact. On SDL's software renderer some shapes take
// that renderer's own paths (software_paths.h).
//
// The words of the renderer and its caches:
// - draw item: what one frame draws, in drawing order — a visible object that
//   is not a group, placed by its device transform and opacity, or a run;
//   each has a fingerprint of what it draws (draw_items.h);
// - run: consecutive settled siblings of one group (finished strokes,
//   committed shot lines), taken as one item; a run in one colour is drawn
//   through a layer of its own, and from a run texture when cached;
// - run texture: a run rasterised once and copied after, grown as members are
//   added at its end, kept while the view moves by whole pixels (a pan);
// - composite: one opaque texture of everything below the items that change
//   from frame to frame, copied whole, with those drawn over it;
// - last frame: the record of the items the last frame drew, to which this
//   frame's are matched to tell which are new or changed (last_frame.h);
// - retained frame: the last frame as the target still holds it, over which
//   the next is drawn only where it changed (retained_frame.h);
// - damage: where a frame drawn over the last one must be drawn anew (damage.h);
// - cut: a way of drawing that changes no pixel for less work (setCuts): a
//   picture copied only where it lands on the output, an opaque picture
//   hidden whole behind another not drawn, a long line copied from a raster.
// draw_cache.h has the rules that choose how a frame is drawn from them.
//
// Text is rasterised at the size its box is shown at, along each axis (the
// letterbox, the groups' zoom and a resized box all count), and no larger than
// the screen: a text taller than the screen only in the lines on it.
//
// Limits: a text wider than the screen that would take more pixels than the
// screen has is rasterised smaller and stretched. Untextured geometry relies
// on the renderer's draw blend mode being BLEND, which draw() sets. A run in
// one colour is drawn through a layer whether cached or not, and a long line's
// raster is written, not blended: frames drawn from the caches equal the scene
// drawn from scratch to a level at every pixel (on the software renderer,
// where shapes' rounding covers a pixel twice, a line drawn from its raster
// shows it once).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "content_area.h"
#include "display/display.h"
#include "draw_cache.h"
#include "item_painter.h"
#include "mesh.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/text/fonts.h"
#include "software_paths.h"
#include "targets.h"

namespace sdl2 {

class Renderer final : private ItemPainter {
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
                 std::size_t count, const core::Affine& world, double alpha) override;

  // Device pixels per content unit of the frame being drawn (picks picture
  // variants and text raster sizes).
  double scale() const { return m_scale; }

  // Rasters of long slanted lines made so far (tests).
  std::size_t lineRasters() const { return m_soft.lineRasters(); }

  // The most vertices of geometry queued in SDL before they are handed to the
  // driver (SDL_RenderFlush), and how many times that was done so far (tests).
  static constexpr std::size_t kMaxQueuedVertices = 1 << 16;
  std::size_t flushes() const { return m_flushes; }

 private:
  // What the draw cache draws with (item_painter.h).
  SDL_Renderer* sdl() const override { return m_renderer; }
  TargetClip& clip() override { return m_clip; }
  void fill(const core::Color& background) override;
  void drawPlaced(const core::Display& display, const core::Object& o, const core::Affine& world,
                  double alpha) override;
  void drawRunMembers(const core::Display& display, const core::Object& g, std::size_t from,
                      std::size_t end, const core::Affine& world, double alpha,
                      SDL_Point origin) override;
  bool opaquePicture(const core::Object& o, const core::Affine& world, double alpha,
                     SDL_FRect& rect) override;
  bool cutsOn() const override { return m_cuts; }
  bool compositeOn() const override { return m_composite; }
  bool takePartText() override {
    const bool part = m_partText;
    m_partText = false;
    return part;
  }

  void drawTree(const core::Display& display, const core::Letterbox& box,
                const core::Color* background, DrawCache::Target target);
  void drawGroup(const core::Display& display, const core::Object& g, const core::Affine& world,
                 double alpha);
  void drawPicture(const core::Object& o, const core::Affine& world, double alpha);
  void drawRect(const core::Object& o, const core::Affine& world, double alpha);
  struct RectLook;
  void drawSquareRect(const RectLook& look, const core::Affine& world);
  void drawRoundedRect(const RectLook& look, const core::Affine& world, double unit);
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
  void flush(SDL_Texture* texture = nullptr);
  // Where an upright box of `w` × `h` units placed by `world` is copied, in the
  // target's pixels. On the software renderer its corner is on whole pixels,
  // rounded down, and its size cut to whole pixels as that renderer cuts it, so
  // that a copy moved by whole pixels lands exactly that much apart.
  SDL_FRect uprightRect(const core::Affine& world, double w, double h) const;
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
  ScratchLayer m_runLayer;           // drawRunOf()'s
  std::size_t m_queuedVertices = 0;  // since the last SDL_RenderFlush this renderer made
  std::size_t m_flushes = 0;
  ScratchLayer m_layer;  // drawLayered()'s, and the software line's without the cuts
  bool m_caching = true;
  bool m_cuts = true;
  bool m_composite = true;
  bool m_partText = false;  // a text was rasterised only in the band on the output
  bool m_inRun = false;     // drawing the members of a run into its layer or texture
  // The device pixel at the current target's pixel (0, 0): shapes are placed
  // in device pixels and moved by it once on whole pixels (drawRunMembers).
  SDL_Point m_origin{0, 0};
  TargetClip m_clip;
  SoftwarePaths m_soft;  // the software renderer's own paths
  // The frame's output in pixels: text raster limits are taken against it,
  // whatever target a cache draws into.
  int m_screenW = 0;
  int m_screenH = 0;
  DrawCache m_cache;
};

}  // namespace sdl2
