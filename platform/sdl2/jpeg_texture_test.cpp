// JPEGs decoded straight into textures show the pixels SDL_image decodes.
#include "jpeg_texture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace sdl2 {
namespace {

using testing::SurfaceRenderer;
using testing::TempDir;

// Holds JPEG textures made by loadJpegTexture against SDL_image's decoding of the same file. SDL
// and SDL_image start once for the suite, and the tests each make a small renderer of their own.
// Both textures of a picture go through readBack, so the drawing and reading back treat them alike
// and a difference comes from the decoding. Files that cannot be decoded must give null.
class JpegTexture : public ::testing::Test {
 protected:
  // The drivers are chosen first because SDL_Init is what opens the video driver. A failed
  // ASSERT_EQ returns from here, so IMG_Init is then not reached.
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

// The texture's pixels as XRGB words, read back through a target.
std::vector<Uint32> readBack(SDL_Renderer* r, SDL_Texture* t, int w, int h) {
  SDL_Texture* target =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_SetRenderTarget(r, target);
  // Without blending the copy replaces the target's pixels, which are undefined in a new target
  // texture. The mode stays set on `t` afterwards.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
  // Reads from the current render target, so it has to come before the target is reset.
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(target);
  for (Uint32& p : px) p &= 0xFFFFFF;
  return px;
}

TEST_F(JpegTexture, PixelsMatchSdlImage) {
  SurfaceRenderer out(8, 8);
  for (const char* name : {"images/tableiconlrg.jpg", "images/tableiconlrg@2x.jpg"}) {
    const std::string file = std::string(SHOTBOARD_SOURCE_ASSETS) + name;
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr) << name;
    SDL_Texture* reference = SDL_CreateTextureFromSurface(out.renderer, s);
    SDL_Texture* direct = loadJpegTexture(out.renderer, file);
    ASSERT_NE(direct, nullptr) << name;
    int w = 0, h = 0;
    SDL_QueryTexture(direct, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, s->w);
    EXPECT_EQ(h, s->h);
    // Compared inside EXPECT_TRUE so that a mismatch prints the name and not two vectors of
    // pixels.
    EXPECT_TRUE(readBack(out.renderer, direct, w, h) == readBack(out.renderer, reference, w, h))
        << name;
    SDL_DestroyTexture(direct);
    SDL_DestroyTexture(reference);
    SDL_FreeSurface(s);
  }
}

TEST_F(JpegTexture, OtherFilesAndDamagedOnesGiveNull) {
  SurfaceRenderer out(8, 8);
  TempDir dir;
  testing::writeSolidPng(dir.path + "a.png", 4, 4, {1, 2, 3, 255});
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "a.png"), nullptr);
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "missing.jpg"), nullptr);
  // A JPEG cut short after its header.
  std::ifstream in(std::string(SHOTBOARD_SOURCE_ASSETS) + "images/tableiconlrg.jpg",
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that keeping 600 bytes really shortens the file.
  ASSERT_GT(bytes.size(), 600u);
  // The unnamed stream is closed at the end of this statement, so the bytes are on file before the
  // load below.
  std::ofstream(dir.path + "cut.jpg", std::ios::binary) << bytes.substr(0, 600);
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "cut.jpg"), nullptr);
}

// Both ways to the texture give SDL_image's pixels, whatever the picture's
// height against the band's: one row, a band short of one, one whole, one and
// a row, several and a part; and a file cut short gives null either way.
TEST_F(JpegTexture, LockedAndBandedUploadsGiveTheSamePixels) {
  SurfaceRenderer out(8, 8);
  TempDir dir;
  for (int h : {1, 63, 64, 65, 200}) {
    const int w = 37;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(src, nullptr);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(src->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * src->pitch);
      for (int x = 0; x < w; ++x) {
        // Red reaches 36 * 7 = 252 and blue 36 + 199 = 235, so neither wraps; green does in the
        // tallest picture, where row 100 gives 300 % 256 = 44.
        row[x] = (static_cast<Uint32>(x * 7) << 16) | (static_cast<Uint32>(y * 3 % 256) << 8) |
                 static_cast<Uint32>((x + y) % 256);
      }
    }
    const std::string file = dir.path + "p" + std::to_string(h) + ".jpg";
    ASSERT_EQ(IMG_SaveJPG(src, file.c_str(), 90), 0) << SDL_GetError();
    SDL_FreeSurface(src);
    // JPEG is lossy, so the expected pixels come from decoding the saved file and not from the
    // surface drawn above.
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr);
    SDL_Texture* reference = SDL_CreateTextureFromSurface(out.renderer, s);
    const std::vector<Uint32> expected = readBack(out.renderer, reference, w, h);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (JpegUpload how : {JpegUpload::Lock, JpegUpload::Bands}) {
      SCOPED_TRACE(::testing::Message()
                   << "height " << h << (how == JpegUpload::Bands ? ", bands" : ", lock"));
      SDL_Texture* t = loadJpegTexture(out.renderer, data, bytes.size(), how);
      ASSERT_NE(t, nullptr);
      int tw = 0, th = 0;
      SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
      EXPECT_EQ(tw, w);
      EXPECT_EQ(th, h);
      EXPECT_TRUE(readBack(out.renderer, t, w, h) == expected);
      SDL_DestroyTexture(t);
      // The first half still begins as a JPEG, so the null comes from the missing data and not
      // from the signature.
      EXPECT_EQ(loadJpegTexture(out.renderer, data, bytes.size() / 2, how), nullptr);
    }
    SDL_DestroyTexture(reference);
    SDL_FreeSurface(s);
  }
  EXPECT_EQ(jpegUploadFor(out.renderer), JpegUpload::Lock) << "the software renderer";
}

}  // namespace
}  // namespace sdl2
