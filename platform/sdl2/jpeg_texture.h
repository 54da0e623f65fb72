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

// A streaming texture of `renderer` holding the JPEG in `file`, or null when the
// file is not a JPEG this can decode, or is not a regular file of at most
// kMaxJpegBytes.
constexpr std::size_t kMaxJpegBytes = 64u << 20;
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::string& file);
// The same from the bytes of a file in memory (`size` bytes at `data`).
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size);

}  // namespace sdl2
