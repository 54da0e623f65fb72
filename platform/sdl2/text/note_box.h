// The note box on SDL: a multi-line text editor over SDL's text input, drawn by
// the backend above every layered object.
//
// Keyboard text arrives as SDL_TEXTINPUT (committed) and SDL_TEXTEDITING (an IME
// composition, shown at the caret but not part of the text until committed); the
// editing keys come as SDL_KEYDOWN. A click or tap inside the box gives it the
// focus; one outside is left to the app, which releases the focus itself.
//
// Limits: a copy, cut or paste of more than kMaxClipboardBytes is refused
// (with a message through the refusal listener); one font and one colour; the view follows the
// caret (there is no scroll bar or wheel scrolling); Backspace removes a code point, not a whole
// grapheme cluster; compositions longer than one SDL_TEXTEDITING event (32
// bytes) are shown cut short, though the committed text is complete.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content_area.h"
#include "services.h"
#include "text/text_edit.h"

namespace sdl2 {

class NoteBox : public core::NoteBoxService {
 public:
  // `window` receives the text input (may be null in tests that only render).
  explicit NoteBox(SDL_Window* window);
  ~NoteBox() override;  // frees the cached texture: destroy before the renderer
  NoteBox(const NoteBox&) = delete;
  NoteBox& operator=(const NoteBox&) = delete;

  // core::NoteBoxService. Geometry is in content units; nothing is drawn or hit
  // before create(). setText moves the caret to the end and emits nothing.
  void create(double cx, double cy, double width, double height) override;
  void setText(const std::string& text) override;
  std::string text() const override { return edit_.text(); }
  void setMaxBytes(std::size_t bytes) override { edit_.setMaxBytes(bytes); }
  void setEditable(bool editable) override { editable_ = editable; }
  void setAlpha(double alpha) override;  // clamped to 0..1
  void setX(double x) override { cx_ = x; }
  double x() const override { return cx_; }
  // Focus on: starts SDL text input (the on-screen keyboard on phones), places
  // the IME at the box and emits Began. Focus off: stops text input, drops any
  // composition and emits Ended. Setting the focus it already has does nothing.
  void setFocus(bool focused) override;
  bool hasFocus() const override { return focused_; }
  void setInputListener(std::function<void(const core::NoteInputEvent&)> fn) override {
    listener_ = std::move(fn);
  }

  // The most text that goes to or comes from the clipboard at once (UTF-8
  // bytes): what one X request can carry on a server without the big-requests
  // extension, so that no clipboard write is ever refused for its length.
  static constexpr std::size_t kMaxClipboardBytes = 256'000;
  // Told (title, message) when a copy, cut or paste is refused for its length:
  // nothing then goes to the clipboard or into the text.
  void setRefusalListener(std::function<void(const std::string&, const std::string&)> fn) {
    refused_ = std::move(fn);
  }

  // Offers an event to the box; true when it consumed it. While focused: text
  // input, compositions and the editing keys (Backspace, Delete, arrows, Home,
  // End, Return/Enter, Ctrl+A/C/X/V, Shift to select, Ctrl+Home/End for the
  // whole text) and plain printable keys (their text comes as SDL_TEXTINPUT).
  // Any time: a left click or a tap inside the box focuses it and places the
  // caret there, and the rest of that press (motion, release) is consumed too.
  // A non-editable box ignores clicks and, focused, consumes edits without
  // acting. `drawableScale` is drawable pixels per window coordinate.
  bool handleEvent(const SDL_Event& e, const core::Letterbox& lb, double drawableScale);

  // Draws the box when it lies at least partly on the renderer's output: the
  // background and border at its alpha, the text wrapped to the box, the
  // selection, the composition underlined at the caret and, while focused, a
  // blinking caret. Sets `font`'s size to 14 content units in device pixels
  // whenever it re-measures or re-renders text, so a font shared with other
  // drawing must have its size set again before each use by them.
  // The renderer must draw in device pixels (no logical size or render scale).
  void render(SDL_Renderer* r, const core::Letterbox& lb, TTF_Font* font);

  // A fingerprint of what render() would draw now at `lb`, the caret's blink
  // phase included: the backend presents a frame only when it or the scene
  // changed since the last present.
  std::uint64_t drawState(const core::Letterbox& lb) const;
  // Milliseconds until what render() draws changes by itself (the caret's next
  // blink); a negative value when it does not.
  double msToNextChange() const;

