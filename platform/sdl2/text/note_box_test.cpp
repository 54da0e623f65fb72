// The note box driven through SDL events on the offscreen video driver, and
// drawn with the software renderer onto a surface.
#include "note_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using Phase = core::NoteInputEvent::Phase;

SDL_Event textInput(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

SDL_Event composing(const char* text, int cursor) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
  e.edit.start = cursor;
  e.edit.length = 0;
  return e;
}

SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

class NoteBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("note box", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    box = std::make_unique<sdl2::NoteBox>(window);
    box->create(100, 50, 160, 80);  // content x 20..180, y 10..90
    box->setInputListener([this](const core::NoteInputEvent& e) { events.push_back(e); });
  }
  void TearDown() override {
    box.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  bool send(const SDL_Event& e) { return box->handleEvent(e, lb, 1); }

  SDL_Window* window = nullptr;
  std::unique_ptr<sdl2::NoteBox> box;
  std::vector<core::NoteInputEvent> events;
  core::Letterbox lb;  // scale 1, no offset
};

TEST_F(NoteBoxTest, WithoutFocusNothingIsConsumed) {
  box->setText("abc");
  for (const SDL_Event& e :
       {textInput("x"), composing("n", 1), key(SDLK_BACKSPACE), key(SDLK_a, KMOD_CTRL),
        key(SDLK_RETURN), mouse(SDL_MOUSEBUTTONDOWN, 5, 5), mouse(SDL_MOUSEBUTTONUP, 5, 5)}) {
    EXPECT_FALSE(send(e)) << e.type;
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(box->text(), "abc");
  EXPECT_TRUE(box->composition().empty());
}

TEST_F(NoteBoxTest, FocusChangesEmitBeganAndEndedOnce) {
  box->setFocus(true);
  box->setFocus(true);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(SDL_IsTextInputActive());
  box->setFocus(false);
  box->setFocus(false);
  EXPECT_FALSE(SDL_IsTextInputActive());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].phase, Phase::Began);
  EXPECT_EQ(events[1].phase, Phase::Ended);
}

TEST_F(NoteBoxTest, TypingAndEditingKeysEmitEditingEvents) {
  box->setFocus(true);
  events.clear();
  EXPECT_TRUE(send(textInput("a")));
  EXPECT_TRUE(send(textInput("é")));
  EXPECT_TRUE(send(key(SDLK_RETURN)));
  EXPECT_TRUE(send(textInput("🎱")));
  EXPECT_TRUE(send(key(SDLK_BACKSPACE)));  // the whole ball
  EXPECT_TRUE(send(key(SDLK_LEFT)));
  EXPECT_TRUE(send(key(SDLK_LEFT)));
  EXPECT_TRUE(send(key(SDLK_DELETE)));  // the é
  EXPECT_TRUE(send(key(SDLK_e)));       // its text comes as SDL_TEXTINPUT: no edit
  EXPECT_FALSE(send(key(SDLK_ESCAPE)));

  struct Want {
    const char* inserted;
    const char* before;
    int start;
    const char* after;
  } want[] = {
      {"a", "", 0, "a"},         {"é", "a", 1, "aé"},      {"\n", "aé", 2, "aé\n"},
      {"🎱", "aé\n", 3, "aé\n🎱"}, {"", "aé\n🎱", 3, "aé\n"}, {"", "aé\n", 1, "a\n"},
  };
  ASSERT_EQ(events.size(), std::size(want));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].phase, Phase::Editing);
    EXPECT_EQ(events[i].newCharacters, want[i].inserted);
    EXPECT_EQ(events[i].oldText, want[i].before);
    EXPECT_EQ(events[i].startPosition, want[i].start);
    EXPECT_EQ(events[i].text, want[i].after);
  }
  EXPECT_EQ(box->text(), "a\n");
}

