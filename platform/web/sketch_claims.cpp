// The browser's claims on sketches and its storage of the library's files; see
// sketch_claims.h. A claim is a note "<tab> <time>" under the sketch's id in
// the page's localStorage, shared by every tab of the app: the tab renews the
// time of its claims every few seconds and takes them away when it goes, and
// a note not renewed for a while belongs to a tab that is gone. Each file the
// library writes or removes is put into (or taken out of) IndexedDB on its
// own, so that two tabs never write back a whole folder over each other's
// sketches.
#include <emscripten.h>

#include "sdl2/desktop/sketch_claims.h"

// clang-format off
EM_JS(int, web_claim_sketch, (const char* id, int fresh), {
  return Module.shotboardPage.claimSketch(UTF8ToString(id), !!fresh);
});
EM_JS(void, web_release_sketch, (int claim), { Module.shotboardPage.releaseSketch(claim); });
EM_JS(int, web_sketch_claimed, (const char* id), {
  return Module.shotboardPage.sketchClaimed(UTF8ToString(id)) ? 1 : 0;
});
EM_JS(void, web_store_file, (const char* path, int removed), {
  Module.shotboardPage.storeFile(UTF8ToString(path), !!removed);
});
// clang-format on

namespace sdl2 {

SketchClaim claimSketch(const std::string&, const std::string& id, bool fresh) {
  SketchClaim claim;
  const int n = web_claim_sketch(id.c_str(), fresh ? 1 : 0);
  if (n > 0) {
    claim.handle = n;
  } else {
    claim.elsewhere = true;
  }
  return claim;
}

void releaseSketch(int handle) {
  if (handle > 0) web_release_sketch(handle);
}

bool sketchClaimed(const std::string&, const std::string& id) {
  return web_sketch_claimed(id.c_str()) != 0;
}

void forgetSketchClaim(const std::string&, const std::string&) {}

void libraryFileStored(const std::string& path) {
  web_store_file(path.c_str(), 0);
}

void libraryFileRemoved(const std::string& path) {
  web_store_file(path.c_str(), 1);
}

}  // namespace sdl2
