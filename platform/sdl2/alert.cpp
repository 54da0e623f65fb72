// The alert sheet drawn in the window; see alert.h.
//
// The sheet is a small display tree of its own (dim, panel, texts, separators,
// pressed looks), laid out in content units and drawn by a renderer of its own
// over the backend's pictures and fonts, so that the board's draw caches never
// see it.
#include "alert.h"

#include <algorithm>

namespace sdl2 {

namespace {

// Layout in content units.
constexpr double kPanelWidth = 270;
constexpr double kSideMargin = 16;  // between the panel and the content area's edge
constexpr double kPadding = 16;     // inside the panel, left and right of the texts
constexpr double kTop = 20;         // above the title
constexpr double kTitleGap = 6;     // between the title and the message
constexpr double kAboveButtons = 20;
constexpr double kButtonHeight = 44;
constexpr double kCornerRadius = 14;
constexpr double kHairline = 0.6;
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 13;
constexpr double kButtonSize = 17;

constexpr core::Color kDim{0, 0, 0, 0.4};
constexpr core::Color kPanel{0.965, 0.965, 0.965, 0.98};
constexpr core::Color kTitle{0, 0, 0, 1};
constexpr core::Color kMessage{0.15, 0.15, 0.15, 1};
constexpr core::Color kSeparator{0.78, 0.78, 0.8, 1};
constexpr core::Color kButtonText{0, 0.43, 0.9, 1};
constexpr core::Color kPressed{0, 0, 0, 0.1};

bool isUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::string cutText(const std::string& text, std::size_t maxChars) {
  if (maxChars == 0) return {};
  std::size_t chars = 0, cutAt = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isUtf8Continuation(static_cast<unsigned char>(text[i]))) continue;
    if (chars == maxChars - 1) cutAt = i;  // where the last kept character ends
    if (++chars > maxChars) return text.substr(0, cutAt) + "\xE2\x80\xA6";
  }
  return text;
}

AlertSheet::AlertSheet(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts,
                       double contentWidth, double contentHeight)
    : m_contentW(contentWidth),
      m_contentH(contentHeight),
      m_display([&fonts](const core::TextStyle& s) { return fonts.measure(s); }),
      m_draw(renderer, pictures, fonts) {
  // A handful of objects, rebuilt when the sheet changes: nothing to cache.
  m_draw.setCaching(false);
}

void AlertSheet::setContentSize(double width, double height) {
  m_contentW = width;
  m_contentH = height;
  if (active()) build();
}

void AlertSheet::show(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons) {
  Alert a{title, cutText(message, kMaxMessage), buttons};
  if (a.buttons.empty()) a.buttons.push_back("OK");
  m_queue.push_back(std::move(a));
  if (m_queue.size() == 1) frontChanged();
}

void AlertSheet::showWaiting(const std::string& title, const std::string& message) {
  endWaiting();
  m_queue.push_back({title, cutText(message, kMaxMessage), {}});
  if (m_queue.size() == 1) frontChanged();
}

void AlertSheet::endWaiting() {
  if (m_queue.empty()) return;
  const bool front = m_queue.front().buttons.empty();
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    it = it->buttons.empty() ? m_queue.erase(it) : std::next(it);
  }
  if (!front) return;
  m_pressedOn.reset();
  m_mousePressing = m_fingerPressing = false;
  frontChanged();
}

void AlertSheet::choose(std::size_t index) {
  if (!active() || m_queue.front().buttons.empty()) return;
  const Alert& a = m_queue.front();
  index = std::min(index, a.buttons.size() - 1);
  m_choices.push_back({a.title, index, a.buttons[index]});
  m_queue.pop_front();
  // A press in progress belonged to the sheet that went.
  m_pressedOn.reset();
  m_mousePressing = m_fingerPressing = false;
  frontChanged();
}

void AlertSheet::frontChanged() {
  build();
  ++m_revision;
  if (active() && m_onShown) m_onShown(m_queue.front());
}

