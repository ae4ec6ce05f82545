// The console model: every operation changes only the cells, cursor, colours,
// palette and shapes; the device shows the result when keys are read.
#include "textkit/console.hpp"

#include <algorithm>
#include <cctype>

#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/font8.hpp"
#include "textkit/text.hpp"

namespace textkit {

std::uint8_t MakeAttr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4));
}

Cell ScreenModel::At(int page, int row, int col) const {
  return pages[static_cast<std::size_t>(page)]
              [static_cast<std::size_t>((row - 1) * kColumns + (col - 1))];
}

std::string RowText(const ScreenModel& m, int page, int row) {
  std::string out;
  for (int col = 1; col <= kColumns; ++col)
    AppendUtf8(out, Cp437ToUnicode(m.At(page, row, col).ch));
  return out;
}

std::vector<std::string> ShownText(const ScreenModel& m) {
  std::vector<std::string> rows;
  for (int r = 1; r <= m.rows; ++r) rows.push_back(RowText(m, m.shownPage, r));
  return rows;
}

int PictureRows(const ScreenModel& m) {
  int last = 0;
  for (int r = 1; r <= m.rows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell cell = m.At(m.shownPage, r, c);
      const bool blank =
          (cell.ch == 32 || cell.ch == 0 || cell.ch == 255) && AttrBg(cell.attr) == 0;
      if (!blank) {
        last = r;
        break;
      }
    }
  }
  return std::max(last, std::min(m.cursorRow - 1, m.rows));
}

Console::Console(std::unique_ptr<Device> device, std::vector<std::string> args)
    : device_(std::move(device)), args_(std::move(args)) {
  model_.rows = 25;
  for (auto& p : model_.pages) p.assign(static_cast<std::size_t>(model_.rows * kColumns), Cell{});
  model_.shapes = RomFont8();
}

Console::~Console() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; the terminal is restored by the device's own guards.
  }
}

void Console::Finish() {
  if (finished_) return;
  finished_ = true;
  device_->Finish(model_);
}

std::vector<Cell>& Console::Page(int page) {
  if (page < 0 || page > 1) Fail(FailCode::kInvalidArgument, "page " + std::to_string(page));
  return model_.pages[static_cast<std::size_t>(page)];
}

void Console::RequireScreen() {
  if (!model_.fullScreen) device_->RequireScreen();
}

void Console::EnsureFullScreen() {
  if (model_.fullScreen) return;
  device_->RequireScreen();
  model_.fullScreen = true;
  device_->Start(model_);
}

void Console::SetTextRows(int n) {
  if (n != 25 && n != 43 && n != 50) Fail(FailCode::kInvalidArgument, "rows " + std::to_string(n));
  model_.rows = n;
  for (auto& p : model_.pages)
    p.assign(static_cast<std::size_t>(n * kColumns), Cell{32, MakeAttr(model_.fg, model_.bg)});
  model_.cursorRow = 1;
  model_.cursorCol = 1;
  model_.drawPage = 0;
  model_.shownPage = 0;
  model_.graphics = false;
  LoadRomFont8();
  model_.palette = kDefaultPalette;
  EnsureFullScreen();
}

int Console::GetTextRows() { return model_.fullScreen ? model_.rows : device_->TerminalRows(); }

int Console::GetVideoMode() { return device_->HasColour() ? 3 : 7; }

bool Console::CanShowRows(int n) { return device_->CanShowRows(n); }

void Console::SetGraphicsMode(int colours) {
  if (colours != 4 && colours != 256) Fail(FailCode::kInvalidArgument, "graphics colours");
  EnsureFullScreen();
  for (auto& p : model_.pages) std::fill(p.begin(), p.end(), Cell{32, MakeAttr(7, 0)});
  model_.graphics = true;
}

void Console::SetTextMode() {
  EnsureFullScreen();
  model_.graphics = false;
  for (auto& p : model_.pages) std::fill(p.begin(), p.end(), Cell{32, MakeAttr(7, 0)});
  model_.drawPage = 0;
  model_.shownPage = 0;
  model_.cursorRow = 1;
  model_.cursorCol = 1;
  LoadRomFont8();
  model_.palette = kDefaultPalette;
}

void Console::SetColour(int fg, int bg) {
  model_.fg = fg & 0x0F;
  model_.bg = bg & 0x07;
}

void Console::SetBorder(int colour) { model_.border = colour & 0x0F; }

void Console::Locate(int row, int col) {
  if (row < 1 || row > model_.rows || col < 1 || col > kColumns)
    Fail(FailCode::kInvalidArgument, "locate " + std::to_string(row) + "," + std::to_string(col));
  model_.cursorRow = row;
  model_.cursorCol = col;
}

std::pair<int, int> Console::GetCursor() const { return {model_.cursorRow, model_.cursorCol}; }

void Console::ShowCursor(bool on, int first, int last) {
  model_.cursorVisible = on;
  if (first >= 0) model_.cursorFirst = first;
  if (last >= 0) model_.cursorLast = last;
}

void Console::PutChar(std::uint8_t ch) {
  auto& page = Page(model_.drawPage);
  page[static_cast<std::size_t>((model_.cursorRow - 1) * kColumns + model_.cursorCol - 1)] =
      Cell{ch, MakeAttr(model_.fg, model_.bg)};
  if (++model_.cursorCol > kColumns) {
    model_.cursorCol = 1;
    if (++model_.cursorRow > model_.rows) {
      ScrollWindow(1, 1, model_.rows, kColumns, 1, MakeAttr(model_.fg, model_.bg));
      model_.cursorRow = model_.rows;
    }
  }
}

