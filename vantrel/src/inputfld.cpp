// inputfld: InputField and its class filter.
#include "vantrel/inputfld.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "textkit/mouse.hpp"
#include "textkit/text.hpp"
#include "vantrel/colours.hpp"

namespace vantrel {
namespace {

namespace keys = textkit::keys;

// Cursor shapes by scan lines of the 8-line cell: tall for insert, low for
// overwrite.
constexpr int kInsertFirst = 1;
constexpr int kOverwriteFirst = 8;
constexpr int kShapeLast = 9;

struct Field {
  std::string text;  // always maxLength long, padded with blanks
  int cursor = 1;    // 1-based index into text, 1 .. maxLength + 1
  int first = 1;     // 1-based index of the first visible character
  bool insert = false;
};

// An offered text shows selected, so that it is plain that typing replaces it.
void Draw(textkit::Console& con, const FieldLayout& layout, const Field& f, bool offered) {
  con.Locate(layout.row, layout.column);
  con.ShowCursor(true, f.insert ? kInsertFirst : kOverwriteFirst, kShapeLast);
  std::string shown = f.first <= layout.maxLength
                          ? f.text.substr(static_cast<std::size_t>(f.first - 1))
                          : std::string();
  shown.resize(static_cast<std::size_t>(layout.width), ' ');
  const std::size_t selected = offered ? shown.find_last_not_of(' ') + 1 : 0;  // npos + 1 is 0
  if (selected > 0) {
    const textkit::ColourPair field{con.Model().fg, con.Model().bg};
    con.SetColour(colours::kOfferedText);
    con.Print(std::string_view(shown).substr(0, selected));
    con.SetColour(field);
  }
  con.Print(std::string_view(shown).substr(selected));
  const int col = layout.column + f.cursor - f.first;
  con.Locate(layout.row, std::clamp(col, 1, textkit::kColumns));
}

void RemoveAt(Field& f, int index) {  // 1-based; a blank comes in at the end
  f.text.erase(static_cast<std::size_t>(index - 1), 1);
  f.text += ' ';
}

// Hides the cursor and gives it back the shape it had before the field.
FieldResult Leave(textkit::Console& con, const std::pair<int, int>& shape, std::string text,
                  int exit) {
  con.ShowCursor(false, shape.first, shape.second);
  return {std::string(textkit::Trim(text)), exit};
}

void TypeChar(textkit::Console& con, const FieldLayout& layout, Field& f, char c) {
  if (f.insert) {
    // A full text (no blank at its end) takes nothing more.
    if (f.text.back() != ' ' || f.cursor > layout.maxLength) {
      con.Beep();
      return;
    }
    f.text.insert(static_cast<std::size_t>(f.cursor - 1), 1, c);
    f.text.resize(static_cast<std::size_t>(layout.maxLength));
    ++f.cursor;
    return;
  }
  if (f.cursor > layout.maxLength) {
    con.Beep();
    return;
  }
  f.text[static_cast<std::size_t>(f.cursor - 1)] = c;
  if (f.cursor < layout.maxLength) ++f.cursor;
}

void CursorLeft(Field& f, const FieldLayout&) {
  if (f.cursor > 1) --f.cursor;
}

void CursorRight(Field& f, const FieldLayout& layout) {
  if (f.cursor < layout.maxLength) ++f.cursor;
}

void CursorHome(Field& f, const FieldLayout&) { f.cursor = 1; }

// The first blank after the last character, the last place when that holds
// a character, 1 on a text of blanks.
void CursorEnd(Field& f, const FieldLayout& layout) {
  const auto last = f.text.find_last_not_of(' ');
  f.cursor = last == std::string::npos ? 1 : std::min(static_cast<int>(last) + 2, layout.maxLength);
}

void SwitchInsert(Field& f, const FieldLayout&) { f.insert = !f.insert; }

void DeleteAtCursor(Field& f, const FieldLayout& layout) {
  if (f.cursor <= layout.maxLength) RemoveAt(f, f.cursor);
}

void DeleteBeforeCursor(Field& f, const FieldLayout&) {
  if (f.cursor > 1) {
    RemoveAt(f, f.cursor - 1);
    --f.cursor;
  }
}

// How a row of the table leaves the field, or none when the field goes on.
using FieldExit = std::optional<int>;

template <int kExit>
FieldExit LeaveBy(Field&, const FieldLayout&) {
  return kExit;
}

template <void (*kEdit)(Field&, const FieldLayout&)>
FieldExit EditThenStay(Field& f, const FieldLayout& layout) {
  kEdit(f, layout);
  return std::nullopt;
}

// A field that Tab does not end keeps the Tab to itself: the hook never sees it.
FieldExit TabExit(Field&, const FieldLayout& layout) {
  return layout.tabEnds ? FieldExit(kExitNext) : std::nullopt;
}

struct FieldCommand {
  textkit::Key key;
  FieldExit (*action)(Field&, const FieldLayout&);
};

// Every key the field answers itself: one row each. The hook gets the rest.
const std::vector<FieldCommand>& FieldTable() {
  static const std::vector<FieldCommand> table = {
      {keys::kF1, LeaveBy<kExitHelp>},
      {keys::kShiftTab, LeaveBy<kExitPrevious>},
      {keys::kUp, LeaveBy<kExitPrevious>},
      {keys::kDown, LeaveBy<kExitNext>},
      {keys::kEscape, LeaveBy<kExitEscape>},
      {keys::kEnter, LeaveBy<kExitEnter>},
      {keys::kTab, TabExit},
      {keys::kLeft, EditThenStay<CursorLeft>},
      {keys::kRight, EditThenStay<CursorRight>},
      {keys::kHome, EditThenStay<CursorHome>},
      {keys::kEnd, EditThenStay<CursorEnd>},
      {keys::kInsert, EditThenStay<SwitchInsert>},
      {keys::kDelete, EditThenStay<DeleteAtCursor>},
      {keys::kBackspace, EditThenStay<DeleteBeforeCursor>},
  };
  return table;
}

// Ctrl+K types nothing.
constexpr std::uint8_t kIgnoredChar = 11;

// A typed character as the class stores it; the first one replaces an
// offered text.
void TypeKey(textkit::Console& con, const FieldLayout& layout, Field& f, const textkit::Key& key,
             bool offered) {
  if (textkit::KeyChar(key) == kIgnoredChar) return;
  const auto stored = FieldFilter(layout.fieldClass, static_cast<char>(textkit::KeyChar(key)));
  if (!stored) return;
  if (offered) f.text.assign(static_cast<std::size_t>(layout.maxLength), ' ');
  TypeChar(con, layout, f, *stored);
}

void KeepCursorInView(Field& f, const FieldLayout& layout) {
  if (f.cursor > f.first + layout.width - 1) f.first = f.cursor - layout.width + 1;
  if (f.cursor < f.first) f.first = f.cursor;
  f.first = std::max(f.first, 1);
}

}  // namespace

std::optional<char> FieldFilter(FieldClass fieldClass, char c) {
  const auto code = static_cast<unsigned char>(c);
  switch (fieldClass) {
    case FieldClass::kAny:
      return c;
    case FieldClass::kHex:
      if ((c >= '0' && c <= '9') || c == ' ' || (c >= 'a' && c <= 'f')) return c;
      if (c >= 'A' && c <= 'F') return static_cast<char>(c + 32);
      return std::nullopt;
    case FieldClass::kPrintable:
      if (code >= 32 && code <= 128) return c;
      return std::nullopt;
  }
  return std::nullopt;
}

FieldResult InputField(textkit::Console& con, const std::string& initial,
                       const FieldLayout& layout) {
  const std::pair<int, int> shape{con.Model().cursorFirst, con.Model().cursorLast};
  Field f;
  f.text = initial;
  f.text.resize(static_cast<std::size_t>(layout.maxLength), ' ');
  bool offer = layout.initialIsOffer;
  for (;;) {
    Draw(con, layout, f, offer);
    const textkit::Key key = con.WaitKey();
    const bool offered = std::exchange(offer, false);
    if (const FieldCommand* c = textkit::FindKeyRow(FieldTable(), key)) {
      if (const FieldExit exit = c->action(f, layout)) {
        // Escape and F1 give up the text.
        const bool keepsText = *exit != kExitEscape && *exit != kExitHelp;
        return Leave(con, shape, keepsText ? f.text : std::string(), *exit);
      }
    } else if (textkit::IsCharKey(key)) {
      TypeKey(con, layout, f, key, offered);
    } else if (layout.otherKey && !key.empty() && !textkit::IsMouseKey(key)) {
      // The hook is for keys; the field has no use for the mouse.
      layout.otherKey(key);
    }
    KeepCursorInView(f, layout);
  }
}

}  // namespace vantrel
