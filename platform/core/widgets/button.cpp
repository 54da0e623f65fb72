/*
 * Builds buttons as groups of display objects and gives both kinds the same touch listener. Each
 * builder makes the face and label, wraps the change of looks in a setPressed function and passes
 * it to buttonListener, which follows a press from Began to its end and calls it. The listeners
 * keep handles and look the objects up again when touched, as they may be gone by then. They also
 * refer to the runtime and its display, which must outlive the button.
 */
#include "widgets/button.h"

#include <memory>

namespace core {

namespace {

// Touch behaviour shared by both buttons; `setPressed` switches the face.
TouchListener buttonListener(Runtime& rt, Handle self, std::function<void(bool)> setPressed,
                             ButtonAction onRelease, ButtonAction onEvent) {
  // Held by shared pointer so that copies of the listener, which std::function makes when it is
  // copied, see the same press.
  auto holding = std::make_shared<bool>(false);
  return [&rt, self, setPressed, onRelease, onEvent, holding](TouchEvent& e) {
    switch (e.phase) {
      case Phase::Began:
        rt.router.setFocus(self, e.id);
        *holding = true;
        setPressed(true);
        if (onEvent) onEvent(e);
        break;
      case Phase::Moved:
        // Sliding off shows the normal face and sliding back the pressed one. The press itself is
        // kept throughout, so lifting the finger after coming back still counts as a release over
        // the button.
        if (*holding) setPressed(rt.display.contains(self, {e.x, e.y}));
        if (onEvent) onEvent(e);
        break;
      case Phase::Ended:
      case Phase::Cancelled: {
        bool was = *holding;
        // Worked out before the callbacks run, since they may remove the button. A cancelled touch
        // is never over it, so it cannot cause onRelease.
        bool over = e.phase == Phase::Ended && rt.display.contains(self, {e.x, e.y});
        if (was) {
          rt.router.setFocus(Handle{}, e.id);
          *holding = false;
          setPressed(false);
        }
        // Either callback may remove the button; nothing of it is touched after.
        if (onEvent) onEvent(e);
        // Needs a press that began here: a finger that went down elsewhere and is lifted over the
        // button gets onEvent only.
        if (was && over && onRelease) onRelease(e);
        break;
      }
    }
    return true;
  };
}

}  // namespace

Handle newImageButton(Runtime& rt, Handle parent, const ImageButtonOptions& options) {
  Display& d = rt.display;
  Size natural = rt.services.pictures.naturalSize(options.defaultFile).value_or(Size{});
  // Each side falls back by itself: a 60 by 40 picture with width 100 and height 0 is shown at 100
  // by 40, so the proportions may change.
  double w = options.width > 0 ? options.width : natural.width;
  double h = options.height > 0 ? options.height : natural.height;
  Handle group = d.newGroup(parent);
  // The options give the top left corner and the group sits at the centre: left 10 with width 40
  // gives x = 30.
  d.get(group)->x = options.left + w / 2;
  d.get(group)->y = options.top + h / 2;
  Handle normal = d.newPicture(group, options.defaultFile, w, h);
  Handle over;
  if (!options.overFile.empty()) {
    over = d.newPicture(group, options.overFile, w, h);
    d.get(over)->visible = false;
  }
  if (!options.label.empty()) {
    Handle label =
        d.newText(group, TextStyle{options.label, options.font, options.fontSize, 0}, 0, 0);
    d.get(label)->textColor() = options.labelColor;
  }
  auto setPressed = [&d, normal, over](bool pressed) {
    // Without an overFile this handle stays null, the lookup finds nothing, and the default
    // picture is tinted instead.
    if (Object* o = d.get(over)) {
      o->visible = pressed;
      // Swapped only when the pressed picture exists, so one of the two faces is visible at a
      // time.
      if (Object* n = d.get(normal)) n->visible = !pressed;
    } else if (Object* n = d.get(normal)) {
      n->tint() = pressed ? Color{0.7, 0.7, 0.7, 1} : kWhite;
    }
  };
  d.get(group)->touch() = buttonListener(rt, group, setPressed, options.onRelease, options.onEvent);
  return group;
}

Handle newRoundedButton(Runtime& rt, Handle parent, const RoundedButtonOptions& options) {
  Display& d = rt.display;
  Handle group = d.newGroup(parent);
  d.get(group)->x = options.left + options.width / 2;
  d.get(group)->y = options.top + options.height / 2;
  Handle face = d.newRect(group, 0, 0, options.width, options.height);
  Object* f = d.get(face);
  f->cornerRadius() = options.cornerRadius;
  f->fill() = options.fillColor;
  f->strokeColor() = options.strokeColor;
  f->strokeWidth() = options.strokeWidth;
  Handle label =
      d.newText(group, TextStyle{options.label, options.font, options.fontSize, 0}, 0, 0);
  d.get(label)->textColor() = options.labelColor;
  // The options are copied because the listener goes on using the colours after the caller's
  // struct may be gone.
  auto setPressed = [&d, face, label, options](bool pressed) {
    if (Object* o = d.get(face)) {
      o->fill() = pressed ? options.fillColorOver : options.fillColor;
      o->strokeColor() = pressed ? options.strokeColorOver : options.strokeColor;
    }
    if (Object* t = d.get(label))
      t->textColor() = pressed ? options.labelColorOver : options.labelColor;
  };
  d.get(group)->touch() = buttonListener(rt, group, setPressed, options.onRelease, options.onEvent);
  return group;
}

}  // namespace core
