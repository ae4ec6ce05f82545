// searchdlg: DrawPanel3D, the dialog screen and its four fields.
#include "vantrel/searchdlg.hpp"

#include "textkit/mprint.hpp"
#include "textkit/text.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/convert.hpp"
#include "vantrel/inputfld.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/resource.hpp"
#include "vantrel/search.hpp"

namespace vantrel {
namespace {

namespace keys = textkit::keys;

constexpr int kFieldColumn = 30;
constexpr int kFieldLength = 37;
constexpr std::array<const char*, 4> kLabels = {
    " HEX-Nummer:", " DEC-Nummer:", "  HEX-Bytes:", "ASC-Zeichen:"};
constexpr std::array<FieldClass, 4> kClasses = {FieldClass::kHex, FieldClass::kAny,
                                                FieldClass::kHex, FieldClass::kPrintable};

int FieldRow(int field) { return 18 + 3 * field; }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

void DrawPanels(textkit::Console& con) {
  for (int i = 0; i < 4; ++i)
    DrawPanel3D(con, 17 + 3 * i, 29, 19 + 3 * i, 67, true, colours::kInputField.bg,
                colours::kDialogBg);
}

// The frame's top edge names the byte order while it is big-endian; for
// little-endian the edge is drawn again as the box drew it.
void DrawOrderLabel(textkit::Console& con, ByteOrder order) {
  const std::string label(kBigEndianLabel);
  constexpr int kEdgeCells = 70 - 12 - 1;
  const int col = 13 + (kEdgeCells - static_cast<int>(label.size())) / 2;
  if (order == ByteOrder::kBig)
    con.WriteAt(16, col, textkit::MakeAttr(colours::kOrderLabel), label, 0);
  else
    con.WriteAt(16, col, textkit::MakeAttr(colours::kDialogTopEdge),
                std::string(label.size(), kEdgeTop), 0);
}

void DrawDialog(textkit::Console& con, ByteOrder order, std::string_view title) {
  PanelBox(con, 16, 12, 29, 70, colours::kDialogBg, colours::kWindowBg);
  // Left of the order note, which stands in the middle of the edge.
  if (!title.empty()) con.WriteAt(16, 14, textkit::MakeAttr(colours::kOrderLabel), title, 0);
  if (order == ByteOrder::kBig) DrawOrderLabel(con, order);
  for (int i = 0; i < 4; ++i)
    textkit::PrintAt(con, FieldRow(i), 15, colours::kDialogLabel,
                     kLabels[static_cast<std::size_t>(i)]);
  DrawPanels(con);
  con.SetColour(colours::kInputField);
}

void ToggleOrder(Editor& ed) {
  ed.numberOrder = ed.numberOrder == ByteOrder::kBig ? ByteOrder::kLittle : ByteOrder::kBig;
  DrawOrderLabel(ed.con, ed.numberOrder);
}

void ShowTexts(textkit::Console& con, const std::array<std::string, 4>& texts) {
  DrawPanels(con);
  for (int i = 0; i < 4; ++i)
    textkit::PrintAt(con, FieldRow(i), kFieldColumn, colours::kInputField,
                     texts[static_cast<std::size_t>(i)].substr(0, kFieldLength));
}

enum class End { kEscape, kEnter, kHelp };

struct Pass {
  End end = End::kEscape;
  int field = 0;     // with kEnter: the field Enter was pressed in
  std::string text;  // and what it handed back
};

// One pass of the dialog from its first field until it is left.
Pass RunFields(Editor& ed, std::string_view title, const ValueSet& onValue) {
  textkit::Console& con = ed.con;
  DrawDialog(con, ed.numberOrder, title);
  int field = 0;
  std::string retry;  // a refused decimal, offered again for mending
  for (;;) {
    FieldLayout layout;
    layout.column = kFieldColumn;
    layout.row = FieldRow(field);
    layout.maxLength = kFieldLength;
    layout.width = kFieldLength;
    layout.fieldClass = kClasses[static_cast<std::size_t>(field)];
    layout.tabEnds = true;
    layout.otherKey = [&ed](const textkit::Key& key) {
      if (key == keys::kF4) ToggleOrder(ed);
    };
    const FieldResult r = InputField(con, retry, layout);
    retry.clear();
    std::array<std::string, 4> texts;  // only the field just left counts
    Pass pass;
    bool leave = false;
    if (r.exit == kExitEnter) {
      const DialogValue v = ConfirmField(field, r.text, ed.tables.displayChar, ed.numberOrder);
      if (v.outcome == DialogValue::Outcome::kCancel) return pass;
      if (v.outcome == DialogValue::Outcome::kBadDecimal) {
        // The field is offered again; the message stays until the dialog ends.
        // It covers the whole status line, so no figure of the position is left.
        std::string message(kDecimalRangeText);
        message.resize(80, ' ');
        textkit::PrintAt(con, kStatusRow, 1, colours::kStatusLine, message);
        con.Beep();
        retry = r.text;
        continue;
      }
      texts = v.texts;
      onValue(v.searchString);
      pass = {End::kEnter, field, r.text};
      leave = true;
    } else if (r.exit == kExitHelp) {
      ShowEditorHelp(ed, 2);
      pass.end = End::kHelp;
      leave = true;
    } else if (r.exit == kExitNext || r.exit == kExitPrevious) {
      texts[static_cast<std::size_t>(field)] = r.text;
      field = (field + (r.exit == kExitNext ? 1 : 3)) % 4;
    } else {
      leave = true;  // Escape
    }
    ShowTexts(con, texts);
    con.SetColour(colours::kInputField);
    if (leave) return pass;
  }
}

}  // namespace

void DrawPanel3D(textkit::Console& con, int top, int left, int bottom, int right, bool raised,
                 int innerBg, int edgeBg) {
  const int a = raised ? colours::kEdgeLight : colours::kEdgeShadow;
  const int b = raised ? colours::kEdgeShadow : colours::kEdgeLight;
  const auto n = static_cast<std::size_t>(right - left - 1);
  const auto ch = [](int code, std::size_t count = 1) {
    return std::string(count, static_cast<char>(code));
  };
  con.ShowCursor(false);
  for (int row = top; row <= bottom; ++row) {
    if (row == top) {
      con.WriteAt(row, left, textkit::MakeAttr(a, edgeBg), ch(202), 0);
      con.WriteAt(row, left + 1, textkit::MakeAttr(b, edgeBg), ch(181, n), 0);
      con.WriteAt(row, right, textkit::MakeAttr(b, edgeBg), ch(203), 0);
    } else if (row == bottom) {
      con.WriteAt(row, left, textkit::MakeAttr(a, edgeBg), ch(204), 0);
      con.WriteAt(row, left + 1, textkit::MakeAttr(a, edgeBg), ch(180, n), 0);
      con.WriteAt(row, right, textkit::MakeAttr(b, edgeBg), ch(205), 0);
    } else {
      con.WriteAt(row, left, textkit::MakeAttr(a, edgeBg), ch(179), 0);
      con.WriteAt(row, left + 1, textkit::MakeAttr(b, innerBg), std::string(n, ' '), 0);
      con.WriteAt(row, right, textkit::MakeAttr(b, edgeBg), ch(182), 0);
    }
  }
}

DialogValue ConfirmField(int field, const std::string& text,
                         const std::array<char, 256>& displayChar, ByteOrder order) {
  DialogValue v;
  std::array<std::string, 4>& t = v.texts;
  std::string list;
  bool charsGiven = false;
  switch (field) {
    case 0:
      // Blanks inside a hex number are dropped, so that every group is a byte.
      t[0] = WithoutBlanks(text);
      if (t[0].empty()) t[0] = "00";
      list = HexNumberToByteList(t[0], order);
      break;
    case 1: {
      const auto value = ReadDecimal(text);
      if (!value) {
        v.outcome = DialogValue::Outcome::kBadDecimal;
        return v;
      }
      // The field shows the whole number that is searched for.
      if (!text.empty()) t[1] = DecimalText(*value);
      list = HexNumberToByteList(DecimalToHex(*value), order);
      break;
    }
    case 2:
      list = NormalizeByteList(text);
      break;
    default:
      list = Lower(CharsToByteList(text));
      t[3] = text;
      v.searchString = text;
      charsGiven = true;
      break;
  }
  t[2] = list;
  if (textkit::Trim(list) == "00" && t[0].empty() && t[1].empty() && t[3].empty()) {
    v.outcome = DialogValue::Outcome::kCancel;
    return v;
  }
  if (t[0].empty()) t[0] = ByteListToHexNumber(list, order);
  if (t[1].empty() && !t[0].empty()) t[1] = FormatDecimal(HexDigitsToValue(t[0]));
  if (!charsGiven) {
    const CharsAndBytes cb = ByteListToChars(list, displayChar);
    t[3] = cb.chars;
    v.searchString = cb.bytes;
  }
  return v;
}

bool ValueDialog(Editor& ed, std::string_view title, const ValueSet& onValue) {
  Pass pass;
  pass.end = End::kHelp;
  while (pass.end == End::kHelp) pass = RunFields(ed, title, onValue);
  if (pass.end != End::kEnter) return false;
  for (;;) {
    const textkit::Key key = ed.con.WaitKey();
    if (key == keys::kEscape) return false;
    if (key == keys::kEnter) return true;
    if (key == keys::kF4) {
      // The value just confirmed, read in the other order. The byte order
      // plays no part in the cancel rule or the decimal's range, so the
      // outcome stays a value.
      ToggleOrder(ed);
      const DialogValue v =
          ConfirmField(pass.field, pass.text, ed.tables.displayChar, ed.numberOrder);
      onValue(v.searchString);
      ShowTexts(ed.con, v.texts);
      ed.con.SetColour(colours::kInputField);
    }
  }
}

void SearchDialog(Editor& ed) {
  if (ValueDialog(ed, {}, [&ed](const std::string& bytes) { ed.state.searchString = bytes; }))
    SearchNext(ed, ed.state.searchString);
}

}  // namespace vantrel
