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
#include "sdl2/files/safe_file.h"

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

// Where decoded rows go: into `pixels`, `pitch` bytes apart, the whole part;
// or with a `texture`, bands of `bandRows` rows, each uploaded when full into
// its place in the texture, the part's top left at (atX, atY).
struct Sink {
  void* pixels = nullptr;
  int pitch = 0;
  SDL_Texture* texture = nullptr;
  int bandRows = 0;
  int atX = 0, atY = 0;
};

// Starts a decode in BGRX/XRGB; false when the colour space is not one this
// decodes or the picture is not `width` × `height`.
bool start(jpeg_decompress_struct& info, int width, int height) {
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
      info.jpeg_color_space != JCS_RGB) {
    return false;
  }
  // XRGB8888 in memory on a little-endian machine is B, G, R, X.
  info.out_color_space = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_start_decompress(&info);
  return static_cast<int>(info.output_width) == width &&
         static_cast<int>(info.output_height) == height;
}

// Decodes `part` of the picture into `sink`. Holds nothing that needs
// destroying when libjpeg jumps out.
bool decode(jpeg_decompress_struct& info, int width, int height, const PixelRect& part,
            const Sink& sink) {
  if (!start(info, width, height)) return false;
  if (part.x < 0 || part.y < 0 || part.w <= 0 || part.h <= 0 || part.x + part.w > width ||
      part.y + part.h > height) {
    return false;
  }
  if (part.x != 0 || part.w != width) {
    JDIMENSION x = static_cast<JDIMENSION>(part.x), w = static_cast<JDIMENSION>(part.w);
    jpeg_crop_scanline(&info, &x, &w);
    // The part comes from planJpegPart, whose columns lie on libjpeg's blocks.
    if (static_cast<int>(x) != part.x || static_cast<int>(w) != part.w) return false;
  }
  if (part.y > 0 && jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(part.y)) !=
                        static_cast<JDIMENSION>(part.y)) {
    return false;
  }
  const int rows = sink.texture ? sink.bandRows : part.h;
  for (int r = 0; r < part.h;) {
    JSAMPROW row =
        static_cast<JSAMPROW>(sink.pixels) + static_cast<std::ptrdiff_t>(r % rows) * sink.pitch;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
    ++r;
    if (sink.texture && (r % rows == 0 || r == part.h)) {
      const int top = (r - 1) / rows * rows;
      const SDL_Rect band{sink.atX, sink.atY + top, part.w, r - top};
      if (SDL_UpdateTexture(sink.texture, &band, sink.pixels, sink.pitch) != 0) return false;
    }
  }
  // A part that ends above the last row leaves the rest of the data unread.
  if (part.y + part.h < height) {
    jpeg_abort_decompress(&info);
  } else {
    jpeg_finish_decompress(&info);
  }
  return true;
}

// Runs `body` on a decompressor reading the data, with libjpeg's errors turned
// into a false answer.
template <typename Body>
bool withDecompressor(const std::uint8_t* data, std::size_t size, Body body) {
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
    ok = body(info);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

bool decodeSafely(const std::uint8_t* data, std::size_t size, int width, int height,
                  const PixelRect& part, const Sink& sink) {
  return withDecompressor(data, size, [&](jpeg_decompress_struct& info) {
    return decode(info, width, height, part, sink);
  });
}

// Pixels at an edge of a part that is not the picture's own that may differ
// from a whole decode's (libjpeg's smooth upsampling reaches one pixel).
constexpr int kPartEdge = 2;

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
  Sink sink;
  sink.pixels = pixels;
  sink.pitch = pitch;
  return decodeSafely(data, size, width, height, PixelRect{0, 0, width, height}, sink);
}

bool decodeJpegPart(const std::uint8_t* data, std::size_t size, const PixelRect& part, void* pixels,
                    int pitch) {
  if (!data || !pixels || !isJpeg(data, size)) return false;
  const std::optional<PixelSize> px = pictureHeaderSize(data, size);
  if (!px) return false;
  Sink sink;
  sink.pixels = pixels;
  sink.pitch = pitch;
  return decodeSafely(data, size, px->width, px->height, part, sink);
}