void Console::Print(std::string_view text) {
  if (!model_.fullScreen) {
    device_->Plain(text, MakeAttr(model_.fg, model_.bg), false);
    return;
  }
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Console::PrintLine(std::string_view text) {
  if (!model_.fullScreen) {
    device_->Plain(text, MakeAttr(model_.fg, model_.bg), true);
    return;
  }
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  model_.cursorCol = 1;
  if (++model_.cursorRow > model_.rows) {
    ScrollWindow(1, 1, model_.rows, kColumns, 1, MakeAttr(model_.fg, model_.bg));
    model_.cursorRow = model_.rows;
  }
}

void Console::Clear() {
  auto& page = Page(model_.drawPage);
  std::fill(page.begin(), page.end(), Cell{32, MakeAttr(model_.fg, model_.bg)});
  model_.cursorRow = 1;
  model_.cursorCol = 1;
}

std::uint8_t Console::ReadCell(int row, int col) {
  if (row < 1 || row > GetTextRows() || col < 1 || col > kColumns)
    Fail(FailCode::kInvalidArgument,
         "read cell " + std::to_string(row) + "," + std::to_string(col));
  if (!model_.fullScreen) return 32;
  return model_.At(model_.shownPage, row, col).ch;
}

void Console::WriteAt(int row, int col, std::uint8_t attr, std::string_view text, int page) {
  auto& cells = Page(page);
  if (row < 1 || row > model_.rows || col < 1 || col > kColumns)
    Fail(FailCode::kInvalidArgument, "write position");
  std::size_t at = static_cast<std::size_t>((row - 1) * kColumns + col - 1);
  for (char c : text) {
    if (at >= cells.size()) break;  // never beyond the last cell, never scrolling
    cells[at++] = Cell{static_cast<std::uint8_t>(c), attr};
  }
}

void Console::WriteCellAtCursor(std::uint8_t ch, std::uint8_t attr, int page) {
  auto& cells = Page(page);
  cells[static_cast<std::size_t>((model_.cursorRow - 1) * kColumns + model_.cursorCol - 1)] =
      Cell{ch, attr};
}

void Console::WriteCells(int row, int col, const std::uint8_t* cells, int count, int page) {
  auto& dest = Page(page);
  if (row < 1 || row > model_.rows || col < 1 || col > kColumns || count < 0)
    Fail(FailCode::kInvalidArgument, "write cells");
  std::size_t at = static_cast<std::size_t>((row - 1) * kColumns + col - 1);
  for (int i = 0; i < count && at < dest.size(); ++i, ++at)
    dest[at] = Cell{cells[2 * i], cells[2 * i + 1]};
}

void Console::ScrollWindow(int top, int left, int bottom, int right, int lines, std::uint8_t attr) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, model_.rows);
  right = std::min(right, kColumns);
  if (top > bottom || left > right || lines == 0) return;
  auto& page = Page(model_.drawPage);
  const int height = bottom - top + 1;
  const int n = std::min(lines < 0 ? -lines : lines, height);
  auto cell = [&](int r, int c) -> Cell& {
    return page[static_cast<std::size_t>((r - 1) * kColumns + c - 1)];
  };
  if (lines > 0) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        cell(r, c) = r + n <= bottom ? cell(r + n, c) : Cell{32, attr};
  } else {
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c)
        cell(r, c) = r - n >= top ? cell(r - n, c) : Cell{32, attr};
  }
}

void Console::SetPages(int drawn, int shown) {
  Page(drawn);
  Page(shown);
  model_.drawPage = drawn;
  model_.shownPage = shown;
}

void Console::LoadRomFont8() {
  model_.shapes = RomFont8();
  model_.romFont = true;
}

void Console::LoadCharShapes(const std::uint8_t* bytes, int first, int count, int height) {
  if (height != 8 || first < 0 || count < 0 || first + count > 256)
    Fail(FailCode::kInvalidArgument, "char shapes");
  std::copy(bytes, bytes + count * 8, model_.shapes.begin() + first * 8);
  model_.romFont = false;
}

void Console::SetGlyphSubstitutes(GlyphSubstitutes table) { model_.substitutes = std::move(table); }

void Console::SetPalette(int attr, int colour) {
  if (attr < 0 || attr > 15 || colour < 0 || colour > 63)
    Fail(FailCode::kInvalidArgument, "palette");
  model_.palette[static_cast<std::size_t>(attr)] = static_cast<std::uint8_t>(colour);
}

void Console::ResetPalette() { model_.palette = kDefaultPalette; }

Key Console::ReadKeyNoWait() { return device_->ReadKey(model_, false); }

Key Console::WaitKey() { return device_->ReadKey(model_, true); }

Key Console::WaitKeyFor(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return device_->ReadKey(model_, false);
  const auto ms = std::min<std::chrono::milliseconds::rep>(limit.count(), 1 << 30);
  return device_->ReadKeyWithin(model_, static_cast<int>(ms));
}

void Console::Beep() { device_->Beep(); }

void Console::Present() {
  if (model_.fullScreen) device_->Present(model_);
}

void Console::PrinterWriteLine(std::string_view cp437) { device_->PrinterLine(cp437); }

void Console::PrinterFormFeed() { device_->PrinterFormFeed(); }

int Console::RunCommand(const std::string& program, const std::vector<std::string>& args) {
  return device_->RunCommand(model_, program, args);
}

std::string Console::CommandLine() const {
  std::string line;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (i) line += ' ';
    line += args_[i];
  }
  return UpperAscii(line);
}

std::string Console::Today() { return device_->Today(); }

}  // namespace textkit
