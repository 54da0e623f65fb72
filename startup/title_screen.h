// The title screen: a large picture, the "Create New" button and a short
// ball-hit sound, placed on the stage above every scene. Releasing the button
// clears it and switches to the board.
#pragma once

#include <memory>

#include "runtime.h"

namespace startup {

struct TitleScreen {
  core::Handle titlePicture;
  core::Handle createNewButton;
  core::SoundId poolballSound = 0;
  core::TimerId soundTimer = 0;
  bool left = false;
};

// Shows the title screen; the record lives as long as its button and timer.
std::shared_ptr<TitleScreen> showTitle(core::Runtime& rt);

// The button's every-phase callback: only the end of a touch acts.
void onCreateNew(core::Runtime& rt, TitleScreen& title, const core::TouchEvent& e);

}  // namespace startup
