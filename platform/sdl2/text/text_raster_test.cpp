// Text shows as crisp as the screen allows: whatever scales it (the letterbox,
// a group's zoom, a box resized to another size or aspect), what the renderer
// draws matches the same text rasterised straight at the size it is shown at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fonts.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/renderer.h"
#include "sdl2/test_support.h"

namespace sdl2 {
namespace {

using testing::SurfaceRenderer;

constexpr const char* kRegular = SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf";
constexpr const char* kBold = SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans-Bold.ttf";

// How far two drawings of white text on black lie apart inside an area, in grey
// levels: on average, and as the share of pixels more than a quarter apart.
struct Apart {
  double mean = 0;
  double farShare = 0;
};

Apart apart(const SurfaceRenderer& a, const SurfaceRenderer& b, SDL_Rect area) {
  Apart d;
  int n = 0, far = 0;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      const int diff = std::abs(int(a.pixel(x, y).r) - int(b.pixel(x, y).r));
      d.mean += diff;
      far += diff > 64;
      ++n;
    }
  }
  if (n) {
    d.mean /= n;
    d.farShare = static_cast<double>(far) / n;
  }
  return d;
}

class TextRaster : public testing::RendererFixture {
 protected:
  // White text is drawn on black.
  void render() { RendererFixture::render(core::kBlack); }

  // The text's box on the output, in device pixels (upright transforms only).
  SDL_FRect shownBox(core::Handle text) {
    const core::Object& o = *display->get(text);
    const core::Affine device = core::Affine{box.scale, 0, 0, box.scale, box.offsetX, box.offsetY} *
                                display->worldTransform(text);
    const core::Point a = device.apply({-o.width() / 2, -o.height() / 2});
    const core::Point b = device.apply({o.width() / 2, o.height() / 2});
    return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
            static_cast<float>(b.y - a.y)};
  }

  // The text rasterised straight from the font file at an em of emX × emY
  // pixels, in white, copied into `where` on a black output of the same size.
  std::unique_ptr<SurfaceRenderer> direct(const char* file, const std::string& text, double emX,
                                          double emY, SDL_FRect where) {
    auto ref = std::make_unique<SurfaceRenderer>(out->surface->w, out->surface->h);
    SDL_SetRenderDrawColor(ref->renderer, 0, 0, 0, 255);
    SDL_RenderClear(ref->renderer);
    // An em of one point at a resolution of 72 × em dots an inch is em pixels.
    TTF_Font* f = TTF_OpenFontDPI(file, 1, static_cast<unsigned>(std::lround(72 * emX)),
                                  static_cast<unsigned>(std::lround(72 * emY)));
    EXPECT_NE(f, nullptr) << TTF_GetError();
    if (!f) return ref;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT_SUBPIXEL);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    EXPECT_NE(s, nullptr);
    if (s) {
      SDL_Texture* t = SDL_CreateTextureFromSurface(ref->renderer, s);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      SDL_RenderCopyF(ref->renderer, t, nullptr, &where);
      SDL_RenderPresent(ref->renderer);
      SDL_DestroyTexture(t);
      SDL_FreeSurface(s);
    }
    TTF_CloseFont(f);
    return ref;
  }

  static SDL_Rect around(SDL_FRect r) {
    return {static_cast<int>(std::floor(r.x)) - 2, static_cast<int>(std::floor(r.y)) - 2,
            static_cast<int>(std::ceil(r.w)) + 4, static_cast<int>(std::ceil(r.h)) + 4};
  }
};

// Drawn from a raster of the size shown, a text lies within a level or two of
// the direct raster on average and hardly a pixel is far off; a raster made at
// another size and stretched into the box blurs every edge.
constexpr double kMeanApart = 3;
constexpr double kFarShare = 0.01;

