// regionfile: the selection written to a file (Alt+W) and a file read in
// over the bytes from the cursor on (Alt+R), each through a name field. The
// names are opened as the browser's output files are: only a regular file
// of one name or nothing, never through a link, never waiting on a FIFO; an
// existing file is replaced only when the user says so, and never the
// edited file or its backup. A read-in is cut at the file's end and is one
// undo step.
#pragma once

#include "vantrel/state.hpp"

namespace vantrel {

void WriteRegion(Editor& ed);
void ReadRegion(Editor& ed);

}  // namespace vantrel
