// Frame cost of the SDL backend on an empty stage, against the bare minimum in
// the same run: a clear and a present, and the floor a frame-texture design
// cannot go under (clear, one full-window blit, present). The stage is measured
// drawn anew each frame and, as the host runs an unchanged scene, shown again
// from the frame texture. The three are measured
// in interleaved rounds and the medians are compared, because run-to-run noise on
// these machines is large.
//
// Run with SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software
// SDL_FRAMEBUFFER_ACCELERATION=0 for repeatable figures (set by default here).
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "null_services.h"
#include "runtime.h"
#include "sdl2/alert.h"
#include "sdl2/audio.h"
#include "sdl2/desktop/page.h"
#include "sdl2/device.h"
#include "sdl2/pictures/picture_sketch.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/render/capture.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/offscreen_drawing.h"
#include "sdl2/render/renderer.h"
#include "sdl2/render/scene_signature.h"
#include "sdl2/text/fonts.h"
#include "sdl2/worker.h"

namespace {

struct IdleNoteBox : core::NoteBoxService {
  void create(double, double, double, double) override {}
  void setText(const std::string&) override {}
  std::string text() const override { return {}; }
  void setMaxBytes(std::size_t) override {}
  void setEditable(bool) override {}
  void setAlpha(double) override {}
  void setX(double) override {}
  double x() const override { return 0; }
  void setFocus(bool) override {}
  bool hasFocus() const override { return false; }
  void setInputListener(std::function<void(const core::NoteInputEvent&)>) override {}
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timeFrames(int frames, const std::function<void()>& frame) {
  const Uint64 t0 = SDL_GetPerformanceCounter();
  for (int i = 0; i < frames; ++i) frame();
  const Uint64 t1 = SDL_GetPerformanceCounter();
  return (t1 - t0) * 1000.0 / SDL_GetPerformanceFrequency() / frames;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int frames = 40;

  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 640, 0);
  SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
  if (!r) {
    std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);
  {
    sdl2::Pictures pictures(r, SHOTBOARD_SOURCE_ASSETS);
    sdl2::Fonts fonts(r, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf",
                      SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans-Bold.ttf");
    sdl2::Audio audio(SHOTBOARD_SOURCE_ASSETS);
    IdleNoteBox noteBox;
    sdl2::AlertSheet alert(r, pictures, fonts, 512, 320);
    sdl2::FrameTarget frame(r);
    sdl2::Capture capture(frame, nullptr);
    sdl2::Device device("bench", 640, 1024);
    sdl2::Console console;
    sdl2::PictureSketchReader pictureSketches;
    sdl2::Worker work;
    nullsvc::Library library;  // the bench keeps nothing
    sdl2::OffscreenDrawing drawing(r, pictures, fonts, nullptr);
    sdl2::Page page;
    core::Services services{pictures, fonts,           audio, noteBox, alert,   capture, device,
                            console,  pictureSketches, work,  library, drawing, page};
    core::Runtime runtime(services);
    sdl2::Renderer draw(r, pictures, fonts);
    const core::Letterbox box = core::letterbox(512, 320, 1024, 640);

    SDL_Texture* full =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1024, 640);
    double clock = 0;
    auto bare = [&] {
      SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
      SDL_RenderClear(r);
      SDL_RenderPresent(r);
    };
    auto floor = [&] {
      SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
      SDL_RenderClear(r);
      SDL_RenderCopy(r, full, nullptr, nullptr);
      SDL_RenderPresent(r);
    };
    auto app = [&] {
      runtime.frame(clock += core::Runtime::kFrameMs);
      frame.begin(device.background());
      draw.draw(runtime.display, box);
      frame.finish();
      SDL_RenderPresent(r);
      fonts.endFrame();
    };
    // What the host does for a frame whose scene did not change: the fingerprint,
    // then the frame texture shown again.
    std::uint64_t drawn = 0;
    sdl2::SceneSignature signature;
    auto idle = [&] {
      runtime.frame(clock += core::Runtime::kFrameMs);
      std::uint64_t sig = signature(runtime.display, box, 1024, 640, device.background());
      if (sig != drawn || !frame.holds(1024, 640)) {
        frame.begin(device.background());
        draw.draw(runtime.display, box);
        drawn = sig;
      }
      frame.finish();
      SDL_RenderPresent(r);
      fonts.endFrame();
    };
    for (int i = 0; i < 20; ++i) bare(), floor(), app(), idle();  // warm up

    std::vector<double> tBare, tFloor, tApp, tIdle;
    for (int i = 0; i < rounds; ++i) {
      tBare.push_back(timeFrames(frames, bare));
      tFloor.push_back(timeFrames(frames, floor));
      tApp.push_back(timeFrames(frames, app));
      tIdle.push_back(timeFrames(frames, idle));
    }
    const double b = median(tBare), f = median(tFloor), a = median(tApp), i = median(tIdle);
    std::printf("renderer: %s, 1024x640, %d rounds of %d frames, medians\n", info.name, rounds,
                frames);
    std::printf("bare clear+present          %.3f ms/frame\n", b);
    std::printf("clear+blit+present (floor)  %.3f ms/frame  (%.2fx bare)\n", f, f / b);
    std::printf("empty stage, full frame     %.3f ms/frame  (%.2fx bare, %.2fx floor)\n", a, a / b,
                a / f);
    std::printf("empty stage, unchanged      %.3f ms/frame  (%.2fx bare, %.2fx floor)\n", i, i / b,
                i / f);
    SDL_DestroyTexture(full);
  }
  // The services above freed their textures; the renderer goes after them.
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
