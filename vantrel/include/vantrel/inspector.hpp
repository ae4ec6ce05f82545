// inspector: F7's panel in place of the header image (rows 1-8). It shows the
// bytes at the cursor as the offset, the byte in binary, 8- to 64-bit whole
// numbers unsigned and signed in both byte orders, 32- and 64-bit floats in
// both orders and code page 437 text. A value that needs a byte past the
// file's end is left blank.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

struct Editor;

inline constexpr int kInspectorRows = 8;
inline constexpr int kInspectorBytes = 8;

struct InspectorState {
  bool on = false;
};

// The eight rows of 80 characters (CP437) for the bytes from offset; bytes
// holds those that lie inside the file (0 to 8 of them).
std::array<std::string, kInspectorRows> InspectorRows(std::int64_t offset,
                                                      std::span<const std::uint8_t> bytes);

// F7: on, or off again with the header image back.
void SwitchInspector(Editor& ed);
// Draws the panel for the cursor while it is on; the buffer's bytes count,
// typed ones included.
void DrawInspector(Editor& ed);

}  // namespace vantrel
