// inspector: F7's panel in place of the header image (rows 1-8), in two
// pages. The values: the offset, the byte in binary, 8- to 64-bit whole
// numbers unsigned and signed in both byte orders, 32- and 64-bit floats in
// both orders and the bytes as the window shows them. The patterns: what
// the bytes at the cursor often are (24-bit numbers, Unix times, a DOS time
// and date, a Windows FILETIME, the character there in UTF-8 and UTF-16, a
// GUID). A value that needs a byte past the file's end is left blank; bytes
// that are no such value show "--".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

struct Editor;

inline constexpr int kInspectorRows = 8;
inline constexpr int kInspectorBytes = 16;  // a GUID's

// F7 steps through the pages and then back to the header image.
enum class InspectorPage { kOff, kValues, kPatterns };

struct InspectorState {
  InspectorPage page = InspectorPage::kOff;
};

// The eight rows of 80 characters (CP437) of a page for the bytes from
// offset; bytes holds those that lie inside the file (0 to 16 of them).
std::array<std::string, kInspectorRows> InspectorRows(InspectorPage page, std::int64_t offset,
                                                      std::span<const std::uint8_t> bytes);

// F7: the next page, or off again with the header image back.
void SwitchInspector(Editor& ed);
// Draws the page for the cursor while one is on; the buffer's bytes count,
// typed ones included.
void DrawInspector(Editor& ed);

}  // namespace vantrel
