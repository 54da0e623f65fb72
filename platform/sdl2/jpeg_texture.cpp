// JPEG decoding into a texture with libjpeg; see jpeg_texture.h.
#include "jpeg_texture.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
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

// Decodes into `pixels`, which the caller holds. Holds nothing that needs
// destroying when libjpeg jumps out.
bool decode(jpeg_decompress_struct& info, void* pixels, int pitch, int width, int height) {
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
  while (info.output_scanline < info.output_height) {
    JSAMPROW row =
        static_cast<JSAMPROW>(pixels) + static_cast<std::ptrdiff_t>(info.output_scanline) * pitch;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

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
    ok = decode(info, pixels, pitch, width, height);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

SDL_Texture* loadJpegTexture(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size) {
  if (!data || !isJpeg(data, size)) return nullptr;
  const std::optional<PixelSize> px = pictureHeaderSize(data, size);
  if (!px) return nullptr;
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, px->width, px->height);
  if (!tex) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  bool ok = SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0;
  if (ok) {
    ok = decodeJpeg(data, size, pixels, pitch, px->width, px->height);
    SDL_UnlockTexture(tex);
  }
  if (ok) return tex;
  SDL_DestroyTexture(tex);
  return nullptr;
}

}  // namespace sdl2
