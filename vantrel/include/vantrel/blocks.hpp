// blocks: the keys of the selection's bytes. Alt+C copies them (any length:
// in memory up to a limit, in a scratch file beyond it), Alt+V writes the
// copied bytes over the file from the cursor on, Alt+F fills the selection
// with a pattern typed as in the search dialog. The file keeps its length:
// what does not fit before its end is cut, and the note says how much. Each
// write is one undo step (blockwrite.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vantrel/state.hpp"

namespace vantrel {

void CopySelection(Editor& ed);
void PasteCopied(Editor& ed);
void FillSelection(Editor& ed);

// The selection inside the file, or none (with a note and a beep) when
// there is no mark or no byte.
std::optional<ByteRange> SelectedBytes(Editor& ed);
// False, with the read-only note and a beep, while the file is only viewed.
bool MayWrite(Editor& ed);

// "12345 Bytes" and "1 Byte"; the note begins with a blank, as the status
// line's notes do.
std::string BytesText(std::int64_t n);
std::string BytesNote(std::int64_t n);

}  // namespace vantrel