TEST_F(NoteBoxTest, ClipboardKeysCopyCutAndPaste) {
  box->setText("one two");
  box->setFocus(true);
  events.clear();
  EXPECT_TRUE(send(key(SDLK_HOME, KMOD_LSHIFT)));  // select the whole line backwards
  EXPECT_TRUE(send(key(SDLK_c, KMOD_LCTRL)));
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "one two");
  SDL_free(clip);
  EXPECT_TRUE(events.empty());  // copying edits nothing

  EXPECT_TRUE(send(key(SDLK_END)));
  for (int i = 0; i < 3; ++i) send(key(SDLK_LEFT, KMOD_SHIFT));
  EXPECT_TRUE(send(key(SDLK_x, KMOD_CTRL)));
  clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "two");
  SDL_free(clip);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].newCharacters, "");
  EXPECT_EQ(events[0].startPosition, 4);
  EXPECT_EQ(events[0].text, "one ");

  SDL_SetClipboardText("x\r\ny");
  EXPECT_TRUE(send(key(SDLK_a, KMOD_CTRL)));
  EXPECT_TRUE(send(key(SDLK_v, KMOD_CTRL)));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].newCharacters, "x\ny");
  EXPECT_EQ(events[1].oldText, "one ");
  EXPECT_EQ(events[1].startPosition, 0);
  EXPECT_EQ(box->text(), "x\ny");
}

// Past what the clipboard takes at once, a copy, cut or paste is refused with
// a message, and nothing changes: not the clipboard, not the text.
TEST_F(NoteBoxTest, ClipboardTextPastItsCapIsRefusedWithAMessage) {
  std::vector<std::pair<std::string, std::string>> told;
  box->setRefusalListener([&](const std::string& title, const std::string& message) {
    told.push_back({title, message});
  });
  const std::string longNote(sdl2::NoteBox::kMaxClipboardBytes + 1, 'w');
  box->setText(longNote);
  box->setFocus(true);
  SDL_SetClipboardText("before");
  events.clear();
  EXPECT_TRUE(send(key(SDLK_a, KMOD_CTRL)));
  EXPECT_TRUE(send(key(SDLK_c, KMOD_CTRL)));
  EXPECT_TRUE(send(key(SDLK_x, KMOD_CTRL)));
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "before");
  SDL_free(clip);
  EXPECT_EQ(box->text(), longNote) << "a refused cut removed text";
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].first, "Cannot Copy");
  EXPECT_EQ(told[1].first, "Cannot Cut");
  EXPECT_NE(told[0].second.find("too long"), std::string::npos) << told[0].second;

  // At the cap it goes through.
  box->setText(longNote.substr(1));
  EXPECT_TRUE(send(key(SDLK_a, KMOD_CTRL)));
  EXPECT_TRUE(send(key(SDLK_c, KMOD_CTRL)));
  clip = SDL_GetClipboardText();
  EXPECT_EQ(std::strlen(clip), sdl2::NoteBox::kMaxClipboardBytes);
  SDL_free(clip);
  EXPECT_EQ(told.size(), 2u);

  // A paste past the cap: refused, the text as it was.
  box->setText("short");
  SDL_SetClipboardText(longNote.c_str());
  EXPECT_TRUE(send(key(SDLK_v, KMOD_CTRL)));
  EXPECT_EQ(box->text(), "short");
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[2].first, "Cannot Paste");
  box->setRefusalListener(nullptr);
}

TEST_F(NoteBoxTest, CompositionIsShownButNotTextUntilCommitted) {
  box->setText("a");
  box->setFocus(true);
  events.clear();
  EXPECT_TRUE(send(composing("ni", 2)));
  EXPECT_EQ(box->composition(), "ni");
  EXPECT_EQ(box->text(), "a");
  EXPECT_TRUE(send(key(SDLK_BACKSPACE)));  // the IME's key while it composes
  EXPECT_EQ(box->text(), "a");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(send(textInput("你")));
  EXPECT_TRUE(box->composition().empty());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].newCharacters, "你");
  EXPECT_EQ(events[0].text, "a你");

  EXPECT_TRUE(send(composing("x", 1)));
  box->setFocus(false);  // an unfinished composition is dropped
  EXPECT_TRUE(box->composition().empty());
  EXPECT_EQ(box->text(), "a你");
}

