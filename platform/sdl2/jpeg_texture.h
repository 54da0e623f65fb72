// JPEG pictures decoded straight into a texture: libjpeg writes each row of
// pixels in the texture's own layout (XRGB), so a large picture costs one decode
// and no conversion or copy; the largest picture the app shows at start (the
// title) takes half the time it takes through SDL_image.
//
// Limits: JPEGs of one or three components (grey, YCbCr, RGB); CMYK files and
// files libjpeg warns about (damaged, cut short) give null, and the caller falls
// back to SDL_image. The pixels are libjpeg's default decoding, as SDL_image's.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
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

// Decodes the JPEG of `size` bytes at `data` into `pixels`: `height` rows of
// `width` XRGB8888 words, `pitch` bytes apart. False (the pixels then hold
// anything) when the data is not a JPEG this can decode or its picture is not of
// that size. Touches no SDL state, so it may run on any thread.
bool decodeJpeg(const std::uint8_t* data, std::size_t size, void* pixels, int pitch, int width,
                int height);

}  // namespace sdl2
