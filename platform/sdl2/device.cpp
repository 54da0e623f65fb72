// Device information and the console on the desktop; see device.h.
#include "device.h"

#include <algorithm>
#include <cstdio>

namespace sdl2 {

Device::Device(std::string model, int width, int height)
    : m_model(std::move(model)),
      m_short(std::min(width, height)),
      m_long(std::max(width, height)) {}

void Console::print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace sdl2
