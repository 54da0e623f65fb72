// The retained frame with no renderer behind it: what a frame drawn over the
// last one draws for each kind of change, and when it is drawn whole.
#include "retained_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace sdl2 {
namespace {

// Records which items the damage draws and how many areas it fills; the
// rest does nothing. Its clip is a software renderer's on a small surface.
class RecordingPainter : public ItemPainter {
 public:
  RecordingPainter()
      : m_surface(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888)),
        m_sdl(SDL_CreateSoftwareRenderer(m_surface)),
        m_clip(m_sdl) {}
  ~RecordingPainter() {
    SDL_DestroyRenderer(m_sdl);
    SDL_FreeSurface(m_surface);
  }
  SDL_Renderer* sdl() const override { return m_sdl; }
  TargetClip& clip() override { return m_clip; }
  void fill(const core::Color&) override { ++fills; }
  void drawPlaced(const core::Display&, const core::Object&, const core::Affine&, double) override {
  }
  void drawRunOf(const core::Display&, const core::Object&, std::size_t, std::size_t,
                 const core::Affine&, double) override {}
  void drawRunMembers(const core::Display&, const core::Object&, std::size_t, std::size_t,
                      const core::Affine&, double, SDL_Point) override {}
  bool opaquePicture(const core::Object&, const core::Affine&, double, SDL_FRect&) override {
    return false;
  }
  bool cutsOn() const override { return true; }
  bool compositeOn() const override { return true; }
  bool takePartText() override { return false; }

  int fills = 0;

 private:
  SDL_Surface* m_surface;
  SDL_Renderer* m_sdl;
  TargetClip m_clip;
};

constexpr std::uint64_t kKey = 7;
constexpr int kOut = 400;

// Rectangles far apart on the stage, and with `run` a sketch layer with one
// settled stroke (a run drawn with no texture: its box is the whole output);
// the frame is kept as drawn, with no damage.
struct Scene {
  core::Display d;
  core::Handle a, b, c, sketch;
  Flattener flattener;
  std::vector<DrawItem> items;
  RecordingPainter painter;
  RunTextures runs{painter};
  RetainedFrame frame;

  explicit Scene(bool run = false) {
    a = d.newRect(d.stage(), 20, 20, 10, 10);
    b = d.newRect(d.stage(), 200, 20, 10, 10);
    c = d.newRect(d.stage(), 20, 200, 10, 10);
    if (run) {
      sketch = d.newGroup(d.stage());
      stroke(300);
    }
    // As the cache keeps a frame: after matching it (nothing held yet).
    flatten();
    EXPECT_FALSE(frame.findDamage(d, items, kKey, kOut, kOut));
    frame.keep(items, kKey, runs, 1, false);
  }
  void stroke(double x) {
    core::Handle g = d.newGroup(sketch);
    d.newCircle(g, x, 300, 2);
    d.get(g)->settled = true;
  }
  void flatten() {
    d.collect();
    flattener.flatten(d, core::Affine{}, items);
  }
  // The next frame: whether only its damage is drawn, the objects drawn for
  // it (in order) and the areas drawn anew.
  struct Drawn {
    bool overLast = false;
    std::vector<core::Handle> objects;
    std::size_t areas = 0;
  };
  Drawn next(std::uint64_t key = kKey) {
    flatten();
    Drawn out;
    out.overLast = frame.findDamage(d, items, key, kOut, kOut);
    if (!out.overLast) return out;
    out.areas = frame.drawDamage(
        painter, items, core::kWhite, [](const SDL_Rect&) { return std::size_t{0}; },
        [&](const DrawItem& item) { out.objects.push_back(item.object->self); });
    frame.keep(items, key, runs, 2, true);
    return out;
  }
};

TEST(RetainedFrame, EachChangeDrawsWhereItWasAndIsAndWhatReachesThere) {
  {
    Scene s;
    const Scene::Drawn none = s.next();
    EXPECT_TRUE(none.overLast);
    EXPECT_EQ(none.areas, 0u);
    EXPECT_TRUE(none.objects.empty()) << "nothing changed, nothing drawn";
  }
  {
    Scene s;
    s.d.get(s.b)->x += 5;
    const Scene::Drawn moved = s.next();
    EXPECT_TRUE(moved.overLast);
    EXPECT_EQ(moved.areas, 1u) << "where it was and is, merged";
    EXPECT_EQ(moved.objects, std::vector<core::Handle>{s.b});
    EXPECT_EQ(s.painter.fills, 1);
  }
  {
    Scene s;
    s.d.remove(s.c);
    const Scene::Drawn gone = s.next();
    EXPECT_TRUE(gone.overLast);
    EXPECT_EQ(gone.areas, 1u);
    EXPECT_TRUE(gone.objects.empty()) << "nothing else lies where it was";
  }
}

TEST(RetainedFrame, ANewItemIsDrawnOnTopUnlessOneDrawnAfterItReachesIt) {
  {
    Scene s;
    const core::Handle fresh = s.d.newRect(s.d.stage(), 120, 120, 10, 10);
    const Scene::Drawn onTop = s.next();
    EXPECT_TRUE(onTop.overLast);
    EXPECT_EQ(onTop.areas, 0u) << "drawn as it is, with no area filled";
    EXPECT_EQ(onTop.objects, std::vector<core::Handle>{fresh});
  }
  {
    Scene s;
    // New, under `c` (raised over it): drawn with its area, then `c` over it.
    const core::Handle fresh = s.d.newRect(s.d.stage(), 25, 205, 10, 10);
    s.d.raise(s.c);
    const Scene::Drawn under = s.next();
    EXPECT_TRUE(under.overLast);
    EXPECT_GE(under.areas, 1u);
    ASSERT_EQ(under.objects.size(), 2u);
    EXPECT_EQ(under.objects[0], fresh);
    EXPECT_EQ(under.objects[1], s.c);
  }
}

TEST(RetainedFrame, ARunThatChangedAnotherKeyOrAForgottenTargetDrawTheFrameWhole) {
  {
    Scene s(true);
    EXPECT_TRUE(s.next().overLast) << "unchanged, the run is drawn in every area, but not whole";
    s.stroke(320);
    EXPECT_FALSE(s.next().overLast) << "a run's place is known only roughly";
  }
  {
    Scene s;
    EXPECT_TRUE(s.frame.holds(kKey));
    EXPECT_FALSE(s.next(kKey + 1).overLast) << "another output, transform or background";
  }
  {
    Scene s;
    s.frame.forget();
    EXPECT_FALSE(s.next().overLast);
    EXPECT_EQ(s.frame.boxes().size(), s.items.size()) << "boxes are found all the same";
  }
}

}  // namespace
}  // namespace sdl2
