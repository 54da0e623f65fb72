// The kept sketch in a browser, for now: held in the page's memory only, so a
// sketch lasts while the page lives (a picture opened or "Create New" keep the
// previous one aside as on the desktop) but not across reloads. A store that
// survives the page belongs here, behind the same class, on IndexedDB; until
// then the title offers no "Continue" after a reload. Everything runs at once
// on the event thread: there is no worker thread in this build.
#include <optional>

#include "sdl2/sketch_store.h"

namespace sdl2 {

namespace {

std::optional<std::string> g_kept;
std::optional<std::string> g_previous;

}  // namespace

SketchStore::SketchStore() : SketchStore(stateFolder()) {}
SketchStore::SketchStore(std::string folder) : m_folder(std::move(folder)) {}
SketchStore::~SketchStore() = default;

std::string SketchStore::stateFolder() {
  return "page memory";
}

void SketchStore::load(std::function<void(const core::StoredSketch&)> done) {
  core::StoredSketch s;
  if (g_kept) {
    s.found = true;
    s.document = *g_kept;
  }
  if (done) done(s);
}

void SketchStore::save(std::string document) {
  g_kept = std::move(document);
}

void SketchStore::keepAsPrevious() {
  if (g_kept) g_previous = std::move(g_kept);
  g_kept.reset();
}

void SketchStore::setAsideBroken(const std::string&) {
  g_kept.reset();
}

void SketchStore::waitIdle() {}

}  // namespace sdl2
