// The headless console read back.
#include "screenread.hpp"

namespace kvtest {

textkit::Key Click(int row, int col, int button, int clicks) {
  return textkit::MouseKey({.button = button, .row = row, .col = col, .clicks = clicks});
}

textkit::Key Wheel(textkit::MouseEvent::Action a, int row, int col) {
  return textkit::MouseKey({.action = a, .button = 0, .row = row, .col = col});
}

textkit::Key Drag(int row, int col, int button) {
  return textkit::MouseKey(
      {.action = textkit::MouseEvent::Action::kDrag, .button = button, .row = row, .col = col});
}

textkit::Cell CellAt(const textkit::ScreenModel& m, int row, int col) {
  return m.At(m.shownPage, row, col);
}

std::uint8_t CharAt(const textkit::ScreenModel& m, int row, int col) {
  return CellAt(m, row, col).ch;
}

std::uint8_t AttrAt(const textkit::ScreenModel& m, int row, int col) {
  return CellAt(m, row, col).attr;
}

std::string Cells(const textkit::ScreenModel& m, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(CharAt(m, row, c)));
  return out;
}

std::string Cells(const textkit::Snapshot& s, int row, int col, int len) {
  return Cells(s.model, row, col, len);
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace kvtest
