// selection: the mark (F9), the keys and the drag that select from where the
// cursor was, and what the window and the status line need to show the
// selected bytes. The selection itself is Selection(st) in state.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantrel/state.hpp"

namespace vantrel {

// F9: sets the mark at the cursor, or clears it when one is set. An empty
// file has no byte to mark: the key beeps.
void SwitchMark(Editor& ed);
// Before a selecting movement (a Shift key, a drag): the mark goes to the
// cursor unless one is set.
void MarkAtCursor(Editor& ed);

inline bool InRange(const std::optional<ByteRange>& r, std::int64_t offset) {
  return r && offset >= r->first && offset <= r->last;
}

// The offsets selected in one of a and b but not in the other: at most two runs.
std::vector<ByteRange> SelectionChange(const std::optional<ByteRange>& a,
                                       const std::optional<ByteRange>& b);

// The count of selected bytes for the status line, in at most `room`
// characters with a blank at each end: " 432 Bytes markiert ", the bare
// number where the words do not fit, and rounded down in KB, MB, GB or TB
// (after "≈") where the digits do not either.
std::string SelectionCountText(std::int64_t count, int room);

}  // namespace vantrel
