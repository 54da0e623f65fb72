// JPEGs decoded straight into textures show the pixels SDL_image decodes.
#include "jpeg_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "picture_header.h"
#include "sdl2/test_support.h"

namespace sdl2 {
namespace {

using testing::SurfaceRenderer;
using testing::TempDir;

// Checks whole and partial JPEG decodes pixel by pixel. Whole pictures are compared with
// SDL_image's decoding, through readBack for both. Parts are planned with planJpegPart, decoded
// into memory and into textures, and compared with a whole decodeJpeg inside the rectangle the
// plan calls exact. SDL and SDL_image are started once for the suite, before any renderer is made.
class JpegTexture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::useHeadlessDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  // Closes in the reverse order of the setup, SDL_image before the SDL it runs on.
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
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  // Null rectangles stretch the whole texture over the whole target, so `w` and `h` must be the
  // texture's own size for a copy pixel for pixel.
  SDL_RenderCopy(r, t, nullptr, nullptr);
  std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(target);
  // Clears the alpha byte, which carries nothing for an XRGB texture, so only colour is compared.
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
  // The PNG is read whole but fails isJpeg; the missing file below already fails in
  // readRegularFile.
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "a.png"), nullptr);
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "missing.jpg"), nullptr);
  // A JPEG cut short after its header.
  std::ifstream in(std::string(SHOTBOARD_SOURCE_ASSETS) + "images/tableiconlrg.jpg",
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 600u);
  std::ofstream(dir.path + "cut.jpg", std::ios::binary) << bytes.substr(0, 600);
  EXPECT_EQ(loadJpegTexture(out.renderer, dir.path + "cut.jpg"), nullptr);
}

// Both ways to the texture give SDL_image's pixels, whatever the picture's
// height against the band's: one row, a band short of one, one whole, one and
// a row, several and a part; and a file cut short gives null either way.
TEST_F(JpegTexture, LockedAndBandedUploadsGiveTheSamePixels) {
  SurfaceRenderer out(8, 8);
  TempDir dir;
  // With bands of 64 rows, a height of 65 uploads rows 0 to 63 and then one row at 64; 200 gives
  // three full bands and 8 rows at 192. Heights 1 and 63 shrink the band to the picture, as the
  // buffer holds min(64, height) rows.
  for (int h : {1, 63, 64, 65, 200}) {
    // Not a multiple of 8, so the last JPEG block of each row is only partly picture.
    const int w = 37;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(src, nullptr);
    for (int y = 0; y < h; ++y) {
      // Rows are found by the surface's pitch, which may be more than w * 4.
      auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(src->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * src->pitch);
      for (int x = 0; x < w; ++x) {
        row[x] = (static_cast<Uint32>(x * 7) << 16) | (static_cast<Uint32>(y * 3 % 256) << 8) |
                 static_cast<Uint32>((x + y) % 256);
      }
    }
    const std::string file = dir.path + "p" + std::to_string(h) + ".jpg";
    ASSERT_EQ(IMG_SaveJPG(src, file.c_str(), 90), 0) << SDL_GetError();
    SDL_FreeSurface(src);
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr);
    SDL_Texture* reference = SDL_CreateTextureFromSurface(out.renderer, s);
    const std::vector<Uint32> expected = readBack(out.renderer, reference, w, h);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The way is passed in because jpegUploadFor picks Lock for this renderer, and the banded path
    // would otherwise not run here.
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
      // libjpeg only warns when data runs out and would fill in the rest; onMessage turns that
      // warning into a failure, and the texture already made is destroyed.
      EXPECT_EQ(loadJpegTexture(out.renderer, data, bytes.size() / 2, how), nullptr);
    }
    SDL_DestroyTexture(reference);
    SDL_FreeSurface(s);
  }
  EXPECT_EQ(jpegUploadFor(out.renderer), JpegUpload::Lock) << "the software renderer";
}

