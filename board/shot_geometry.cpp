#include "board/shot_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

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

double BallPath::length() const {
  const Point first = bounced ? bounce : end;
  double total = std::hypot(first.x - start.x, first.y - start.y);
  if (bounced) total += std::hypot(end.x - bounce.x, end.y - bounce.y);
  return total;
}

namespace {

// Where the centre of a ball that comes to the rail at q (one radius inside
// the cushion lines `area`, shrunk into `inner`) drops: the centre of the hole
// it falls into, or nothing where a cushion nose lies under it.
std::optional<Point> pocketAt(const PlayingArea& area, const PlayingArea& inner, Point q,
                              bool onSideRail, bool onEndRail) {
  const double middle = (area.left + area.right) / 2;
  const double eps = 1e-9;
  const bool nearLeft = q.x - inner.left <= kCornerMouth + eps;
  const bool nearRight = inner.right - q.x <= kCornerMouth + eps;
  const bool nearTop = q.y - inner.top <= kCornerMouth + eps;
  const bool nearBottom = inner.bottom - q.y <= kCornerMouth + eps;
  const bool top = q.y <= (inner.top + inner.bottom) / 2;
  const bool left = q.x <= middle;
  // A corner's mouth opens along both rails that meet there.
  if ((onEndRail && (nearLeft || nearRight)) || (onSideRail && (nearTop || nearBottom))) {
    return Point{left ? area.left - kCornerPocketBeyond : area.right + kCornerPocketBeyond,
                 top ? area.top - kCornerPocketBeyond : area.bottom + kCornerPocketBeyond};
  }
  if (onEndRail && std::abs(q.x - middle) <= kSideMouth + eps) {
    return Point{middle, top ? area.top - kSidePocketBeyond : area.bottom + kSidePocketBeyond};
  }
  return std::nullopt;
}

// ballPath, passing over balls[skip] (the moving ball's own place, or no
// index at all when skip is out of range).
BallPath followPath(const PlayingArea& area, double radius, Point from, Point dir,
                    std::span<const Point> balls, std::size_t skip) {
  const PlayingArea inner = area.grown(-radius);
  const double reach = 2 * radius;
  BallPath path;
  path.start = from;
  Point p = from;
  for (int leg = 0; leg < 2; ++leg) {
    // The first cushion in the way: the centre's line of that rail, only the
    // one it heads toward on each axis, at once where it is beyond it already.
    const double inf = std::numeric_limits<double>::infinity();
    double tx = inf, ty = inf;
    if (dir.x > 0) tx = std::max(0.0, (inner.right - p.x) / dir.x);
    if (dir.x < 0) tx = std::max(0.0, (inner.left - p.x) / dir.x);
    if (dir.y > 0) ty = std::max(0.0, (inner.bottom - p.y) / dir.y);
    if (dir.y < 0) ty = std::max(0.0, (inner.top - p.y) / dir.y);
    const double t = std::min(tx, ty);
    if (!std::isfinite(t)) {  // no direction: the path stays where it starts
      path.end = p;
      return path;
    }
    // The rail it meets lies exactly on its line, whatever the rounding of t.
    const bool sideRail = tx <= ty, endRail = ty <= tx;
    // From beyond it already (a ball laid into the cushion) it turns where it is.
    Point q = p + dir * t;
    if (t > 0 && sideRail) q.x = dir.x > 0 ? inner.right : inner.left;
    if (t > 0 && endRail) q.y = dir.y > 0 ? inner.bottom : inner.top;

    const std::optional<Point> hole = pocketAt(area, inner, q, sideRail, endRail);
    // Into a pocket the path runs on to the place nearest the hole's centre.
    const double until = hole ? std::max(t, dot(*hole - p, dir)) : t;

    double tBall = inf;
    for (std::size_t i = 0; i < balls.size(); ++i) {
      // Balls off the cloth (in the tray) are in nobody's way.
      if (i == skip || !area.contains(balls[i])) continue;
      const Point rel = balls[i] - p;
      const double along = dot(rel, dir);
      const double off = std::abs(cross(dir, rel));
      if (off >= reach || along <= 0) continue;  // passes it, or heads away from it
      tBall = std::min(tBall, std::max(0.0, along - std::sqrt(reach * reach - off * off)));
    }

    PathEnd ends = PathEnd::Cushion;
    Point end = q;
    if (tBall < until) {
      ends = PathEnd::Ball;
      end = p + dir * tBall;
    } else if (hole) {
      ends = PathEnd::Pocket;
      end = p + dir * until;
    } else if (leg == 0) {
      // Off the cushion at the angle at which it came: the part across the
      // rail turns back, the part along it goes on.
      path.bounced = true;
      path.bounce = q;
      if (sideRail) dir.x = -dir.x;
      if (endRail) dir.y = -dir.y;
      p = q;
      continue;
    }
    path.end = end;
    path.ends = ends;
    return path;
  }
  return path;  // not reached: the second leg always ends
}

}  // namespace

