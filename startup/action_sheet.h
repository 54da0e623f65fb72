// A modal sheet drawn like the alert, in the app's own objects, for choices
// that act: the screen dimmed, and centred on the content area a rounded panel
// with a bold title, an optional message and one row a choice, stacked, split
// by hairlines. A tap on a row makes that choice; a tap on the dim beside the
// panel, or the Dismiss key, makes the choice marked as cancel (or none).
//
// The sheet removes itself before the chosen action runs, so an action may
// show another sheet. Its objects lie in `parent`, last (on top of it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime.h"

namespace startup {

struct SheetChoice {
  std::string label;
  std::function<void()> action;
  bool destructive = false;  // drawn in red
  bool cancel = false;       // drawn in bold, and what a tap beside the panel chooses
};

// The look, shared with the rename editor's panel.
inline constexpr double kSheetWidth = 270;
inline constexpr double kSheetRow = 36;
inline constexpr double kSheetCorner = 14;
inline constexpr core::Color kSheetDim{0, 0, 0, 0.4};
inline constexpr core::Color kSheetPanel{0.965, 0.965, 0.965, 0.98};
inline constexpr core::Color kSheetSeparator{0.78, 0.78, 0.8, 1};
inline constexpr core::Color kSheetButton{0, 0.43, 0.9, 1};
inline constexpr core::Color kSheetDestructive{0.9, 0.16, 0.14, 1};
inline constexpr core::Color kSheetPressed{0, 0, 0, 0.1};

struct ActionSheet {
  core::Handle group;  // null once the sheet is gone
  core::Handle panel;
  std::vector<core::Handle> rows;  // one a choice, in order
  std::vector<SheetChoice> choices;
};

// Shows the sheet over the runtime's whole screen.
std::shared_ptr<ActionSheet> showActionSheet(core::Runtime& rt, core::Handle parent,
                                             const std::string& title, const std::string& message,
                                             std::vector<SheetChoice> choices);

// Makes the cancel choice (or none) and takes the sheet away; nothing when it
// is gone.
void dismissActionSheet(core::Runtime& rt, ActionSheet& sheet);

}  // namespace startup
