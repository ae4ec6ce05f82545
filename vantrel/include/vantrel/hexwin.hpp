// hexwin: the file buffer, the 27-line hex window drawn from it, the cursor,
// the overwriting of bytes, the search-hit marking and the status line.
// Typed bytes live in the buffer until they are written back (writeback.hpp).
#pragma once

#include <cstdint>
#include <string>

#include "textkit/cp437text.hpp"
#include "textkit/mouse.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

using namespace textkit::literals;

// The character the window shows for a byte: a dot for the control codes
// and the codes the program font redefines, else the byte's own glyph.
char WindowChar(std::uint8_t b);
// Prints "HexBuild..." and fills the hex and character tables.
void BuildHexTables(Editor& ed);
// Prints "InitVar..." and fills the screen columns of the 16 bytes of a line.
void InitColumns(Editor& ed);

// Draws the window lines that are due: all, or those a scroll brought in.
// Selected bytes show in their own colour in both columns.
void DrawWindow(Editor& ed);
// Repaints the window lines whose selected bytes changed since the window
// last showed the selection.
void RepaintSelection(Editor& ed);
void DrawCursor(Editor& ed);
void EraseCursor(Editor& ed);
// Sets the byte at a file offset inside the buffer: the one way every typed,
// undone, redone or restored byte gets there.
void SetBufferByte(Editor& ed, std::int64_t offset, std::uint8_t value);
// Applies a one-byte key to the cursor byte; a key that changed the byte
// becomes Right, so that the key loop moves on. While viewing only, a key
// that would change it beeps and leaves a note instead, and so does a byte
// in a hole of the file when the disk has no room left for it.
void EnterTypedKey(Editor& ed, textkit::Key& key);
void HighlightFound(Editor& ed);
// A mouse event on the main screen: a click on a byte's hex digit or its
// character puts the cursor there (in that column's entry mode); the wheel
// moves window and cursor by three lines, as far as the file goes. A drag
// with the left button selects: the mark goes where the cursor was (unless
// one is set) and the cursor to the byte under the pointer.
void WindowMouse(Editor& ed, const textkit::MouseEvent& m);
// Keeps the window on the cursor and the buffer on the window.
void FollowCursor(Editor& ed);
// Row 43: segment and position of the cursor (with the read-only mark while
// viewing only, and the count of selected bytes), or the status note while
// one is set.
void DrawStatusLine(Editor& ed);
inline constexpr const char* kReadOnlyMark = " Nur lesen ";
inline constexpr int kReadOnlyMarkColumn = 35;
inline constexpr int kSelectionCountEnd = 56;  // the last column before "Position:"
inline constexpr std::string_view kNoRoomKeyNote =
    " Platte voll: kein Platz für ein Byte in diesem Loch der Datei; nicht getippt."_cp;
inline constexpr std::string_view kReadOnlyKeyNote =
    " Nur lesen: die Datei wird nicht geändert, Tasten überschreiben nichts."_cp;

// The low 16 bits of value as four upper-case hex digits.
std::string Hex4(std::int64_t value);

// The offset of a window line as shown, and the column where it starts. Up to
// 8 hex digits: "0001:A3F0" in columns 3-11; files that need more digits
// widen the field to the left, so no offset is ever cut.
struct OffsetField {
  int column = 3;    // 1-based first column
  std::string text;  // ASCII
};
OffsetField LineOffsetText(std::int64_t lineOffset, std::int64_t lastOffset);
// The largest last offset whose lines the window can label (12 hex digits).
inline constexpr std::int64_t kMaxShownOffset = (std::int64_t{1} << 48) - 1;

// The 80 characters of the status line for a cursor offset.
std::string StatusLineText(std::int64_t cursorOffset);

}  // namespace vantrel
