// Asset root lookup: beside the executable, or in the installed share folder.
#include "assets.h"

#include <filesystem>
#include <system_error>

namespace sdl2 {

// Builds an ordered list of possible asset roots, then probes the disk through it, so list order
// settles ties.
std::vector<std::string> assetRootCandidates(const std::string& basePath) {
  if (basePath.empty()) return {"assets/"};
  const std::string base = basePath.back() == '/' ? basePath : basePath + "/";
  return {base + "assets/", base + "../share/shotboard/assets/"};
}

std::string findAssetRoot(const std::string& basePath) {
  std::vector<std::string> candidates = assetRootCandidates(basePath);
  std::error_code ec;
  for (const std::string& c : candidates) {
    // Passing ec makes a failed check count as a miss instead of throwing.
    if (std::filesystem::is_regular_file(c + "fonts/DejaVuSans.ttf", ec)) return c;
  }
  for (const std::string& c : candidates) {
    if (std::filesystem::is_directory(c, ec)) return c;
  }
  // The list always has an entry, so back() is valid, but this folder may not exist.
  return candidates.back();
}

}  // namespace sdl2
