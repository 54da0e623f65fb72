// Sketches shared as links: the whole sketch in the fragment of a URL of the
// app's own address, so that opening the link opens the sketch.
//
// The fragment is kLinkMarker followed by base64url text (no padding) of the
// raw deflate of a versioned binary packing of the sketch:
//   version (kLinkVersion), flags (bit 0 green table, bit 1 places from the
//   centre), the area it was made on (two varints, 0 0 when unknown);
//   the balls: five bytes, one bit a ball, set for a ball at its rack place
//   (places from the centre only), then for each other ball its place less its
//   rack place; the spin mark less its start place; the strokes (a count, then
//   each: a point count, its colour as four bytes, its width, its first point
//   and each further point less the one before); the shot lines (a count, then
//   each: its start and its end less its start); the note (its length in bytes,
//   then the bytes); the stack (a count of entries raised above the order a
//   new board stacks them in, then those entries, bottom to top); last a CRC-32
//   of everything before it, so that a changed character is found.
// Every number is a varint (LEB128); places are whole hundredths of a unit,
// zigzagged. Places keep a hundredth of a unit: a fiftieth of a pixel on a
// phone, finer than a finger or a mouse places anything, and a ball keeps its
// side of the tray line.
//
// Reading is untrusted input: the text is refused past kMaxLinkChars before it
// is decoded, the unpacking stops at kMaxPackedBytes (a small link cannot
// unpack into a large one), each count is held to the document's limits
// before anything is made of it, and the sketch it gives is checked by the
// document's own reader. One pass, linear in the length of the link.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace board {

inline constexpr std::string_view kLinkMarker = "s=";
inline constexpr int kLinkVersion = 1;
// A hundredth of a unit.
inline constexpr double kLinkSteps = 100;
// The longest link text read (after the marker): about what the largest
// sketch the document's limits allow packs into.
inline constexpr std::size_t kMaxLinkChars = 256u << 10;
// The most bytes a link may unpack to: a little more than the largest sketch
// the limits allow packs into (a test holds them together).
inline constexpr std::size_t kMaxPackedBytes = 256u << 10;

struct LinkResult {
  bool ok = false;
  std::string text;   // the fragment (marker and packed text), or the document read
  std::string error;  // one sentence for the user when !ok
};

// The fragment, without '#', that carries `document`; refused with the
// reader's reason when the document cannot be read, and when the link would
// be longer than kMaxLinkChars.
LinkResult linkFragment(const std::string& document);
// The fragment that carries `packing` (what a link's text unpacks to) as a
// link writes it, with its check appended unless `check` is false: for links
// made by hand, whole or damaged (tests, the fuzzer). No limit is applied.
std::string fragmentOfPacking(std::string_view packing, bool check = true);

// `address` (any fragment it has dropped) with the fragment of `document`.
LinkResult sketchLink(std::string_view address, const std::string& document);

// Whether `urlOrFragment` (a whole address, or a fragment with or without
// its '#') is a sketch link's.
bool isSketchLink(std::string_view urlOrFragment);

// The document a sketch link carries, in the document's format (its version
// 2, or 1 for a sketch kept in content units), or why it cannot be opened.
LinkResult documentFromLink(std::string_view urlOrFragment);

}  // namespace board
