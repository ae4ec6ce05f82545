// history: the undo history of this run. Each typed byte is one 8-byte
// record (offset, old value, new value); a paste, a fill or a read-in is one
// large step of byte ranges, whose kept bytes lie in memory when they are
// few and in an unnamed scratch file otherwise, so memory stays flat. The
// entries survive buffer moves and searches, since they name file offsets,
// not buffer places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textkit/fileio.hpp"
#include "vantrel/scratch.hpp"

namespace vantrel {

struct Editor;

struct EditRecord {
  std::int64_t offset = 0;
  std::uint8_t before = 0;
  std::uint8_t after = 0;
  bool operator==(const EditRecord&) const = default;
};

// One range of a large step and the bytes kept for it: the old bytes while
// the step is in effect, the new ones while it is undone. Undo and redo swap
// them with the file's, so no step needs room for both.
struct StepRange {
  std::int64_t offset = 0;  // in the edited file
  std::int64_t size = 0;
  std::int64_t stored = -1;         // where the kept bytes lie in the store; -1: in bytes
  std::vector<std::uint8_t> bytes;  // the kept bytes of a small range
};

// One undo step of any number of ranges that do not overlap: a paste, a
// fill, a read-in, or the many hits of a replacement.
struct BlockStep {
  std::size_t entry = 0;  // its place among the records, whose value there is unused
  std::vector<StepRange> ranges;
  std::int64_t Bytes() const;
};

// A step keeps up to this many bytes in memory; the rest goes into the store.
inline constexpr std::int64_t kStepBytesInMemory = 64 * 1024;

// Records packed as offset << 16 | before << 8 | after: offsets have at most
// 48 bits (the window labels no larger file).
struct EditHistory {
  std::vector<std::uint64_t> records;
  std::size_t applied = 0;       // records[0, applied) are in effect; the rest can be redone
  bool thrownAway = false;       // the run ends without writing the buffer back
  std::vector<BlockStep> steps;  // the large steps, by entry
  textkit::UniqueFd store;       // the scratch file of kept bytes, made at the first need
  std::int64_t storeEnd = 0;     // bytes of the store in use
  std::string storeDir;          // where the store is made; empty: $TMPDIR, else /tmp
};

EditRecord RecordAt(const EditHistory& h, std::size_t i);
// A typed byte. Typing again on the byte of the last record, with nothing to
// redo, changes that record, so both digits of a byte are one step.
void RecordEdit(EditHistory& h, std::int64_t offset, std::uint8_t before, std::uint8_t after);
// The record to undo or redo next; false when there is none.
bool NextUndo(const EditHistory& h, EditRecord& out);
bool NextRedo(const EditHistory& h, EditRecord& out);

// Before the ranges of a new step are kept: what could be redone ends here,
// so that its store room is free for them.
void BeginStep(EditHistory& h);
// Keeps what the file shows at [offset, offset + n) before a step writes
// there, as the step's next range: from memory, or copied from a file range
// (fd at `at`) without passing through memory. 0, or the errno of the store
// (ECANCELED when progress stopped the copy).
int KeepOld(EditHistory& h, BlockStep& step, std::int64_t offset, const std::uint8_t* old,
            std::size_t n);
int KeepOldFrom(EditHistory& h, BlockStep& step, std::int64_t offset, int fd, std::int64_t at,
                std::int64_t n, const CopyProgress& progress = {});
// Sets the kept byte at a file offset inside one of the step's ranges: a
// typed byte not yet in the file is what the user saw there. 0 or the errno.
int PatchKept(EditHistory& h, BlockStep& step, std::int64_t offset, std::uint8_t value);
// The store room of a step that is not recorded after all.
void DropStep(EditHistory& h, const BlockStep& step);
// The step's last range taken off again, with its store room: its write
// did not happen after all.
void DropLastRange(EditHistory& h, BlockStep& step);
// The step as the next entry; what could be redone ends.
void RecordStep(EditHistory& h, BlockStep step);
// The large step at an entry, or null when the entry is a typed byte.
BlockStep* StepAt(EditHistory& h, std::size_t entry);
// The kept bytes of a range at [from, from + n) of it, and the other way.
int ReadKept(const EditHistory& h, const StepRange& r, std::int64_t from, std::uint8_t* dest,
             std::size_t n);
int WriteKept(EditHistory& h, StepRange& r, std::int64_t from, const std::uint8_t* src,
              std::size_t n);

// Each byte typed in this run with its value before the run, by offset; the
// records in effect describe the way from the file's start to now, so the
// first record of an offset holds its old value.
std::vector<EditRecord> OriginalValues(const EditHistory& h);

// F5 and F6: the byte goes back to its old value (forward to its new one),
// written back like any edit, and the cursor goes to it; a large step goes
// back (forward) whole, straight in the file. A beep when there is nothing
// to undo or redo. Leave RepaintPending to the caller.
void UndoEdit(Editor& ed);
void RedoEdit(Editor& ed);

// The cursor on the high digit of the byte at offset, the window centred on
// it when it lies outside, and the buffer over the window (undo, redo, F8).
void MoveToByte(Editor& ed, std::int64_t offset);

// Shift+F10 and Alt+Q: asks whether to throw away every change of this
// run. Yes restores the old values in the file, writes nothing else and
// marks the run to end; No leaves everything as it was.
void LeaveWithoutEdits(Editor& ed);

}  // namespace vantrel
