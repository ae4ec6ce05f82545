// panel: edges dark on the left, light on the right, as a raised panel.
#include "vantrel/panel.hpp"

#include <string>

#include "textkit/failure.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"

namespace vantrel {

void PanelBox(textkit::Console& con, int top, int left, int bottom, int right, int innerBg,
              int outerBg) {
  if (right - left < 2 || bottom <= top)
    textkit::Fail(textkit::FailCode::kInvalidArgument, "panel size");
  const auto w = static_cast<std::size_t>(right - left - 1);
  const std::uint8_t leftAttr = textkit::MakeAttr(colours::kEdgeShadow, outerBg);
  const std::uint8_t rightAttr = textkit::MakeAttr(colours::kEdgeLight, outerBg);
  con.ShowCursor(false);
  for (int y = top; y <= bottom; ++y) {
    con.WriteAt(y, left, leftAttr, std::string(1, kEdgeLeft), 0);
    if (y == top)
      con.WriteAt(y, left + 1, textkit::MakeAttr(colours::kEdgeLight, innerBg),
                  std::string(w, kEdgeTop), 0);
    else if (y == bottom)
      con.WriteAt(y, left + 1, textkit::MakeAttr(colours::kEdgeShadow, innerBg),
                  std::string(w, kEdgeBottom), 0);
    else
      con.WriteAt(y, left + 1, textkit::MakeAttr(colours::kEdgeLight, innerBg), std::string(w, ' '),
                  0);
    con.WriteAt(y, right, rightAttr, std::string(1, kEdgeRight), 0);
  }
}

bool WaitYesNo(textkit::Console& con) {
  for (int i = 0; i < 4096 && !textkit::TerminationRequested(); ++i)
    if (con.ReadKeyNoWait().empty()) break;
  for (;;) {
    const textkit::Key k = con.WaitKey();
    if (textkit::IsCharOf(k, "jJyY")) return true;
    if (textkit::IsCharOf(k, "nN") || k == textkit::keys::kEscape) return false;
  }
}

}  // namespace vantrel
