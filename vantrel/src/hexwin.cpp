// hexwin: buffer, window, cursor, typed bytes and status line.
#include "vantrel/hexwin.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"
#include "textkit/text.hpp"
#include "vantrel/changes.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/history.hpp"
#include "vantrel/selection.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {
namespace {

constexpr int kPanelEdgeLeft = 183;  // left edge code of the window panel
constexpr int kWheelLines = 3;

std::string HexDigits(std::uint64_t v, int minDigits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", minDigits, static_cast<unsigned long long>(v));
  return buf;
}

std::string RightAligned(std::uint64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// Index of an offset inside the buffer; the window must lie in the buffer.
std::size_t BufferIndex(const EditorState& st, std::int64_t offset) {
  const std::int64_t i = offset - st.bufferStart;
  if (i < 0 || i >= kBufferSize)
    textkit::Fail(textkit::FailCode::kInternal, "offset outside the buffer");
  return static_cast<std::size_t>(i);
}

// Starts at 8 digits and grows until lastOffset fits: $FFFFFFFF gives 8, $100000000 gives 9. The
// limit of 16 is tested first, which keeps the shift below 64 bits.
int OffsetDigits(std::int64_t lastOffset) {
  int digits = 8;
  while (digits < 16 && lastOffset >> (4 * digits) != 0) ++digits;
  return digits;
}

void BlankLine(Editor& ed, int row, int left) {
  ed.con.WriteAt(row, 2, textkit::MakeAttr(colours::kWindowBlank), std::string(78, ' '), 0);
  if (left == 1)
    ed.con.WriteAt(row, 1, textkit::MakeAttr(colours::kWindowEdge),
                   std::string(1, static_cast<char>(kPanelEdgeLeft)), 0);
}

void DrawLine(Editor& ed, int line, int left) {
  const EditorState& st = ed.state;
  const DisplayTables& t = ed.tables;
  const int row = line + kWindowFirstRow;
  const std::int64_t lineOffset = st.windowTop + std::int64_t{kLineBytes} * line;
  if (lineOffset > st.lastOffset) {
    BlankLine(ed, row, left);
    return;
  }
  const int n =
      static_cast<int>(std::min<std::int64_t>(kLineBytes, st.lastOffset - lineOffset + 1));
  const OffsetField field = LineOffsetText(lineOffset, st.lastOffset);
  ed.con.WriteAt(row, field.column, textkit::MakeAttr(colours::kWindowOffset), field.text, 0);
  const int hexFrom = field.column + static_cast<int>(field.text.size());  // 12, or 13 at 12 digits
  std::string hex(static_cast<std::size_t>(62 - hexFrom), ' ');
  std::string chars(17, ' ');
  const std::size_t base = n > 0 ? BufferIndex(st, lineOffset) : 0;
  for (int j = 0; j < n; ++j) {
    const std::uint8_t b = st.buffer[base + static_cast<std::size_t>(j)];
    const auto at = static_cast<std::size_t>(t.hexColumn[static_cast<std::size_t>(j)] - hexFrom);
    hex.replace(at, 2, t.hexPairText[b]);
    chars[static_cast<std::size_t>(t.charColumn[static_cast<std::size_t>(j)] - 62)] =
        t.displayChar[b];
  }
  ed.con.WriteAt(row, hexFrom, textkit::MakeAttr(colours::kHexPair), hex, 0);
  ed.con.WriteAt(row, 62, textkit::MakeAttr(colours::kCharColumn), chars, 0);
  const std::optional<ByteRange> sel = Selection(st);
  if (!sel || sel->last < lineOffset || sel->first > lineOffset + n - 1) return;
  // The blanks between selected bytes of a line are marked too: one band.
  const auto j0 = static_cast<std::size_t>(std::max<std::int64_t>(sel->first - lineOffset, 0));
  const auto j1 = static_cast<std::size_t>(std::min<std::int64_t>(sel->last - lineOffset, n - 1));
  const std::uint8_t attr = textkit::MakeAttr(colours::kSelection);
  const int hexAt = t.hexColumn[j0];
  ed.con.WriteAt(row, hexAt, attr,
                 hex.substr(static_cast<std::size_t>(hexAt - hexFrom),
                            static_cast<std::size_t>(t.hexColumn[j1] + 2 - hexAt)),
                 0);
  const int charAt = t.charColumn[j0];
  ed.con.WriteAt(row, charAt, attr,
                 chars.substr(static_cast<std::size_t>(charAt - 62),
                              static_cast<std::size_t>(t.charColumn[j1] + 1 - charAt)),
                 0);
}

// The colour of a byte cell that the cursor has left: the band's where it is selected.
std::uint8_t PlainAttr(const EditorState& st, std::int64_t offset, textkit::ColourPair normal) {
  return textkit::MakeAttr(InRange(Selection(st), offset) ? colours::kSelection : normal);
}

// The byte a drag points at: the one whose hex pair or character holds the
// column, else the nearest to its left in that part of the line (the first
// one left of the first). Above or below the window it is one line past the
// edge, so that the window scrolls a line with every move there.
void DragTo(Editor& ed, const textkit::MouseEvent& m) {
  EditorState& st = ed.state;
  const DisplayTables& t = ed.tables;
  if (m.button != 1 || st.lastOffset < 0) return;
  const int line = std::clamp(m.row - kWindowFirstRow, -1, kWindowLines);
  const bool inChars = m.col >= t.charColumn[0];
  std::size_t j = 0;
  for (std::size_t k = 1; k < t.hexColumn.size(); ++k)
    if (m.col >= (inChars ? t.charColumn[k] : t.hexColumn[k])) j = k;
  MarkAtCursor(ed);
  EraseCursor(ed);
  // Past the last byte or the first the key loop's limits put it on them.
  st.cursorOffset = st.windowTop + std::int64_t{kLineBytes} * line + static_cast<std::int64_t>(j);
  st.asciiMode = inChars ? EntryMode::kCharacters : EntryMode::kHex;
  st.nibbleWeight = !inChars && m.col == t.hexColumn[j] + 1 ? Nibble::kLow : Nibble::kHigh;
}

}  // namespace

char WindowChar(std::uint8_t b) {
  const bool dot = b < 32 || b == 169 || (b >= 179 && b <= 218);
  return static_cast<char>(dot ? 250 : b);
}

void BuildHexTables(Editor& ed) {
  ed.con.PrintLine("");
  ed.con.PrintLine("HexBuild...");
  DisplayTables& t = ed.tables;
  t.hexDigitSet = "0123456789ABCDEF";
  for (int v = 0; v < 256; ++v) {
    const auto i = static_cast<std::size_t>(v);
    t.hexPairText[i] = {t.hexDigitSet[i >> 4], t.hexDigitSet[i & 15]};
    t.displayChar[i] = WindowChar(static_cast<std::uint8_t>(v));
  }
}

void InitColumns(Editor& ed) {
  ed.con.PrintLine("InitVar...");
  for (int j = 0; j < 16; ++j) {
    const auto i = static_cast<std::size_t>(j);
    // One extra column separates the halves: byte 7 is at 34 and byte 8 at 38, and their
    // characters are at 69 and 71.
    ed.tables.hexColumn[i] = j < 8 ? 3 * j + 13 : 3 * j + 14;
    ed.tables.charColumn[i] = j < 8 ? j + 62 : j + 63;
  }
}

OffsetField LineOffsetText(std::int64_t lineOffset, std::int64_t lastOffset) {
  // The width follows the last offset rather than the line's own, so that all lines of a file
  // align.
  const int digits = OffsetDigits(std::max(lastOffset, lineOffset));
  std::string text = HexDigits(static_cast<std::uint64_t>(lineOffset), digits);
  // The colon after the high half stays while it fits beside the panel edge.
  if (digits <= 9) text.insert(text.size() - 4, 1, ':');
  // Up to 11 characters end in column 11: 8 digits and the colon start at column 3, 9 digits and
  // the colon at column 2, and 11 digits without a colon at column 1.
  if (text.size() <= 11) return {12 - static_cast<int>(text.size()), text};
  return {1, text};  // 12 digits use the separator column 12 as well
}

void DrawWindow(Editor& ed) {
  EditorState& st = ed.state;
  ed.con.SetColour(colours::kWindow);
  const int left = LineOffsetText(st.windowTop, st.lastOffset).column;
  const std::int64_t n = (st.windowTop - st.paintedTop) / kLineBytes;
  int first = 0;
  int last = kWindowLines - 1;
  if (n != 0 && n > -24 && n < 24) {
    const int lines = static_cast<int>(n);
    ed.con.ScrollWindow(kWindowFirstRow, std::min(left, 3), kWindowFirstRow + kWindowLines - 1, 79,
                        lines, textkit::MakeAttr(colours::kWindowBlank));
    if (lines > 0)
      first = kWindowLines - 1 - lines;
    else
      last = -lines;
  }
  ed.con.ShowCursor(false);
  for (int line = first; line <= last; ++line) DrawLine(ed, line, left);
  MarkChangedLines(ed, first, last);
  st.paintedTop = st.windowTop;
  if (first == 0 && last == kWindowLines - 1) st.paintedSelection = Selection(st);
}

void RepaintSelection(Editor& ed) {
  EditorState& st = ed.state;
  const std::optional<ByteRange> now = Selection(st);
  if (now == st.paintedSelection) return;
  const int left = LineOffsetText(st.windowTop, st.lastOffset).column;
  const std::int64_t windowEnd = st.windowTop + kWindowBytes - 1;
  for (const ByteRange& r : SelectionChange(st.paintedSelection, now)) {
    const std::int64_t from = std::max(r.first, st.windowTop);
    const std::int64_t to = std::min(r.last, windowEnd);
    if (from > to) continue;
    const auto firstLine = static_cast<int>((from - st.windowTop) / kLineBytes);
    const auto lastLine = static_cast<int>((to - st.windowTop) / kLineBytes);
    for (int line = firstLine; line <= lastLine; ++line) DrawLine(ed, line, left);
  }
  st.paintedSelection = now;
}

void DrawCursor(Editor& ed) {
  EditorState& st = ed.state;
  const DisplayTables& t = ed.tables;
  const std::int64_t inBuffer = CursorInBuffer(st);
  if (inBuffer < 0 || inBuffer >= kBufferSize)
    textkit::Fail(textkit::FailCode::kInternal, "cursor outside the buffer");
  st.cursorByte = st.buffer[static_cast<std::size_t>(inBuffer)];
  const std::int64_t d = st.cursorOffset - st.windowTop;
  if (d < 0 || d >= kWindowBytes)
    textkit::Fail(textkit::FailCode::kInternal, "cursor outside the window");
  const auto j = static_cast<std::size_t>(d % kLineBytes);
  st.cursorRow = static_cast<int>(d / kLineBytes) + kWindowFirstRow;
  st.cursorHexColumn = t.hexColumn[j];
  st.cursorCharColumn = t.charColumn[j];
  st.cursorDrawnOffset = st.cursorOffset;
  const auto b = static_cast<std::size_t>(st.cursorByte);
  ed.con.ShowCursor(false);
  const std::uint8_t inverse = textkit::MakeAttr(colours::kCursorCell);
  ed.con.WriteAt(st.cursorRow, st.cursorHexColumn, inverse, t.hexPairText[b], 0);
  ed.con.WriteAt(st.cursorRow, st.cursorCharColumn, inverse, std::string(1, t.displayChar[b]), 0);
  int col = st.cursorCharColumn;
  if (st.asciiMode == EntryMode::kHex)
    col = st.cursorHexColumn + (st.nibbleWeight == Nibble::kHigh ? 0 : 1);
  ed.con.Locate(st.cursorRow, col);
  ed.con.ShowCursor(true);
}

void EraseCursor(Editor& ed) {
  const EditorState& st = ed.state;
  if (st.cursorRow == 0) return;
  const auto b = static_cast<std::size_t>(st.cursorByte);
  ed.con.ShowCursor(false);
  // A selected byte keeps the band's colour when the cursor leaves it.
  ed.con.WriteAt(st.cursorRow, st.cursorHexColumn,
                 PlainAttr(st, st.cursorDrawnOffset, colours::kHexPair), ed.tables.hexPairText[b],
                 0);
  ed.con.WriteAt(st.cursorRow, st.cursorCharColumn,
                 PlainAttr(st, st.cursorDrawnOffset, colours::kCharColumn),
                 std::string(1, ed.tables.displayChar[b]), 0);
  MarkChangedCursorByte(ed);
}

// Changes memory only. EnterTypedKey marks the byte for FlushBuffer, while undo, redo and leaving
// without the edits write to the file themselves.
void SetBufferByte(Editor& ed, std::int64_t offset, std::uint8_t value) {
  ed.state.buffer[BufferIndex(ed.state, offset)] = value;
}

void EnterTypedKey(Editor& ed, textkit::Key& key) {
  EditorState& st = ed.state;
  if (!textkit::IsCharKey(key)) return;
  const std::uint8_t code = textkit::KeyChar(key);
  int value = -1;
  if (st.asciiMode == EntryMode::kHex) {
    const auto m = ed.tables.hexDigitSet.find(textkit::UpperAscii(static_cast<char>(code)));
    // Keeps the other digit and sets the one under the cursor.
    if (code != 0 && m != std::string::npos)
      value = (st.cursorByte & ((17 - WeightOf(st.nibbleWeight)) * 15)) +
              WeightOf(st.nibbleWeight) * static_cast<int>(m);
  } else if (code >= 32) {
    value = code;
  }
  if (value < 0) return;
  if (st.readOnly) {
    // The key stays what it was: no other test of the loop takes it.
    ed.con.Beep();
    st.statusNote = kReadOnlyKeyNote;
    return;
  }
  const std::int64_t inBuffer = CursorInBuffer(st);
  if (inBuffer < 0 || inBuffer >= kBufferSize)
    textkit::Fail(textkit::FailCode::kInternal, "cursor outside the buffer");
  const std::int64_t offset = st.cursorOffset;
  // A byte in a hole needs a block of the disk: told now, not at the end.
  if (st.cursorOffset <= st.lastOffset && !ed.file.RoomAt(offset)) {
    ed.con.Beep();
    st.statusNote = kNoRoomKeyNote;
    return;
  }
  const std::uint8_t before = st.buffer[static_cast<std::size_t>(inBuffer)];
  const auto after = static_cast<std::uint8_t>(value);
  st.cursorByte = value;
  SetBufferByte(ed, offset, after);
  // An empty file shows a cursor on a byte it does not have: that one stays in the buffer.
  if (st.cursorOffset <= st.lastOffset) MarkTyped(st.typed, static_cast<int>(inBuffer));
  RecordEdit(ed.history, offset, before, after);
  key = textkit::keys::kRight;
}

void HighlightFound(Editor& ed) {
  EditorState& st = ed.state;
  const DisplayTables& t = ed.tables;
  const std::int64_t d = st.cursorOffset - st.windowTop;
  int row = static_cast<int>(d / kLineBytes);
  int j = static_cast<int>(d % kLineBytes);
  const std::uint8_t red = textkit::MakeAttr(colours::kSearchHit);
  for (int k = 0; k < st.foundLength && row < kWindowLines; ++k) {
    const std::int64_t at = CursorInBuffer(st) + std::int64_t{k};
    if (at < 0 || at >= kBufferSize || st.cursorOffset + k > st.lastOffset) break;
    const auto b = static_cast<std::size_t>(st.buffer[static_cast<std::size_t>(at)]);
    const auto jj = static_cast<std::size_t>(j);
    ed.con.WriteAt(row + kWindowFirstRow, t.hexColumn[jj], red, t.hexPairText[b], 0);
    ed.con.WriteAt(row + kWindowFirstRow, t.charColumn[jj], red, std::string(1, t.displayChar[b]),
                   0);
    if (++j > 15) {
      j = 0;
      ++row;
    }
  }
  st.foundLength = 0;
}

void WindowMouse(Editor& ed, const textkit::MouseEvent& m) {
  EditorState& st = ed.state;
  const DisplayTables& t = ed.tables;
  if (textkit::IsMouseDrag(m)) {
    DragTo(ed, m);
    return;
  }
  if (textkit::IsMouseWheel(m)) {
    const bool up = m.action == textkit::MouseEvent::Action::kWheelUp;
    const std::int64_t step = std::int64_t{up ? -kWheelLines : kWheelLines} * kLineBytes;
    // The window's last top is where End leaves it: the last line at the bottom.
    const std::int64_t lastTop =
        std::max<std::int64_t>(0, (st.lastOffset / kLineBytes - (kWindowLines - 1)) * kLineBytes);
    const std::int64_t top = std::clamp<std::int64_t>(st.windowTop + step, 0, lastTop);
    EraseCursor(ed);
    st.cursorOffset += step;  // limited to the file afterwards, as for Up and Down
    if (top != st.windowTop) {
      st.windowTop = top;
      st.repaintPending = true;
    }
    return;
  }
  const int line = m.row - kWindowFirstRow;
  if (m.button != 1 || line < 0 || line >= kWindowLines) return;
  for (std::size_t j = 0; j < t.hexColumn.size(); ++j) {
    const bool onHex = m.col == t.hexColumn[j] || m.col == t.hexColumn[j] + 1;
    if (!onHex && m.col != t.charColumn[j]) continue;
    const std::int64_t offset =
        st.windowTop + std::int64_t{kLineBytes} * line + static_cast<std::int64_t>(j);
    if (offset > st.lastOffset) return;  // no byte there
    EraseCursor(ed);
    st.cursorOffset = offset;
    st.asciiMode = onHex ? EntryMode::kHex : EntryMode::kCharacters;
    if (onHex) st.nibbleWeight = m.col == t.hexColumn[j] ? Nibble::kHigh : Nibble::kLow;
    return;
  }
}

void FollowCursor(Editor& ed) {
  EditorState& st = ed.state;
  if (st.windowTop + kWindowBytes - 1 < st.cursorOffset) {
    st.windowTop = (st.cursorOffset / kLineBytes - (kWindowLines - 1)) * kLineBytes;
    st.repaintPending = true;
  }
  if (st.cursorOffset < st.windowTop) {
    st.windowTop = st.cursorOffset / kLineBytes * kLineBytes;
    st.repaintPending = true;
  }
  if (st.windowTop < st.bufferStart || st.windowTop - kBufferSlack > st.bufferStart) {
    // Centre the buffer on the window, but never past the file's end.
    std::int64_t s = st.windowTop - kBufferSize / 2;
    if (s + kBufferSize - 1 > st.lastOffset) s = st.lastOffset - (kBufferSize - 1);
    if (s < 0) s = 0;
    // A buffer pinned to the file's start or end already holds that stretch:
    // writing it back and reading it again on every key would change nothing.
    if (s == st.bufferStart) return;
    MoveBuffer(ed, s);
  }
}

std::string Hex4(std::int64_t value) {
  return HexDigits(static_cast<std::uint64_t>(value) & 0xFFFF, 4);
}

std::string StatusLineText(std::int64_t cursorOffset) {
  const auto seg = static_cast<std::uint64_t>(cursorOffset) >> 16;
  const auto pos = static_cast<std::uint64_t>(cursorOffset) & 0xFFFF;
  // Past 4 GiB the segment needs more digits; they come out of the gap.
  const std::string segDec = RightAligned(seg, 5);
  const std::string segHex = HexDigits(seg, 4);
  // Keeps the line at 80 columns by giving up one blank for each extra digit. Offset $12345 shows
  // segment 1 and position 9029 with the full gap of 33; a segment of 10 decimal and 8 hex digits
  // leaves 24.
  const std::size_t gap = 33 - (segDec.size() - 5) - (segHex.size() - 4);
  std::string s = " Segment: " + segDec + " ($" + segHex + ")" + std::string(gap, ' ') +
                  "Position: " + RightAligned(pos, 5) + " ($" +
                  Hex4(static_cast<std::int64_t>(pos)) + ") ";
  return s;
}

void DrawStatusLine(Editor& ed) {
  ed.con.ShowCursor(false);
  std::string text = ed.state.statusNote;
  if (text.empty())
    text = StatusLineText(ed.state.cursorOffset);
  else
    text.resize(80, ' ');
  textkit::PrintAt(ed.con, kStatusRow, 1, colours::kStatusLine, text);
  if (!ed.state.statusNote.empty()) return;
  // In the gap between segment and position, which even 48-bit offsets leave free.
  if (ed.state.readOnly)
    textkit::PrintAt(ed.con, kStatusRow, kReadOnlyMarkColumn, colours::kReadOnlyMark,
                     kReadOnlyMark);
  if (const std::optional<ByteRange> sel = Selection(ed.state)) {
    // The gap begins after the segment's ")", which longer offsets push right.
    const int gapStart = static_cast<int>(text.find(')')) + 2;
    const int from = ed.state.readOnly
                         ? kReadOnlyMarkColumn + static_cast<int>(std::strlen(kReadOnlyMark))
                         : gapStart + 1;
    const std::string count = SelectionCountText(sel->Size(), kSelectionCountEnd - from + 1);
    const int width = static_cast<int>(count.size());
    // Where the read-only mark stands while it fits, else as far right as the gap allows.
    const int at = std::max(from, std::min(kReadOnlyMarkColumn, kSelectionCountEnd + 1 - width));
    textkit::PrintAt(ed.con, kStatusRow, at, colours::kSelection, count);
  }
}

}  // namespace vantrel
