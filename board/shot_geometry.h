// The table's playing area and the geometry of a shot on it, in table-layer
// coordinates: where the cue ball's centre is when it meets an object ball (the
// ghost ball), how thin the cut is, and the paths that the balls' centres
// follow afterwards (the object ball's, the cue ball's after a stun shot along
// the tangent line, and the cue ball's after a rolling hit), each rebounding
// once off a cushion and ending in a pocket, at a ball or at the next cushion;
// and places read in diamonds. Pure functions: nothing here touches the
// display.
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

// The pockets as the table picture draws them: holes of radius 10.6, the
// corner ones centred 2 beyond both cushion lines' corner, the side ones 5.5
// beyond the long cushion lines' middle. The cushion noses stop where a hole
// cuts them: 8.4 from a corner along each rail, 9.06 either side of a middle.
inline constexpr double kCornerPocketBeyond = 2;
inline constexpr double kSidePocketBeyond = 5.5;
// A path into a pocket: where a ball's centre, running one radius inside the
// cushion lines, comes to the rail within this much of the corner of those
// lines along either rail, or of a long rail's middle, no cushion nose lies
// under the ball there and it drops.
inline constexpr double kCornerMouth = 8.4;
inline constexpr double kSideMouth = 9.06;

// A rectangle of the table; the playing area's edges are the cushion lines.
struct PlayingArea {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  // Whether p lies on the cloth, edges included.
  bool contains(Point p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  // The area with every edge moved out by `by` (in, for a negative `by`).
  PlayingArea grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// The playing area of the table picture centred on (cx, cy).
PlayingArea playingArea(double cx, double cy);

// How a path ends.
enum class PathEnd {
  Cushion,  // at the cushion after the rebound (or at the first, heading straight out)
  Pocket,   // in a pocket: the end is the place on it nearest the hole's centre
  Ball,     // touching another ball: the end is the moving ball's centre then
};

// The path of a ball's centre: from `start`, on to a cushion, where it
// rebounds once (`bounced`, at `bounce`) and runs on to `end`; or, without a
// rebound, straight to `end`.
struct BallPath {
  Point start;
  bool bounced = false;
  Point bounce;
  Point end;
  PathEnd ends = PathEnd::Cushion;
  double length() const;
};

// The path of a ball's centre leaving `from` along the unit direction `dir`,
// one radius inside the cushion lines of `area`: into a pocket where it comes
// to the rail at a pocket's mouth; stopped, with its centre 2 radii from the
// other's, at the first of `balls` on the cloth in its way (a ball it already overlaps and
// heads toward stops it at once); off a cushion once at the angle at which it
// came, then on to the next cushion under the same rules. A start outside the
// centre's reach (a ball laid into a cushion) meets that cushion at once.
BallPath ballPath(const PlayingArea& area, double radius, Point from, Point dir,
                  std::span<const Point> balls);

// The carom angle of a cue ball that rolls into an object ball at a cut of
// `cutDegrees`: the angle between its line of travel and its path after the
// impact, tan θc = sin θ cos θ / (sin² θ + 2/5), in degrees; about 30° between
// a quarter-ball and a three-quarter-ball hit, 0 at 0° and at 90°.
double caromDegrees(double cutDegrees);

// The figure of one shot line.
struct ShotFigure {
  Point cueBall;     // the centre of the cue ball that the line starts on
  Point aim;         // unit direction from the cue ball's centre toward the line's end
  Point ghost;       // the cue ball's centre at contact
  Point objectBall;  // the object ball's centre, where its path starts
  BallPath objectPath;
  // The cue ball's paths from the ghost ball: along the tangent line after a
  // stun shot, and at the carom angle, between the line of travel and the
  // tangent line, after a rolling hit. A straight-in shot (0 in whole degrees)
  // has neither, nor has a path that has nowhere to go.
  bool hasTangent = false;
  BallPath tangent;
  bool hasRolling = false;
  BallPath rolling;
  double cutDegrees = 0;  // the angle between the aim and the object ball's path
  int cutWhole = 0;       // the same to the nearest whole degree
  double caromDegrees = 0;
  // Unit direction from the ghost ball's centre to where its angle is written:
  // back along the line and out to the side the cue ball deflects to (for a
  // straight-in shot, the side higher on the screen), half way between them,
  // clear of the line, the paths and the object ball.
  Point labelDirection;
};

// The figure of the line from `from` to `to`, or nothing. The line must start
// on a cue ball (within one ball radius of its centre; the nearest counts) and
// the shot is taken from that ball's centre toward `to`, so where on the ball
// the finger went down does not matter. Carried on, it must come within two
// ball radii of an object ball's centre; the first object ball along it
// counts, one that the cue ball already overlaps (balls frozen together) at
// once. Only balls whose centres lie on the playing area take part; the object
// balls are the real ones, and they are what stops a path too (the moving ball
// itself and, for the cue ball's paths, the object ball it hit, excepted).
// Nothing for an end within the cue ball's centre.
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
