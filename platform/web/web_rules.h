// What the web build decides from the browser before the app starts, kept free
// of the browser so that it is tested natively: the device model the content
// area is chosen for, the screen in device pixels, and which picture variants
// the page loads.
#pragma once

#include <string>
#include <vector>

namespace web {

// The model for the content-area rule from the browser's user agent: "iPad" or
// "iPhone" where the agent names one, "iPad" too for the iPad's desktop-class
// agent (a Macintosh agent with more than one touch point), "Android" for
// Android, "Web" otherwise.
std::string modelFromUserAgent(const std::string& userAgent, int maxTouchPoints);

// The screen in device pixels, short side first: the CSS size times the pixel
// ratio, rounded; sides of 0 or less give {0, 0}.
struct ScreenPixels {
  int shortSide = 0;
  int longSide = 0;
};
ScreenPixels screenPixels(double cssWidth, double cssHeight, double devicePixelRatio);

// The picture variant suffix ("", "@2x", "@4x") the page loads for a device:
// the one the letterbox of its content area on the whole screen, in landscape,
// asks for. Smaller windows ask for the same variant or a smaller one.
std::string pageVariant(const std::string& model, ScreenPixels screen);

// The variant to load as well for a window drawn at `scale` device pixels per
// content unit, when the one it asks for is larger than every variant in
// `loaded` (a window moved to a denser screen); "" when the loaded ones serve,
// a smaller window drawing the nearest of them (core::pictureVariant).
std::string variantToLoad(const std::vector<std::string>& loaded, double scale);

}  // namespace web
