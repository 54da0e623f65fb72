#include "board/ball_set.h"

#include "board/shot_lines.h"

namespace board {

namespace {

// The catalogue by rack index: the solid ball's and the ghost's name fields, the
// kind and the picture. The cue balls (rack index 15) are listed apart.
struct CatalogueEntry {
  Handle Board::*solid;
  Handle Board::*ghost;
  const char* solidName;
  const char* ghostName;
  const char* type;
  const char* src;
};

constexpr CatalogueEntry kObjectBalls[15] = {
    {&Board::oneballs, &Board::oneballs2, "oneballs", "oneballs2", "oneBall", "images/oneball.png"},
    {&Board::twoballs, &Board::twoballs2, "twoballs", "twoballs2", "twoBall",
     "images/ball-free-2-sm.png"},
    {&Board::threeballs, &Board::threeballs2, "threeballs", "threeballs2", "threeBall",
     "images/ball-free-3-sm.png"},
    {&Board::fourballs, &Board::fourballs2, "fourballs", "fourballs2", "fourBall",
     "images/ball-free-4-sm.png"},
    {&Board::fiveballs, &Board::fiveballs2, "fiveballs", "fiveballs2", "fiveBall",
     "images/ball-free-5-sm.png"},
    {&Board::sixballs, &Board::sixballs2, "sixballs", "sixballs2", "sixBall",
     "images/ball-free-6-sm.png"},
    {&Board::sevenballs, &Board::sevenballs2, "sevenballs", "sevenballs2", "sevenBall",
     "images/ball-free-7-sm.png"},
    {&Board::eightballs, &Board::eightballs2, "eightballs", "eightballs2", "eightBall",
     "images/ball-free-8-sm.png"},
    {&Board::nineballs, &Board::nineballs2, "nineballs", "nineballs2", "nineBall",
     "images/ball-free-9-sm.png"},
    {&Board::tenballs, &Board::tenballs2, "tenballs", "tenballs2", "tenBall",
     "images/ball-free-10-sm.png"},
    {&Board::elevenballs, &Board::elevenballs2, "elevenballs", "elevenballs2", "elevenBall",
     "images/ball-free-11-sm.png"},
    {&Board::twelveballs, &Board::twelveballs2, "twelveballs", "twelveballs2", "twelveBall",
     "images/ball-free-12-sm.png"},
    {&Board::thirteenballs, &Board::thirteenballs2, "thirteenballs", "thirteenballs2",
     "thirteenBall", "images/ball-free-13-sm.png"},
    {&Board::fourteenballs, &Board::fourteenballs2, "fourteenballs", "fourteenballs2",
     "fourteenBall", "images/ball-free-14-sm.png"},
    {&Board::fifteenballs, &Board::fifteenballs2, "fifteenballs", "fifteenballs2", "fifteenBall",
     "images/ball-free-15-sm.png"},
};

constexpr int kCueRackIndex = 15;
constexpr const char* kCueType = "cueBall";
constexpr const char* kCueSrc = "images/cueball-free-sm.png";

// Indices into Board::balls.
constexpr int kFirstGhost = 15;
constexpr int kCueIndex = 30;  // cueballs; cueballs2 .. cueballs5 follow

// Ghost cue balls 2..5 (index 0 is cueballs2) with their labels and letters.
struct GhostCue {
  Handle Board::*ball;
  Handle Board::*label;
  const char* ballName;
  const char* labelName;
  const char* letter;
};

constexpr GhostCue kGhostCues[4] = {
    {&Board::cueballs2, &Board::cb2_text, "cueballs2", "cb2_text", "a"},
    {&Board::cueballs3, &Board::cb3_text, "cueballs3", "cb3_text", "b"},
    {&Board::cueballs4, &Board::cb4_text, "cueballs4", "cb4_text", "c"},
    {&Board::cueballs5, &Board::cb5_text, "cueballs5", "cb5_text", "d"},
};

constexpr core::Color kLabelColor{1, 0, 0.5, 1};
constexpr double kLabelFontSize = 12;

}  // namespace

const char* ballPicture(int slot) {
  if (slot < 0 || slot >= kCueIndex + 5) return kCueSrc;
  return slot >= kCueIndex ? kCueSrc : kObjectBalls[slot % kFirstGhost].src;
}

namespace {

// One ball: loaded at the small size on top of tableLayer, placed in the rack,
// with its drag record filled in at `slot` of Board::balls.
Handle makeBall(Board& b, int slot, const char* name, const char* type, const char* src,
                int rackIndex, bool ghost) {
  Handle h = b.display().newPicture(b.tableLayer, src, kBallSize, kBallSize);
  core::Object* o = b.obj(h);
  core::Point at = rackPlace(b, rackIndex);
  o->name = name;
  o->x = at.x;
  o->y = at.y;
  o->alpha() = ghost ? kGhostAlpha : 1;

  Draggable& d = b.balls[slot];
  d = Draggable{};
  d.obj = h;
  d.type = type;
  d.src = src;
  d.rackIndex = rackIndex;
  d.ghost = ghost;
  d.isPositionLegal = true;
  // Every ball starts with the same stored legal position, not its rack place.
  d.validX = 100;
  d.validY = 100;
  return h;
}

// A letter label on top of tableLayer at its ghost cue ball's position.
Handle makeLabel(Board& b, const GhostCue& g) {
  const core::Object* ball = b.peek(b.*g.ball);
  core::TextStyle style{g.letter, core::FontFace::Bold, kLabelFontSize, 0};
  Handle h = b.display().newText(b.tableLayer, style, ball->x, ball->y);
  core::Object* o = b.obj(h);
  o->name = g.labelName;
  o->textColor() = kLabelColor;
  return h;
}

void moveTo(Board& b, Handle h, core::Point p) {
  if (core::Object* o = b.obj(h)) {
    o->x = p.x;
    o->y = p.y;
  }
}

}  // namespace

const BallCatalogue& ballCatalogue() {
  static const BallCatalogue catalogue = [] {
    BallCatalogue c;
    for (int k = 0; k < 15; ++k) {
      c[k] = {kObjectBalls[k].type, false, ""};
      c[kFirstGhost + k] = {kObjectBalls[k].type, true, ""};
    }
    c[kCueIndex] = {kCueType, false, ""};
    for (int i = 0; i < 4; ++i) c[kCueIndex + 1 + i] = {kCueType, true, kGhostCues[i].letter};
    return c;
  }();
  return catalogue;
}

double trayLine(const Board& b) {
  return b.cy + kTrayLineBelowCentre;
}

core::Point rackPlace(const Board& b, int rackIndex) {
  return {b.cx - 230 + rackIndex * kRackStep, b.cy + 130};
}

void buildBallSet(Board& b) {
  core::Display& d = b.display();

  // The ghost cue balls from the last to the first, each followed by its label.
  for (int i = 3; i >= 0; --i) {
    const GhostCue& g = kGhostCues[i];
    b.*g.ball = makeBall(b, kCueIndex + 1 + i, g.ballName, kCueType, kCueSrc, kCueRackIndex, true);
    b.*g.label = makeLabel(b, g);
  }
  // Restack them so that "a" and "b" show above some of the other ghosts and
  // cueballs2 ends on top of the eight.
  for (Handle h : {b.cueballs5, b.cb3_text, b.cueballs4, b.cb2_text, b.cueballs3, b.cueballs2}) {
    d.raise(h);
  }

  b.cueballs = makeBall(b, kCueIndex, "cueballs", kCueType, kCueSrc, kCueRackIndex, false);

  // The spin target lies above the ghost cue balls and below the object balls.
  makeTargetSpin(b);

  for (int k = 0; k < 15; ++k) {
    const CatalogueEntry& c = kObjectBalls[k];
    b.*c.ghost = makeBall(b, kFirstGhost + k, c.ghostName, c.type, c.src, k, true);
    b.*c.solid = makeBall(b, k, c.solidName, c.type, c.src, k, false);
  }

  d.raise(b.cueballs);
}

void followLabels(Board& b) {
  for (const GhostCue& g : kGhostCues) {
    if (const core::Object* ball = b.peek(b.*g.ball)) moveTo(b, b.*g.label, {ball->x, ball->y});
  }
}

void sizeBall(Board& b, Handle h) {
  core::Object* o = b.obj(h);
  if (!o) return;
  if (o->y >= trayLine(b)) {
    o->width() = o->height() = kTrayBallSize;
    o->visible = !b.state.ballsLocked;
  } else {
    // On the table only the size changes: no rule hides a table ball.
    o->width() = o->height() = kTableBallSize;
  }
}

void sizeAllBalls(Board& b) {
  for (const CatalogueEntry& c : kObjectBalls) sizeBall(b, b.*c.solid);
  for (const CatalogueEntry& c : kObjectBalls) sizeBall(b, b.*c.ghost);
  sizeBall(b, b.cueballs);
  for (const GhostCue& g : kGhostCues) {
    sizeBall(b, b.*g.ball);
    sizeBall(b, b.*g.label);
  }
}

void rackAll(Board& b) {
  core::Display& d = b.display();
  for (int k = 0; k < 15; ++k) moveTo(b, b.*kObjectBalls[k].ghost, rackPlace(b, k));
  for (int k = 0; k < 15; ++k) moveTo(b, b.*kObjectBalls[k].solid, rackPlace(b, k));
  const core::Point cue = rackPlace(b, kCueRackIndex);
  for (Handle h : {b.cueballs5, b.cueballs4, b.cueballs3, b.cueballs2, b.cueballs}) {
    moveTo(b, h, cue);
  }

  // Each solid ball over its ghost, the solid cue ball over the four ghost cue
  // balls. The labels stay where they lie, so they end beneath all 35 balls; the
  // stored legal positions, sizes and visibility are left to the drag and to the
  // next frame.
  for (const CatalogueEntry& c : kObjectBalls) {
    d.raise(b.*c.ghost);
    d.raise(b.*c.solid);
  }
  for (Handle h : {b.cueballs5, b.cueballs4, b.cueballs3, b.cueballs2, b.cueballs}) d.raise(h);
}

}  // namespace board
