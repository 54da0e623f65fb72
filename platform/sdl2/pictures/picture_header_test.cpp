/*
 * Checks pictureHeaderSize in two ways. Hand-made byte arrays pin down the offsets, the byte order
 * and the inputs that must give no size, with no files needed. Then image files from the source
 * assets go through both the header reader and SDL_image, and the two sizes must agree.
 */
#include "picture_header.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <vector>

namespace sdl2 {
namespace {

TEST(PictureHeader, SizesComeFromHeadersAndBadHeadersGiveNone) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,    0,    13, 'I',
                     'H',  'D', 'R', 0,   0,    0x4E, 0x20, 0,    0, 0x01, 0x2C, 8,  6};
  // SOI, an APP0 segment, a fill byte, a DHT, then a progressive frame of 300 x 400.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,  6, 'J',  'F',  'I',  'F',  0xFF, 0xFF, 0xC4, 0, 3,
                      0,    0xFF, 0xC2, 0,    11, 8, 0x01, 0x90, 0x01, 0x2C, 1,    1,    0x11, 0};
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00};
  // Bytes 16 to 19 hold the width, 0x00004E20 = 20000; clearing the last two makes it 0 and leaves
  // the rest of the header valid.
  Bytes zeroPng = png;
  zeroPng[19] = 0;
  zeroPng[18] = 0;
  const Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    Bytes data;
    std::optional<PixelSize> size;
  };
  // Both cut pictures keep 20 bytes: the PNG then lacks its height, and the JPEG ends inside the
  // frame segment that starts at byte 16.
  const Case cases[] = {
      {"png", png, PixelSize{20000, 300}},
      {"jpeg", jpeg, PixelSize{300, 400}},
      {"gif", gif, PixelSize{320, 240}},
      {"png cut short", Bytes(png.begin(), png.begin() + 20), std::nullopt},
      {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + 20), std::nullopt},
      {"jpeg without a frame", scanFirst, std::nullopt},
      {"png of width 0", zeroPng, std::nullopt},
      {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}, std::nullopt},
      {"nothing", Bytes{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureHeaderSize(c.data.data(), c.data.size()), c.size) << c.name;
  }
}

// Every picture the app ships: the header's size is the decoded size.
TEST(PictureHeader, AgreesWithTheDecoderOnEveryAsset) {
  int checked = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(SHOTBOARD_SOURCE_ASSETS "images")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".png" && ext != ".jpg" && ext != ".gif") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    SDL_Surface* s = IMG_Load(e.path().c_str());
    // Ends the test at the first file SDL_image cannot load, since the next lines read through s.
    ASSERT_NE(s, nullptr) << e.path();
    EXPECT_EQ(pictureHeaderSize(data.data(), data.size()), (PixelSize{s->w, s->h})) << e.path();
    SDL_FreeSurface(s);
    ++checked;
  }
  // Without this, a folder with no matching files would pass with nothing compared.
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace sdl2
