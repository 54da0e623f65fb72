// The note box over SDL text input and SDL_ttf; see note_box.h.
//
// The editing itself lives in core::TextEdit. This file translates SDL events into
// its operations, lays the text out with core::wrapLines (measuring characters with
// the font's advances, cached), and draws the box, the visible lines (one
// cached texture, rebuilt when the text or the lines in view change), the
// selection, the composition's underline and the caret.
#include "note_box.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sdl2/render/scene_signature.h"

namespace sdl2 {

namespace {

// Scaled by the letterbox when drawn: at a scale of 1.5 the text is set at lround(14 * 1.5) = 21,
// so the box and its text grow together.
constexpr double kFontSize = 14;  // content units
constexpr double kMargin = 4;     // between the border and the text, content units
constexpr double kRadius = 6;     // of the corners, content units
constexpr int kCornerSegments = 6;
constexpr Uint32 kBlinkMs = 530;  // the caret's on and off time
constexpr SDL_Color kText{30, 30, 30, 255};
constexpr SDL_Color kBorder{90, 90, 90, 255};
constexpr SDL_Color kSelection{150, 190, 255, 255};
constexpr int kMaxTextureWidth = 8192;  // hanging spaces can make a line very wide

// A rounded rectangle's outline, clockwise on screen starting at the left end of
// the top-left corner; the same number of points whatever the radius.
std::vector<SDL_FPoint> roundedOutline(double x, double y, double w, double h, double r) {
  // The radius is held between 0 and half the shorter side. The inner outline needs the lower
  // bound: at a scale of 0.1 it asks for 0.6 - 1 = -0.4 and gets square corners, still with all 28
  // points.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  const double cx[4] = {x + r, x + w - r, x + w - r, x + r};
  const double cy[4] = {y + r, y + r, y + h - r, y + h - r};
  std::vector<SDL_FPoint> pts;
  pts.reserve(4 * (kCornerSegments + 1));
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= kCornerSegments; ++i) {
      // Each corner sweeps a quarter turn from angle pi * (1 + c / 2). With y growing downwards,
      // corner 0 runs from pi (left) to 1.5 pi (top), and corner 1 starts at 1.5 pi about its own
      // centre, so the straight edges are just the gaps between corners.
      const double a = std::numbers::pi * (1 + 0.5 * c + 0.5 * i / kCornerSegments);
      pts.push_back({static_cast<float>(cx[c] + r * std::cos(a)),
                     static_cast<float>(cy[c] + r * std::sin(a))});
    }
  }
  return pts;
}

SDL_Vertex vertex(SDL_FPoint p, SDL_Color c) {
  return SDL_Vertex{p, c, SDL_FPoint{0, 0}};
}

SDL_Color withAlpha(SDL_Color c, double alpha) {
  c.a = static_cast<Uint8>(std::lround(255 * alpha));
  return c;
}

// The renderer state the box changes, put back as it was when this goes.
class RendererState {
 public:
  explicit RendererState(SDL_Renderer* r) : r_(r) {
    SDL_GetRenderDrawColor(r, &cr_, &cg_, &cb_, &ca_);
    SDL_GetRenderDrawBlendMode(r, &blend_);
    // The rectangle alone does not tell whether clipping was on, so the flag is kept too; the
    // destructor passes null to switch clipping off again.
    clipped_ = SDL_RenderIsClipEnabled(r);
    SDL_RenderGetClipRect(r, &clip_);
  }
  ~RendererState() {
    SDL_SetRenderDrawColor(r_, cr_, cg_, cb_, ca_);
    SDL_SetRenderDrawBlendMode(r_, blend_);
    SDL_RenderSetClipRect(r_, clipped_ ? &clip_ : nullptr);
  }
  RendererState(const RendererState&) = delete;
  RendererState& operator=(const RendererState&) = delete;

 private:
  SDL_Renderer* r_;
  Uint8 cr_ = 0, cg_ = 0, cb_ = 0, ca_ = 0;
  SDL_BlendMode blend_ = SDL_BLENDMODE_NONE;
  SDL_bool clipped_ = SDL_FALSE;
  SDL_Rect clip_{0, 0, 0, 0};
};

void setColor(SDL_Renderer* r, SDL_Color c) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
}

}  // namespace

