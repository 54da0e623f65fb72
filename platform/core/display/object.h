// One display object: its kind, its drawn properties and, for groups, its children.
// Objects live in the Display's slots and are reached through Handles; fields are
// plain data that handlers read and write directly.
//
// What every object has, and what the shapes of a sketch (dots, segments) have,
// are fields. What only some objects have — a scale, a rotation or an opacity
// other than the default, a touch listener, and what only pictures, texts and
// rectangles with a gradient or round corners have — lives in a part of its
// own, made on first use and reached through methods of the same names
// (`o->alpha() = ...`; read on a const object, an object without the part
// answers the default). This keeps a dot or a segment small: a sketch holds
// tens of thousands of them. Reading through a non-const object makes the part,
// so code that only reads takes the object as const.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "display/geometry.h"
#include "display/handle.h"
#include "display/name.h"
#include "display/object_fields.h"

namespace core {

enum class Kind : std::uint8_t { Group, Picture, Rect, Circle, Line, Text };

enum class FontFace : std::uint8_t { Regular, Bold };

// The properties that few objects have.
struct ObjectPart {
  // Placement beyond the position, and opacity (see Object).
  double xScale = 1;
  double yScale = 1;
  double rotation = 0;  // degrees, clockwise on screen (y grows downward)
  double alpha = 1;

  // Listener of the object; the stage's listener is the stage object's.
  Listener touch;

  // What an object keeps here of the shape that other kinds keep in
  // themselves (see Object): a rectangle's or a circle's border, a fill or a
  // box set on a line or a group, a radius or points set on another kind than
  // a circle or a line.
  Color fill = kWhite;
  Color strokeColor = kBlack;
  double strokeWidth = 0;
  double radius = 0;
  PointList points;
  double width = 0;
  double height = 0;

  // Picture: the asset path the app named ("images/ball.png"); tint multiplies
  // the picture's colours. An empty path is a screen capture (draws nothing).
  std::string path;
  Color tint = kWhite;

  // Rectangle: with `gradient` set it fills from `fill` at its top edge to
  // `fill2` at its bottom edge; corners rounded by `cornerRadius`.
  Color fill2 = kWhite;
  bool gradient = false;
  double cornerRadius = 0;

