#include "startup/startup.h"

#include "board/autosave.h"
#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "startup/title_screen.h"

namespace startup {

core::ContentArea configure(const core::DeviceService& device) {
  return core::chooseContentArea(device.model(), device.pixelWidth(), device.pixelHeight());
}

void start(core::Runtime& rt) {
  std::shared_ptr<board::Board> board = board::registerBoardScene(rt);
  std::shared_ptr<TitleScreen> title = showTitle(rt);
  core::SketchStore& store = rt.services.sketches;
  // A fresh board starts a new sketch: the kept one stays recoverable as the
  // previous sketch.
  title->beforeCreateNew = [&store] { store.keepAsPrevious(); };
  store.load([&rt, &store, board, title](const core::StoredSketch& kept) {
    if (!kept.found) {
      if (!kept.error.empty()) store.setAsideBroken(kept.error);
      return;
    }
    std::string error;
    std::optional<board::Sketch> sketch = board::readSketch(kept.document, error);
    if (!sketch) {
      store.setAsideBroken(error);
      return;
    }
    offerContinue(rt, title, [&rt, board, sketch = std::move(*sketch)] {
      rt.scenes.gotoScene(board::kSceneName);
      board::continueSketch(*board, sketch);
    });
  });
}

}  // namespace startup
