// searchdlg: DrawPanel3D, the dialog screen and its four fields.
#include "vantrel/searchdlg.hpp"

#include <algorithm>
#include <vector>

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

// Where a dialog stands: its box, and the row of the first field's text of
// each group of four fields. The search dialog has one group, the replace
// dialog two.
struct Shape {
  int top = 16;
  int bottom = 29;
  std::vector<int> groupRows = {18};
  std::vector<std::string_view> headings;  // above each group; none for one group
};

int FieldRow(const Shape& shape, int field) {
  return shape.groupRows[static_cast<std::size_t>(field / 4)] + 3 * (field % 4);
}

int FieldCount(const Shape& shape) { return 4 * static_cast<int>(shape.groupRows.size()); }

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

void DrawPanels(textkit::Console& con, const Shape& shape, int group) {
  for (int i = 0; i < 4; ++i) {
    const int row = FieldRow(shape, 4 * group + i);
    DrawPanel3D(con, row - 1, 29, row + 1, 67, true, colours::kInputField.bg, colours::kDialogBg);
  }
}

// The frame's top edge names the byte order while it is big-endian; for
// little-endian the edge is drawn again as the box drew it.
void DrawOrderLabel(textkit::Console& con, const Shape& shape, ByteOrder order) {
  const std::string label(kBigEndianLabel);
  constexpr int kEdgeCells = 70 - 12 - 1;
  const int col = 13 + (kEdgeCells - static_cast<int>(label.size())) / 2;
  if (order == ByteOrder::kBig)
    con.WriteAt(shape.top, col, textkit::MakeAttr(colours::kOrderLabel), label, 0);
  else
    con.WriteAt(shape.top, col, textkit::MakeAttr(colours::kDialogTopEdge),
                std::string(label.size(), kEdgeTop), 0);
}

void DrawDialog(textkit::Console& con, const Shape& shape, ByteOrder order,
                std::string_view title) {
  PanelBox(con, shape.top, 12, shape.bottom, 70, colours::kDialogBg, colours::kWindowBg);
  // Left of the order note, which stands in the middle of the edge.
  if (!title.empty()) con.WriteAt(shape.top, 14, textkit::MakeAttr(colours::kOrderLabel), title, 0);
  if (order == ByteOrder::kBig) DrawOrderLabel(con, shape, order);
  for (std::size_t g = 0; g < shape.headings.size(); ++g)
    if (!shape.headings[g].empty())
      textkit::PrintAt(con, shape.groupRows[g] - 2, 15, colours::kDialogLabel, shape.headings[g]);
  for (int i = 0; i < FieldCount(shape); ++i) {
    textkit::PrintAt(con, FieldRow(shape, i), 15, colours::kDialogLabel,
                     kLabels[static_cast<std::size_t>(i % 4)]);
    if (i % 4 == 0) DrawPanels(con, shape, i / 4);
  }
  con.SetColour(colours::kInputField);
}

void ToggleOrder(Editor& ed, const Shape& shape) {
  ed.numberOrder = ed.numberOrder == ByteOrder::kBig ? ByteOrder::kLittle : ByteOrder::kBig;
  DrawOrderLabel(ed.con, shape, ed.numberOrder);
}

void ShowTexts(textkit::Console& con, const Shape& shape, int group,
               const std::array<std::string, 4>& texts) {
  DrawPanels(con, shape, group);
  for (int i = 0; i < 4; ++i)
    textkit::PrintAt(con, FieldRow(shape, 4 * group + i), kFieldColumn, colours::kInputField,
                     texts[static_cast<std::size_t>(i)].substr(0, kFieldLength));
}

enum class End { kEscape, kEnter, kHelp };

// The field each group's value was last confirmed in, and what it handed back.
struct Confirmed {
  int field = -1;  // 0-3; -1: not yet
  std::string text;
};

struct Pass {
  End end = End::kEscape;
  std::vector<Confirmed> values;  // one a group
};

// The next field after a key: Tab and Shift+Tab go round all of them, Enter
// on to the first of a group without a value.
int NextField(const Shape& shape, int field, int exit, const std::vector<Confirmed>& values) {
  const int n = FieldCount(shape);
  if (exit == kExitNext) return (field + 1) % n;
  if (exit == kExitPrevious) return (field + n - 1) % n;
  for (std::size_t g = 0; g < values.size(); ++g)
    if (values[g].field < 0) return 4 * static_cast<int>(g);
  return field;
}

