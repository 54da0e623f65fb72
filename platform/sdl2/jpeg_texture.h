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

#include <string>

namespace sdl2 {

// A streaming texture of `renderer` holding the JPEG in `file`, or null when the
// file is not a JPEG this can decode (or cannot be read).
SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::string& file);

}  // namespace sdl2
