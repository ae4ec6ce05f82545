// inputfld: InputField and its class filter.
#include "vantrel/inputfld.hpp"

#include <algorithm>
#include <utility>

#include "textkit/text.hpp"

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

void Draw(textkit::Console& con, const FieldLayout& layout, const Field& f) {
  con.Locate(layout.row, layout.column);
  con.ShowCursor(true, f.insert ? kInsertFirst : kOverwriteFirst, kShapeLast);
  std::string shown = f.first <= layout.maxLength
                          ? f.text.substr(static_cast<std::size_t>(f.first - 1))
                          : std::string();
  shown.resize(static_cast<std::size_t>(layout.width), ' ');
  con.Print(shown);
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

// The extended keys the field itself answers.
bool FieldKey(const textkit::Key& key) {
  for (const textkit::Key& k :
       {keys::kF1, keys::kShiftTab, keys::kUp, keys::kDown, keys::kLeft, keys::kRight, keys::kHome,
        keys::kEnd, keys::kInsert, keys::kDelete})
    if (key == k) return true;
  return false;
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
    Draw(con, layout, f);
    const textkit::Key key = con.WaitKey();
    const bool offered = std::exchange(offer, false);
    if (key.IsExtended()) {
      if (key == keys::kF1) return Leave(con, shape, {}, kExitHelp);
      if (key == keys::kShiftTab || key == keys::kUp)
        return Leave(con, shape, f.text, kExitPrevious);
      if (key == keys::kDown) return Leave(con, shape, f.text, kExitNext);
      if (key == keys::kLeft && f.cursor > 1) --f.cursor;
      if (key == keys::kRight && f.cursor < layout.maxLength) ++f.cursor;
      if (key == keys::kHome) f.cursor = 1;
      if (key == keys::kEnd) {
        // The first blank after the last character, the last place when
        // that holds a character, 1 on a text of blanks.
        const auto last = f.text.find_last_not_of(' ');
        f.cursor =
            last == std::string::npos ? 1 : std::min(static_cast<int>(last) + 2, layout.maxLength);
      }
      if (key == keys::kInsert) f.insert = !f.insert;
      if (key == keys::kDelete && f.cursor <= layout.maxLength) RemoveAt(f, f.cursor);
      if (layout.otherKey && !FieldKey(key)) layout.otherKey(key);
    } else if (textkit::IsCharKey(key)) {
      const auto c = static_cast<char>(textkit::KeyChar(key));
      if (key == keys::kEscape) return Leave(con, shape, {}, kExitEscape);
      if (key == keys::kTab) {
        if (layout.tabEnds) return Leave(con, shape, f.text, kExitNext);
      } else if (key == keys::kEnter) {
        return Leave(con, shape, f.text, kExitEnter);
      } else if (key == keys::kBackspace) {
        if (f.cursor > 1) {
          RemoveAt(f, f.cursor - 1);
          --f.cursor;
        }
      } else if (c != 11) {
        if (const auto stored = FieldFilter(layout.fieldClass, c)) {
          if (offered) f.text.assign(static_cast<std::size_t>(layout.maxLength), ' ');
          TypeChar(con, layout, f, *stored);
        }
      }
    }
    // Keep the cursor in view.
    if (f.cursor > f.first + layout.width - 1) f.first = f.cursor - layout.width + 1;
    if (f.cursor < f.first) f.first = f.cursor;
    f.first = std::max(f.first, 1);
  }
}

}  // namespace vantrel
