// The browser's one-line text fields (find in the cheat, the full-text
// filter): they always insert, show a window of their text at a fixed place
// and leave it to their caller what Enter, Escape and the function keys do,
// so that the screen can follow every key typed.
#pragma once

#include <string>

#include "textkit/console.hpp"

namespace karvello {

struct LineField {
  std::string text;            // CP437, as typed, no padding
  int cursor = 0;              // insertion point, 0..text.size()
  int first = 0;               // index of the first shown character
  int maxLength = 40;          // characters the text holds
  int width = 21;              // cells shown
  bool replaceOnType = false;  // a pre-filled text: the first typed character replaces it
};

// A field holding text, the cursor after it.
LineField MakeLineField(std::string text, int maxLength, int width);

enum class FieldEdit {
  kNotEditing,  // not an editing key: the caller's
  kUnchanged,   // an editing key that left the text as it was (cursor moves, a full field)
  kChanged,     // the text changed
};

// Characters 32-254 but 127 are typed (255 is the browser's refresh key);
// Left, Right, Home, End, Backspace and Delete edit.
FieldEdit EditField(LineField& f, const textkit::Key& key);

// Draws the window of the field at (row, col) and puts the cursor in it.
void DrawField(textkit::Console& con, const LineField& f, int row, int col,
               textkit::ColourPair colour);

}  // namespace karvello
