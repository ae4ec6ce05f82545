// The RGB of the EGA colours that a palette entry names (0-63): for the
// terminal's nearest colours and for PNG snapshots.
#pragma once

#include <cstdint>

namespace textkit {

struct Rgb {
  std::uint8_t r, g, b;
};

// RGB of an EGA colour number 0-63.
constexpr Rgb EgaColour(int colour) {
  // EGA bits: 0 blue, 1 green, 2 red (two thirds), 3 blue, 4 green, 5 red (one third).
  const auto level = [colour](int high, int low) {
    return static_cast<std::uint8_t>(((colour >> high) & 1) * 0xAA + ((colour >> low) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace textkit
