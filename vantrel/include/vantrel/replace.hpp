// replace: search and replace (Shift+F2). A dialog asks for the bytes to look
// for and those to put in their place, in the search dialog's forms; both
// must be as long, since the file keeps its length. From the cursor on each
// hit is shown and the status line asks: J replaces it (an undo step of its
// own) and goes on, N skips it, A replaces it and all the rest (one undo
// step), Escape stops. The note at the end says how many were replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vantrel/scratch.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

void SearchAndReplace(Editor& ed);

// What a replace-all did.
struct ReplaceOutcome {
  std::int64_t count = 0;     // hits replaced
  std::int64_t lastHit = -1;  // file offset of the last one replaced
  int err = 0;                // 0; ECANCELED when progress stopped it; else the errno
};

// Every hit of pattern that begins at or after the file offset from,
// replaced by replacement (as long as pattern, not empty), left to right
// without overlaps, as one undo step (none without a hit). Typed bytes not
// yet in the file count as the file's. The file is read in the search's
// chunks; the hits of a chunk go back in one write and are kept as one
// range of the step, so the step's memory grows with the chunks that hold
// hits, not with the hits. progress is told the bytes examined after each
// chunk; false stops, and what was replaced until then stays, as the step.
ReplaceOutcome ReplaceAll(Editor& ed, std::int64_t from, std::string_view pattern,
                          std::string_view replacement, const CopyProgress& progress = {});

// "1 Stelle" and "12 Stellen".
std::string PlacesText(std::int64_t n);

}  // namespace vantrel
