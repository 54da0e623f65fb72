#include "widgets/button.h"

#include <memory>

namespace core {

namespace {

// Touch behaviour shared by both buttons; `setPressed` switches the face.
TouchListener buttonListener(Runtime& rt, Handle self, std::function<void(bool)> setPressed,
                             ButtonAction onRelease, ButtonAction onEvent) {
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
        if (*holding) setPressed(rt.display.contains(self, {e.x, e.y}));
        if (onEvent) onEvent(e);
        break;
      case Phase::Ended:
      case Phase::Cancelled: {
        bool was = *holding;
        bool over = e.phase == Phase::Ended && rt.display.contains(self, {e.x, e.y});
        if (was) {
          rt.router.setFocus(Handle{}, e.id);
          *holding = false;
          setPressed(false);
        }
        // Either callback may remove the button; nothing of it is touched after.
        if (onEvent) onEvent(e);
        if (was && over && onRelease) onRelease(e);
        break;
      }
    }
    return true;
  };
}

}  // namespace

Handle newImageButton(Runtime& rt, Handle parent, const ImageButtonSpec& spec) {
  Display& d = rt.display;
  Size natural = rt.services.pictures.naturalSize(spec.defaultFile).value_or(Size{});
  double w = spec.width > 0 ? spec.width : natural.width;
  double h = spec.height > 0 ? spec.height : natural.height;
  Handle group = d.newGroup(parent);
  d.get(group)->x = spec.left + w / 2;
  d.get(group)->y = spec.top + h / 2;
  Handle normal = d.newPicture(group, spec.defaultFile, w, h);
  Handle over;
  if (!spec.overFile.empty()) {
    over = d.newPicture(group, spec.overFile, w, h);
    d.get(over)->visible = false;
  }
  if (!spec.label.empty()) {
    Handle label = d.newText(group, TextStyle{spec.label, spec.font, spec.fontSize, 0}, 0, 0);
    d.get(label)->textColor = spec.labelColor;
  }
  auto setPressed = [&d, normal, over](bool pressed) {
    if (Object* o = d.get(over)) {
      o->visible = pressed;
      if (Object* n = d.get(normal)) n->visible = !pressed;
    } else if (Object* n = d.get(normal)) {
      n->tint = pressed ? Color{0.7, 0.7, 0.7, 1} : kWhite;
    }
  };
  d.get(group)->touch = buttonListener(rt, group, setPressed, spec.onRelease, spec.onEvent);
  return group;
}

Handle newRoundedButton(Runtime& rt, Handle parent, const RoundedButtonSpec& spec) {
  Display& d = rt.display;
  Handle group = d.newGroup(parent);
  d.get(group)->x = spec.left + spec.width / 2;
  d.get(group)->y = spec.top + spec.height / 2;
  Handle face = d.newRect(group, 0, 0, spec.width, spec.height);
  Object* f = d.get(face);
  f->cornerRadius = spec.cornerRadius;
  f->fill = spec.fillColor;
  f->strokeColor = spec.strokeColor;
  f->strokeWidth = spec.strokeWidth;
  Handle label = d.newText(group, TextStyle{spec.label, spec.font, spec.fontSize, 0}, 0, 0);
  d.get(label)->textColor = spec.labelColor;
  auto setPressed = [&d, face, label, spec](bool pressed) {
    if (Object* o = d.get(face)) {
      o->fill = pressed ? spec.fillColorOver : spec.fillColor;
      o->strokeColor = pressed ? spec.strokeColorOver : spec.strokeColor;
    }
    if (Object* t = d.get(label)) t->textColor = pressed ? spec.labelColorOver : spec.labelColor;
  };
  d.get(group)->touch = buttonListener(rt, group, setPressed, spec.onRelease, spec.onEvent);
  return group;
}

}  // namespace core
