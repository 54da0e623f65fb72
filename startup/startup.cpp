#include "startup/startup.h"

namespace startup {

core::ContentArea configure(const core::DeviceService& device) {
  return core::chooseContentArea(device.model(), device.pixelWidth(), device.pixelHeight());
}

void start(core::Runtime&) {}

}  // namespace startup
