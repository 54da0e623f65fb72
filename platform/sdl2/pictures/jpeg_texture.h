// JPEG pictures decoded straight into a texture: libjpeg writes each row of
// pixels in the texture's own layout (XRGB), so a large picture costs one decode
// and no conversion or copy; the largest picture the app shows at start (the
// title) takes half the time it takes through SDL_image.
//
// A part of a picture can be decoded alone: libjpeg skips the rows above it
// (reading their data without making pixels), makes only its columns, and stops
// after its last row.
//
// Limits: JPEGs of one or three components (grey, YCbCr, RGB); CMYK files and
// files libjpeg warns about (damaged, cut short) give null, and the caller falls
// back to SDL_image. The pixels are libjpeg's default decoding, as SDL_image's.
// A part decode reads the file only down to the part's last row, so damage
// below it goes unseen.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sdl2 {

// Whether `data` begins as a JPEG file does.
bool isJpeg(const std::uint8_t* data, std::size_t size);

// A texture of `renderer` holding the JPEG in `file`, or null when the file is
// not a JPEG this can decode, or is not a regular file of at most kMaxJpegBytes.
constexpr std::size_t kMaxJpegBytes = 64u << 20;
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::string& file);
// The same from the bytes of a file in memory (`size` bytes at `data`).
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size);

// How the pixels reach the texture. Lock: written in place into a streaming
// texture, which for the software renderer is its surface, so nothing is
// copied. Bands: decoded a band of rows at a time into a small buffer and
// uploaded into a static texture; a GPU renderer's streaming texture would
// keep a whole-size copy of the pixels beside the texture (41 MB for the
// largest title picture), zeroed before use. loadJpegTexture picks Lock for
// the software renderer and Bands for any other.
enum class JpegUpload { Lock, Bands };
JpegUpload jpegUploadFor(SDL_Renderer* renderer);
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size,
                             JpegUpload how);

// A rectangle of a picture, in its pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
  bool contains(const PixelRect& r) const {
    return r.w <= 0 || r.h <= 0 ||
           (r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h);
  }
};

// What a decode of a part of a JPEG gives: `decoded`, the rows and columns it
// makes (the columns widened to libjpeg's blocks), and `exact`, the part of
// those whose pixels equal a whole decode's. libjpeg's smooth chroma
// upsampling treats a part's edges as the picture's, so a column or row at an
// edge that is not the picture's own may differ; `exact` leaves them out.
struct JpegPart {
  PixelRect decoded;
  PixelRect exact;
};
// The part decode that covers `want` (clipped to the picture) with pixels
// equal to a whole decode's; nullopt when the data is not a JPEG this decodes.
std::optional<JpegPart> planJpegPart(const std::uint8_t* data, std::size_t size, PixelRect want);

// A texture holding `part` (from planJpegPart) of the JPEG: of the part's own
// size when `cropped`, else of the picture's size with only the part's pixels
// written (the rest holds anything). Null as loadJpegTexture.
SDL_Texture* loadJpegPart(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size,
                          JpegUpload how, const PixelRect& part, bool cropped);

// Decodes `part` of the JPEG into `pixels`: part.h rows of part.w XRGB8888
// words, `pitch` bytes apart, the part's top left first. False as decodeJpeg.
bool decodeJpegPart(const std::uint8_t* data, std::size_t size, const PixelRect& part, void* pixels,
                    int pitch);

// Decodes the JPEG of `size` bytes at `data` into `pixels`: `height` rows of
// `width` XRGB8888 words, `pitch` bytes apart. False (the pixels then hold
// anything) when the data is not a JPEG this can decode or its picture is not of
// that size. Touches no SDL state, so it may run on any thread.
bool decodeJpeg(const std::uint8_t* data, std::size_t size, void* pixels, int pitch, int width,
                int height);

}  // namespace sdl2
