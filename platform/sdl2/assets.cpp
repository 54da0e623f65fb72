// Asset root lookup: beside the executable, in the installed share folder, or in
// the source tree the program was built from.
#include "assets.h"

#include <filesystem>
#include <system_error>

namespace sdl2 {

std::vector<std::string> assetRootCandidates(const std::string& basePath) {
  std::vector<std::string> out;
  if (!basePath.empty()) {
    std::string base = basePath.back() == '/' ? basePath : basePath + "/";
    out.push_back(base + "assets/");
    out.push_back(base + "../share/shotboard/assets/");
  }
  out.push_back(SHOTBOARD_SOURCE_ASSETS);
  return out;
}

std::string findAssetRoot(const std::string& basePath) {
  std::vector<std::string> candidates = assetRootCandidates(basePath);
  std::error_code ec;
  for (const std::string& c : candidates) {
    if (std::filesystem::is_regular_file(c + "fonts/DejaVuSans.ttf", ec)) return c;
  }
  for (const std::string& c : candidates) {
    if (std::filesystem::is_directory(c, ec)) return c;
  }
  return candidates.back();
}

}  // namespace sdl2
