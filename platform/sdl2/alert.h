// Alerts as a modal sheet that the backend draws inside the window, with the
// app's own fonts: the whole window dimmed, and centred on the content area a
// rounded panel with the title in bold, the message wrapped to the panel and the
// buttons in a row beneath it. It needs no system message box, font, window
// manager or other process, so it looks and behaves the same on every platform
// SDL draws on, a browser included.
//
// While a sheet shows it takes every key, text and pointer event: nothing
// reaches the note box or the board. Return, Enter and Space press the first
// button, Escape (and a phone's back key) the last. A click or tap presses the
// button it went down and came up on; anywhere else it does nothing. Alerts
// asked for while one shows wait, in order, and show one after another.
//
// The sheet is drawn over whatever the window holds (after the frame texture
// was copied there), so screen captures, which read the frame texture, never
// contain it. Its geometry is in content units and follows the letterbox, so it
// scales and centres with the board at every window size.
//
// Limits: one row of buttons (long labels on many buttons are cut by their
// width); a message is cut to kMaxMessage characters; the core's alert service
// has no callback, so the choice is only recorded (for tests and logs).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "input.h"
#include "sdl2/render/renderer.h"
#include "services.h"

namespace sdl2 {

class AlertSheet : public core::AlertService {
 public:
  // Draws with its own renderer over the backend's pictures and fonts; the
  // sheet is centred on a content area of the size given.
  AlertSheet(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts, double contentWidth,
             double contentHeight);
  AlertSheet(const AlertSheet&) = delete;
  // The content area the sheet is centred on (laid out anew when one shows).
  void setContentSize(double width, double height);
  AlertSheet& operator=(const AlertSheet&) = delete;

  // Shows the alert now, or after those already waiting. No buttons: one "OK".
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons) override;
  // A sheet without buttons, in line with the others, until endWaiting(). While
  // it shows it takes every event as any sheet does, and no key or press
  // dismisses it.
  void showWaiting(const std::string& title, const std::string& message) override;
  void endWaiting() override;

  struct Alert {
    std::string title;
    std::string message;               // as shown: cut to kMaxMessage characters
    std::vector<std::string> buttons;  // none: a waiting sheet
  };
  // The alert showing now, or null.
  const Alert* current() const { return m_queue.empty() ? nullptr : &m_queue.front(); }
  bool active() const { return !m_queue.empty(); }
  std::size_t waiting() const { return m_queue.empty() ? 0 : m_queue.size() - 1; }

  // Offers an event; true when the sheet consumed it. While a sheet shows every
  // key, text and pointer event is consumed; window and quit events never are.
  // After a key dismissed a sheet, the text and the release of that key are
  // consumed too, so a Space that closed the sheet types nothing.
  bool handleEvent(const SDL_Event& e, const Viewport& vp);

  // Draws the sheet (when one shows) into the current render target, which
  // covers the viewport's drawable.
  void render(const Viewport& vp);

  // Where button `i` of the current sheet lies, in content units (x, y of its
  // top-left corner, width, height); empty when there is no such button.
  struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(core::Point p) const {
      return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
    }
  };
  std::optional<Box> buttonBox(std::size_t i) const;
  // The panel of the current sheet, in content units.
  Box panelBox() const { return m_panel; }

  // Every dismissed sheet's title and the label of the button that closed it.
  struct Choice {
    std::string title;
    std::size_t index = 0;
    std::string label;
  };
  const std::vector<Choice>& choices() const { return m_choices; }

  // Called with each sheet as it comes to show (once per sheet), so that a
  // platform can say it in words too (a browser's live region for a screen reader).
  void setShownListener(std::function<void(const Alert&)> listener) {
    m_onShown = std::move(listener);
  }

  // Moves on whenever what the sheet draws changes (shown, pressed, dismissed),
  // so that a loop that draws only on change knows to draw.
  std::uint64_t revision() const { return m_revision; }

  static constexpr std::size_t kMaxMessage = 300;  // characters, "…" included

 private:
  void choose(std::size_t index);
  void build();  // the display objects of the current sheet
  // The sheet in front changed (or went): laid out anew, drawn, and announced.
  void frontChanged();
  std::optional<std::size_t> buttonAt(core::Point p) const;
  void setPressed(std::optional<std::size_t> i);

  double m_contentW, m_contentH;
  core::Display m_display;
  Renderer m_draw;
  std::deque<Alert> m_queue;
  std::vector<Choice> m_choices;
  std::vector<core::Handle> m_highlights;  // one pressed look a button
  Box m_panel;
  std::vector<Box> m_buttons;

  // The press in progress on the sheet: which button it went down on.
  std::optional<std::size_t> m_pressedOn;  // a button, or nothing (off every button)
  bool m_mousePressing = false;
  bool m_fingerPressing = false;
  SDL_FingerID m_finger = 0;
  // The key that dismissed the last sheet, while it is held.
  std::optional<SDL_Scancode> m_heldKey;
  std::uint64_t m_revision = 0;
  std::function<void(const Alert&)> m_onShown;
};

// `text` cut to at most `maxChars` UTF-8 characters, the last of them "…" when
// anything was cut.
std::string cutText(const std::string& text, std::size_t maxChars);

}  // namespace sdl2