void AlertSheet::build() {
  for (const core::Object* stage = m_display.get(m_display.stage());
       stage && !stage->children().empty(); stage = m_display.get(m_display.stage())) {
    m_display.removeLastChild(m_display.stage());
  }
  m_display.collect();
  m_highlights.clear();
  m_buttons.clear();
  m_panel = {};
  if (!active()) return;
  const Alert& a = m_queue.front();

  // The dim covers the whole drawable; render() sizes it to the viewport.
  m_display.newRect({}, 0, 0, 0, 0);

  const double w = std::max(60.0, std::min(kPanelWidth, m_contentW - 2 * kSideMargin));
  const double textW = w - 2 * kPadding;
  const double cx = m_contentW / 2;
  core::Handle panel = m_display.newRect({}, cx, 0, w, 0);
  core::Handle title =
      m_display.newText({}, {a.title, core::FontFace::Bold, kTitleSize, textW}, cx, 0);
  core::Handle message;
  if (!a.message.empty()) {
    message =
        m_display.newText({}, {a.message, core::FontFace::Regular, kMessageSize, textW}, cx, 0);
  }
  const double titleH = m_display.get(title)->height();
  const double messageH = message ? m_display.get(message)->height() : 0;
  // A waiting sheet has no row of buttons: the texts with a margin below.
  const bool waiting = a.buttons.empty();
  const double h = kTop + titleH + (message ? kTitleGap + messageH : 0) +
                   (waiting ? kTop : kAboveButtons + kButtonHeight);
  const double top = std::max(0.0, (m_contentH - h) / 2);
  m_panel = {cx - w / 2, top, w, h};

  core::Object* p = m_display.get(panel);
  p->y = top + h / 2;
  p->height() = h;
  p->fill() = kPanel;
  p->cornerRadius() = kCornerRadius;
  core::Object* t = m_display.get(title);
  t->y = top + kTop + titleH / 2;
  t->textColor() = kTitle;
  if (message) {
    core::Object* m = m_display.get(message);
    m->y = top + kTop + titleH + kTitleGap + messageH / 2;
    m->textColor() = kMessage;
  }

  if (waiting) return;
  // The row of buttons, split by hairlines.
  const double rowTop = top + h - kButtonHeight;
  const std::size_t n = a.buttons.size();
  const double bw = w / static_cast<double>(n);
  core::Handle rule = m_display.newRectByCorner({}, m_panel.x, rowTop, w, kHairline);
  m_display.get(rule)->fill() = kSeparator;
  for (std::size_t i = 0; i < n; ++i) {
    const double left = m_panel.x + bw * static_cast<double>(i);
    m_buttons.push_back({left, rowTop, bw, kButtonHeight});
    core::Handle hl =
        m_display.newRectByCorner({}, left + 3, rowTop + 3, bw - 6, kButtonHeight - 6);
    core::Object* o = m_display.get(hl);
    o->fill() = kPressed;
    o->cornerRadius() = kCornerRadius - 4;
    o->visible = false;
    m_highlights.push_back(hl);
    if (i > 0) {
      core::Handle sep = m_display.newRectByCorner({}, left, rowTop, kHairline, kButtonHeight);
      m_display.get(sep)->fill() = kSeparator;
    }
    // The first button is the default one: its label is bold.
    core::Handle label = m_display.newText(
        {}, {a.buttons[i], i == 0 ? core::FontFace::Bold : core::FontFace::Regular, kButtonSize, 0},
        left + bw / 2, rowTop + kButtonHeight / 2);
    core::Object* l = m_display.get(label);
    l->textColor() = kButtonText;
    // A label wider than its button is narrowed to fit.
    if (l->width() > bw - 8) l->width() = std::max(1.0, bw - 8);
  }
}

std::optional<std::size_t> AlertSheet::buttonAt(core::Point p) const {
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i].contains(p)) return i;
  }
  return std::nullopt;
}

std::optional<AlertSheet::Box> AlertSheet::buttonBox(std::size_t i) const {
  if (i >= m_buttons.size()) return std::nullopt;
  return m_buttons[i];
}