// One pass of the dialog from its first field until it is left: with Enter
// once every group has a value.
Pass RunFields(Editor& ed, const Shape& shape, std::string_view title,
               const std::vector<ValueSet>& onValues) {
  textkit::Console& con = ed.con;
  DrawDialog(con, shape, ed.numberOrder, title);
  Pass pass;
  pass.values.resize(onValues.size());
  int field = 0;
  std::string retry;  // a refused decimal, offered again for mending
  for (;;) {
    FieldLayout layout;
    layout.column = kFieldColumn;
    layout.row = FieldRow(shape, field);
    layout.maxLength = kFieldLength;
    layout.width = kFieldLength;
    layout.fieldClass = kClasses[static_cast<std::size_t>(field % 4)];
    layout.tabEnds = true;
    layout.otherKey = [&ed, &shape](const textkit::Key& key) {
      if (key == keys::kF4) ToggleOrder(ed, shape);
    };
    const FieldResult r = InputField(con, retry, layout);
    retry.clear();
    const int group = field / 4;
    std::array<std::string, 4> texts;  // only the field just left counts
    bool leave = false;
    if (r.exit == kExitEnter) {
      const DialogValue v = ConfirmField(field % 4, r.text, ed.tables.displayChar, ed.numberOrder);
      if (v.outcome == DialogValue::Outcome::kCancel) return {};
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
      onValues[static_cast<std::size_t>(group)](v.searchString);
      pass.values[static_cast<std::size_t>(group)] = {field % 4, r.text};
      leave = std::all_of(pass.values.begin(), pass.values.end(),
                          [](const Confirmed& c) { return c.field >= 0; });
      if (leave) pass.end = End::kEnter;
    } else if (r.exit == kExitHelp) {
      ShowEditorHelp(ed, 2);
      return {End::kHelp, {}};
    } else if (r.exit == kExitNext || r.exit == kExitPrevious) {
      texts[static_cast<std::size_t>(field % 4)] = r.text;
    } else {
      return {};  // Escape
    }
    ShowTexts(con, shape, group, texts);
    con.SetColour(colours::kInputField);
    if (leave) return pass;
    field = NextField(shape, field, r.exit, pass.values);
  }
}

// The dialog until it is left; after the values, a second Enter confirms
// them and F4 reads them again in the other byte order.
bool RunDialog(Editor& ed, const Shape& shape, std::string_view title,
               const std::vector<ValueSet>& onValues) {
  Pass pass;
  pass.end = End::kHelp;
  while (pass.end == End::kHelp) pass = RunFields(ed, shape, title, onValues);
  if (pass.end != End::kEnter) return false;
  for (;;) {
    const textkit::Key key = ed.con.WaitKey();
    if (key == keys::kEscape) return false;
    if (key == keys::kEnter) return true;
    if (key == keys::kF4) {
      // The values just confirmed, read in the other order. The byte order
      // plays no part in the cancel rule or the decimal's range, so the
      // outcome stays a value.
      ToggleOrder(ed, shape);
      for (std::size_t g = 0; g < pass.values.size(); ++g) {
        const Confirmed& c = pass.values[g];
        const DialogValue v = ConfirmField(c.field, c.text, ed.tables.displayChar, ed.numberOrder);
        onValues[g](v.searchString);
        ShowTexts(ed.con, shape, static_cast<int>(g), v.texts);
      }
      ed.con.SetColour(colours::kInputField);
    }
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
  return RunDialog(ed, Shape{}, title, {onValue});
}

bool ReplaceValuesDialog(Editor& ed, const ValueSet& onSearch, const ValueSet& onReplacement) {
  // Inside the window, whose repaint takes it away again; the top edge names
  // the first group, a line between them the second.
  const Shape shape{14, 40, {16, 29}, {{}, " Ersetzen durch "}};
  return RunDialog(ed, shape, " Suchen ", {onSearch, onReplacement});
}

void SearchDialog(Editor& ed) {
  if (ValueDialog(ed, {}, [&ed](const std::string& bytes) { ed.state.searchString = bytes; }))
    SearchNext(ed, ed.state.searchString);
}

}  // namespace vantrel
