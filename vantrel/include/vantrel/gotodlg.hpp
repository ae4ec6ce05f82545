// gotodlg: F4's go-to field in a small box. It offers the last text typed, so
// F4 then Enter repeats a jump (and walks on with a relative one); a bad
// offset gets its message on the status line and the field again.
#pragma once

#include "vantrel/jump.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

void GoToDialog(Editor& ed);

// Moves the cursor to a target and centres its line as a search hit does;
// a target that had to be moved into the file leaves its note on the status
// line. Leaves RepaintPending to the caller.
void JumpTo(Editor& ed, const JumpTarget& target);

}  // namespace vantrel