NoteBox::NoteBox(SDL_Window* window) : window_(window) {
  // -1 marks a character not measured yet; 0 cannot, as it is a possible advance.
  std::fill(std::begin(advanceAscii_), std::end(advanceAscii_), -1);
}

NoteBox::~NoteBox() {
  releaseTextures();
}

void NoteBox::releaseTextures() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureW_ = textureH_ = 0;
  // The keys go with the texture: rebuildView() skips drawing the lines while textureKey_ matches,
  // so a key left behind would leave the text without a texture.
  viewKey_ = textureKey_ = ViewKey{};
}

// Takes the box's centre and size in content units. The text and the focus stay as they are; the
// new version forces a fresh layout at the next render().
void NoteBox::create(double cx, double cy, double width, double height) {
  created_ = true;
  cx_ = cx;
  cy_ = cy;
  width_ = width;
  height_ = height;
  ++textVersion_;
}

// Sets the text from outside: a composition under way is dropped, and the listener is not called,
// unlike for edits that pass through emit().
void NoteBox::setText(const std::string& text) {
  edit_.setText(text);
  composition_.clear();
  compositionCursor_ = 0;
  ++textVersion_;
}

// A fingerprint of what the box shows, so that a caller can compare two values instead of drawing.
// The composition's text is not hashed itself: every change to it raises textVersion_. Anything
// new that alters the picture must be added here or raise that version.
std::uint64_t NoteBox::drawState(const core::Letterbox& lb) const {
  Fingerprint h;
  h.flag(created_);
  if (!created_) return h.value();
  for (double v : {cx_, cy_, width_, height_, alpha_, lb.scale, lb.offsetX, lb.offsetY}) h.num(v);
  h.num(textVersion_);
  h.num(static_cast<std::uint64_t>(edit_.caretPos().byte));
  h.num(static_cast<std::uint64_t>(edit_.selectionStart().byte));
  h.num(static_cast<std::uint64_t>(edit_.selectionEnd().byte));
  h.num(static_cast<std::uint64_t>(compositionCursor_));
  h.flag(focused_);
  // Only the blink's phase counts, not the time: 0 to 529 ms give 0 (caret shown), 530 to 1059
  // give 1 (hidden). The unsigned subtraction stays right when the tick counter wraps.
  if (focused_) h.num(static_cast<std::uint64_t>(((SDL_GetTicks() - blinkStart_) / kBlinkMs) % 2));
  return h.value();
}

// Milliseconds until the caret next flips, from 1 to 530, or -1 when nothing changes by itself.
// After 600 ms the answer is 530 - 70 = 460.
double NoteBox::msToNextChange() const {
  if (!created_ || !focused_) return -1;
  const Uint32 since = SDL_GetTicks() - blinkStart_;
  return static_cast<double>(kBlinkMs - since % kBlinkMs);
}

void NoteBox::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
}

// Does nothing when the focus is already as asked, so the listener hears each change once. It is
// called last, when the state is complete, and may therefore call back into the box.
void NoteBox::setFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  core::NoteInputEvent ev;
  if (focused) {
    SDL_StartTextInput();
    // No letterbox is passed in, so this uses the one last seen by handleEvent() or render(). The
    // whole box serves as the input rectangle until render() narrows it to the caret.
    const PixelRect b = boxRect(lb_);
    const double ds = drawableScale_;
    inputRect_ = {static_cast<int>(b.x / ds), static_cast<int>(b.y / ds),
                  static_cast<int>(b.w / ds), static_cast<int>(b.h / ds)};
    SDL_SetTextInputRect(&inputRect_);
    blinkStart_ = SDL_GetTicks();
    ev.phase = core::NoteInputEvent::Phase::Began;
  } else {
    SDL_StopTextInput();
    // Losing the focus discards an unfinished composition rather than inserting it. The version
    // rises only if there was one, because only then does the shown text change.
    if (!composition_.empty()) ++textVersion_;
    composition_.clear();
    compositionCursor_ = 0;
    ev.phase = core::NoteInputEvent::Phase::Ended;
  }
  if (listener_) {
    auto fn = listener_;  // the listener may replace itself
    fn(ev);
  }
}

// The common end of every edit. Without an event nothing happens; with one, the version rises
// before the listener runs, so a drawState() asked for from the listener already differs.
void NoteBox::emit(const std::optional<core::NoteInputEvent>& ev) {
  if (!ev) return;
  ++textVersion_;
  if (listener_) {
    auto fn = listener_;
    fn(*ev);
  }
}

