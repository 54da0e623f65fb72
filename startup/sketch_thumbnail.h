// A sketch's thumbnail: the table as the sketch draws it, small. What it shows
// is worked out from the document off the event thread (thumbnailOf, which
// touches nothing but its arguments) and drawn on the event thread with the
// board's own pictures (drawThumbnail): the table picture, the balls on the
// table, the strokes and the shot lines. Balls in the tray, the aiming dot and
// the note are left out: they are not on the table.
//
// The strokes keep a point only where it lies kThumbnailStep table units or
// more from the last one kept (a few pixels of the thumbnail, which draws a
// table unit at about a quarter of a unit), and at most kThumbnailPoints
// points in all, so that a sketch at its limits draws in a few hundred objects
// and a screen of thumbnails scrolls within a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/sketch_document.h"
#include "runtime.h"

namespace startup {

inline constexpr double kThumbnailStep = 24;
inline constexpr std::size_t kThumbnailPoints = 160;
// The table picture's size on the board, which the thumbnail scales down.
inline constexpr double kTableWidth = 500;
inline constexpr double kTableHeight = 260;

struct Thumbnail {
  bool greenTable = false;
  struct Ball {
    int slot = 0;    // in Board::balls
    core::Point at;  // from the table's centre
  };
  std::vector<Ball> balls;  // on the table
  struct Stroke {
    std::vector<core::Point> points;  // from the table's centre, at least one
    core::Color color;
    double width = 4;
  };
  std::vector<Stroke> strokes;
  std::vector<board::SketchLine> lines;  // from the table's centre, under the rest
  // Balls and strokes bottom to top, as the sketch stacks them.
  struct Item {
    bool ball = true;
    std::size_t index = 0;  // into balls or strokes
  };
  std::vector<Item> order;
  std::string error;  // set when the document cannot be read
};

// What the thumbnail of `document` shows. A document of the first version,
// which kept content coordinates, is read against a content centre of
// (cx, cy), as the board would open it.
std::shared_ptr<const Thumbnail> thumbnailOf(const std::string& document, double cx, double cy);

// Draws `t` into a new group in `parent`, the table `width` units wide and
// centred on the group's origin; the group is settled (it never changes).
core::Handle drawThumbnail(core::Runtime& rt, core::Handle parent, const Thumbnail& t,
                           double width);

}  // namespace startup
