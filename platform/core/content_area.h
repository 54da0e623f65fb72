// The content area chosen at start-up, and the maths that maps it onto a screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace core {

// A rectangle of content coordinates, by its edges.
struct Bounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const Bounds&) const = default;
};

// A picture the first screen shows: its asset path and the box it is drawn in
// (content units, upright).
struct FirstPicture {
  std::string path;
  Bounds box;
  bool operator==(const FirstPicture&) const = default;
};

struct ContentArea {
  int shortSide = 320;
  int longSide = 512;
  std::vector<std::string> notificationTypes;
  // Pictures the first screen shows: the platform may start decoding them
  // while it opens the window, before the app's code runs, and only the part
  // of each that the window shows.
  std::vector<FirstPicture> firstPictures;
  // The board is laid out in landscape: the width is the long side.
  int width() const { return longSide; }
  int height() const { return shortSide; }
};

// The five-row rule, first match wins. `pixelWidth` is the screen's short side and
// `pixelHeight` its long side, in device pixels. Model comparisons are
// case-sensitive prefix tests ("iPad", "iP").
ContentArea chooseContentArea(const std::string& model, int pixelWidth, int pixelHeight);

// Letterbox: the largest scale at which the whole content area fits the drawable,
// centred on both axes. Device pixel = offset + content unit * scale.
struct Letterbox {
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
};
Letterbox letterbox(double contentWidth, double contentHeight, int drawableWidth,
                    int drawableHeight);

// The whole drawable in content coordinates under `box`: the content area and
// the bands beside it. An empty drawable or a scale of zero gives empty bounds.
Bounds screenBounds(const Letterbox& box, int drawableWidth, int drawableHeight);

// The variant suffix for a scale in device pixels per content unit: "@4x" from 3,
// "@2x" from 1.5, else "".
std::string variantSuffix(double scale);

// The variant suffixes, smallest first; a variant's pixels are kVariantFactors
// times the plain picture's on each side.
inline constexpr const char* kVariantSuffixes[] = {"", "@2x", "@4x"};
inline constexpr int kVariantFactors[] = {1, 2, 4};

// `path` with the variant suffix before its extension ("images/a.png", "@2x" ->
// "images/a@2x.png"); a path without an extension gets it at the end.
std::string variantPath(const std::string& path, const std::string& suffix);

// The file to read for `path` at `scale`: the variant the scale asks for
// ("images/a@2x.png") when it exists, else the nearest one that does, the larger
// of two as near (a picture drawn smaller stays sharp); the plain path when none
// exists (or `exists` is empty), which the caller then reports as missing.
std::string pictureVariant(const std::string& path, double scale,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace core
