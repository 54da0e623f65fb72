// The counts and sizes a sketch document may hold, and the limits a board and
// a reading are held to (by default the document's). Kept apart from the
// document so that the board can hold its limits without the document's
// header, which needs the board's.
#pragma once

#include <cstddef>

namespace board {

// What a document may hold. Coordinates beyond kMaxCoordinate come from no
// screen; the writer clamps to it (and writes a non-finite value as 0), so that
// everything it writes reads back. The board holds a sketch to the counts
// below while it is drawn, and the writer checks them again before a document
// replaces a kept one, so the app never writes what it refuses to read.
inline constexpr double kMaxCoordinate = 1e6;
// The counts are what the software renderer draws anew (the first frame after
// opening a sketch, a zoom, a resize) in about a quarter of a second at most,
// strokes at their widest: a point costs about 25 microseconds there, a shot
// line 120 (280 zoomed), a stroke's width adds with its area. Frames that draw
// from the caches stay flat at any of these sizes (bench: frame/limits).
inline constexpr double kMaxStrokeWidth = 8;  // twice the pen's
inline constexpr std::size_t kMaxPointsPerStroke = 2'000;
inline constexpr std::size_t kMaxStrokePoints = 4'000;  // all strokes together
inline constexpr std::size_t kMaxStrokes = 1'000;
inline constexpr std::size_t kMaxShotLines = 100;
inline constexpr std::size_t kMaxNoteBytes = 64u << 10;  // UTF-8 bytes, as the note box holds it

// Bounds of the reader that follow from the counts above. The format nests
// four deep (the sketch, its strokes, a stroke, its points); a few more levels
// are left to fields a reader skips.
inline constexpr std::size_t kMaxNestingDepth = 16;
// The longest the writer makes each part, commas included: a number is at most
// 24 characters (sign, 17 digits, point, exponent), a note's byte at most 6
// (a control character escaped as \u00XX), a stroke's object and stack entry
// around its points at most 180, a shot line 120, the rest 16 KB.
inline constexpr std::size_t kMaxNumberBytes = 24;
inline constexpr std::size_t kMaxPointBytes = 2 * (kMaxNumberBytes + 1);
inline constexpr std::size_t kMaxStrokeBytes = 180;  // without its points
inline constexpr std::size_t kMaxShotLineBytes = 120;
inline constexpr std::size_t kMaxFixedBytes = 16u << 10;

// The bounds a reading is held to: the document's limits, or others where the
// reader itself is measured.
struct SketchLimits {
  std::size_t pointsPerStroke = kMaxPointsPerStroke;
  std::size_t strokePoints = kMaxStrokePoints;
  std::size_t strokes = kMaxStrokes;
  std::size_t shotLines = kMaxShotLines;
  std::size_t noteBytes = kMaxNoteBytes;
  std::size_t nestingDepth = kMaxNestingDepth;

  // Every JSON value of the largest sketch the counts allow (an empty
  // container is a value too): a stroke is an object, its points, its colour's
  // list and four parts, its width and its stack entry; a shot line an object,
  // two points and four numbers; the balls, the aiming dot and the rest a few
  // hundred.
  constexpr std::size_t jsonValues() const {
    return 2 * strokePoints + 9 * strokes + 7 * shotLines + 1000;
  }
  // The largest document the writer makes within the counts.
  constexpr std::size_t documentBytes() const {
    return kMaxFixedBytes + strokePoints * kMaxPointBytes + strokes * kMaxStrokeBytes +
           shotLines * kMaxShotLineBytes + 6 * noteBytes;
  }
};

// The document's: the reader refuses a longer text before it parses it, and
// one with more values as soon as it has counted them.
inline constexpr std::size_t kMaxJsonValues = SketchLimits{}.jsonValues();
inline constexpr std::size_t kMaxDocumentBytes = SketchLimits{}.documentBytes();

}  // namespace board
