// The title screen: a large picture on a backdrop of its floor's colour that
// fills the screen, the "Create New" button and a short ball-hit sound, placed
// on the stage above every scene. Releasing the button
// clears it and switches to the board.
#pragma once

#include <functional>
#include <memory>

#include "content_area.h"
#include "runtime.h"

namespace startup {

// The plates of "Continue" and, beside it on the right, "Sketches", as high as
// the one the title picture draws under "Create New", their row's centre below
// that button's (content units). The row is as wide as the 480-wide area allows.
inline constexpr double kPlateWidth = 220;
inline constexpr double kPlateHeight = 64;
inline constexpr double kContinueBelow = 125;  // from cy; "Create New" is at cy + 50
inline constexpr double kContinueLeft = -215;  // from cx
inline constexpr double kSketchesPlateWidth = 200;
inline constexpr double kSketchesLeft = 15;  // from cx

// The title picture, which start-up configuration names as a first picture,
// and the box it is drawn in on a content area of the size given.
inline constexpr const char* kTitlePicture = "images/tableiconlrg.jpg";
// The picture of the "Create New" button (clear: the title picture draws the
// button's plate), likewise named as a first picture.
inline constexpr const char* kCreateNewPicture = "images/transparent.gif";
core::Bounds titlePictureBox(double contentWidth, double contentHeight);

// The colour of the floor at the title picture's edges, which the title's
// backdrop carries on across the rest of the screen.
inline constexpr core::Color kTitleFloor{244 / 255.0, 245 / 255.0, 247 / 255.0, 1};

struct TitleScreen {
  core::Handle titleBackdrop;  // beneath the picture, fitted to the screen every frame
  core::FrameCallbackId fitBackdrop = 0;
  core::Handle titlePicture;
  core::Handle createNewButton;
  core::Handle continueButton;  // only while a kept sketch can be continued
  core::Handle sketchesButton;  // beside it, to the sketches screen
  core::SoundId poolballSound = 0;
  core::TimerId soundTimer = 0;
  bool left = false;
  // Runs as "Create New" is released, before the board opens. When it answers
  // false the title stays: the caller opens the board later with createNew().
  std::function<bool()> beforeCreateNew;
  // Opens the board with the kept sketch; set with the "Continue" button.
  std::function<void()> onContinue;
  // Shows the sketches screen; set with the "Sketches" button.
  std::function<void()> onSketches;
};

// Shows the title screen; the record lives as long as its button and timer.
std::shared_ptr<TitleScreen> showTitle(core::Runtime& rt);

// Adds "Continue" under "Create New", in the same style; releasing it leaves
// the title screen and runs `action`. Nothing once the title screen is left.
void offerContinue(core::Runtime& rt, const std::shared_ptr<TitleScreen>& title,
                   std::function<void()> action);

// Adds "Sketches" beside "Continue", in the same style; releasing it leaves
// the title screen and runs `action`. Nothing once the title screen is left.
void offerSketches(core::Runtime& rt, const std::shared_ptr<TitleScreen>& title,
                   std::function<void()> action);

// The button's every-phase callback: only the end of a touch acts.
void onCreateNew(core::Runtime& rt, TitleScreen& title, const core::TouchEvent& e);

// Leaves the title screen for the board, as "Create New" does once allowed.
void createNew(core::Runtime& rt, TitleScreen& title);

// Clears the title screen: prints that its button was pressed and released
// (when `pressed`), removes its objects and releases the sound. Once only.
void leaveTitle(core::Runtime& rt, TitleScreen& title, bool pressed = true);

}  // namespace startup