BallPath ballPath(const PlayingArea& area, double radius, Point from, Point dir,
                  std::span<const Point> balls) {
  return followPath(area, radius, from, dir, balls, balls.size());
}

double caromDegrees(double cutDegrees) {
  const double a = cutDegrees * kPi / 180;
  const double s = std::sin(a), c = std::cos(a);
  return std::atan2(s * c, s * s + 0.4) * 180 / kPi;
}

std::optional<ShotFigure> shotFigure(const PlayingArea& area, double radius, Point from, Point to,
                                     std::span<const Point> cueBalls,
                                     std::span<const Point> objectBalls) {
  // First whether it starts on a cue ball, which most lines of a sketch do
  // not: a frame asks this of every finished line while a ball moves. A ball
  // farther than the radius along either axis is farther in all.
  double nearest = std::numeric_limits<double>::infinity();
  Point cue;
  for (Point c : cueBalls) {
    const Point rel = c - from;
    if (std::abs(rel.x) > radius || std::abs(rel.y) > radius) continue;
    const double distance = length(rel);
    if (area.contains(c) && distance <= radius && distance < nearest) {
      nearest = distance;
      cue = c;
    }
  }
  if (!std::isfinite(nearest)) return std::nullopt;

  // The cue ball leaves from its centre, toward where the line ends.
  const double aimLength = length(to - cue);
  if (!(aimLength > 0) || !std::isfinite(aimLength)) return std::nullopt;
  const Point d = (to - cue) * (1 / aimLength);

  // The first object ball along the line: the smallest distance to contact.
  const double reach = 2 * radius;
  double contact = std::numeric_limits<double>::infinity();
  std::size_t hit = objectBalls.size();
  for (std::size_t i = 0; i < objectBalls.size(); ++i) {
    const Point o = objectBalls[i];
    if (!area.contains(o)) continue;
    const Point rel = o - cue;
    const double along = dot(rel, d);
    const double off = std::abs(cross(d, rel));
    if (off >= reach || along <= 0) continue;  // passes it, or heads away from it
    // Frozen to it, or laid over it a little: contact at once.
    const double t = std::max(0.0, along - std::sqrt(reach * reach - off * off));
    if (t >= contact) continue;
    contact = t;
    hit = i;
  }
  if (hit == objectBalls.size()) return std::nullopt;

  ShotFigure f;
  f.cueBall = cue;
  f.aim = d;
  f.ghost = cue + d * contact;
  f.objectBall = objectBalls[hit];
  const Point toObject = f.objectBall - f.ghost;
  const Point u = toObject * (1 / length(toObject));
  f.cutDegrees = std::atan2(std::abs(cross(d, u)), dot(d, u)) * 180 / kPi;
  f.cutWhole = static_cast<int>(std::lround(f.cutDegrees));
  f.caromDegrees = caromDegrees(f.cutDegrees);
  // The object ball is in neither its own way nor, having gone, the cue ball's.
  const std::span<const Point> others = objectBalls;
  const std::size_t skip = hit;
  f.objectPath = followPath(area, radius, f.objectBall, u, others, skip);

  // After a stun shot the cue ball leaves the contact along the part of its
  // travel that the object ball does not take: at right angles to the object
  // ball's path. Rolling, it turns from its line of travel toward that side by
  // the carom angle.
  const Point side = d - u * dot(d, u);
  const double sideLength = length(side);
  if (f.cutWhole != 0 && sideLength > 0) {
    const Point s = side * (1 / sideLength);
    f.tangent = followPath(area, radius, f.ghost, s, others, skip);
    f.hasTangent = f.tangent.length() > 1e-9;
    const Point towardSide = cross(d, s) > 0 ? Point{-d.y, d.x} : Point{d.y, -d.x};
    const double a = f.caromDegrees * kPi / 180;
    f.rolling =
        followPath(area, radius, f.ghost, d * std::cos(a) + towardSide * std::sin(a), others, skip);
    f.hasRolling = f.rolling.length() > 1e-9;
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