TEST_F(NoteBoxTest, ClickInsideFocusesThroughTheLetterbox) {
  // Window point w → drawable 2w → content (2w - 40) / 2 = w - 20: the box spans
  // window x 40..200 and y 10..90.
  lb = {2, 40, 0};
  auto click = [&](Uint32 type, int x, int y) {
    return box->handleEvent(mouse(type, x, y), lb, 2);
  };
  EXPECT_FALSE(click(SDL_MOUSEBUTTONDOWN, 30, 50));  // content x 10: left of the box
  EXPECT_FALSE(click(SDL_MOUSEBUTTONUP, 30, 50));
  EXPECT_FALSE(box->hasFocus());

  EXPECT_TRUE(click(SDL_MOUSEBUTTONDOWN, 45, 50));
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(click(SDL_MOUSEBUTTONUP, 45, 50));  // the rest of the press is the box's
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].phase, Phase::Began);

  // Outside while focused: left to the app, focus kept.
  EXPECT_FALSE(click(SDL_MOUSEBUTTONDOWN, 210, 50));
  EXPECT_FALSE(click(SDL_MOUSEBUTTONUP, 210, 50));
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(events.size(), 1u);

  // The system took the keyboard away while the box kept its focus: a tap in
  // the box brings it back, without a second Began.
  SDL_StopTextInput();
  EXPECT_TRUE(click(SDL_MOUSEBUTTONDOWN, 45, 50));
  EXPECT_TRUE(click(SDL_MOUSEBUTTONUP, 45, 50));
  EXPECT_TRUE(SDL_IsTextInputActive());
  EXPECT_EQ(events.size(), 1u);

  // Off screen (moved away by the app): nothing there to click.
  box->setFocus(false);
  box->setX(-1000);
  EXPECT_FALSE(click(SDL_MOUSEBUTTONDOWN, 45, 50));
  box->setX(100);
  box->setEditable(false);
  EXPECT_FALSE(click(SDL_MOUSEBUTTONDOWN, 45, 50));
  EXPECT_FALSE(box->hasFocus());
}

TEST_F(NoteBoxTest, TapInsideFocuses) {
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  e.tfinger.x = 100.0f / 320;  // window 320 × 200, box content = window here
  e.tfinger.y = 50.0f / 200;
  EXPECT_TRUE(send(e));
  EXPECT_TRUE(box->hasFocus());
  e.type = SDL_FINGERUP;
  e.tfinger.fingerId = 8;  // another finger: not the box's press
  EXPECT_FALSE(send(e));
  e.tfinger.fingerId = 7;
  EXPECT_TRUE(send(e));
}

TEST_F(NoteBoxTest, NotEditableIgnoresEditsButKeepsKeysFromTheApp) {
  box->setText("abc");
  box->setEditable(false);
  box->setFocus(true);
  events.clear();
  EXPECT_TRUE(send(textInput("x")));
  EXPECT_TRUE(send(key(SDLK_BACKSPACE)));
  EXPECT_TRUE(send(key(SDLK_RETURN)));
  EXPECT_EQ(box->text(), "abc");
  EXPECT_TRUE(events.empty());
}

