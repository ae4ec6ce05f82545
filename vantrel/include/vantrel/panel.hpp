// panel: the box of every editor panel and dialog, drawn with the edge codes
// of the program font.
#pragma once

#include "textkit/console.hpp"

namespace vantrel {

inline constexpr char kEdgeLeft = static_cast<char>(183);
inline constexpr char kEdgeTop = static_cast<char>(184);
inline constexpr char kEdgeBottom = static_cast<char>(185);
inline constexpr char kEdgeRight = static_cast<char>(186);

// Corners 1-based and inclusive; right - left >= 2, bottom > top.
void PanelBox(textkit::Console& con, int top, int left, int bottom, int right, int innerBg,
              int outerBg);

// The answer to a box's question: keys typed ahead are dropped first, then
// J (or Y) is yes, N and Escape are no. A termination request answers
// Escape.
bool WaitYesNo(textkit::Console& con);

}  // namespace vantrel
