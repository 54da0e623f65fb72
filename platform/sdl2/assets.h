// Where the app's asset files are found at run time. The app names assets by
// paths relative to one root ("images/table.png", "poolball_hit.ogg").
//
// A built program finds them beside itself: the build folder holds a link to
// the source tree's assets/ next to its programs, and an installed program
// finds the share folder of its prefix. No path of the machine it was built on
// is compiled in, so an installed binary never reads a build tree's files.
//
// Limits: the search runs once at start; a root found to lack the fonts is still
// used when no better one exists.
#pragma once

#include <string>
#include <vector>

namespace sdl2 {

// The candidates in the order they are tried: the folder beside the executable
// ("<base>/assets/"), then the installed share folder ("<base>/../share/
// shotboard/assets/"). Each ends with '/'. An empty `basePath` (the
// executable's place unknown) gives the working folder's "assets/" alone.
std::vector<std::string> assetRootCandidates(const std::string& basePath);

// The first candidate that holds fonts/DejaVuSans.ttf, else the first that
// exists, else the last candidate. `basePath` is SDL_GetBasePath()'s answer.
std::string findAssetRoot(const std::string& basePath);

}  // namespace sdl2
