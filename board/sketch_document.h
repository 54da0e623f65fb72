// The sketch document: what a person sees on the board and can change, as one
// versioned JSON text in content units. It is the only place where a board is
// turned into a document and a document into a board.
//
// Format (top-level object; keys in this order when written):
//   "format":  "shotboard-sketch"
//   "version": 2; every x and y below is from the content centre, so that a
//              sketch shows at the same place on the table on every content
//              area. Version 1, still read, kept them in content coordinates
//              and opens as it was written.
//   "area":    [width, height] of the content area it was made on (written for
//              whoever reads the text; the reader passes over it)
//   "table":   "blue" (images/pool-table-2.png) or "green" (images/pool-table.png)
//   "balls":   35 objects in catalogue order — solid balls 1 to 15, their ghosts,
//              the cue ball, then its ghosts "a" to "d" — each
//              {"kind", "ghost", "letter" (ghost cue balls only), "x", "y",
//               "place": "tray" | "table"}; "place" must agree with y and the tray
//              line (y 120 from the centre; 280 in version 1)
//   "aimingDot": {"x", "y"} in the aim layer
//   "strokes": freehand strokes, oldest first: {"points": [x0, y0, x1, y1, ...],
//              "color": [r, g, b, a] (0..1), "width"}
//   "shotLines": finished shot lines, oldest first: {"from": [x, y], "to": [x, y]}
//   "note":    the note's text
//   "stack":   the stacking of the table's movable things, bottom to top: "ball:N"
//              (N indexes "balls"), "label:a" .. "label:d", "target", "stroke:N"
//              (strokes stack in their own order)
// Zoom, pan, the panel, the mode and the note box's place are not kept: a
// sketch opens in the normal view, in the move mode, with the panel closed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/sketch_limits.h"

namespace board {

inline constexpr const char* kSketchFormat = "shotboard-sketch";
inline constexpr int kSketchVersion = 2;

struct SketchStroke {
  std::vector<core::Point> points;  // at least one
  core::Color color;
  double width = 4;
};

struct SketchLine {
  core::Point from, to;
};

struct StackItem {
  enum class Kind { Ball, Label, Target, Stroke };
  Kind kind = Kind::Ball;
  int index = 0;  // ball slot, label 0..3 ("a".."d") or stroke index
};

// A document that has been read and checked: every value is in range and the
// stack names each movable thing once.
struct Sketch {
  bool greenTable = false;
  // Places are from the content centre (version 2), not in content coordinates.
  bool centred = false;
  std::array<core::Point, 35> balls{};  // catalogue order, as Board::balls
  core::Point aimingDot;
  std::vector<SketchStroke> strokes;
  std::vector<SketchLine> shotLines;
  std::string note;
  std::vector<StackItem> stack;
};

// The board's document, compact JSON. The same board always gives the same bytes.
std::string writeSketch(Board& b);

// The board's document and, when the reader would refuse it, why: a count over
// its limit, in the reader's own words (empty when it reads). Only a board past
// the limits it holds while drawing gives one; such a document must never
// replace a kept one.
struct WrittenSketch {
  std::string document;
  std::string overLimit;
};
WrittenSketch writeCheckedSketch(Board& b);

// `document`, one the writer made, with `note` in place of its note: the bytes
// the writer gives the same board holding that note. `document` itself when it
// is not such a document.
std::string withNote(std::string_view document, const std::string& note);

// Reads and checks a document. Nullopt when it cannot be used, with `error`
// set to one sentence for the user saying why.
std::optional<Sketch> readSketch(std::string_view text, std::string& error,
                                 const SketchLimits& limits = {});

// The name a document gives its sketch: the first line of its note, without
// the spaces around it and cut to kSketchNameBytes in whole characters; empty
// when the note is or the document cannot be read. Touches nothing but its
// argument (it runs off the event thread).
inline constexpr std::size_t kSketchNameBytes = 60;
std::string sketchName(const std::string& document);

// Puts a checked sketch onto a board that was just built and shown (in the
// move mode, unzoomed, with no touch down), through the board's own operations.
// Sizes and tray visibility follow at the next frame, the note label at the
// next refresh tick.
void applySketch(Board& b, const Sketch& s);

}  // namespace board
