// JPEG decoding into a texture with libjpeg; see jpeg_texture.h.
#include "jpeg_texture.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "picture_header.h"
#include "safe_file.h"

namespace sdl2 {

namespace {

struct Failure {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

// A warning (damaged or cut-short data) stops the decode too: SDL_image then
// reads the file as it always did.
void onMessage(j_common_ptr info, int level) {
  if (level < 0) fail(info);
}

// Decodes into `pixels`, which the caller holds: the whole picture, or with a
// `texture`, bands of `bandRows` rows, each uploaded into its place in the
// texture when full. Holds nothing that needs destroying when libjpeg jumps out.
bool decode(jpeg_decompress_struct& info, void* pixels, int pitch, int width, int height,
            SDL_Texture* texture = nullptr, int bandRows = 0) {
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
      info.jpeg_color_space != JCS_RGB) {
    return false;
  }
  // XRGB8888 in memory on a little-endian machine is B, G, R, X.
  info.out_color_space = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_start_decompress(&info);
  if (static_cast<int>(info.output_width) != width ||
      static_cast<int>(info.output_height) != height) {
    return false;
  }
  const int rows = texture ? bandRows : height;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = static_cast<JSAMPROW>(pixels) + static_cast<std::ptrdiff_t>(y % rows) * pitch;
    jpeg_read_scanlines(&info, &row, 1);
    const int next = static_cast<int>(info.output_scanline);
    if (texture && (next % rows == 0 || next == height)) {
      const int top = (next - 1) / rows * rows;
      const SDL_Rect band{0, top, width, next - top};
      if (SDL_UpdateTexture(texture, &band, pixels, pitch) != 0) return false;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Runs `decode` with libjpeg's errors turned into a false answer.
bool decodeSafely(const std::uint8_t* data, std::size_t size, void* pixels, int pitch, int width,
                  int height, SDL_Texture* texture, int bandRows) {
  jpeg_decompress_struct info{};
  Failure failure{};
  info.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = fail;
  failure.mgr.emit_message = onMessage;
  // Volatile: set between setjmp and a jump back to it.
  volatile bool ok = false;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    ok = decode(info, pixels, pitch, width, height, texture, bandRows);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

// Rows a band holds when a picture is uploaded in bands.
constexpr int kBandRows = 64;

}  // namespace

SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::string& file) {
  const FileRead read = readRegularFile(file, kMaxJpegBytes);
  return read.ok ? loadJpegTexture(renderer, read.data.data(), read.data.size()) : nullptr;
}

bool isJpeg(const std::uint8_t* data, std::size_t size) {
  return data && size > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, void* pixels, int pitch, int width,
                int height) {
  if (!data || !pixels || !isJpeg(data, size)) return false;
  return decodeSafely(data, size, pixels, pitch, width, height, nullptr, 0);
}

JpegUpload jpegUploadFor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
      std::strcmp(info.name, "software") == 0) {
    return JpegUpload::Lock;
  }
  return JpegUpload::Bands;
}

SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size) {
  return loadJpegTexture(renderer, data, size, jpegUploadFor(renderer));
}

SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size,
                             JpegUpload how) {
  if (!data || !isJpeg(data, size)) return nullptr;
  const std::optional<PixelSize> px = pictureHeaderSize(data, size);
  if (!px) return nullptr;
  const bool bands = how == JpegUpload::Bands;
  SDL_Texture* tex = SDL_CreateTexture(
      renderer, SDL_PIXELFORMAT_RGB888,
      bands ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING, px->width, px->height);
  if (!tex) return nullptr;
  bool ok = false;
  if (bands) {
    const int pitch = px->width * 4;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(pitch) *
                                   static_cast<std::size_t>(std::min(kBandRows, px->height)));
    ok = decodeSafely(data, size, band.data(), pitch, px->width, px->height, tex,
                      std::min(kBandRows, px->height));
  } else {
    void* pixels = nullptr;
    int pitch = 0;
    ok = SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0;
    if (ok) {
      ok = decodeJpeg(data, size, pixels, pitch, px->width, px->height);
      SDL_UnlockTexture(tex);
    }
  }
  if (ok) return tex;
  SDL_DestroyTexture(tex);
  return nullptr;
}

}  // namespace sdl2
