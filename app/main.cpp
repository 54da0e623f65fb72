// The desktop app: the SDL backend driving the app's start-up.
#include <memory>

#include "board/sketch_document.h"
#include "sdl2/desktop/host.h"
#include "startup/startup.h"

// Hands the parsed arguments and the app's callbacks to the host, and exits with its result.
int main(int argc, char** argv) {
  // The start, open and link callbacks each capture this pointer by copy, so they share one
  // session.
  auto session = std::make_shared<startup::Session>();
  return sdl2::run(
      sdl2::parseArgs(argc, argv),
      {startup::configure, [session](core::Runtime& rt) { session->start(rt); },
       [session](core::Runtime& rt, const std::string& path) { session->open(rt, path); },
       startup::readKept, board::sketchName,
       [session](core::Runtime& rt, const std::string& link) { session->openLink(rt, link); }});
}
