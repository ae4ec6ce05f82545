// PNG snapshots of a page: 8 x 8 pixels a cell, drawn with the loaded
// character shapes and the current palette.
#pragma once

#include <string>

#include "textkit/console.hpp"

namespace textkit {

// Writes page (0 or 1) of the model as a 640 x (8 x rows) PNG file; Fail(75)
// when the file cannot be written.
void WritePng(const ScreenModel& m, int page, const std::string& path);

// RGB of an EGA colour number 0-63.
struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb EgaColour(int colour) {
  // EGA bits: 0 blue, 1 green, 2 red (two thirds), 3 blue, 4 green, 5 red (one third).
  const auto level = [colour](int high, int low) {
    return static_cast<std::uint8_t>(((colour >> high) & 1) * 0xAA + ((colour >> low) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace textkit
