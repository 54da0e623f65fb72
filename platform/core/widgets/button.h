// Button widgets. A button is a group placed at its centre holding its face and
// its label. It shows its pressed state while the finger that pressed it is on
// it, acts (onRelease) when that finger is lifted over it, and reports every
// phase to onEvent. It takes the focus of the touch that pressed it and always
// reports touches as handled.
#pragma once

#include <functional>
#include <string>

#include "runtime.h"

namespace core {

using ButtonAction = std::function<void(TouchEvent&)>;

struct ImageButtonOptions {
  double left = 0;
  double top = 0;
  double width = 0;  // 0: the natural size of defaultFile
  double height = 0;
  std::string defaultFile;
  std::string overFile;  // empty: the pressed state shows the default picture dimmed
  std::string label;
  Color labelColor = kBlack;
  double fontSize = 14;
  FontFace font = FontFace::Regular;
  ButtonAction onRelease;
  ButtonAction onEvent;
};

struct RoundedButtonOptions {
  double left = 0;
  double top = 0;
  double width = 100;
  double height = 40;
  double cornerRadius = 0;
  std::string label;
  Color labelColor = kBlack;
  Color labelColorOver = kBlack;
  Color fillColor = kWhite;
  Color fillColorOver = kWhite;
  Color strokeColor = kBlack;
  Color strokeColorOver = kBlack;
  double strokeWidth = 0;
  double fontSize = 14;
  FontFace font = FontFace::Regular;
  ButtonAction onRelease;
  ButtonAction onEvent;
};

// Both return the button's group, made last in `parent` (the stage when null).
Handle newImageButton(Runtime& rt, Handle parent, const ImageButtonOptions& options);
Handle newRoundedButton(Runtime& rt, Handle parent, const RoundedButtonOptions& options);

}  // namespace core
