// inputfld: the one-line input field of the search dialog. It shows a window
// of its text at a fixed place, takes characters of one class in insert or
// overwrite mode and tells how it was left.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "textkit/console.hpp"

namespace vantrel {

enum class FieldClass {
  kAny,        // every character
  kHex,        // 0-9, a-f (A-F stored in lower case) and the blank
  kPrintable,  // codes 32 to 128
};

// How a field was left.
inline constexpr int kExitEnter = 13;     // Enter: the text is taken
inline constexpr int kExitEscape = 27;    // Escape: the text is empty
inline constexpr int kExitNext = 9;       // Tab (when it ends the field) or Down
inline constexpr int kExitPrevious = 15;  // Shift+Tab or Up
inline constexpr int kExitHelp = 59;      // F1: the text is empty

struct FieldResult {
  std::string text;  // the edited text without blanks at both ends
  int exit = kExitEnter;
};

struct FieldLayout {
  int column = 1;  // 1-based screen place of the first visible character
  int row = 1;
  int maxLength = 37;  // characters the text holds
  int width = 37;      // cells shown
  FieldClass fieldClass = FieldClass::kAny;
  bool tabEnds = true;  // Tab leaves the field (code 9)
  // The initial text is an offer, shown selected: a character typed as the
  // first key takes its place, any other key keeps it for editing.
  bool initialIsOffer = false;
  // Given the extended keys the field has no use for (F4, say); the field
  // goes on with its text and cursor. It may draw elsewhere on the screen
  // but leaves the colours as it found them.
  std::function<void(const textkit::Key&)> otherKey;
};

// Edits text in the field until Enter, Escape, F1 or a field change; draws in
// the current colours. The text cursor is a block while inserting and a low
// line while overwriting, and hidden again on the way out.
FieldResult InputField(textkit::Console& con, const std::string& initial,
                       const FieldLayout& layout);

// The character as the class stores it, or none when the class refuses it.
std::optional<char> FieldFilter(FieldClass fieldClass, char c);

}  // namespace vantrel