// From content units about a centre to pixels from the top left corner: with cx_ 100, width_ 80,
// scale 2 and offsetX 10, x is 10 + (100 - 40) * 2 = 130 and w is 160.
NoteBox::PixelRect NoteBox::boxRect(const core::Letterbox& lb) const {
  return {lb.offsetX + (cx_ - width_ / 2) * lb.scale, lb.offsetY + (cy_ - height_ / 2) * lb.scale,
          width_ * lb.scale, height_ * lb.scale};
}

bool NoteBox::contains(double x, double y) const {
  return created_ && std::abs(x - cx_) <= width_ / 2 && std::abs(y - cy_) <= height_ / 2;
}

// Returns true when the box has used the event and the app should not. Mouse positions come in
// window coordinates and are multiplied by the drawable scale to match the letterbox's pixels; a
// scale of 0 or less keeps the last good one.
bool NoteBox::handleEvent(const SDL_Event& e, const core::Letterbox& lb, double drawableScale) {
  lb_ = lb;
  if (drawableScale > 0) drawableScale_ = drawableScale;
  const double ds = drawableScale_;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || !press(e.button.x * ds, e.button.y * ds, lb)) {
        return false;
      }
      mousePressed_ = true;
      return true;
    case SDL_MOUSEMOTION:
      // A drag counts only if its press began in the box. It then stays the box's until the button
      // is released, even outside the edges.
      if (!mousePressed_) return false;
      placeCaretAt(e.motion.x * ds, e.motion.y * ds, lb, true);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (!mousePressed_ || e.button.button != SDL_BUTTON_LEFT) return false;
      mousePressed_ = false;
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!window_) return false;
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      // SDL gives finger positions as fractions of the window: 0.5 in a window 800 wide with a
      // drawable scale of 2 is pixel 800.
      const double px = e.tfinger.x * ww * ds, py = e.tfinger.y * wh * ds;
      if (e.type == SDL_FINGERDOWN) {
        // One finger at a time: while one is down, a second one is left to the app, and its later
        // motion and release fail the id test below.
        if (fingerPressed_ || !press(px, py, lb)) return false;
        fingerPressed_ = true;
        finger_ = e.tfinger.fingerId;
        return true;
      }
      if (!fingerPressed_ || e.tfinger.fingerId != finger_) return false;
      if (e.type == SDL_FINGERMOTION) {
        placeCaretAt(px, py, lb, true);
      } else {
        fingerPressed_ = false;
      }
      return true;
    }
    case SDL_TEXTINPUT:
      if (!focused_) return false;
      // Committed text replaces the composition, which must go first or both would be laid out.
      // The version rises here as well, because the insertion may yield no event, or the box may
      // not be editable.
      if (!composition_.empty()) ++textVersion_;
      composition_.clear();
      compositionCursor_ = 0;
      if (editable_) emit(edit_.insert(e.text.text));
      return true;
    case SDL_TEXTEDITING:
      if (!focused_) return false;
      composition_ = editable_ ? core::repairUtf8(e.edit.text) : std::string();
      // The cursor counts characters, not bytes. relayout() decodes that many characters of the
      // composition, so a larger number from the input method would run past its end.
      compositionCursor_ = std::clamp(static_cast<int>(e.edit.start), 0,
                                      static_cast<int>(core::countChars(composition_)));
      ++textVersion_;
      return true;
    case SDL_KEYDOWN:
      if (!focused_) return false;
      return handleKey(e.key);
    default:
      return false;
  }
}

