#include "link_driver.h"

#include <zlib.h>

#include <string_view>

#include "board/sketch_link.h"
#include "board_driver.h"

namespace fuzz {

std::string fragmentOfPacking(const std::string& packing) {
  std::string bytes = packing;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((crc >> (8 * k)) & 0xff);
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text(board::kLinkMarker);
  for (std::size_t i = 0; i < out.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint8_t>(out[i]) << 16;
    if (i + 1 < out.size()) v |= static_cast<std::uint8_t>(out[i + 1]) << 8;
    if (i + 2 < out.size()) v |= static_cast<std::uint8_t>(out[i + 2]);
    const std::size_t chars = (out.size() - i >= 3 ? 3 : out.size() - i) + 1;
    for (std::size_t k = 0; k < chars; ++k) text += kAlphabet[(v >> (18 - 6 * k)) & 63];
  }
  return text;
}

std::string runLinkInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string fragment =
      input.rfind(board::kLinkMarker, 0) == 0 ? input : fragmentOfPacking(input);
  const board::LinkResult opened = board::documentFromLink(fragment);
  if (!opened.ok) {
    if (opened.error.empty()) return "a link was refused without a reason";
    if (!opened.text.empty()) return "a refused link gave a document";
    return {};
  }
  const std::string broken =
      runSketchInput(reinterpret_cast<const std::uint8_t*>(opened.text.data()), opened.text.size());
  if (!broken.empty()) return "the document a link gave: " + broken;
  const board::LinkResult again = board::linkFragment(opened.text);
  if (!again.ok) return "the document a link gave makes no link: " + again.error;
  const board::LinkResult reopened = board::documentFromLink(again.text);
  if (!reopened.ok) return "a link made from an opened link does not open: " + reopened.error;
  if (reopened.text != opened.text) return "a link made from an opened link opens another sketch";
  return {};
}

}  // namespace fuzz
