// One writer per sketch: the claim a window holds on each sketch it has open,
// so that a second window opening the same sketch knows to open a copy, and
// what the platform must hear of each library file written or removed.
//
// On the desktop a claim is an exclusive flock() on a small lock file beside
// the sketch (".<id>.lock"); the system drops it when the process ends, however
// it ends, so a killed window never keeps a sketch claimed. In the browser a
// claim is a note in the page's shared storage that the tab renews while it
// lives. The storage calls keep the browser's copy of the folder in step; on
// the desktop the files are the storage and they do nothing.
#pragma once

#include <string>

namespace sdl2 {

struct SketchClaim {
  int handle = -1;         // to release; -1 when none is held
  bool elsewhere = false;  // another window (or tab) holds it
};

// Claims sketch `id` in `folder`. `fresh`: the id is new, and the claim fails
// (elsewhere = true) when any claim of that id was ever made, so two windows
// never make the same id. When the claim cannot be taken for want of the
// folder, neither handle nor elsewhere is set: the sketch is used unclaimed.
SketchClaim claimSketch(const std::string& folder, const std::string& id, bool fresh);
// Releases a claim (nothing for -1).
void releaseSketch(int handle);
// Whether a window (this one included, through another claim) holds `id`.
bool sketchClaimed(const std::string& folder, const std::string& id);
// Forgets the claim file of a sketch deleted for good.
void forgetSketchClaim(const std::string& folder, const std::string& id);

// A file of the library was written (or renamed into place) / removed.
void libraryFileStored(const std::string& path);
void libraryFileRemoved(const std::string& path);

}  // namespace sdl2
