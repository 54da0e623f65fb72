// Helpers shared by the SDL backend's tests: the headless drivers, a temporary
// folder, an environment variable set for a scope, small PNG files of one
// colour, a software renderer on a surface whose pixels the tests probe, and a
// fixture that draws a display through the renderer onto such a surface.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "content_area.h"
#include "display/display.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/renderer.h"
#include "sdl2/text/fonts.h"

namespace sdl2::testing {

// The offscreen video driver, the software renderer and dummy audio, unless the
// environment already chose (ctest sets the same).
inline void useHeadlessDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The headless drivers and a fresh folder as HOME (its .config as
// XDG_CONFIG_HOME), for tests that start the whole backend, whose photo library
// and sketch library then write only there. The folder, or an empty path when it
// could not be made; the caller removes it.
inline std::filesystem::path useHeadlessHome(const std::string& prefix) {
  useHeadlessDrivers();
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  setenv("HOME", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
  return pattern;
}

// A file of the app's assets in the source tree (tests run in the build tree
// only), e.g. sourceAsset("fonts/DejaVuSans.ttf").
inline std::string sourceAsset(const std::string& name) {
  return SHOTBOARD_SOURCE_ASSETS + name;
}

// Sets an environment variable (unsets it for nullptr) for the life of the
// object, then puts back what was there.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sdl2test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made) path = std::string(made) + "/";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;  // ends with '/'
};

// Writes a w × h PNG at `file` (folders made as needed), filled by `pixel(x, y)`.
template <typename Fn>
inline void writePng(const std::string& file, int w, int h, Fn pixel) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      SDL_Color c = pixel(x, y);
      static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
          SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

inline void writeSolidPng(const std::string& file, int w, int h, SDL_Color c) {
  writePng(file, w, h, [c](int, int) { return c; });
}

// A software renderer drawing into a surface of the given size.
class SurfaceRenderer {
 public:
  SurfaceRenderer(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~SurfaceRenderer() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  SurfaceRenderer(const SurfaceRenderer&) = delete;
  SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

  SDL_Color pixel(int x, int y) const {
    Uint32 v = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    SDL_Color c;
    SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

// What RendererFixture::open() draws with: the app's fonts unless named (the
// regular one read ahead by `regularAhead` when given), and pictures from
// `pictures`, or from the fixture's own `assets` folder when empty.
struct RenderSetup {
  std::string regular = sourceAsset("fonts/DejaVuSans.ttf");
  std::string bold = sourceAsset("fonts/DejaVuSans-Bold.ttf");
  std::unique_ptr<FontFileAhead> regularAhead;
  std::string pictures;
};

// A renderer drawing onto a software surface (`out`), with what it draws with:
// pictures, fonts, the frame texture, and a display whose texts those fonts
// measure, shown through `box`. SDL's video, fonts and PNG reading run for the
// whole suite; tests write the pictures they need into `assets`. Everything is
// public, for the tables of steps that tests run over the fixture.
class RendererFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    useHeadlessDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    IMG_Init(IMG_INIT_PNG);
  }
  static void TearDownTestSuite() {
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }
  void TearDown() override { close(); }

  // An output of w × h pixels showing a content area of cw × ch units,
  // letterboxed; whatever was open is closed first.
  void open(int w, int h, double cw, double ch, RenderSetup setup = {}) {
    close();
    out = std::make_unique<SurfaceRenderer>(w, h);
    ASSERT_NE(out->renderer, nullptr) << SDL_GetError();
    pictures = std::make_unique<Pictures>(
        out->renderer, setup.pictures.empty() ? assets.path : std::move(setup.pictures));
    fonts = std::make_unique<Fonts>(out->renderer, setup.regular, setup.bold,
                                    std::move(setup.regularAhead));
    frame = std::make_unique<FrameTarget>(out->renderer);
    renderer = std::make_unique<Renderer>(out->renderer, *pictures, *fonts);
    display = std::make_unique<core::Display>(
        [this](const core::TextStyle& s) { return fonts->measure(s); });
    box = core::letterbox(cw, ch, w, h);
  }
  // Everything made on the output goes before the output itself.
  void close() {
    display.reset();
    renderer.reset();
    frame.reset();
    fonts.reset();
    pictures.reset();
    out.reset();
  }

  // One whole frame on `background`: into the frame texture, onto the
  // surface, presented.
  void render(core::Color background = core::kWhite) {
    ASSERT_TRUE(frame->begin(background));
    renderer->draw(*display, box);
    frame->finish();
    SDL_RenderPresent(out->renderer);
    fonts->endFrame();
  }
  core::Object& obj(core::Handle h) { return *display->get(h); }
  core::Handle stage() const { return display->stage(); }

  TempDir assets;
  std::unique_ptr<SurfaceRenderer> out;
  std::unique_ptr<Pictures> pictures;
  std::unique_ptr<Fonts> fonts;
  std::unique_ptr<FrameTarget> frame;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<core::Display> display;
  core::Letterbox box;
};

// Whether two colours agree within `tolerance` levels on each of r, g, b.
inline ::testing::AssertionResult near(SDL_Color got, SDL_Color want, int tolerance = 4) {
  auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b)) {
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), want ("
           << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ") ± " << tolerance;
  }
  return ::testing::AssertionSuccess();
}

// The pixels of two frames (w × h, 3 bytes a pixel, rows top first) that are
// more than `slight` levels off every pixel within one pixel of their place in
// the other frame, counted both ways: what remains once rounding and shapes
// landing a pixel apart are forgiven. Missing, extra or misplaced shapes count
// in full.
inline int pixelsApart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                       int w, int h, int slight) {
  if (a.size() != b.size() || a.size() != static_cast<std::size_t>(w) * h * 3) return w * h;
  auto near = [&](const std::vector<std::uint8_t>& from, const std::vector<std::uint8_t>& to, int x,
                  int y) {
    const std::uint8_t* p = &from[(static_cast<std::size_t>(y) * w + x) * 3];
    for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
      for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
        const std::uint8_t* q = &to[(static_cast<std::size_t>(ny) * w + nx) * 3];
        if (std::abs(p[0] - q[0]) <= slight && std::abs(p[1] - q[1]) <= slight &&
            std::abs(p[2] - q[2]) <= slight) {
          return true;
        }
      }
    }
    return false;
  };
  int apart = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) apart += !near(a, b, x, y) + !near(b, a, x, y);
  }
  return apart;
}

// Where two RGB pictures of w × h differ by more than `level` on a channel:
// how many pixels, the largest difference and their bounding box. Unlike
// pixelsApart() it forgives nothing but the level.
struct Apart {
  int pixels = 0;
  int most = 0;
  SDL_Rect box{0, 0, 0, 0};
};
inline Apart apart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w,
                   int h, int level = 1) {
  Apart r;
  if (a.size() != b.size() || a.size() != static_cast<std::size_t>(w) * h * 3) {
    r.pixels = w * h;
    return r;
  }
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
      const int d = std::max(
          {std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1]), std::abs(a[i + 2] - b[i + 2])});
      if (d <= level) continue;
      ++r.pixels;
      r.most = std::max(r.most, d);
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (r.pixels > 0) r.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return r;
}
inline std::ostream& operator<<(std::ostream& out, const Apart& a) {
  return out << a.pixels << " pixels apart, by up to " << a.most << " levels, within " << a.box.w
             << "x" << a.box.h << " at (" << a.box.x << ", " << a.box.y << ")";
}

}  // namespace sdl2::testing
