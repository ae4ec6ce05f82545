// history: the undo history of the bytes typed in this run. Each edit is one
// 8-byte record (offset, old value, new value); the records survive buffer
// moves and searches, since they name file offsets, not buffer places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

struct Editor;

struct EditRecord {
  std::int64_t offset = 0;
  std::uint8_t before = 0;
  std::uint8_t after = 0;
  bool operator==(const EditRecord&) const = default;
};

// Records packed as offset << 16 | before << 8 | after: offsets have at most
// 48 bits (the window labels no larger file).
struct EditHistory {
  std::vector<std::uint64_t> records;
  std::size_t applied = 0;  // records[0, applied) are in effect; the rest can be redone
  bool thrownAway = false;  // the run ends without writing the buffer back
};

EditRecord RecordAt(const EditHistory& h, std::size_t i);
// A typed byte. Typing again on the byte of the last record, with nothing to
// redo, changes that record, so both digits of a byte are one step.
void RecordEdit(EditHistory& h, std::int64_t offset, std::uint8_t before, std::uint8_t after);
// The record to undo or redo next; false when there is none.
bool NextUndo(const EditHistory& h, EditRecord& out);
bool NextRedo(const EditHistory& h, EditRecord& out);

// Each byte typed in this run with its value before the run, by offset; the
// records in effect describe the way from the file's start to now, so the
// first record of an offset holds its old value.
std::vector<EditRecord> OriginalValues(const EditHistory& h);

// F5 and F6: the byte goes back to its old value (forward to its new one),
// written back like any edit, and the cursor goes to it; a beep when there
// is nothing to undo or redo. Leave RepaintPending to the caller.
void UndoEdit(Editor& ed);
void RedoEdit(Editor& ed);

// The cursor on the high digit of the byte at offset, the window centred on
// it when it lies outside, and the buffer over the window (undo, redo, F8).
void MoveToByte(Editor& ed, std::int64_t offset);

// Shift+F10 and Alt+Q: asks whether to throw away every byte typed in this
// run. Yes restores their old values in the file, writes nothing else and
// marks the run to end; No leaves everything as it was.
void LeaveWithoutEdits(Editor& ed);

}  // namespace vantrel