TEST_F(TextRaster, ATextMatchesItsDirectRasterAtTheSizeItIsShown) {
  struct Case {
    const char* what;
    int w, h;  // the output, showing its content area letterboxed
    const char* file;
    core::TextStyle style;
    double zoom;        // the scale of the group the text lies in
    double boxW, boxH;  // 0: the text's own size
  } cases[] = {
      // The default window: 512 × 320 units at 2 pixels a unit.
      {"a ghost ball's letter at table size",
       1024,
       640,
       kBold,
       {"a", core::FontFace::Bold, 12, 0},
       1,
       18,
       18},
      {"a ghost ball's letter in the tray",
       1024,
       640,
       kBold,
       {"c", core::FontFace::Bold, 12, 0},
       1,
       26,
       26},
      {"a ghost ball's letter in the zoomed view",
       1024,
       640,
       kBold,
       {"b", core::FontFace::Bold, 12, 0},
       2,
       18,
       18},
      {"a note in the zoomed view",
       1024,
       640,
       kRegular,
       {"Cut the 8", core::FontFace::Regular, 24, 0},
       2,
       0,
       0},
      // A phone-shaped window: 570 × 320 units at 1.875 pixels a unit.
      {"a letter at table size, letterboxed",
       1600,
       600,
       kBold,
       {"d", core::FontFace::Bold, 12, 0},
       1,
       18,
       18},
      {"a button label, letterboxed",
       1600,
       600,
       kRegular,
       {"Undo All (Reset)", core::FontFace::Regular, 14, 0},
       1,
       0,
       0},
  };
  for (const Case& c : cases) {
    open(c.w, c.h, c.w * 10 > c.h * 17 ? 570 : 512, 320);
    core::Handle layer = display->newGroup(display->stage());
    display->get(layer)->xScale() = display->get(layer)->yScale() = c.zoom;
    core::Handle text = display->newText(layer, c.style, 61.3, 37.9);
    core::Object& o = *display->get(text);
    o.textColor() = core::kWhite;
    const core::Size natural = o.measured();
    if (c.boxW > 0) {
      o.width() = c.boxW;
      o.height() = c.boxH;
    }
    render();
    // The em the text shows at, along each axis: the box's pixels for each
    // unit of the text's own size.
    const SDL_FRect shown = shownBox(text);
    const double emX = c.style.size * shown.w / natural.width;
    const double emY = c.style.size * shown.h / natural.height;
    auto ref = direct(c.file, c.style.text, emX, emY, shown);
    const Apart d = apart(*out, *ref, around(shown));
    EXPECT_LE(d.mean, kMeanApart) << c.what;
    EXPECT_LE(d.farShare, kFarShare) << c.what;
  }
}

TEST_F(TextRaster, ATallZoomedNoteIsRasterisedOnlyWhereItMeetsTheScreen) {
  open(1024, 640, 512, 320);
  std::string note;
  while (note.size() < 100000) note += "bank the eight ";
  const core::TextStyle style{note, core::FontFace::Regular, 24, 320};
  core::Handle layer = display->newGroup(display->stage());
  display->get(layer)->xScale() = display->get(layer)->yScale() = 2;
  core::Handle text = display->newText(layer, style, 128, 0);
  core::Object& o = *display->get(text);
  o.textColor() = core::kWhite;
  ASSERT_GT(o.height() * 4, 100 * 640) << "a hundred screens high at 4 pixels a unit";
  // Light pixels in a band of rows across the screen's middle.
  auto lit = [this](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 1024; ++x) n += out->pixel(x, y).r > 128;
    }
    return n;
  };
  struct Case {
    const char* what;
    double top;  // where the text's top edge lies on the screen, in units
  } cases[] = {
      {"its first lines at the screen's top", 10},
      {"a hundred lines on", 10 - 100 * 2 * 28},
      {"its middle", 160 - o.height()},
      {"its last lines at the screen's bottom", 310 - 2 * o.height()},
  };
  for (const Case& c : cases) {
    // The layer doubles the text about its centre, at the layer's own y.
    display->get(layer)->y = c.top + o.height();
    render();
    EXPECT_GT(lit(60, 580), 20000) << c.what << ": the lines on the screen are drawn";
    EXPECT_LE(fonts->largestRaster(), std::size_t{1024} * 640 * 2)
        << c.what << ": no raster much larger than the screen";
  }
}

}  // namespace
}  // namespace sdl2
