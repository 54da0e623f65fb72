// The desktop app: the SDL backend driving the app's start-up.
#include "sdl2/host.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  return sdl2::run(sdl2::parseArgs(argc, argv), {startup::configure, startup::start});
}
