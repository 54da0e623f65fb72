/*
 * Drives the share and open-picture buttons, or calls shareLink directly, and checks what reached
 * the fake page and the fake alerts. The fixture's cases run with a page, while the last one
 * builds its own runtime on a backend left at its defaults. A shared link is judged by decoding it
 * again, not just by how it looks.
 */
#include "board/share_link.h"

#include <gtest/gtest.h>

#include "board/board_fixture.h"
#include "board/sketch_link.h"

namespace board {
namespace {

// The board where the app runs in a page.
class ShareLinkTest : public BoardFixture {
 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so that whatever it builds already finds a page.
    backend.page.hasPage = true;
    BoardFixture::SetUp();
  }
};

TEST_F(ShareLinkTest, ThePanelsShareLinkOffersTheAppsAddressCarryingTheSketch) {
  backend.noteBox.setText("Two rails to the corner");
  press(b().settingsButton);
  ASSERT_TRUE(visible(b().shareLinkButton));
  struct Case {
    const char* name;
    core::LinkOffered answer;
    const char* alert;  // "" for none
  } cases[] = {
      {"copied to the clipboard", {true, true, ""}, "Link Copied"},
      {"taken by the share sheet", {true, false, ""}, ""},
      {"share sheet dismissed", {false, false, ""}, ""},
      {"refused", {false, false, "The browser did not let the link be copied."}, "Cannot Share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.page.answer = c.answer;
    // One board and backend serve all the cases: without clearing, the counts below would include
    // earlier presses.
    backend.alerts.shown.clear();
    backend.page.offered.clear();
    press(b().shareLinkButton);
    ASSERT_EQ(backend.page.offered.size(), 1u);
    const std::string& url = backend.page.offered[0];
    // Searching back from position 0 can match only there, so this is a prefix test.
    EXPECT_EQ(url.rfind(backend.page.pageAddress + "#s=", 0), 0u) << url;
    const LinkResult opened = documentFromLink(url);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(linkFragment(opened.text).text, linkFragment(writeSketch(b())).text);
    // An empty string's first character is the terminator, so "" takes the branch that expects no
    // alert.
    if (*c.alert) {
      ASSERT_EQ(backend.alerts.shown.size(), 1u);
      EXPECT_EQ(backend.alerts.shown[0].title, c.alert);
    } else {
      EXPECT_TRUE(backend.alerts.shown.empty());
    }
  }
  EXPECT_TRUE(b().state.panelShown);

  press(b().openPictureButton);
  EXPECT_EQ(backend.page.pictureRequests, 1);
}

TEST_F(ShareLinkTest, ADocumentThatCannotBeReadCannotBeShared) {
  // The link fails before the page is offered anything, and its error becomes the alert's message.
  shareLink(rt, "{\"format\":\"shotboard-sketch\",\"version\":9}");
  EXPECT_TRUE(backend.page.offered.empty());
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Cannot Share");
  EXPECT_NE(backend.alerts.shown[0].message.find("version"), std::string::npos)
      << backend.alerts.shown[0].message;
}

TEST(ShareLinkWithoutPage, TheDesktopsBoardHasNeitherButtonAndSharesNothing) {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  rt.content = {320, 512, {}};
  std::shared_ptr<Board> b = registerBoardScene(rt);
  rt.scenes.gotoScene(kSceneName);
  EXPECT_FALSE(rt.display.alive(b->shareLinkButton));
  EXPECT_FALSE(rt.display.alive(b->openPictureButton));
  // Called directly, as there is no button to press; it returns at the page check, before any link
  // or alert is made.
  shareLink(rt, writeSketch(*b));
  EXPECT_TRUE(backend.page.offered.empty());
  EXPECT_TRUE(backend.alerts.shown.empty());
}

}  // namespace
}  // namespace board
