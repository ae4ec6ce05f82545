// linefield: editing and drawing of the browser's one-line fields.
#include "karvello/linefield.hpp"

#include <algorithm>

#include "textkit/mprint.hpp"

namespace karvello {
namespace {

bool Typed(const textkit::Key& key) {
  if (!textkit::IsCharKey(key)) return false;
  const std::uint8_t c = textkit::KeyChar(key);
  return c >= 32 && c <= 254 && c != 127;
}

std::size_t At(int i) { return static_cast<std::size_t>(i); }

}  // namespace

LineField MakeLineField(std::string text, int maxLength, int width) {
  LineField f;
  f.maxLength = maxLength;
  f.width = width;
  f.text = std::move(text);
  if (static_cast<int>(f.text.size()) > maxLength) f.text.resize(At(maxLength));
  f.cursor = static_cast<int>(f.text.size());
  f.first = std::max(0, f.cursor - width + 1);
  f.replaceOnType = !f.text.empty();
  return f;
}

FieldEdit EditField(LineField& f, const textkit::Key& key) {
  namespace k = textkit::keys;
  const int size = static_cast<int>(f.text.size());
  FieldEdit result = FieldEdit::kUnchanged;
  if (Typed(key)) {
    if (f.replaceOnType) {
      f.text.clear();
      f.cursor = 0;
    }
    if (static_cast<int>(f.text.size()) < f.maxLength) {
      f.text.insert(At(f.cursor), 1, static_cast<char>(textkit::KeyChar(key)));
      ++f.cursor;
      result = FieldEdit::kChanged;
    } else if (f.replaceOnType) {
      result = FieldEdit::kChanged;
    }
  } else if (key == k::kBackspace) {
    if (f.cursor > 0) {
      f.text.erase(At(f.cursor - 1), 1);
      --f.cursor;
      result = FieldEdit::kChanged;
    }
  } else if (key == k::kDelete) {
    if (f.cursor < size) {
      f.text.erase(At(f.cursor), 1);
      result = FieldEdit::kChanged;
    }
  } else if (key == k::kLeft) {
    f.cursor = std::max(f.cursor - 1, 0);
  } else if (key == k::kRight) {
    f.cursor = std::min(f.cursor + 1, size);
  } else if (key == k::kHome) {
    f.cursor = 0;
  } else if (key == k::kEnd) {
    f.cursor = size;
  } else {
    return FieldEdit::kNotEditing;
  }
  f.replaceOnType = false;
  // The window keeps the cursor cell in view.
  if (f.cursor < f.first) f.first = f.cursor;
  if (f.cursor > f.first + f.width - 1) f.first = f.cursor - f.width + 1;
  return result;
}

void DrawField(textkit::Console& con, const LineField& f, int row, int col,
               textkit::ColourPair colour) {
  std::string shown = f.text.substr(std::min(At(f.first), f.text.size()));
  shown.resize(At(f.width), ' ');
  textkit::PrintAt(con, row, col, colour, shown);
  con.Locate(row, col + f.cursor - f.first);
  con.ShowCursor(true);
}

}  // namespace karvello
