// A picture decoded ahead on a thread gives what the same picture decoded when
// first drawn gives: the same pixels, or the same placeholder and report.
#include "pictures.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "sdl2/test_support.h"

namespace sdl2 {
namespace {

using testing::SurfaceRenderer;
using testing::TempDir;

class PicturesAhead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::useHeadlessDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  static void TearDownTestSuite() {
    IMG_Quit();
    SDL_Quit();
  }
};

std::string titleBytes(const char* name = "images/tableiconlrg.jpg") {
  std::ifstream in(std::string(SHOTBOARD_SOURCE_ASSETS) + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const std::string& file, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The texture's pixels, read back through a target; empty for no texture.
std::vector<Uint32> readBack(SDL_Renderer* r, SDL_Texture* t) {
  int w = 0, h = 0;
  if (!t || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) return {};
  SDL_Texture* target =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_SetRenderTarget(r, target);
  SDL_BlendMode mode{};
  SDL_GetTextureBlendMode(t, &mode);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  SDL_SetTextureBlendMode(t, mode);
  std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(target);
  return px;
}

struct Outcome {
  bool placeholder = false;
  std::vector<Uint32> pixels;
  std::string report;  // what stderr got
};

// Draws `path` at `scale` from a fresh Pictures, decoded ahead first or not.
Outcome drawn(SurfaceRenderer& out, const std::string& root, const std::string& path, double scale,
              bool ahead) {
  Outcome o;
  ::testing::internal::CaptureStderr();
  {
    Pictures pictures(out.renderer, root);
    if (ahead) pictures.prefetch(path, scale);
    const Pictures::Drawn d = pictures.texture(path, scale);
    o.placeholder = d.placeholder;
    if (!d.placeholder) o.pixels = readBack(out.renderer, d.texture);
    pictures.texture(path, scale);  // a second draw reports nothing more
  }
  o.report = ::testing::internal::GetCapturedStderr();
  return o;
}

TEST_F(PicturesAhead, GiveWhatADecodeWhenFirstDrawnGives) {
  const std::string title = titleBytes();
  ASSERT_GT(title.size(), 4000u);
  std::string flipped = title;  // entropy-coded data damaged in the middle
  for (std::size_t i = flipped.size() / 2; i < flipped.size() / 2 + 64; ++i) flipped[i] ^= 0x5A;
  // A baseline JPEG header (SOI, SOF0) of 20000 x 20000 pixels and nothing else.
  const std::string huge(
      "\xFF\xD8\xFF\xC0\x00\x11\x08\x4E\x20\x4E\x20\x03"
      "\x01\x22\x00\x02\x11\x01\x03\x11\x01",
      21);
  struct Row {
    const char* name;
    std::function<void(const std::string& root)> make;  // writes images/p.jpg and variants
    double scale;
    bool placeholder;  // what both ways show
    const char* why;   // in the one stderr line, if any
    const char* path = "images/p.jpg";
  };
  const std::string gif = titleBytes("images/transparent@2x.gif");
  const Row rows[] = {
      {"the title picture", [&](const std::string& r) { write(r + "images/p.jpg", title); }, 1,
       false, nullptr},
      {"its @2x variant",
       [&](const std::string& r) {
         write(r + "images/p.jpg", title);
         write(r + "images/p@2x.jpg", titleBytes("images/tableiconlrg@2x.jpg"));
       },
       2, false, nullptr},
      {"a broken @2x variant over a good plain file",
       [&](const std::string& r) {
         write(r + "images/p.jpg", title);
         write(r + "images/p@2x.jpg", title.substr(0, 300));
       },
       2, false, nullptr},
      {"a JPEG cut short",
       [&](const std::string& r) { write(r + "images/p.jpg", title.substr(0, 600)); }, 1, false,
       nullptr},
      {"a JPEG damaged in the middle",
       [&](const std::string& r) { write(r + "images/p.jpg", flipped); }, 1, false, nullptr},
      {"a header alone",
       [&](const std::string& r) { write(r + "images/p.jpg", title.substr(0, 3)); }, 1, true,
       "images/p.jpg"},
      {"text named .jpg", [&](const std::string& r) { write(r + "images/p.jpg", "not a picture"); },
       1, true, "images/p.jpg"},
      {"a JPEG of 20000 x 20000 pixels",
       [&](const std::string& r) { write(r + "images/p.jpg", huge); }, 1, true,
       "20000 x 20000 pixels, more than a picture may have"},
      {"a missing file", [](const std::string&) {}, 1, true, "images/p.jpg"},
      // Other formats are decoded ahead by SDL_image.
      {"a clear GIF (palette and colour key)",
       [&](const std::string& r) { write(r + "images/p.gif", gif); }, 1, false, nullptr,
       "images/p.gif"},
      {"a GIF header alone",
       [&](const std::string& r) { write(r + "images/p.gif", gif.substr(0, 13)); }, 1, true,
       "images/p.gif", "images/p.gif"},
      {"a PNG seen through",
       [](const std::string& r) {
         testing::writeSolidPng(r + "images/p.png", 6, 5, SDL_Color{10, 200, 30, 128});
       },
       1, false, nullptr, "images/p.png"},
      {"an opaque PNG",
       [](const std::string& r) {
         testing::writeSolidPng(r + "images/p.png", 6, 5, SDL_Color{10, 200, 30, 255});
       },
       1, false, nullptr, "images/p.png"},
  };
  SurfaceRenderer out(8, 8);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    row.make(dir.path);
    const Outcome later = drawn(out, dir.path, row.path, row.scale, false);
    const Outcome ahead = drawn(out, dir.path, row.path, row.scale, true);
    EXPECT_EQ(ahead.placeholder, row.placeholder);
    EXPECT_EQ(later.placeholder, row.placeholder);
    EXPECT_TRUE(ahead.pixels == later.pixels);
    EXPECT_EQ(ahead.report, later.report);
    if (row.why) {
      EXPECT_EQ(std::count(ahead.report.begin(), ahead.report.end(), '\n'), 1) << ahead.report;
      EXPECT_NE(ahead.report.find(row.why), std::string::npos) << ahead.report;
    } else {
      EXPECT_EQ(ahead.report, "");
      EXPECT_FALSE(ahead.pixels.empty());
    }
  }
}

// A picture decoded ahead is read at once: its first draw needs the file no
// more. One never drawn is waited for and freed with its Pictures, and one
// asked for twice is decoded once.
TEST_F(PicturesAhead, AreReadAtOnceAndWaitedForWhenNeverDrawn) {
  TempDir dir;
  write(dir.path + "images/p.jpg", titleBytes());
  SurfaceRenderer out(8, 8);
  {
    Pictures pictures(out.renderer, dir.path);
    pictures.prefetch("images/p.jpg", 1);
    pictures.prefetch("images/p.jpg", 1);
  }
  Pictures pictures(out.renderer, dir.path);
  pictures.prefetch("images/p.jpg", 1);
  std::filesystem::remove(dir.path + "images/p.jpg");
  const Pictures::Drawn d = pictures.texture("images/p.jpg", 1);
  EXPECT_FALSE(d.placeholder);
  int w = 0, h = 0;
  SDL_QueryTexture(d.texture, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 800);
}

// A set of files with the plain one missing, as the web build packs a screen's
// variant alone: the size is the plain picture's and the nearest variant is
// drawn, with nothing reported; once the plain file arrives it is drawn instead.
TEST_F(PicturesAhead, StandInFromTheNearestVariantThere) {
  TempDir dir;
  write(dir.path + "images/t@2x.gif", titleBytes("images/transparent@2x.gif"));   // 480 x 120
  write(dir.path + "images/p@4x.jpg", titleBytes("images/tableiconlrg@4x.jpg"));  // 3200 square
  SurfaceRenderer out(8, 8);
  auto width = [](const Pictures::Drawn& d) {
    int w = 0;
    SDL_QueryTexture(d.texture, nullptr, nullptr, &w, nullptr);
    return d.placeholder ? -1 : w;
  };
  ::testing::internal::CaptureStderr();
  {
    Pictures pictures(out.renderer, dir.path);
    const std::optional<core::Size> t = pictures.naturalSize("images/t.gif");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 240);
    EXPECT_EQ(t->height, 60);
    const std::optional<core::Size> p = pictures.naturalSize("images/p.jpg");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 800);
    EXPECT_EQ(width(pictures.texture("images/t.gif", 1)), 480);
    EXPECT_EQ(width(pictures.texture("images/t.gif", 4)), 480);
    EXPECT_EQ(width(pictures.texture("images/p.jpg", 1)), 3200);
    EXPECT_EQ(width(pictures.texture("images/p.jpg", 2)), 3200);

    write(dir.path + "images/t.gif", titleBytes("images/transparent.gif"));
    EXPECT_TRUE(pictures.refresh());
    EXPECT_EQ(width(pictures.texture("images/t.gif", 1)), 240);
    EXPECT_EQ(width(pictures.texture("images/t.gif", 4)), 480);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // With no variant there at all, the one line and the placeholder.
  ::testing::internal::CaptureStderr();
  {
    Pictures pictures(out.renderer, dir.path);
    EXPECT_FALSE(pictures.naturalSize("images/none.png"));
    EXPECT_EQ(width(pictures.texture("images/none.png", 2)), -1);
  }
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("cannot load picture \"images/none.png\""), std::string::npos) << report;
  EXPECT_EQ(report.find("cannot load picture", report.find('\n')), std::string::npos) << report;
}

}  // namespace
}  // namespace sdl2