  // Frees the cached texture (call before destroying the renderer it came from).
  void releaseTextures();

  const core::TextEdit& editor() const { return edit_; }
  const std::string& composition() const { return composition_; }
  // The first wrapped line shown (as of the last render).
  std::size_t firstVisibleLine() const { return firstLine_; }
  // The box in content units, where it stands now.
  core::Bounds bounds() const {
    return {cx_ - width_ / 2, cy_ - height_ / 2, cx_ + width_ / 2, cy_ + height_ / 2};
  }
  // The caret's line in window coordinates as last drawn (the whole box until
  // the box is drawn with the focus), where an input method places itself.
  const SDL_Rect& inputRect() const { return inputRect_; }

 private:
  struct PixelRect {
    double x = 0, y = 0, w = 0, h = 0;
  };
  struct Segment {
    double x0 = 0, x1 = 0;
    std::size_t line = 0;
  };
  // What was drawn last: the caret, selection and composition geometry are
  // rebuilt when any part of the key changes, the text texture only when the
  // layout or the lines shown change.
  struct ViewKey {
    std::uint64_t layout = ~std::uint64_t{0};
    std::size_t firstLine = 0, visible = 0, caretByte = 0, selBegin = 0, selEnd = 0;
    bool operator==(const ViewKey&) const = default;
  };

  PixelRect boxRect(const core::Letterbox& lb) const;  // device pixels
  bool contains(double x, double y) const;             // content units
  void emit(const std::optional<core::NoteInputEvent>& ev);
  bool handleKey(const SDL_KeyboardEvent& k);
  bool press(double px, double py, const core::Letterbox& lb);
  // Puts `text` on the clipboard; false (and `refusal` told) when it is too
  // long or the clipboard refused it.
  bool toClipboard(const std::string& text, const char* refusal);
  void refuse(const std::string& title, const std::string& message);
  void placeCaretAt(double px, double py, const core::Letterbox& lb, bool extend);
  void updateInputRect(const SDL_Rect& windowRect);

  // Text measurement at the layout's size; the font must be set to it.
  int advanceOf(char32_t cp);
  int widthOf(std::size_t byteBegin, std::size_t byteEnd);
  void useFont(TTF_Font* font, int pt);
  void relayout(TTF_Font* font, int pt, int wrapPx);
  void rebuildView(SDL_Renderer* r, const ViewKey& key, core::TextEdit::Pos caret);
  std::vector<Segment> segments(std::size_t beginByte, std::size_t endByte, std::size_t visible);

  SDL_Window* window_;
  core::TextEdit edit_;
  std::string composition_;
  int compositionCursor_ = 0;  // in characters of the composition
  bool created_ = false;
  bool editable_ = true;
  bool focused_ = false;
  double cx_ = 0, cy_ = 0, width_ = 0, height_ = 0;
  double alpha_ = 1;
  std::function<void(const core::NoteInputEvent&)> listener_;
  std::function<void(const std::string&, const std::string&)> refused_;

  core::Letterbox lb_;  // the last seen, for the IME rectangle
  double drawableScale_ = 1;
  bool mousePressed_ = false;
  bool fingerPressed_ = false;
  SDL_FingerID finger_ = 0;
  SDL_Rect inputRect_{0, 0, 0, 0};

  // Layout of the shown text (the text with any composition at the caret).
  std::uint64_t textVersion_ = 0;  // bumped on every change of text or composition
  struct Layout {
    std::uint64_t version = ~std::uint64_t{0};
    TTF_Font* font = nullptr;
    int pt = 0, wrapPx = 0, lineSkip = 1, fontHeight = 1, ascent = 1;
    std::string shown;
    std::size_t compBegin = 0, compEnd = 0;  // the composition's bytes in `shown`
    core::TextEdit::Pos compCaret;           // the caret within it, in `shown`
    std::vector<core::VisualLine> lines;
  } layout_;
  std::uint64_t layoutStamp_ = 0;  // bumped on every relayout
  int advanceAscii_[128];
  std::unordered_map<char32_t, int> advances_;
  std::size_t firstLine_ = 0;

  ViewKey viewKey_, textureKey_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  double caretX_ = 0;
  std::size_t caretLine_ = 0;
  std::vector<Segment> selection_, underline_;
  std::uint32_t blinkStart_ = 0;
};

}  // namespace sdl2
