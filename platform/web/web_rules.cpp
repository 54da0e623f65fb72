// The web build's device and variant rules; see web_rules.h.
#include "web_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "content_area.h"

namespace web {

std::string modelFromUserAgent(const std::string& userAgent, int maxTouchPoints) {
  auto has = [&](const char* word) { return userAgent.find(word) != std::string::npos; };
  // The search is case-sensitive and the first match wins. An empty agent matches nothing and ends
  // as "Web".
  if (has("iPad")) return "iPad";
  if (has("iPhone") || has("iPod")) return "iPhone";
  if (has("Macintosh") && maxTouchPoints > 1) return "iPad";
  if (has("Android")) return "Android";
  return "Web";
}

ScreenPixels screenPixels(double cssWidth, double cssHeight, double devicePixelRatio) {
  // Written as a negated comparison so that NaN is turned away too, which `<= 0` would let
  // through.
  if (!(cssWidth > 0) || !(cssHeight > 0)) return {};
  const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
  // For example, 412.5 x 915 at 2.625 is 1082.8 x 2401.9, which rounds to 1083 x 2402.
  const int w = static_cast<int>(std::lround(cssWidth * dpr));
  const int h = static_cast<int>(std::lround(cssHeight * dpr));
  return {std::min(w, h), std::max(w, h)};
}

std::string pageVariant(const std::string& model, ScreenPixels screen) {
  if (screen.shortSide <= 0) return "";
  const core::ContentArea area = core::chooseContentArea(model, screen.shortSide, screen.longSide);
  // The long side is passed as the width, which makes this landscape. A 600 x 1024 "Web" screen
  // with a 512 x 320 area gets min(1024 / 512, 600 / 320) = 1.875, hence "@2x".
  const core::Letterbox box =
      core::letterbox(area.width(), area.height(), screen.longSide, screen.shortSide);
  return core::variantSuffix(box.scale);
}

std::string variantToLoad(const std::vector<std::string>& loaded, double scale) {
  // The rank is the index in kVariantSuffixes, so that table must run from the smallest variant to
  // the largest. An unknown suffix ranks -1, below all of them.
  auto rank = [](const std::string& suffix) {
    for (std::size_t i = 0; i < std::size(core::kVariantSuffixes); ++i) {
      if (suffix == core::kVariantSuffixes[i]) return static_cast<int>(i);
    }
    return -1;
  };
  const std::string asked = core::variantSuffix(scale);
  int largest = -1;
  for (const std::string& v : loaded) largest = std::max(largest, rank(v));
  // With "" and "@2x" loaded, scale 3 asks for "@4x", which ranks higher and is returned. With
  // nothing loaded, a small scale returns the plain suffix "", which reads the same as nothing to
  // load.
  return rank(asked) > largest ? asked : std::string();
}

}  // namespace web