bool NoteBox::handleKey(const SDL_KeyboardEvent& k) {
  // While the IME composes, the keys are its own.
  if (!composition_.empty()) return true;
  const SDL_Keycode sym = k.keysym.sym;
  const bool shift = k.keysym.mod & KMOD_SHIFT;
  // Either Ctrl or the GUI key (Command on a Mac) serves for the shortcuts.
  const bool command = k.keysym.mod & (KMOD_CTRL | KMOD_GUI);
  switch (sym) {
    case SDLK_BACKSPACE:
      if (editable_) emit(edit_.backspace());
      return true;
    case SDLK_DELETE:
      if (editable_) emit(edit_.deleteForward());
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (editable_) emit(edit_.newline());
      return true;
    case SDLK_LEFT:
      // Moving the caret sends no event and leaves textVersion_ alone. The caret's byte position
      // is part of both drawState() and the ViewKey, so the view is still refreshed, without a new
      // layout.
      edit_.left(shift);
      return true;
    case SDLK_RIGHT:
      edit_.right(shift);
      return true;
    case SDLK_UP:
      edit_.up(shift);
      return true;
    case SDLK_DOWN:
      edit_.down(shift);
      return true;
    case SDLK_HOME:
      if (command) {
        edit_.setCaret(0, shift);
      } else {
        edit_.home(shift);
      }
      return true;
    case SDLK_END:
      if (command) {
        edit_.setCaret(edit_.length(), shift);
      } else {
        edit_.end(shift);
      }
      return true;
    default:
      break;
  }
  if (command) {
    switch (sym) {
      case SDLK_a:
        edit_.selectAll();
        return true;
      case SDLK_c:
        // With nothing selected the clipboard keeps what it has, yet the key still counts as used.
        if (edit_.hasSelection()) toClipboard(edit_.copy(), "Cannot Copy");
        return true;
      case SDLK_x:
        if (edit_.hasSelection()) {
          // A cut that cannot reach the clipboard removes nothing.
          if (!toClipboard(edit_.copy(), "Cannot Cut")) return true;
          // In a box that is not editable, a cut ends here as a plain copy.
          if (editable_) emit(edit_.cut().event);
        }
        return true;
      case SDLK_v:
        if (editable_) {
          char* clip = SDL_GetClipboardText();  // "" when there is none
          std::string text = clip ? clip : "";
          // The string belongs to SDL's allocator and is freed with SDL_free, after its copy has
          // been taken.
          SDL_free(clip);
          if (text.size() > kMaxClipboardBytes) {
            refuse("Cannot Paste", "The clipboard holds more text than a note can take at once.");
          } else {
            emit(edit_.paste(text));
          }
        }
        return true;
      default:
        // Other shortcuts go on to the app, even while the box has the focus.
        return false;
    }
  }
  // Printable keys: their characters arrive as SDL_TEXTINPUT, so the key itself
  // must not reach the app as well.
  return sym >= SDLK_SPACE && sym != SDLK_DELETE && !(sym & SDLK_SCANCODE_MASK);
}

// Returns true only when the clipboard holds the text; a cut relies on this before it removes
// anything. Both failures are reported through refuse().
bool NoteBox::toClipboard(const std::string& text, const char* refusal) {
  if (text.size() > kMaxClipboardBytes) {
    refuse(refusal, "The selection is too long for the clipboard: select less of the note.");
    return false;
  }
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    refuse(refusal, std::string("The clipboard took nothing: ") + SDL_GetError());
    return false;
  }
  return true;
}

void NoteBox::refuse(const std::string& title, const std::string& message) {
  if (refused_) refused_(title, message);
}

// Starts a press at a pixel position and returns whether the box took it. The scale is tested
// first because the next step divides by it, undoing boxRect().
bool NoteBox::press(double px, double py, const core::Letterbox& lb) {
  if (!created_ || !editable_ || lb.scale <= 0) return false;
  if (!contains((px - lb.offsetX) / lb.scale, (py - lb.offsetY) / lb.scale)) return false;
  if (!focused_) {
    setFocus(true);
  } else if (!SDL_IsTextInputActive()) {
    // Focused, but the system took the keyboard away (a phone's back key):
    // a tap in the box brings it back.
    SDL_StartTextInput();
    SDL_SetTextInputRect(&inputRect_);
  }
  // Comes after the focus has been set, and does not extend, so a plain press drops any earlier
  // selection.
  placeCaretAt(px, py, lb, false);
  return true;
}

