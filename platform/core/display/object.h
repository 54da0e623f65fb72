// One display object: its kind, its drawn properties and, for groups, its children.
// Objects live in the Display's slots and are reached through Handles; fields are
// plain data that handlers read and write directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "display/geometry.h"
#include "display/handle.h"

namespace core {

struct TouchEvent;

// A touch listener returns true when it handled the event, which ends the routing.
using TouchListener = std::function<bool(TouchEvent&)>;

enum class Kind { Group, Picture, Rect, Circle, Line, Text };

enum class FontFace { Regular, Bold };

struct Object {
  Kind kind = Kind::Group;
  Handle self;
  Handle parent;
  std::string name;  // for debugging and tests only

  // Placement. For every kind but Group and Line, (x, y) is the centre of the box;
  // a group's children are placed in the group's coordinates; a line's (x, y) is
  // its first point and `points` are relative to it. Scale and rotation act about
  // (x, y), the object's own origin.
  double x = 0;
  double y = 0;
  double xScale = 1;
  double yScale = 1;
  double rotation = 0;  // degrees, clockwise on screen (y grows downward)
  double alpha = 1;
  bool visible = true;

  // Set by the app on finished work: this object and everything inside it will
  // not change again. It may still be removed, restacked or have its parent
  // moved. Backends may then fingerprint and draw it as one unchanging piece
  // (a cached raster); changing a settled object's properties afterwards is not
  // noticed by them. Its group's children are still watched (childrenRevision).
  bool settled = false;

  // Box size in the object's own units (pictures, rectangles, text). A text's box
  // starts at its measured size; setting it stretches the glyphs.
  double width = 0;
  double height = 0;

  // Picture: the asset path the app named ("images/ball.png"); tint multiplies
  // the picture's colours. An empty path with `pixels` set is a screen capture.
  std::string path;
  Color tint = kWhite;

  // Rectangle and circle fill; a rectangle with `gradient` set fills from `fill`
  // at its top edge to `fill2` at its bottom edge.
  Color fill = kWhite;
  Color fill2 = kWhite;
  bool gradient = false;
  double cornerRadius = 0;
  Color strokeColor = kBlack;
  double strokeWidth = 0;  // rectangle border and line width

  // Circle.
  double radius = 0;

  // Line: points relative to (x, y); the first is always (0, 0).
  std::vector<Point> points;

  // Text.
  std::string text;
  FontFace font = FontFace::Regular;
  double fontSize = 12;
  double wrapWidth = 0;  // 0: one line (newlines still break); >0: wrapped, each line centred
  Color textColor = kBlack;
  Size measured;  // the text's natural size at fontSize, as the font service gave it

  // Group.
  std::vector<Handle> children;
  std::uint64_t childrenRevision = 0;  // grows at every change of `children`

  // Listener of this object; the stage's listener is the stage object's.
  TouchListener touch;

  // The local transform: translate(x, y) · rotate · scale.
  Affine local() const { return Affine::place(x, y, rotation, xScale, yScale); }
};

}  // namespace core
