// Where the app's asset files are found at run time. The app names assets by
// paths relative to one root ("images/table.png", "poolball_hit.ogg").
//
// Limits: the search runs once at start; a root found to lack the fonts is still
// used when no better one exists.
#pragma once

#include <string>
#include <vector>

namespace sdl2 {

// The candidates in the order they are tried: the folder beside the executable
// ("<base>/assets/"), the installed share folder ("<base>/../share/shotboard/
// assets/"), then the source tree's folder compiled into the program. Each ends
// with '/'. An empty `basePath` leaves out the first two.
std::vector<std::string> assetRootCandidates(const std::string& basePath);

// The first candidate that holds fonts/DejaVuSans.ttf, else the first that
// exists, else the last candidate. `basePath` is SDL_GetBasePath()'s answer.
std::string findAssetRoot(const std::string& basePath);

}  // namespace sdl2
