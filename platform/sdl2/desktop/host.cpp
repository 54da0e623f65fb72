// The desktop host: options and the main loop; see host.h.
#include "host.h"

#include <SDL.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace sdl2 {

namespace {

const char* const kUsage =
    "usage: shotboard [--window WxH] [--model NAME] [--screen WxH] [PICTURE.png]\n"
    "  --window WxH   window size in pixels (default 1024x640)\n"
    "  --model NAME   device model the content area is chosen for (default: the platform)\n"
    "  --screen WxH   screen size in pixels for that choice (default: the window's)\n"
    "  PICTURE.png    a picture saved by shotboard: its sketch opens for editing\n";

bool parseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end && out > 0 && out <= 16384;
}

bool parseSize(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h);
}

}  // namespace

std::optional<Options> tryParseArgs(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool inlineValue = false;
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    if (flag.rfind("-", 0) != 0 || flag == "-") {
      if (!o.openPath.empty()) {
        error = "one picture at a time, not \"" + o.openPath + "\" and \"" + flag + "\"";
        return std::nullopt;
      }
      o.openPath = flag;
      continue;
    }
    if (flag == "--") {
      if (i + 1 < args.size()) o.openPath = args[i + 1];
      if (i + 2 < args.size()) {
        error = "one picture at a time";
        return std::nullopt;
      }
      break;
    }
    if (flag != "--window" && flag != "--model" && flag != "--screen") {
      error = "unknown argument \"" + args[i] + "\"";
      return std::nullopt;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (flag == "--model") {
      if (value.empty()) {
        error = "--model needs a name";
        return std::nullopt;
      }
      o.model = value;
    } else if (!parseSize(value, flag == "--window" ? o.windowW : o.screenW,
                          flag == "--window" ? o.windowH : o.screenH)) {
      error = flag + " wants WIDTHxHEIGHT in pixels (1 to 16384), not \"" + value + "\"";
      return std::nullopt;
    }
  }
  return o;
}

Options parseArgs(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
  }
  std::string error;
  std::optional<Options> o = tryParseArgs(args, error);
  if (!o) {
    std::fprintf(stderr, "shotboard: %s\n%s", error.c_str(), kUsage);
    std::exit(2);
  }
  return *o;
}

bool loopOnce(Backend& backend) {
  if (!backend.handleEvents()) return false;
  const double now = backend.clockMs();
  if (now >= backend.nextFrameAt()) backend.frame(now);
  backend.waitUntil(backend.nextFrameAt());
  return true;
}

int run(const Options& options, const App& app) {
  Backend backend(options, app);
  if (!backend.ok()) return 1;
  backend.start();
  while (loopOnce(backend)) {
  }
  return 0;
}

}  // namespace sdl2
