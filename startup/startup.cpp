#include "startup/startup.h"

#include "board/board_scene.h"
#include "startup/title_screen.h"

namespace startup {

core::ContentArea configure(const core::DeviceService& device) {
  return core::chooseContentArea(device.model(), device.pixelWidth(), device.pixelHeight());
}

void start(core::Runtime& rt) {
  board::registerBoardScene(rt);
  showTitle(rt);
}

}  // namespace startup
