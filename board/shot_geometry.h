// The table's playing area and the geometry of a shot on it, in table-layer
// coordinates: where the cue ball's centre is when it meets an object ball (the
// ghost ball), how thin the cut is, where the object ball goes and where the
// cue ball goes after a stun shot (the tangent line), and places read in
// diamonds. Pure functions: nothing here touches the display.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "display/geometry.h"

namespace board {

using core::Point;

// The table picture is drawn 500 × 260 centred on the content centre. Its
// wooden rails are 9.5 wide and the cushions 3.5, so the cloth between the
// cushion noses, the playing area, lies 13 in from every edge of the picture:
// 474 × 234, three diamond sights between each pair of pockets.
inline constexpr double kTablePictureWidth = 500;
inline constexpr double kTablePictureHeight = 260;
inline constexpr double kCushionInset = 13;
// Diamonds along a long rail and along a short one, pocket to pocket.
inline constexpr double kDiamondsLong = 8;
inline constexpr double kDiamondsShort = 4;
// A ball on the table is drawn 18 across.
inline constexpr double kBallRadius = 9;

// The playing area; its edges are the cushion lines.
struct PlayingArea {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  // Whether p lies on the cloth, edges included.
  bool contains(Point p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  // The area with every edge moved out by `by`.
  PlayingArea grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// The playing area of the table picture centred on (cx, cy).
PlayingArea playingArea(double cx, double cy);

// Where the ray from p along the unit direction dir meets a cushion line; p
// itself when p lies off the playing area.
Point toCushion(const PlayingArea& area, Point p, Point dir);

// The figure of one shot line.
struct ShotFigure {
  Point aim;         // unit direction of the line, from its start to its end
  Point ghost;       // the cue ball's centre at contact
  Point objectBall;  // the object ball's centre, where its path starts
  Point objectEnd;   // where the object ball's path meets a cushion line
  // The tangent line runs from the ghost ball to tangentEnd, on the side the
  // cue ball deflects to. A straight-in shot (0 in whole degrees) has none, nor
  // has a ghost ball that lies on or beyond a cushion line.
  bool hasTangent = false;
  Point tangentEnd;
  double cutDegrees = 0;  // the angle between the aim and the object ball's path
  int cutWhole = 0;       // the same to the nearest whole degree
  // Unit direction from the ghost ball's centre to where its angle is written:
  // back along the line and out to the side the cue ball deflects to (for a
  // straight-in shot, the side higher on the screen), half way between them,
  // clear of the line, the paths and the object ball.
  Point labelDirection;
};

// The figure of the line from `from` to `to`, or nothing. The line must start
// on a cue ball (within one ball radius of its centre) and, carried on past its
// end, come within two ball radii of an object ball's centre; the first object
// ball along it counts. Only balls whose centres lie on the playing area take
// part. The ghost ball is where the line first meets the circle of radius 2R
// about that ball; a contact up to R behind the start still counts, since the
// start lies only within R of the cue ball's centre (balls frozen together).
// Nothing for a line of no length.
std::optional<ShotFigure> shotFigure(const PlayingArea& area, double radius, Point from, Point to,
                                     std::span<const Point> cueBalls,
                                     std::span<const Point> objectBalls);

// A place in diamonds, counted from the corner pocket at the bottom left of the
// playing area: 0 to 8 along the long rails, 0 to 4 along the short ones. A
// place beyond a cushion line (in a pocket's mouth) counts as on it.
struct Diamonds {
  double along = 0;
  double across = 0;
};
Diamonds diamondsOf(const PlayingArea& area, Point p);

// "3.5 · 1.2": each count to a tenth.
std::string diamondText(Diamonds d);
// "32°".
std::string cutText(int degrees);

}  // namespace board
