// The app's start: the content-area configuration the platform reads before any
// of the app's code runs, and the entry that shows the title screen.
#pragma once

#include "content_area.h"
#include "runtime.h"
#include "services.h"

namespace startup {

// The content area for this device (landscape: width is the long side).
core::ContentArea configure(const core::DeviceService& device);

// Registers the board scene and shows the title screen. The runtime's content
// area is already set.
void start(core::Runtime& rt);

}  // namespace startup