std::optional<JpegPart> planJpegPart(const std::uint8_t* data, std::size_t size, PixelRect want) {
  if (!data || !isJpeg(data, size)) return std::nullopt;
  const std::optional<PixelSize> px = pictureHeaderSize(data, size);
  if (!px) return std::nullopt;
  const int W = px->width, H = px->height;
  // Nothing of the picture asked for: no part.
  if (want.w <= 0 || want.h <= 0 || want.x >= W || want.y >= H || want.x + want.w <= 0 ||
      want.y + want.h <= 0) {
    return std::nullopt;
  }
  // Widened by the edge pixels that may differ, then clipped to the picture.
  const int x0 = std::clamp(want.x - kPartEdge, 0, W), y0 = std::clamp(want.y - kPartEdge, 0, H);
  const int x1 = std::clamp(want.x + want.w + kPartEdge, 0, W),
            y1 = std::clamp(want.y + want.h + kPartEdge, 0, H);
  JpegPart part;
  const bool ok = withDecompressor(data, size, [&](jpeg_decompress_struct& info) {
    if (!start(info, W, H)) return false;
    JDIMENSION x = static_cast<JDIMENSION>(x0), w = static_cast<JDIMENSION>(x1 - x0);
    if (x != 0 || static_cast<int>(w) != W) jpeg_crop_scanline(&info, &x, &w);
    part.decoded = PixelRect{static_cast<int>(x), y0, static_cast<int>(w), y1 - y0};
    jpeg_abort_decompress(&info);
    return true;
  });
  if (!ok) return std::nullopt;
  const PixelRect& d = part.decoded;
  const int left = d.x > 0 ? kPartEdge : 0, top = d.y > 0 ? kPartEdge : 0;
  const int right = d.x + d.w < W ? kPartEdge : 0, bottom = d.y + d.h < H ? kPartEdge : 0;
  part.exact = PixelRect{d.x + left, d.y + top, d.w - left - right, d.h - top - bottom};
  return part;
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
  return loadJpegPart(renderer, data, size, how, PixelRect{0, 0, px->width, px->height}, false);
}

SDL_Texture* loadJpegPart(SDL_Renderer* renderer, const std::uint8_t* data, std::size_t size,
                          JpegUpload how, const PixelRect& part, bool cropped) {
  if (!data || !isJpeg(data, size)) return nullptr;
  const std::optional<PixelSize> px = pictureHeaderSize(data, size);
  if (!px || part.w <= 0 || part.h <= 0) return nullptr;
  const bool bands = how == JpegUpload::Bands;
  SDL_Texture* tex =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                        bands ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING,
                        cropped ? part.w : px->width, cropped ? part.h : px->height);
  if (!tex) return nullptr;
  Sink sink;
  if (!cropped) {
    sink.atX = part.x;
    sink.atY = part.y;
  }
  bool ok = false;
  if (bands) {
    const int rows = std::min(kBandRows, part.h);
    sink.pitch = part.w * 4;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(sink.pitch) *
                                   static_cast<std::size_t>(rows));
    sink.pixels = band.data();
    sink.texture = tex;
    sink.bandRows = rows;
    ok = decodeSafely(data, size, px->width, px->height, part, sink);
  } else {
    const SDL_Rect area{sink.atX, sink.atY, part.w, part.h};
    ok = SDL_LockTexture(tex, &area, &sink.pixels, &sink.pitch) == 0;
    if (ok) {
      ok = decodeSafely(data, size, px->width, px->height, part, Sink{sink.pixels, sink.pitch});
      SDL_UnlockTexture(tex);
    }
  }
  if (ok) return tex;
  SDL_DestroyTexture(tex);
  return nullptr;
}

}  // namespace sdl2
