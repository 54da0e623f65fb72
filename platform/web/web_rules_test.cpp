/*
 * Checks the web build's three start-up rules natively, as plain functions with no browser or
 * fixture. Each test runs a table of inputs and expected results through one loop, and a failing
 * row prints its inputs. The variant table gives its models and screens by hand, so a fault in one
 * rule does not show up as a failure of another.
 */
#include "web_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(WebRules, ModelFromUserAgent) {
  struct Case {
    const char* agent;
    // Tells apart the two Macintosh rows, whose agent text is the same: 5 points give "iPad", 0
    // give "Web".
    int touchPoints;
    const char* model;
  } cases[] = {
      {"Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148", 5,
       "iPad"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15", 5, "iPhone"},
      {"Mozilla/5.0 (iPod touch; CPU iPhone OS 15_0 like Mac OS X)", 5, "iPhone"},
      // The iPad's desktop-class agent looks like a Mac but has touch points.
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.0", 5,
       "iPad"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.0", 0,
       "Web"},
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Mobile Safari/537.36", 5,
       "Android"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", 0, "Web"},
      {"", 0, "Web"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web::modelFromUserAgent(c.agent, c.touchPoints), c.model) << c.agent;
  }
}

TEST(WebRules, ScreenPixelsAreLandscapeDevicePixels) {
  struct Case {
    double w, h, dpr;
    // The products are rounded, not cut: 412.5 × 2.625 is 1082.81 and gives 1083, 915 × 2.625 is
    // 2401.88 and gives 2402.
    int shortSide, longSide;
  } cases[] = {
      {844, 390, 3, 1170, 2532},   // phone in landscape
      {390, 844, 3, 1170, 2532},   // the same phone in portrait
      {1180, 820, 2, 1640, 2360},  // tablet
      {412.5, 915, 2.625, 1083, 2402},
      {800, 600, 0, 600, 800},  // no ratio reported: 1
      {0, 600, 2, 0, 0},
      {-5, 600, 2, 0, 0},
  };
  for (const Case& c : cases) {
    const web::ScreenPixels s = web::screenPixels(c.w, c.h, c.dpr);
    EXPECT_EQ(s.shortSide, c.shortSide) << c.w << "x" << c.h << "@" << c.dpr;
    EXPECT_EQ(s.longSide, c.longSide) << c.w << "x" << c.h << "@" << c.dpr;
  }
}

TEST(WebRules, PageVariantFollowsTheLandscapeLetterbox) {
  struct Case {
    const char* model;
    web::ScreenPixels screen;
    // The smaller of the two fits counts: {1170, 2532} on 570x320 gives 2532 / 570 = 4.44 and 1170
    // / 320 = 3.66, so 3.66 decides. A scale exactly on a threshold already takes the larger
    // variant.
    const char* variant;
  } cases[] = {
      {"Android", {1170, 2532}, "@4x"},  // 844x390 @3: 570x320 at 3.66
      {"iPad", {1640, 2360}, "@4x"},     // 1180x820 @2: 480x360 at 4.56
      {"iPhone", {640, 1136}, "@2x"},    // 568x320 at 2
      {"iPhone", {320, 480}, ""},        // 480x320 at 1
      {"Web", {600, 1024}, "@2x"},       // 512x320 at 1.875
      {"Web", {480, 768}, "@2x"},        // at 1.5, the threshold
      {"Web", {470, 752}, ""},           // just under it
      {"Web", {960, 1536}, "@4x"},       // at 3, the threshold
      {"Web", {0, 0}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web::pageVariant(c.model, c.screen), c.variant)
        << c.model << " " << c.screen.shortSide << "x" << c.screen.longSide;
  }
}

}  // namespace
