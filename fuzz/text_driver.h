// Drives the SDL backend's text layout, measure and rasters from a byte string:
// a face, a size and a wrap width, then a text built from pieces repeated up to
// hundreds of thousands of characters (long unbroken words, runs of spaces and
// newlines, invalid UTF-8, characters the fonts lack; unwrapped texts, the
// app's one-line labels, are kept to 200 bytes). Each step (layout and
// measure, then a raster at two pixel sizes) is timed against a limit, and the
// layout is checked: the lines hold the text in order, less the spaces at
// breaks, and a wrapped text measures no wider than its wrap width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Runs one input; returns an empty string when every check held, else a
// description of the first that broke. `stepLimitMs` bounds each step.
std::string runTextInput(const std::uint8_t* data, std::size_t size, double stepLimitMs);

// The longest text an input builds, in bytes.
constexpr std::size_t kMaxTextBytes = 300000;

}  // namespace fuzz