void NoteBox::placeCaretAt(double px, double py, const core::Letterbox& lb, bool extend) {
  if (!composition_.empty()) return;  // the IME decides until it commits
  // The lines hold offsets into the text they were made from. If the text has changed since, they
  // could point into the wrong place, so the caret goes to the end until render() has laid the
  // text out again.
  if (layout_.version != textVersion_ || !layout_.font || layout_.lines.empty()) {
    edit_.setCaret(edit_.length(), extend);  // not laid out as it is now: the end
    return;
  }
  useFont(layout_.font, layout_.pt);
  const PixelRect b = boxRect(lb);
  const double margin = kMargin * lb.scale;
  const double rx = px - (b.x + margin), ry = py - (b.y + margin);
  // A press lands on a line in view; a drag may go past the edges, and the view
  // then follows the caret.
  const double lastLine = static_cast<double>(layout_.lines.size() - 1);
  const double top = extend ? 0.0 : static_cast<double>(firstLine_);
  // A press may only reach the lines that the last render() had in view; a drag may reach any
  // line.
  const double bottom =
      extend || viewKey_.visible == 0
          ? lastLine
          : std::min(lastLine, static_cast<double>(firstLine_ + viewKey_.visible - 1));
  const double row = std::floor(ry / layout_.lineSkip) + static_cast<double>(firstLine_);
  // The inner max keeps the bounds in order, since std::clamp is undefined when the lower one
  // exceeds the upper.
  const std::size_t line = static_cast<std::size_t>(std::clamp(row, top, std::max(top, bottom)));
  const core::VisualLine& l = layout_.lines[line];
  std::size_t chr = l.charBegin;
  double used = 0;
  // Bytes and characters advance together: i by the decoded length, chr by one. No composition is
  // shown here, so a character index in the shown text is also one in edit_.
  for (std::size_t i = l.byteBegin; i < l.byteEnd; ++chr) {
    std::size_t n = 0;
    const double w = advanceOf(core::decodeAt(layout_.shown, i, &n));
    // The caret goes to the nearer side of a character. With advances of 10 and 10, rx = 14 passes
    // the first (14 >= 5) and stops at the second (14 < 15), between the two; rx = 16 goes past
    // both.
    if (rx < used + w / 2) break;
    used += w;
    i += n;
  }
  edit_.setCaret(chr, extend);
}

// Must run before anything is measured or drawn with the font. The cached advances hold for one
// font at one size, so a change of either empties them.
void NoteBox::useFont(TTF_Font* font, int pt) {
  if (font != layout_.font || pt != layout_.pt) {
    std::fill(std::begin(advanceAscii_), std::end(advanceAscii_), -1);
    advances_.clear();
    layout_.font = font;
    layout_.pt = pt;
  }
  // Always: another user of the same font may have sized it since.
  TTF_SetFontSize(font, pt);
}

