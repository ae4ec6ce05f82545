// gotodlg: the go-to box of F4.
#include "vantrel/gotodlg.hpp"

#include <algorithm>

#include "textkit/mprint.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/inputfld.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/searchdlg.hpp"

namespace vantrel {
namespace {

// Asks for a jump target in a box over the hex window and moves the cursor there. GoToDialog asks
// again until the text parses, or the user leaves by Escape or an empty field. A parsed target is
// resolved against the current cursor and last offset, and JumpTo then changes the state without
// painting the new window.
constexpr int kFieldColumn = 20;
constexpr int kFieldRow = 23;
constexpr int kFieldLength = 40;

void DrawBox(textkit::Console& con) {
  PanelBox(con, 19, 16, 25, 64, colours::kDialogBg, colours::kWindowBg);
  textkit::PrintAt(con, 20, 19, colours::kDialogLabel, "Gehe zu Offset:");
  textkit::PrintAt(con, 21, 19, colours::kDialogText, "$1F00 0x1F00 1F00h  7936  +100 -$10  50%");
  DrawPanel3D(con, 22, 19, 24, 61, true, colours::kInputField.bg, colours::kDialogBg);
}

void ShowMessage(textkit::Console& con, std::string text) {
  text.resize(80, ' ');
  textkit::PrintAt(con, kStatusRow, 1, colours::kStatusLine, text);
  con.Beep();
}

}  // namespace

void JumpTo(Editor& ed, const JumpTarget& target) {
  EditorState& st = ed.state;
  EraseCursor(ed);
  // While windowTop still equals paintedTop this repaints every line; after the move, a jump of
  // under 24 lines would scroll the box along.
  DrawWindow(ed);  // over the box, before the window moves
  st.cursorOffset = target.offset;
  st.windowTop = std::max<std::int64_t>((st.cursorOffset / kLineBytes - 13) * kLineBytes, 0);
  st.statusNote = JumpNoteText(target.note);
}

void GoToDialog(Editor& ed) {
  textkit::Console& con = ed.con;
  DrawBox(con);
  std::string text = ed.goTo.lastText;
  FieldLayout layout;
  layout.column = kFieldColumn;
  layout.row = kFieldRow;
  layout.maxLength = kFieldLength;
  layout.width = kFieldLength;
  layout.fieldClass = FieldClass::kPrintable;
  layout.tabEnds = false;
  layout.initialIsOffer = true;
  for (;;) {
    con.SetColour(colours::kInputField);
    const FieldResult r = InputField(con, text, layout);
    if (r.exit == kExitEscape) return;
    if (r.exit != kExitEnter) continue;  // Up, Down and F1 lead nowhere here
    text = r.text;
    if (text.empty()) return;
    const JumpParse p = ParseJump(text);
    if (p.error != JumpError::kNone) {
      ShowMessage(con, JumpErrorText(p.error));
      continue;
    }
    ed.goTo.lastText = text;
    JumpTo(ed, ResolveJump(p.request, ed.state.cursorOffset, ed.state.lastOffset));
    return;
  }
}

}  // namespace vantrel