// Pixels of the box drawn by the software renderer onto a surface.
class NoteBoxRender : public NoteBoxTest {
 protected:
  void SetUp() override {
    NoteBoxTest::SetUp();
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    // The app's own font, else the system's copy of it.
    std::vector<std::filesystem::path> candidates = {
        std::filesystem::path(__FILE__).parent_path() / "../../assets/fonts/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
#ifdef SHOTBOARD_SOURCE_ASSETS
    candidates.insert(candidates.begin(), SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf");
#endif
    for (const auto& p : candidates) {
      if (std::filesystem::exists(p)) font = TTF_OpenFont(p.c_str(), 14);
      if (font) break;
    }
    if (!font) GTEST_SKIP() << "DejaVu Sans not found";
    surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    box->setAlpha(0.5);
  }
  void TearDown() override {
    box.reset();  // its texture goes before the renderer
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    NoteBoxTest::TearDown();
  }
  void draw() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    box->render(renderer, lb, font);
    SDL_RenderPresent(renderer);
  }
  SDL_Color at(int x, int y) {
    SDL_Color c{};
    const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    SDL_GetRGBA(p, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }
  // Whether any pixel of the rectangle passes `test`.
  template <class F>
  bool any(int x0, int y0, int x1, int y1, F test) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (test(at(x, y))) return true;
    return false;
  }

  TTF_Font* font = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

TEST_F(NoteBoxRender, DrawsHalfWhiteBoxWithDarkTextOnlyWhereItIs) {
  box->setText("MMMM");
  draw();
  auto near = [](SDL_Color c, int v) {
    return std::abs(c.r - v) <= 4 && std::abs(c.g - v) <= 4 && std::abs(c.b - v) <= 4;
  };
  EXPECT_TRUE(near(at(100, 80), 128)) << int(at(100, 80).r);  // inside, below the text
  EXPECT_TRUE(near(at(10, 50), 0));                           // left of the box
  EXPECT_TRUE(near(at(100, 95), 0));                          // below it
  // The text: dark pixels in the first line, none on the empty part.
  auto dark = [](SDL_Color c) { return c.r < 80; };
  EXPECT_TRUE(any(24, 14, 100, 34, dark));
  EXPECT_FALSE(any(120, 14, 176, 34, dark));

  box->setX(-1000);  // moved off screen: not drawn at all
  draw();
  EXPECT_TRUE(near(at(100, 80), 0));
}

TEST_F(NoteBoxRender, SelectionIsHighlighted) {
  box->setText("MMMM MMMM");
  draw();
  auto blue = [](SDL_Color c) { return c.b > c.r + 40; };
  EXPECT_FALSE(any(24, 14, 176, 34, blue));
  box->setFocus(true);
  send(key(SDLK_a, KMOD_CTRL));
  draw();
  EXPECT_TRUE(any(24, 14, 176, 34, blue));
}

TEST_F(NoteBoxRender, ViewFollowsTheCaret) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  box->setText(text);  // caret at the end
  box->setFocus(true);
  draw();
  const std::size_t bottom = box->firstVisibleLine();
  EXPECT_GT(bottom, 20u);  // 80 units high shows about four lines of 31
  send(key(SDLK_HOME, KMOD_CTRL));
  draw();
  EXPECT_EQ(box->firstVisibleLine(), 0u);
  send(key(SDLK_END, KMOD_CTRL));
  draw();
  EXPECT_EQ(box->firstVisibleLine(), bottom);

  // A long line wraps, so its end is lines below its start.
  box->setText(std::string(400, 'w'));
  draw();
  EXPECT_GT(box->firstVisibleLine(), 0u);
}

TEST_F(NoteBoxRender, ClickPlacesTheCaretInTheText) {
  box->setText("ab\ncd");
  draw();
  // A point left of the first line's text and one far right on the second.
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 22, 15)));
  EXPECT_EQ(box->editor().caret(), 0u);
  send(mouse(SDL_MOUSEBUTTONUP, 22, 15));
  const int secondLine = 14 + TTF_FontLineSkip(font) + 3;
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 170, secondLine)));
  EXPECT_EQ(box->editor().caret(), 5u);
  send(mouse(SDL_MOUSEBUTTONUP, 170, secondLine));

  // Scrolled to the end of ten lines: a press in the top margin lands on the
  // first line in view, not on one hidden above it.
  box->setText("l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9");
  draw();
  const std::size_t first = box->firstVisibleLine();
  ASSERT_GT(first, 0u);
  EXPECT_TRUE(send(mouse(SDL_MOUSEBUTTONDOWN, 22, 11)));
  EXPECT_EQ(box->editor().caret(), 3 * first);
}

}  // namespace
