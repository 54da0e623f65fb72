// The software renderer's own paths: ways of drawing that give the pixels its
// rasteriser gives, for much less work there. A picture crossing the output's
// edge is scaled once and then copied only where it shows; an upright vertical
// gradient is filled as bands of rows of one colour; a long slanted straight
// line is copied from a raster of it, tile by tile where it passes, while it
// only moves by whole pixels. Vertices are snapped to whole pixels the way
// that renderer cuts them, so that a shape moved by whole pixels lands exactly
// that much apart (the caches rely on it).
//
// Limits: only for SDL's software renderer; the caller chooses when. Six
// scaled pictures and four line rasters are kept, each freed when not drawn
// for kForgetFrames frames.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "mesh.h"
#include "targets.h"

namespace sdl2 {

// The whole pixel a device coordinate falls on. A coordinate a hair below a
// whole number counts as on it: the same point drawn at another translation
// comes out of the float conversion as 6.9999998 in one place and as 7 in
// another, and would land a pixel apart.
inline float wholePixel(float v) {
  return std::floor(v + 1.f / 256);
}

// Rounds each vertex down to its whole pixel (the software renderer cuts them
// toward zero, which left of and above the output moves them the other way).
inline void snapToWholePixels(std::vector<SDL_Vertex>& vertices) {
  for (SDL_Vertex& v : vertices) {
    v.position.x = wholePixel(v.position.x);
    v.position.y = wholePixel(v.position.y);
  }
}

class SoftwarePaths {
 public:
  static constexpr std::uint64_t kForgetFrames = 120;
  // A line shorter than this along either axis is cheap as shapes.
  static constexpr float kLongLine = 64;

  // `mesh` is the renderer's, `flush` draws and empties it (positions already
  // on whole pixels stay there).
  SoftwarePaths(SDL_Renderer* renderer, TargetClip& clip, Mesh& mesh, std::function<void()> flush)
      : m_sdl(renderer), m_clip(clip), m_mesh(mesh), m_flush(std::move(flush)) {}
  ~SoftwarePaths() { forget(); }
  SoftwarePaths(const SoftwarePaths&) = delete;
  SoftwarePaths& operator=(const SoftwarePaths&) = delete;

  // At the start of a frame: frees what was not drawn for a while (every
  // scaled picture when the cuts are off).
  void newFrame(bool cuts) {
    ++m_frame;
    forgetScaled(!cuts);
    forgetSprites(false);
  }
  // Frees every texture it keeps.
  void forget() {
    forgetScaled(true);
    forgetSprites(true);
  }

  // Copies the part of an upright picture placed at `dst` that lands on the
  // output (within the clip); false when the plain copy is as cheap (it is then
  // not drawn). Without the cuts, only under a clip.
  bool copyVisiblePart(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color colour, bool opaque,
                       bool cuts);
  // An upright vertical gradient as solid rows; colourAt maps a fraction of
  // the height (0 top, 1 bottom) to a colour. `top` and `bottom` are the device
  // positions of the rectangle's own top-left and bottom-right corners.
  void gradientRows(Vec top, Vec bottom, const std::function<SDL_Color(double)>& colourAt);
  // A long slanted straight line from a raster of it kept while it only moves
  // by whole pixels; false when it is to be drawn as shapes.
  bool drawLineSprite(Vec a, Vec b, float width, SDL_Color colour);
  // The same line without the cuts: drawn as its raster is made, into `layer`
  // and composited; false when it is drawn as shapes.
  bool drawLineWritten(Vec a, Vec b, float width, SDL_Color colour, ScratchLayer& layer);

  // Rasters of long slanted lines made so far (tests).
  std::size_t lineRasters() const { return m_lineRasters; }

 private:
  // `texture` scaled whole to w × h, kept while it is drawn.
  SDL_Texture* scaledPicture(SDL_Texture* texture, int w, int h);
  void forgetScaled(bool all);
  void forgetSprites(bool all);

  SDL_Renderer* m_sdl;
  TargetClip& m_clip;
  Mesh& m_mesh;
  std::function<void()> m_flush;
  std::uint64_t m_frame = 0;
  // Pictures scaled whole for copyVisiblePart().
  struct Scaled {
    SDL_Texture* source = nullptr;
    SDL_Texture* scaled = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
  };
  Scaled m_scaled[6];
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
  // The sprite a line would be held by (no texture yet).
  static Sprite spriteFor(Vec a, Vec b, float width, SDL_Color colour);
  // The sprite that holds the line `wanted` describes, or nullptr.
  Sprite* findSprite(const Sprite& wanted);
  // Rasterises the line into `pick` in place of what it held: Empty when it
  // touches no pixel, Refused when it is to be drawn as shapes.
  enum class Raster { Made, Empty, Refused };
  Raster makeSprite(Sprite& pick, const Sprite& wanted, Vec a, Vec b);
  // Copies the tiles of `s` moved to the first point's whole pixels (ax, ay).
  void copySprite(const Sprite& s, int ax, int ay);
  std::size_t m_lineRasters = 0;
};

}  // namespace sdl2