void AlertSheet::setPressed(std::optional<std::size_t> pressed) {
  for (std::size_t i = 0; i < m_highlights.size(); ++i) {
    core::Object* o = m_display.get(m_highlights[i]);
    const bool on = pressed && *pressed == i;
    if (o && o->visible != on) {
      o->visible = on;
      ++m_revision;
    }
  }
}

bool AlertSheet::handleEvent(const SDL_Event& e, const Viewport& vp) {
  // The key that closed the last sheet: its repeats, its text and its release.
  if (m_heldKey) {
    switch (e.type) {
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        return true;
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode == *m_heldKey) return true;
        m_heldKey.reset();
        break;
      case SDL_KEYUP:
        if (e.key.keysym.scancode == *m_heldKey) {
          m_heldKey.reset();
          return true;
        }
        break;
      default:
        break;
    }
  }
  if (!active()) return false;

  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat) return true;
      const SDL_Keycode sym = e.key.keysym.sym;
      if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_RETURN2 || sym == SDLK_SPACE) {
        m_heldKey = e.key.keysym.scancode;
        choose(0);
      } else if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
        m_heldKey = e.key.keysym.scancode;
        choose(m_queue.front().buttons.size() - 1);
      }
      return true;
    }
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEWHEEL:
    case SDL_MULTIGESTURE:
    case SDL_DOLLARGESTURE:
      return true;

    // The mouse; the copies SDL makes of finger events are answered as fingers.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
          m_fingerPressing) {
        return true;
      }
      m_mousePressing = true;
      m_pressedOn = buttonAt(windowToContent(vp, e.button.x, e.button.y));
      setPressed(m_pressedOn);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mousePressing) return true;
      setPressed(m_pressedOn && buttonAt(windowToContent(vp, e.motion.x, e.motion.y)) == m_pressedOn
                     ? m_pressedOn
                     : std::nullopt);
      return true;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
          !m_mousePressing) {
        return true;
      }
      m_mousePressing = false;
      const auto hit = buttonAt(windowToContent(vp, e.button.x, e.button.y));
      const auto pressed = m_pressedOn;
      m_pressedOn.reset();
      setPressed(std::nullopt);
      if (pressed && hit == pressed) choose(*hit);
      return true;
    }

    // Fingers: the first one down presses; others are ignored while it is.
    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || m_fingerPressing || m_mousePressing) {
        return true;
      }
      m_fingerPressing = true;
      m_finger = e.tfinger.fingerId;
      m_pressedOn = buttonAt(normalizedToContent(vp, e.tfinger.x, e.tfinger.y));
      setPressed(m_pressedOn);
      return true;
    case SDL_FINGERMOTION:
      if (!m_fingerPressing || e.tfinger.fingerId != m_finger) return true;
      setPressed(m_pressedOn &&
                         buttonAt(normalizedToContent(vp, e.tfinger.x, e.tfinger.y)) == m_pressedOn
                     ? m_pressedOn
                     : std::nullopt);
      return true;
    case SDL_FINGERUP: {
      if (!m_fingerPressing || e.tfinger.fingerId != m_finger) return true;
      m_fingerPressing = false;
      const auto hit = buttonAt(normalizedToContent(vp, e.tfinger.x, e.tfinger.y));
      const auto pressed = m_pressedOn;
      m_pressedOn.reset();
      setPressed(std::nullopt);
      if (pressed && hit == pressed) choose(*hit);
      return true;
    }
    default:
      return false;
  }
}

void AlertSheet::render(const Viewport& vp) {
  if (!active()) return;
  const core::Object* stage = m_display.get(m_display.stage());
  if (!stage || stage->children().empty()) return;
  // The dim: the whole drawable, bands included, in content units.
  if (core::Object* dim = m_display.get(stage->children().front())) {
    const core::Letterbox& b = vp.box;
    dim->x = (vp.drawableWidth / 2.0 - b.offsetX) / b.scale;
    dim->y = (vp.drawableHeight / 2.0 - b.offsetY) / b.scale;
    dim->width() = vp.drawableWidth / b.scale + 2;
    dim->height() = vp.drawableHeight / b.scale + 2;
    dim->fill() = kDim;
  }
  m_draw.draw(m_display, vp.box);
}

}  // namespace sdl2
