// The few browser calls the web platform makes, implemented in library_web.js.
#pragma once

#include <string>

namespace web_js {

struct BrowserDevice {
  std::string userAgent;
  int maxTouchPoints = 0;
  double screenWidth = 0, screenHeight = 0;  // CSS pixels
  double pixelRatio = 1;
  int windowWidth = 0, windowHeight = 0;  // the page's CSS size
};
BrowserDevice browserDevice();

// Starts fetching the pictures of one variant ("", "@2x", "@4x") into the
// file system; picturesReady() is true once the title screen's are there (or
// failed: then the plain pictures are drawn). The rest follow after the first
// frame (picturesAdded()).
void loadPictures(const std::string& suffix);
bool picturesReady();
// How many later picture packs have arrived since the start: the board's
// pictures come after the first frame, and each arrival bumps this.
int picturesAdded();
// Starts fetching the title's and the board's pictures of a further variant;
// each pack's arrival bumps picturesAdded().
void addVariant(const std::string& suffix);

// The app's state folder ($HOME/.local/state/shotboard, where the sketch
// library finds the sketch earlier versions kept) and the library's folder in
// the browser's storage: mountState() loads them, stateReady() is true once
// they are there.
void mountState();
bool stateReady();

// The frame check the page's address asks for (?SHOTBOARD_CHECK_FRAMES=1 or
// =fresh, as the desktop's environment variable), or an empty string.
std::string checkFramesAsked();

// Whether a sound plays: the page keeps the browser's audio running only then,
// for an audio context that runs costs the page work many times a second even
// when it plays silence. Called after every step of the loop.
void wantAudio(bool playing);

// Puts `text` into the page's polite live region, which a screen reader reads
// out when it is idle (each alert, as the canvas says nothing of its own).
void announce(const std::string& text);

// Tells the page that the first frame is on screen.
void firstFrame();

// Shows a line over the page when the app cannot run.
void reportFailure(const std::string& message);

// The text field that takes the focus while the note box is open, so that a
// phone shows its keyboard.
void focusTextField(bool focused);
// Where the open note box and its caret's line are, in CSS pixels down from
// the canvas's top as the page lays it out (its own shift left out), so that
// the page can keep them above a phone's keyboard.
void placeNote(double top, double bottom, double caretTop, double caretBottom);

// Offers a finished PNG to the user: the share sheet where the browser has one
// for files, else a download. The outcome comes back through
// shotboard_web_offer_done(token, ok, downloaded, reason).
void offerFile(const unsigned char* data, int size, const std::string& name, int token);

// The page's address when it came with a fragment (a link someone shared),
// else "". The fragment is taken off the address bar, so that reloading the
// page does not open the link once more.
std::string takePageLink();

}  // namespace web_js
