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

// The file to read for `path` at `scale`: the variant ("images/a@2x.png") when it
// exists, else the plain path.
std::string pictureVariant(const std::string& path, double scale,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace core
