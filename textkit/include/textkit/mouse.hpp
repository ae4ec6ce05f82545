// The mouse as keys. A terminal's mouse report becomes a key of its own
// (Key::Mouse), which a screen that does not handle the mouse passes over as
// any unknown key. This file decodes the terminal's two report forms and
// counts double clicks.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textkit/console.hpp"

namespace textkit {

// The key of a mouse event (no key for an event no screen can have).
inline Key MouseKey(const MouseEvent& e) { return Key::Mouse(e); }
// The event of a mouse key; nullopt for every other key.
inline std::optional<MouseEvent> AsMouse(const Key& key) {
  if (!key.IsMouse()) return std::nullopt;
  return key.Event();
}
inline bool IsMouseKey(const Key& key) { return key.IsMouse(); }
inline bool IsMouseWheel(const MouseEvent& e) {
  return e.action == MouseEvent::Action::kWheelUp || e.action == MouseEvent::Action::kWheelDown;
}
inline bool IsMouseDrag(const MouseEvent& e) { return e.action == MouseEvent::Action::kDrag; }

// One report in xterm's SGR form, ESC [ < b ; x ; y and the final 'M'
// (press) or 'm' (release): params is "b;x;y". nullopt for a release, a drag
// or move, a horizontal wheel, extra buttons and anything malformed or out of
// range.
std::optional<MouseEvent> DecodeSgrMouse(std::string_view params, char final);
// One report in the old X10 form: the three bytes after ESC [ M, each 32 more
// than its value. nullopt as for the SGR form.
std::optional<MouseEvent> DecodeX10Mouse(std::uint32_t b, std::uint32_t x, std::uint32_t y);

// Double clicks: a press of the same button on the same row within
// kDoubleClickTime of the one before is the second of a double click. A third
// press starts over, so that a double click acts once.
inline constexpr std::chrono::milliseconds kDoubleClickTime{400};
struct ClickCounter {
  std::optional<MouseEvent> last;
  std::chrono::steady_clock::time_point at;
};
// Sets e.clicks for a press at now; wheel turns and drags pass unchanged.
void CountClick(ClickCounter& counter, MouseEvent& e, std::chrono::steady_clock::time_point now);

}  // namespace textkit
