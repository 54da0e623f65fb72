// What the draw cache asks of the renderer: the SDL renderer and the target
// switch with its clip, a fill, drawing one draw item (an object placed by its
// device transform, or a run of settled siblings), the opaque-picture test
// and the renderer's options. The cache knows nothing else of it.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "display/display.h"
#include "targets.h"

namespace sdl2 {

class ItemPainter {
 public:
  virtual SDL_Renderer* sdl() const = 0;
  // The clip of the current target, kept across target switches.
  virtual TargetClip& clip() = 0;
  // Fills the whole target (within the clip) with `background`, opaquely.
  virtual void fill(const core::Color& background) = 0;
  // Draws `o` with its device transform `world` and opacity `alpha`.
  virtual void drawPlaced(const core::Display& display, const core::Object& o,
                          const core::Affine& world, double alpha) = 0;
  // Draws the run [first, first + count) of group `g` as it is drawn without a
  // cache (Renderer::drawRunOf).
  virtual void drawRunOf(const core::Display& display, const core::Object& g, std::size_t first,
                         std::size_t count, const core::Affine& world, double alpha) = 0;
  // Draws the members [from, end) of group `g` into a run's texture, each as
  // drawing the run afresh draws it into its layer. `world` is the group's
  // device transform; the texture's pixel (0, 0) is the device pixel `origin`.
  virtual void drawRunMembers(const core::Display& display, const core::Object& g, std::size_t from,
                              std::size_t end, const core::Affine& world, double alpha,
                              SDL_Point origin) = 0;
  // Whether `o` is a picture that covers its box opaquely when drawn upright
  // with `world` and `alpha`, and the device rectangle it covers.
  virtual bool opaquePicture(const core::Object& o, const core::Affine& world, double alpha,
                             SDL_FRect& rect) = 0;
  // The cuts in work that change no pixel (Renderer::setCuts) are on.
  virtual bool cutsOn() const = 0;
  // The composite (Renderer::setComposite) is on.
  virtual bool compositeOn() const = 0;
  // Whether a text was rasterised only in the band on the output since the
  // last call (drawn into a texture larger than the output, that band
  // differs); the next call answers anew.
  virtual bool takePartText() = 0;

 protected:
  ~ItemPainter() = default;
};

}  // namespace sdl2
