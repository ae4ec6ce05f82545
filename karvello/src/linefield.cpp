// linefield: editing and drawing of the browser's one-line fields.
#include "karvello/linefield.hpp"

#include <algorithm>
#include <vector>

#include "textkit/mprint.hpp"

namespace karvello {
namespace {

bool Typed(const textkit::Key& key) {
  if (!textkit::IsCharKey(key)) return false;
  const std::uint8_t c = textkit::KeyChar(key);
  return c >= 32 && c <= 254 && c != 127;
}

std::size_t At(int i) { return static_cast<std::size_t>(i); }

// A typed character goes in at the cursor; the first one typed into a
// pre-filled text replaces it (the text cleared is a change even where the
// field has no room for the character).
FieldEdit TypeChar(LineField& f, char c) {
  if (f.replaceOnType) {
    f.text.clear();
    f.cursor = 0;
  }
  if (static_cast<int>(f.text.size()) < f.maxLength) {
    f.text.insert(At(f.cursor), 1, c);
    ++f.cursor;
    return FieldEdit::kChanged;
  }
  return f.replaceOnType ? FieldEdit::kChanged : FieldEdit::kUnchanged;
}

FieldEdit DeleteLeft(LineField& f) {
  if (f.cursor <= 0) return FieldEdit::kUnchanged;
  f.text.erase(At(f.cursor - 1), 1);
  --f.cursor;
  return FieldEdit::kChanged;
}

FieldEdit DeleteRight(LineField& f) {
  if (f.cursor >= static_cast<int>(f.text.size())) return FieldEdit::kUnchanged;
  f.text.erase(At(f.cursor), 1);
  return FieldEdit::kChanged;
}

// Moves the cursor to a place, held within the text.
FieldEdit MoveTo(LineField& f, int place) {
  f.cursor = std::clamp(place, 0, static_cast<int>(f.text.size()));
  return FieldEdit::kUnchanged;
}

// The field's editing keys beside the typed characters: one row a key.
struct FieldCommand {
  textkit::Key key;
  FieldEdit (*action)(LineField&);
};

const std::vector<FieldCommand>& FieldCommands() {
  namespace k = textkit::keys;
  static const std::vector<FieldCommand> table = {
      {k::kBackspace, DeleteLeft},
      {k::kDelete, DeleteRight},
      {k::kLeft, [](LineField& f) { return MoveTo(f, f.cursor - 1); }},
      {k::kRight, [](LineField& f) { return MoveTo(f, f.cursor + 1); }},
      {k::kHome, [](LineField& f) { return MoveTo(f, 0); }},
      {k::kEnd, [](LineField& f) { return MoveTo(f, static_cast<int>(f.text.size())); }},
  };
  return table;
}

FieldEdit ApplyEditKey(LineField& f, const textkit::Key& key) {
  const FieldCommand* c = textkit::FindKeyRow(FieldCommands(), key);
  return c ? c->action(f) : FieldEdit::kNotEditing;
}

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
  const FieldEdit result =
      Typed(key) ? TypeChar(f, static_cast<char>(textkit::KeyChar(key))) : ApplyEditKey(f, key);
  if (result == FieldEdit::kNotEditing) return result;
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