// A part decoded alone, into memory or into a texture of the part's size or of
// the picture's, has the pixels of that part of a whole decode wherever
// planJpegPart calls them exact, and those cover what was asked for.
TEST_F(JpegTexture, APartDecodedAloneEqualsThatPartOfTheWholeDecode) {
  SurfaceRenderer out(8, 8);
  for (const char* name : {"images/tableiconlrg.jpg", "images/tableiconlrg@2x.jpg"}) {
    std::ifstream in(std::string(SHOTBOARD_SOURCE_ASSETS) + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::optional<PixelSize> px = pictureHeaderSize(data, bytes.size());
    ASSERT_TRUE(px) << name;
    const int W = px->width, H = px->height;
    std::vector<Uint32> whole(static_cast<std::size_t>(W) * H);
    // The reference for all parts below. decodeJpeg refuses a size other than the picture's, hence
    // the header's size.
    ASSERT_TRUE(decodeJpeg(data, bytes.size(), whole.data(), W * 4, W, H));
    const PixelRect wants[] = {
        {0, 0, 37, 21},                // the top left corner
        {W - 50, H - 20, 50, 20},      // the bottom right corner
        {W / 3, H / 4, W / 3, H / 5},  // inside, off the blocks
        {W / 2 + 3, H / 2 + 5, 1, 1},  // one pixel
        {0, H / 2, W, 5},              // whole rows
        {W / 2 + 1, 0, 9, H},          // whole columns
        {W - 100, -20, 400, 100},      // reaching past the picture
        {0, 0, W, H},                  // all of it
    };
    for (const PixelRect& want : wants) {
      SCOPED_TRACE(::testing::Message() << name << " want " << want.x << "," << want.y << " "
                                        << want.w << "x" << want.h);
      // The plan widens the wanted area by 2 pixels, and libjpeg may move the left edge further
      // out to a block. For wanted rows 10 to 14 well inside a picture, rows 8 to 16 are decoded
      // and rows 10 to 14 are exact.
      const std::optional<JpegPart> part = planJpegPart(data, bytes.size(), want);
      ASSERT_TRUE(part);
      const PixelRect& d = part->decoded;
      const PixelRect& e = part->exact;
      // Clips the wanted area as the plan does: for the one reaching past the picture, x0 = W -
      // 100 and y0 = 0, which leaves 100 columns and, in a picture at least 80 high, 80 rows.
      const int x0 = std::max(want.x, 0), y0 = std::max(want.y, 0);
      const PixelRect clipped{x0, y0, std::min(want.x + want.w, W) - x0,
                              std::min(want.y + want.h, H) - y0};
      // contains() accepts any empty rectangle, so this check, with a clipped area that is not
      // empty, is what stops an empty `exact` from passing the next one.
      EXPECT_TRUE(e.contains(clipped));
      EXPECT_TRUE(d.contains(e));
      EXPECT_TRUE((PixelRect{0, 0, W, H}).contains(d));
      // Equal where exact, in each way the pixels can be written.
      auto sameAsWhole = [&](const std::vector<Uint32>& got, int gotW, int atX, int atY) {
        // Walks `exact` in the picture's coordinates; (atX, atY) is where the first pixel of `got`
        // lies in the picture, and gotW is its row length.
        for (int y = e.y; y < e.y + e.h; ++y) {
          for (int x = e.x; x < e.x + e.w; ++x) {
            // Masked on both sides, as pixels decoded into memory have not been through readBack
            // and their unused byte may hold anything.
            const Uint32 a = got[static_cast<std::size_t>(y - atY) * gotW + (x - atX)] & 0xFFFFFF;
            const Uint32 b = whole[static_cast<std::size_t>(y) * W + x] & 0xFFFFFF;
            if (a != b) return ::testing::AssertionFailure() << "differs at " << x << "," << y;
          }
        }
        return ::testing::AssertionSuccess();
      };
      std::vector<Uint32> mem(static_cast<std::size_t>(d.w) * d.h);
      // Takes `decoded`, not `want`: the decode fails if libjpeg has to move the part's columns to
      // reach a block edge.
      ASSERT_TRUE(decodeJpegPart(data, bytes.size(), d, mem.data(), d.w * 4));
      EXPECT_TRUE(sameAsWhole(mem, d.w, d.x, d.y));
      for (JpegUpload how : {JpegUpload::Lock, JpegUpload::Bands}) {
        for (bool cropped : {true, false}) {
          SCOPED_TRACE(::testing::Message() << (how == JpegUpload::Bands ? "bands" : "lock")
                                            << (cropped ? ", cropped" : ", whole size"));
          SDL_Texture* t = loadJpegPart(out.renderer, data, bytes.size(), how, d, cropped);
          ASSERT_NE(t, nullptr);
          int tw = 0, th = 0;
          SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
          EXPECT_EQ(tw, cropped ? d.w : W);
          EXPECT_EQ(th, cropped ? d.h : H);
          // A cropped texture begins at the part's corner, a whole-size one at the picture's.
          // Pixels of the latter outside the part are not written, so only the exact area can be
          // compared.
          EXPECT_TRUE(sameAsWhole(readBack(out.renderer, t, tw, th), tw, cropped ? d.x : 0,
                                  cropped ? d.y : 0));
          SDL_DestroyTexture(t);
        }
      }
    }
    // Outside the picture, or not a JPEG: nothing to plan.
    EXPECT_FALSE(planJpegPart(data, bytes.size(), PixelRect{W, 0, 10, 10}));
    EXPECT_FALSE(planJpegPart(data, bytes.size(), PixelRect{0, 0, 0, 10}));
    EXPECT_FALSE(planJpegPart(reinterpret_cast<const std::uint8_t*>("GIF89a"), 6, {0, 0, 1, 1}));
  }
}

}  // namespace
}  // namespace sdl2
