// searchdlg: the search dialog of F2. The value is typed as a hex number, a
// decimal number, a byte list or characters; Enter converts it into the
// other three, sets the search string and, after a second Enter, searches.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "textkit/cp437text.hpp"
#include "vantrel/convert.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

using namespace textkit::literals;

// A bevelled field panel drawn with the program font's codes 179-205;
// raised: light edges top left, dark bottom right.
void DrawPanel3D(textkit::Console& con, int top, int left, int bottom, int right, bool raised,
                 int innerBg, int edgeBg);

void SearchDialog(Editor& ed);

// Told the bytes of each value that Enter (and F4 after it) makes.
using ValueSet = std::function<void(const std::string& bytes)>;
// The dialog's four fields, with title in the frame's top edge: true when
// a value was confirmed with a second Enter, false on Escape and the
// cancel rule. The search dialog and the fill pattern (Alt+F) both ask so.
bool ValueDialog(Editor& ed, std::string_view title, const ValueSet& onValue);
// The replace dialog (Shift+F2): the four fields twice, for the bytes to
// look for and those to put in their place. Enter in a field confirms its
// group's value and goes on to the other group while that has none; once
// both have one, a second Enter confirms them (true), F4 reads both again
// in the other byte order, Escape leaves (false).
bool ReplaceValuesDialog(Editor& ed, const ValueSet& onSearch, const ValueSet& onReplacement);

inline constexpr std::string_view kDecimalRangeText =
    " Dezimalzahl außerhalb von -9223372036854775808 bis 18446744073709551615!"_cp;

// What Enter in one field makes of the four texts (hex number, decimal,
// byte list, characters) and the search string; the dialog's rules without
// the screen.
struct DialogValue {
  enum class Outcome { kSearch, kCancel, kBadDecimal };
  Outcome outcome = Outcome::kSearch;
  std::array<std::string, 4> texts;  // as the four fields show them afterwards
  std::string searchString;          // the bytes to look for
};
// field is 0-3; text is what the field handed back; order is how the hex
// number and the decimal lie in the file (the byte list and the characters
// are file order either way).
DialogValue ConfirmField(int field, const std::string& text,
                         const std::array<char, 256>& displayChar,
                         ByteOrder order = ByteOrder::kLittle);

// The frame's note while the number fields are big-endian; little-endian,
// the dialog's start, shows the frame as it always was.
inline constexpr std::string_view kBigEndianLabel = " Zahlen: höchstes Byte zuerst (BE) "_cp;

}  // namespace vantrel
