// The mouse as keys. A terminal's mouse report becomes a key of its own:
// byte 0, a scan code that no PC key has, then the event. A screen that does
// not handle the mouse passes it over as any unknown extended key, and since
// it is longer than one byte no screen takes it for a typed character.
//
// Only presses and wheel turns become keys: releases, drags and moves are
// dropped where they are decoded, so that a click is one key.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textkit/console.hpp"

namespace textkit {

struct MouseEvent {
  enum class Action : std::uint8_t { kPress = 1, kWheelUp = 2, kWheelDown = 3 };
  Action action = Action::kPress;
  int button = 1;  // a press: 1 left, 2 middle, 3 right
  int row = 1;     // the screen cell, 1-based
  int col = 1;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  int clicks = 1;  // 2: the second press of a double click
  bool operator==(const MouseEvent&) const = default;
};

// The scan code of a mouse key; beyond every PC key's.
inline constexpr int kMouseScan = 0xF0;
// Rows and columns beyond this are no cells of any screen: such reports are dropped.
inline constexpr int kMouseMaxCoordinate = 9999;

Key MouseKey(const MouseEvent& e);
// The event of a mouse key; nullopt for every other key.
std::optional<MouseEvent> AsMouse(const Key& key);
inline bool IsMouseKey(const Key& key) { return AsMouse(key).has_value(); }
inline bool IsMouseWheel(const MouseEvent& e) { return e.action != MouseEvent::Action::kPress; }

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
// Sets e.clicks for a press at now; wheel turns pass unchanged.
void CountClick(ClickCounter& counter, MouseEvent& e, std::chrono::steady_clock::time_point now);

}  // namespace textkit