// The advance in whole pixels at the layout's font and size, measured once per character: an array
// for ASCII, a map for the rest.
int NoteBox::advanceOf(char32_t cp) {
  if (cp == '\t') cp = ' ';  // tabs are drawn as spaces
  if (cp < 128 && advanceAscii_[cp] >= 0) return advanceAscii_[cp];
  if (cp >= 128) {
    auto it = advances_.find(cp);
    if (it != advances_.end()) return it->second;
  }
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  if (TTF_GlyphMetrics32(layout_.font, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) {
    // A character that cannot be measured still needs a width to wrap by: half the font's height,
    // remembered like a real one.
    adv = layout_.fontHeight / 2;
  }
  if (cp < 128) {
    advanceAscii_[cp] = adv;
  } else {
    advances_[cp] = adv;
  }
  return adv;
}

// Measures the run as one string instead of adding up advances, because kerning can make the two
// differ. Tabs become spaces exactly as in rebuildView(), so the caret and the selection line up
// with the drawn text. An empty run or a failed measurement is 0 wide.
int NoteBox::widthOf(std::size_t byteBegin, std::size_t byteEnd) {
  if (byteEnd <= byteBegin) return 0;
  std::string s = layout_.shown.substr(byteBegin, byteEnd - byteBegin);
  std::replace(s.begin(), s.end(), '\t', ' ');
  int w = 0;
  if (TTF_SizeUTF8(layout_.font, s.c_str(), &w, nullptr) != 0) return 0;
  return w;
}

// Lays out the text with any composition spliced in. The order matters: wrapLines() calls
// advanceOf(), which reads the font and the font height, so both are set before it.
void NoteBox::relayout(TTF_Font* font, int pt, int wrapPx) {
  useFont(font, pt);
  layout_.version = textVersion_;
  layout_.wrapPx = wrapPx;
  layout_.lineSkip = std::max(1, TTF_FontLineSkip(font));
  layout_.fontHeight = std::max(1, TTF_FontHeight(font));
  layout_.ascent = std::max(1, TTF_FontAscent(font));
  const std::string& text = edit_.text();
  const core::TextEdit::Pos caret = edit_.caretPos();
  if (composition_.empty()) {
    layout_.shown = text;
    layout_.compBegin = layout_.compEnd = caret.byte;
    layout_.compCaret = caret;
  } else {
    layout_.shown.clear();
    layout_.shown.reserve(text.size() + composition_.size());
    // The composition sits at the caret in the shown text only; edit_ is untouched until it is
    // committed. With "abcd", the caret at byte 2 and "XY" composed, this gives "abXYcd" with
    // compBegin 2 and compEnd 4.
    layout_.shown.append(text, 0, caret.byte);
    layout_.shown += composition_;
    layout_.shown.append(text, caret.byte);
    layout_.compBegin = caret.byte;
    layout_.compEnd = caret.byte + composition_.size();
    core::TextEdit::Pos c = caret;
    // Turns the cursor's character count into a byte offset. With the caret at byte 2 and
    // character 2, stepping over one two-byte character gives byte 4 and character 3.
    for (int k = 0; k < compositionCursor_; ++k) {
      std::size_t n = 0;
      core::decodeAt(composition_, c.byte - caret.byte, &n);
      c.byte += n;
      ++c.chr;
    }
    layout_.compCaret = c;
  }
  layout_.lines =
      core::wrapLines(layout_.shown, wrapPx, [this](char32_t cp) { return double(advanceOf(cp)); });
  // A new stamp for every layout makes each older ViewKey unequal, even when only the font size or
  // the wrap width has changed.
  ++layoutStamp_;
}

// Turns a byte range into one horizontal span per line in view, in pixels from the text's left
// edge. One line beyond `visible` is included, as it may show in part at the bottom.
std::vector<NoteBox::Segment> NoteBox::segments(std::size_t beginByte, std::size_t endByte,
                                                std::size_t visible) {
  std::vector<Segment> out;
  const auto& lines = layout_.lines;
  const std::size_t last = std::min(lines.size(), firstLine_ + visible + 1);
  for (std::size_t i = firstLine_; i < last; ++i) {
    const core::VisualLine& l = lines[i];
    if (endByte <= l.byteBegin || beginByte > l.byteEnd) continue;
    const std::size_t b = std::max(beginByte, l.byteBegin), e = std::min(endByte, l.byteEnd);
    Segment s{double(widthOf(l.byteBegin, b)), double(widthOf(l.byteBegin, e)), i};
    // A range that runs on over the line's '\n' shows it as a little space.
    const bool hardBreak = i + 1 < lines.size() && lines[i + 1].byteBegin > l.byteEnd;
    if (hardBreak && endByte > l.byteEnd) s.x1 += layout_.fontHeight / 4.0;
    if (s.x1 > s.x0) out.push_back(s);
  }
  return out;
}

void NoteBox::rebuildView(SDL_Renderer* r, const ViewKey& key, core::TextEdit::Pos caret) {
  useFont(layout_.font, layout_.pt);
  const auto& lines = layout_.lines;
  const std::size_t last = std::min(lines.size(), key.firstLine + key.visible + 1);

  // Leaves out the caret and the selection, so moving either reuses the texture and only the
  // positions below are worked out again.
  ViewKey textKey{key.layout, key.firstLine, key.visible};
  if (!(textKey == textureKey_)) {
    textureKey_ = textKey;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureW_ = textureH_ = 0;
    std::vector<SDL_Surface*> rendered;
    int widest = 0;
    for (std::size_t i = key.firstLine; i < last; ++i) {
      const core::VisualLine& l = lines[i];
      SDL_Surface* s = nullptr;
      if (l.byteEnd > l.byteBegin) {
        std::string text = layout_.shown.substr(l.byteBegin, l.byteEnd - l.byteBegin);
        std::replace(text.begin(), text.end(), '\t', ' ');
        s = TTF_RenderUTF8_Blended(layout_.font, text.c_str(), kText);
      }
      if (s) widest = std::max(widest, s->w);
      // Empty lines add a null entry, since the index in this list decides the row a line is drawn
      // in.
      rendered.push_back(s);
    }
    const int w = std::min(widest, kMaxTextureWidth);
    const int h = static_cast<int>(rendered.size()) * layout_.lineSkip;
    SDL_Surface* all = w > 0 && h > 0
                           ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                           : nullptr;
    for (std::size_t k = 0; k < rendered.size(); ++k) {
      if (!rendered[k]) continue;
      if (all) {
        // Rows are spaced by lineSkip, the same step render() uses to place the selection,
        // underline and caret: with a skip of 20, row 2 starts at 40.
        SDL_Rect dst{0, static_cast<int>(k) * layout_.lineSkip, rendered[k]->w, rendered[k]->h};
        SDL_BlitSurface(rendered[k], nullptr, all, &dst);
      }
      SDL_FreeSurface(rendered[k]);
    }
    if (all) {
      texture_ = SDL_CreateTextureFromSurface(r, all);
      if (texture_) {
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        textureW_ = w;
        textureH_ = h;
      }
      SDL_FreeSurface(all);
    }
  }

  caretLine_ = core::lineOfChar(lines, caret.chr);
  caretX_ = widthOf(lines[caretLine_].byteBegin, caret.byte);
  selection_.clear();
  underline_.clear();
  // While composing, the selection is not shown: its offsets refer to edit_'s text, not to the
  // text with the composition in it.
  if (composition_.empty()) {
    if (key.selEnd > key.selBegin) selection_ = segments(key.selBegin, key.selEnd, key.visible);
  } else {
    underline_ = segments(layout_.compBegin, layout_.compEnd, key.visible);
  }
}

// render() calls this every frame while focused, so SDL is told only when the rectangle has really
// changed.
void NoteBox::updateInputRect(const SDL_Rect& windowRect) {
  if (windowRect.x == inputRect_.x && windowRect.y == inputRect_.y &&
      windowRect.w == inputRect_.w && windowRect.h == inputRect_.h) {
    return;
  }
  inputRect_ = windowRect;
  SDL_SetTextInputRect(&inputRect_);
}

void NoteBox::render(SDL_Renderer* r, const core::Letterbox& lb, TTF_Font* font) {
  lb_ = lb;
  if (!created_ || !r || lb.scale <= 0) return;
  if (r != renderer_) {
    // A texture belongs to the renderer that made it, so another renderer needs its own.
    releaseTextures();
    renderer_ = r;
  }
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(r, &outW, &outH);
  const PixelRect b = boxRect(lb);
  // A box wholly outside the output is skipped before any layout is done.
  if (b.w <= 0 || b.h <= 0 || b.x + b.w <= 0 || b.x >= outW || b.y + b.h <= 0 || b.y >= outH) {
    return;
  }
  // Restores the caller's colour, blend mode and clip on every way out from here, including the
  // early return without a font.
  RendererState saved(r);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);

  // Background inside the border, then the border as a ring around it.
  const double s = lb.scale;
  const double border = std::max(1.0, std::round(s));
  const auto outer = roundedOutline(b.x, b.y, b.w, b.h, kRadius * s);
  const auto inner = roundedOutline(b.x + border, b.y + border, b.w - 2 * border, b.h - 2 * border,
                                    kRadius * s - border);
  const int n = static_cast<int>(outer.size());
  {
    const SDL_Color fill = withAlpha(SDL_Color{255, 255, 255, 255}, alpha_);
    const SDL_Color edge = withAlpha(kBorder, alpha_);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    // The fill is a fan: vertex 0 is the centre and 1 to 28 the inner outline. The modulo closes
    // it, the last triangle being 0, 28, 1.
    v.push_back(vertex({float(b.x + b.w / 2), float(b.y + b.h / 2)}, fill));
    for (const auto& p : inner) v.push_back(vertex(p, fill));
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    const int o = static_cast<int>(v.size());
    // Outer and inner points alternate, pair i starting at o + 2 * i, which works because both
    // outlines have the same number of points. The ring and the fill only meet at the inner
    // outline, so a translucent border does not show the fill beneath it.
    for (int i = 0; i < n; ++i) {
      v.push_back(vertex(outer[i], edge));
      v.push_back(vertex(inner[i], edge));
    }
    for (int i = 0; i < n; ++i) {
      const int a = o + 2 * i, c = o + 2 * ((i + 1) % n);
      idx.insert(idx.end(), {a, c, a + 1, a + 1, c, c + 1});
    }
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
  }
  if (!font) return;

  const int pt = std::max(1, static_cast<int>(std::lround(kFontSize * s)));
  const double margin = kMargin * s;
  const int wrapPx = std::max(1, static_cast<int>(b.w - 2 * margin));
  // Only a change of text, font, size or wrap width calls for a new layout; moving the caret or
  // the box does not.
  if (layout_.version != textVersion_ || layout_.font != font || layout_.pt != pt ||
      layout_.wrapPx != wrapPx) {
    relayout(font, pt, wrapPx);
  }
  const auto& lines = layout_.lines;
  // Counts whole lines, and at least one however low the box is: 100 pixels with a skip of 30 give
  // 3.
  const std::size_t visible =
      static_cast<std::size_t>(std::max(1.0, std::floor((b.h - 2 * margin) / layout_.lineSkip)));

  // Keep the caret's line in view.
  const core::TextEdit::Pos caret = composition_.empty() ? edit_.caretPos() : layout_.compCaret;
  const std::size_t caretLine = core::lineOfChar(lines, caret.chr);
  if (caretLine < firstLine_) firstLine_ = caretLine;
  if (caretLine >= firstLine_ + visible) firstLine_ = caretLine + 1 - visible;
  firstLine_ = std::min(firstLine_, lines.size() > visible ? lines.size() - visible : 0);

  const ViewKey key{layoutStamp_,
                    firstLine_,
                    visible,
                    caret.byte,
                    edit_.selectionStart().byte,
                    edit_.selectionEnd().byte};
  if (!(key == viewKey_)) {
    rebuildView(r, key, caret);
    viewKey_ = key;
    // Any change to the view restarts the blink, so the caret stays visible while the user types
    // or moves it.
    blinkStart_ = SDL_GetTicks();
  }

  const double tx = b.x + margin, ty = b.y + margin;
  const double skip = layout_.lineSkip;
  const double thin = std::max(1.0, std::round(s));
  // The subtraction is unsigned, so a line must not come before firstLine_. segments() starts
  // there, and the scrolling above keeps the caret's line in view.
  auto rowTop = [&](std::size_t line) { return ty + double(line - firstLine_) * skip; };
  const SDL_Rect clip{static_cast<int>(std::ceil(b.x + border)),
                      static_cast<int>(std::ceil(b.y + border)),
                      static_cast<int>(std::floor(b.w - 2 * border)),
                      static_cast<int>(std::floor(b.h - 2 * border))};
  SDL_RenderSetClipRect(r, &clip);

  // The selection is painted before the text so that the glyphs stay readable on top of it.
  setColor(r, kSelection);
  for (const auto& seg : selection_) {
    const SDL_FRect f{float(tx + seg.x0), float(rowTop(seg.line)), float(seg.x1 - seg.x0),
                      float(skip)};
    SDL_RenderFillRectF(r, &f);
  }
  if (texture_) {
    const SDL_FRect dst{float(tx), float(ty), float(textureW_), float(textureH_)};
    SDL_RenderCopyF(r, texture_, nullptr, &dst);
  }
  setColor(r, kText);
  for (const auto& seg : underline_) {
    const SDL_FRect f{float(tx + seg.x0), float(rowTop(seg.line) + layout_.ascent + thin),
                      float(seg.x1 - seg.x0), float(thin)};
    SDL_RenderFillRectF(r, &f);
  }
  if (focused_) {
    const double caretTop = rowTop(caretLine_);
    if (((SDL_GetTicks() - blinkStart_) / kBlinkMs) % 2 == 0) {
      const SDL_FRect f{float(tx + caretX_), float(caretTop), float(thin),
                        float(layout_.fontHeight)};
      SDL_RenderFillRectF(r, &f);
    }
    // The IME places its candidate window by this, in window coordinates.
    const double ds = drawableScale_;
    // Updated in the hidden half of the blink too, so the input method's window does not depend on
    // it. Dividing by the drawable scale undoes the conversion in handleEvent(): pixel 300 at a
    // scale of 2 is 150.
    updateInputRect({static_cast<int>((tx + caretX_) / ds), static_cast<int>(caretTop / ds),
                     static_cast<int>(std::max(1.0, thin / ds)), static_cast<int>(skip / ds)});
  }
}

}  // namespace sdl2
