#include "board/shot_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace board {

namespace {

constexpr double kPi = 3.14159265358979323846;

Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
Point operator*(Point a, double k) {
  return {a.x * k, a.y * k};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
double cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}
double length(Point a) {
  return std::hypot(a.x, a.y);
}

}  // namespace

PlayingArea playingArea(double cx, double cy) {
  const double halfW = kTablePictureWidth / 2 - kCushionInset;
  const double halfH = kTablePictureHeight / 2 - kCushionInset;
  return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

Point toCushion(const PlayingArea& area, Point p, Point dir) {
  if (!area.contains(p)) return p;
  double t = std::numeric_limits<double>::infinity();
  double edgeX = std::nan(""), edgeY = std::nan("");
  auto consider = [&t](double distance, double speed, double edge, double& edgeOut,
                       double& otherOut) {
    const double s = distance / speed;
    if (s < t) {
      t = s;
      edgeOut = edge;
      otherOut = std::nan("");
    }
  };
  if (dir.x > 0) consider(area.right - p.x, dir.x, area.right, edgeX, edgeY);
  if (dir.x < 0) consider(area.left - p.x, dir.x, area.left, edgeX, edgeY);
  if (dir.y > 0) consider(area.bottom - p.y, dir.y, area.bottom, edgeY, edgeX);
  if (dir.y < 0) consider(area.top - p.y, dir.y, area.top, edgeY, edgeX);
  if (!std::isfinite(t)) return p;
  Point end = p + dir * t;
  // The end lies on the cushion line exactly, whatever the rounding of t.
  if (!std::isnan(edgeX)) end.x = edgeX;
  if (!std::isnan(edgeY)) end.y = edgeY;
  return end;
}

std::optional<ShotFigure> shotFigure(const PlayingArea& area, double radius, Point from, Point to,
                                     std::span<const Point> cueBalls,
                                     std::span<const Point> objectBalls) {
  // First whether it starts on a cue ball, which most lines of a sketch do
  // not: a frame asks this of every finished line while a ball moves. A ball
  // farther than the radius along either axis is farther in all.
  bool onCueBall = false;
  for (Point c : cueBalls) {
    const Point rel = c - from;
    if (std::abs(rel.x) > radius || std::abs(rel.y) > radius) continue;
    if (area.contains(c) && length(rel) <= radius) onCueBall = true;
  }
  if (!onCueBall) return std::nullopt;

  const double lineLength = length(to - from);
  if (!(lineLength > 0) || !std::isfinite(lineLength)) return std::nullopt;
  const Point d = (to - from) * (1 / lineLength);

  // The first object ball along the line: the smallest distance to contact.
  const double reach = 2 * radius;
  double contact = std::numeric_limits<double>::infinity();
  Point object;
  for (Point o : objectBalls) {
    if (!area.contains(o)) continue;
    const Point rel = o - from;
    const double along = dot(rel, d);
    const double off = std::abs(cross(d, rel));
    if (off >= reach || along <= 0) continue;  // passes it, or heads away from it
    const double t = along - std::sqrt(reach * reach - off * off);
    if (t < -radius || t >= contact) continue;
    contact = t;
    object = o;
  }
  if (!std::isfinite(contact)) return std::nullopt;

  ShotFigure f;
  f.aim = d;
  f.ghost = from + d * contact;
  f.objectBall = object;
  const Point toObject = object - f.ghost;
  const Point u = toObject * (1 / length(toObject));
  f.cutDegrees = std::atan2(std::abs(cross(d, u)), dot(d, u)) * 180 / kPi;
  f.cutWhole = static_cast<int>(std::lround(f.cutDegrees));
  f.objectEnd = toCushion(area, object, u);

  // The cue ball leaves the contact along the part of its travel that the
  // object ball does not take: at right angles to the object ball's path.
  const Point side = d - u * dot(d, u);
  const double sideLength = length(side);
  if (f.cutWhole != 0 && sideLength > 0) {
    f.tangentEnd = toCushion(area, f.ghost, side * (1 / sideLength));
    f.hasTangent = length(f.tangentEnd - f.ghost) > 1e-9;
  }

  // The normal of the aim on the side the cue ball deflects to, away from the
  // object ball; for a straight-in shot the one higher on the screen.
  Point normal{-d.y, d.x};
  if (f.cutWhole != 0) {
    if (dot(normal, u) > 0) normal = normal * -1;
  } else if (normal.y > 0 || (normal.y == 0 && normal.x > 0)) {
    normal = normal * -1;
  }
  f.labelDirection = (normal - d) * (1 / std::sqrt(2.0));
  return f;
}

Diamonds diamondsOf(const PlayingArea& area, Point p) {
  const double longStep = (area.right - area.left) / kDiamondsLong;
  const double shortStep = (area.bottom - area.top) / kDiamondsShort;
  return {std::clamp((p.x - area.left) / longStep, 0.0, kDiamondsLong),
          std::clamp((area.bottom - p.y) / shortStep, 0.0, kDiamondsShort)};
}

std::string diamondText(Diamonds d) {
  const double along = std::round(d.along * 10) / 10;
  const double across = std::round(d.across * 10) / 10;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f \u00b7 %.1f", along, across);
  return text;
}

std::string cutText(int degrees) {
  return std::to_string(degrees) + "\u00b0";
}

}  // namespace board
