/*
 * Picks a logical content size from the device model and screen pixels, fits it to the drawable,
 * and finds picture files to suit a scale. The scale and offsets from letterbox feed screenBounds,
 * which inverts that mapping. pictureVariant turns a scale into a suffix, then into candidate file
 * names. No state is kept between calls.
 */
#include "content_area.h"

#include <algorithm>
#include <iterator>

namespace core {

ContentArea chooseContentArea(const std::string& model, int pixelWidth, int pixelHeight) {
  const std::vector<std::string> all = {"badge", "sound", "alert"};
  auto startsWith = [&](const char* prefix) { return model.rfind(prefix, 0) == 0; };
  if (startsWith("iPad")) return {360, 480, all};
  // Tested before the shorter prefix, which an iPad model matches too.
  if (startsWith("iP") && pixelHeight > 960) return {320, 568, all};
  if (startsWith("iP")) return {320, 480, all};
  // height / width > 1.72, compared in integers so that exactly 1.72 is not above.
  if (pixelWidth > 0 &&
      static_cast<long long>(pixelHeight) * 100 > static_cast<long long>(pixelWidth) * 172) {
    // 1080 by 1920 gives 192000 > 185760 and lands here; 800 by 1280 gives 128000 against 137600
    // and does not.
    return {320, 570, {}};
  }
  return {320, 512, all};
}

Letterbox letterbox(double contentWidth, double contentHeight, int drawableWidth,
                    int drawableHeight) {
  Letterbox lb;
  if (contentWidth <= 0 || contentHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) {
    return lb;
  }
  // Content of 512 by 320 on 1920 by 1080 gives min(3.75, 3.375) = 3.375, so offsetX is 96 and
  // offsetY 0.
  lb.scale = std::min(drawableWidth / contentWidth, drawableHeight / contentHeight);
  lb.offsetX = (drawableWidth - contentWidth * lb.scale) / 2;
  lb.offsetY = (drawableHeight - contentHeight * lb.scale) / 2;
  return lb;
}

Bounds screenBounds(const Letterbox& box, int drawableWidth, int drawableHeight) {
  // Written as a negation so that a NaN scale is refused too.
  if (!(box.scale > 0) || drawableWidth <= 0 || drawableHeight <= 0) return {};
  return {-box.offsetX / box.scale, -box.offsetY / box.scale,
          (drawableWidth - box.offsetX) / box.scale, (drawableHeight - box.offsetY) / box.scale};
}

std::string variantSuffix(double scale) {
  if (scale >= 3) return "@4x";
  if (scale >= 1.5) return "@2x";
  return "";
}

std::string variantPath(const std::string& path, const std::string& suffix) {
  if (suffix.empty()) return path;
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name, not an extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + suffix;
  }
  return path.substr(0, dot) + suffix + path.substr(dot);
}

std::string pictureVariant(const std::string& path, double scale,
                           const std::function<bool(const std::string&)>& exists) {
  const std::string wanted = variantSuffix(scale);
  const int count = static_cast<int>(std::size(kVariantSuffixes));
  int asked = 0;
  while (asked < count && wanted != kVariantSuffixes[asked]) ++asked;
  // Calling an empty std::function would throw.
  if (!exists) return path;
  // Outward from the variant asked for: the next larger, then the next smaller,
  // and so on.
  for (int distance = 0; distance < count; ++distance) {
    // From "@2x" the order is "@2x", "@4x", then the plain path.
    for (const int i : {asked + distance, asked - distance}) {
      if (i < 0 || i >= count) continue;
      const std::string file = variantPath(path, kVariantSuffixes[i]);
      if (exists(file)) return file;
      // At distance 0 both candidates are the same file, so it is asked for once.
      if (distance == 0) break;
    }
  }
  return path;
}

}  // namespace core