  // Text.
  std::string text;
  FontFace font = FontFace::Regular;
  double fontSize = 12;
  double wrapWidth = 0;  // 0: one line (newlines still break); >0: wrapped, each line centred
  Color textColor = kBlack;
  Size measured;  // the text's natural size at fontSize, as the font service gave it
};

struct Object {
  Object() { new (&m_shape.group) GroupShape(); }
  ~Object() { endShape(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Set by the Display when it makes the object, never changed afterwards: what
  // the object keeps in itself for its shape follows its kind.
  Kind kind = Kind::Group;
  bool visible = true;

  // Set by the app on finished work: this object and everything inside it will
  // not change again. It may still be removed, restacked or have its parent
  // moved. Backends may then fingerprint and draw it as one unchanging piece
  // (a cached raster); changing a settled object's properties afterwards is not
  // noticed by them. Its group's children are still watched (their revision).
  bool settled = false;

  // Whether touches find this object (a group: anything inside it). Off for
  // what is drawn only to be read, so that it never stands where a touch lands:
  // the hit test passes it over as if it were hidden, and it is still drawn.
  bool touchable = true;

  Name name;  // for debugging and tests only
  Handle self;
  Handle parent;

  // Placement. For every kind but Group and Line, (x, y) is the centre of the box;
  // a group's children are placed in the group's coordinates; a line's (x, y) is
  // its first point and `points` are relative to it. Scale and rotation (in the
  // part, below) act about (x, y), the object's own origin.
  double x = 0;
  double y = 0;

  // Box size in the object's own units (pictures, rectangles, text). A text's box
  // starts at its measured size; setting it stretches the glyphs. A line keeps
  // one only in the part: it has no box of its own.
  double& width() { return kind == Kind::Line ? part().width : extent().width; }
  double width() const { return kind == Kind::Line ? partOrDefault().width : extent().width; }
  double& height() { return kind == Kind::Line ? part().height : extent().height; }
  double height() const { return kind == Kind::Line ? partOrDefault().height : extent().height; }

  // The shape. Rectangle and circle: the fill, and a border of strokeColor and
  // strokeWidth. Circle: its radius. Line: its colour and width (strokeColor,
  // strokeWidth) and its points, relative to (x, y); the first is always
  // (0, 0). Group: its children, first drawn first, and the count of their
  // changes (changed only by the Display). Each kind keeps what it draws most in
  // the object itself (a rectangle, picture or text its fill, a circle its
  // radius and its fill in a pen, a line its points and its colour and width
  // in a pen, a group its children); the rest lives in the part, where any
  // kind may set it. Only groups have children. A pen may be shared by objects
  // painted alike (Display::paint); writing through one object's changes only
  // that object.
  Color& fill() {
    if (kind == Kind::Circle) return m_shape.circle.pen.colour(kWhite);
    return hasBox() ? m_shape.box.fill : part().fill;
  }
  const Color& fill() const {
    if (kind == Kind::Circle) return m_shape.circle.pen.colour(kWhite);
    return hasBox() ? m_shape.box.fill : partOrDefault().fill;
  }
  Color& strokeColor() {
    return kind == Kind::Line ? m_shape.line.pen.colour(kBlack) : part().strokeColor;
  }
  const Color& strokeColor() const {
    return kind == Kind::Line ? m_shape.line.pen.colour(kBlack) : partOrDefault().strokeColor;
  }
  double& strokeWidth() {
    return kind == Kind::Line ? m_shape.line.pen.width(kBlack) : part().strokeWidth;
  }
  double strokeWidth() const {
    return kind == Kind::Line ? m_shape.line.pen.width() : partOrDefault().strokeWidth;
  }
  double& radius() { return kind == Kind::Circle ? m_shape.circle.radius : part().radius; }
  double radius() const {
    return kind == Kind::Circle ? m_shape.circle.radius : partOrDefault().radius;
  }
  PointList& points() { return kind == Kind::Line ? m_shape.line.points : part().points; }
  const PointList& points() const {
    return kind == Kind::Line ? m_shape.line.points : partOrDefault().points;
  }
  const ChildList& children() const {
    return kind == Kind::Group ? m_shape.group.children : noChildren();
  }

  // Placement and opacity beyond the position; see ObjectPart.
  double& xScale() { return part().xScale; }
  double xScale() const { return partOrDefault().xScale; }
  double& yScale() { return part().yScale; }
  double yScale() const { return partOrDefault().yScale; }
  double& rotation() { return part().rotation; }
  double rotation() const { return partOrDefault().rotation; }
  double& alpha() { return part().alpha; }
  double alpha() const { return partOrDefault().alpha; }
  // Touch listener.
  Listener& touch() { return part().touch; }
  const Listener& touch() const { return partOrDefault().touch; }

  // Picture.
  std::string& path() { return part().path; }
  const std::string& path() const { return partOrDefault().path; }
  Color& tint() { return part().tint; }
  const Color& tint() const { return partOrDefault().tint; }
  // Rectangle.
  Color& fill2() { return part().fill2; }
  const Color& fill2() const { return partOrDefault().fill2; }
  bool& gradient() { return part().gradient; }
  bool gradient() const { return partOrDefault().gradient; }
  double& cornerRadius() { return part().cornerRadius; }
  double cornerRadius() const { return partOrDefault().cornerRadius; }
  // Text.
  std::string& text() { return part().text; }
  const std::string& text() const { return partOrDefault().text; }
  FontFace& font() { return part().font; }
  FontFace font() const { return partOrDefault().font; }
  double& fontSize() { return part().fontSize; }
  double fontSize() const { return partOrDefault().fontSize; }
  double& wrapWidth() { return part().wrapWidth; }
  double wrapWidth() const { return partOrDefault().wrapWidth; }
  Color& textColor() { return part().textColor; }
  const Color& textColor() const { return partOrDefault().textColor; }
  Size& measured() { return part().measured; }
  const Size& measured() const { return partOrDefault().measured; }

  // Whether this circle or line and `o` share one pen (see Display::paint).
  bool sharesPenWith(const Object& o) const {
    const bool pens = (kind == Kind::Circle || kind == Kind::Line) &&
                      (o.kind == Kind::Circle || o.kind == Kind::Line);
    return pens && const_cast<Object*>(this)->pen().shares(const_cast<Object&>(o).pen());
  }

  // The part, or null when nothing was ever kept there: every property it
  // holds is then its default.
  const ObjectPart* partIfAny() const { return m_part.get(); }

  // The local transform: translate(x, y) · rotate · scale. Without a part it is
  // the translation, with the same values that placing it unrotated and
  // unscaled gives.
  Affine local() const {
    if (!m_part) return {1, 0, -0.0, 1, x, y};
    return Affine::place(x, y, m_part->rotation, m_part->xScale, m_part->yScale);
  }

 private:
  friend class Display;

  // What each kind keeps of its shape in itself; which one is in use follows
  // `kind`. A segment's two points are held in its point list itself, and
  // the dots and segments of a stroke share one pen, so that they allocate
  // nothing of their own beyond their slots.
  struct Extent {
    double width = 0;
    double height = 0;
  };
  struct BoxShape {  // rectangle, picture, text
    Color fill = kWhite;
    Extent extent;
  };
  struct CircleShape {
    Pen pen;  // the fill
    double radius = 0;
    Extent extent;
  };
  struct LineShape {
    PointList points;
    Pen pen;
  };
  struct GroupShape {
    ChildList children;
    Extent extent;
  };
  union Shape {
    Shape() {}
    ~Shape() {}
    BoxShape box;
    CircleShape circle;
    LineShape line;
    GroupShape group;
  };
  bool hasBox() const { return kind == Kind::Rect || kind == Kind::Picture || kind == Kind::Text; }
  // The box size of every kind but a line.
  Extent& extent() {
    return kind == Kind::Group    ? m_shape.group.extent
           : kind == Kind::Circle ? m_shape.circle.extent
                                  : m_shape.box.extent;
  }
  const Extent& extent() const { return const_cast<Object*>(this)->extent(); }
  // What a circle fills with or a line draws with.
  Pen& pen() { return kind == Kind::Circle ? m_shape.circle.pen : m_shape.line.pen; }

  void endShape() {
    switch (kind) {
      case Kind::Line:
        m_shape.line.~LineShape();
        break;
      case Kind::Group:
        m_shape.group.~GroupShape();
        break;
      case Kind::Circle:
        m_shape.circle.~CircleShape();
        break;
      default:
        m_shape.box.~BoxShape();
        break;
    }
  }
  // Gives the object the kind `k`, with an empty shape of that kind.
  void reshape(Kind k) {
    endShape();
    kind = k;
    switch (k) {
      case Kind::Line:
        new (&m_shape.line) LineShape();
        break;
      case Kind::Group:
        new (&m_shape.group) GroupShape();
        break;
      case Kind::Circle:
        new (&m_shape.circle) CircleShape();
        break;
      default:
        new (&m_shape.box) BoxShape();
        break;
    }
  }
  // The children to change; only a group has any.
  ChildList& childList() { return m_shape.group.children; }
  static const ChildList& noChildren() {
    static const ChildList none;
    return none;
  }

  ObjectPart& part() {
    if (!m_part) m_part = std::make_unique<ObjectPart>();
    return *m_part;
  }
  const ObjectPart& partOrDefault() const {
    static const ObjectPart none;
    return m_part ? *m_part : none;
  }
  std::unique_ptr<ObjectPart> m_part;
  Shape m_shape;
};

}  // namespace core
