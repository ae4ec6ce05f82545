// Rectangular frames in four line styles, the inside cleared.
#pragma once

#include "textkit/console.hpp"

namespace textkit {

// Style 1 single, 2 double, 3 single horizontal with double vertical lines,
// 4 double horizontal with single vertical lines. Corners 1-based and
// inclusive; right >= left + 1. A wrong style or width fails with code 5.
void DrawFrame(Console& con, int top, int left, int bottom, int right, int fg, int bg, int style);
inline void DrawFrame(Console& con, int top, int left, int bottom, int right, ColourPair c,
                      int style) {
  DrawFrame(con, top, left, bottom, right, c.fg, c.bg, style);
}

}  // namespace textkit
