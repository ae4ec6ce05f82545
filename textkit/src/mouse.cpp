// The mouse: the terminal's two report forms, double clicks.
#include "textkit/mouse.hpp"

#include <array>

namespace textkit {
namespace {

// The button byte that both forms share (xterm's encoding): the low two bits
// the button (3: released, or none held), 4 Shift, 8 Meta, 16 Ctrl, 32 a
// move, 64 the wheel, 128 the extra buttons.
std::optional<MouseEvent> FromButtonByte(std::uint32_t b, std::uint32_t x, std::uint32_t y) {
  if (x < 1 || y < 1 || x > kMouseMaxCoordinate || y > kMouseMaxCoordinate) return std::nullopt;
  if ((b & 128u) != 0) return std::nullopt;
  MouseEvent e;
  const std::uint32_t low = b & 3u;
  if ((b & 32u) != 0) {
    // A move: a drag with a button held, nothing without one or with the wheel.
    if (low == 3 || (b & 64u) != 0) return std::nullopt;
    e.action = MouseEvent::Action::kDrag;
    e.button = static_cast<int>(low) + 1;
  } else if ((b & 64u) != 0) {
    if (low > 1) return std::nullopt;  // a horizontal wheel: nothing scrolls sideways
    e.action = low == 0 ? MouseEvent::Action::kWheelUp : MouseEvent::Action::kWheelDown;
    e.button = 0;
  } else {
    if (low == 3) return std::nullopt;
    e.button = static_cast<int>(low) + 1;
  }
  e.shift = (b & 4u) != 0;
  e.alt = (b & 8u) != 0;
  e.ctrl = (b & 16u) != 0;
  e.col = static_cast<int>(x);
  e.row = static_cast<int>(y);
  return e;
}

}  // namespace

std::optional<MouseEvent> DecodeSgrMouse(std::string_view params, char final) {
  if (final != 'M' && final != 'm') return std::nullopt;
  std::array<std::uint32_t, 3> n{};
  std::size_t field = 0;
  int digits = 0;
  for (const char c : params) {
    if (c == ';') {
      if (digits == 0 || ++field == n.size()) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      // Five digits hold every coordinate worth reading; more is no terminal's report.
      if (++digits > 5) return std::nullopt;
      n[field] = n[field] * 10 + static_cast<std::uint32_t>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (field != 2 || digits == 0) return std::nullopt;
  if (final == 'm') return std::nullopt;  // a release: the press was the click
  return FromButtonByte(n[0], n[1], n[2]);
}

std::optional<MouseEvent> DecodeX10Mouse(std::uint32_t b, std::uint32_t x, std::uint32_t y) {
  if (b < 32 || x < 32 || y < 32 || b > 255 || x > 255 || y > 255) return std::nullopt;
  return FromButtonByte(b - 32, x - 32, y - 32);
}

void CountClick(ClickCounter& counter, MouseEvent& e, std::chrono::steady_clock::time_point now) {
  if (e.action != MouseEvent::Action::kPress) return;
  const bool second = counter.last && counter.last->clicks == 1 &&
                      counter.last->button == e.button && counter.last->row == e.row &&
                      now - counter.at <= kDoubleClickTime;
  e.clicks = second ? 2 : 1;
  counter.last = e;
  counter.at = now;
}

}  // namespace textkit
