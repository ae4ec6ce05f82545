// blockwrite: the large writes of paste, fill and read-in, and their undo.
// They go straight to the file, not byte by byte through the window
// buffer: what is typed is written back first (what cannot go is held), the
// old bytes are kept in the history, the new ones go in large pieces, and
// the buffer is read again after. A write that fails half way puts the old
// bytes back, so nothing is lost, and says so in German.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantrel/history.hpp"
#include "vantrel/scratch.hpp"
#include "vantrel/search.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

// Where the bytes of a large write come from.
struct BlockSource {
  int fd = -1;  // a file, from offset `at` on
  std::int64_t at = 0;
  std::string_view bytes{};  // else these bytes, repeated from the start when `repeat`
  bool repeat = false;
};

// Writes size bytes of source over the file from offset on (all of them
// inside the file) as one undo step; what names the step in the notes
// ("Einfügen"). When the old bytes cannot be kept it asks whether to go on
// without undo. False, with a note in the status line, when nothing was
// written (refused, stopped with Escape, failed and put back).
bool WriteBlock(Editor& ed, std::int64_t offset, std::int64_t size, const BlockSource& source,
                std::string_view what);

// F5 and F6 of a large step: its kept bytes and the file's change places.
// False, with a note, when the file could not take them; both stay as they
// were then.
bool SwapStep(Editor& ed, BlockStep& step);

// The bytes the user sees at [offset, offset + n): the file's, with the
// typed bytes not yet in it.
void ReadView(Editor& ed, std::int64_t offset, std::uint8_t* dest, std::size_t n);
// The same copied into the file `to` at toAt; 0 or the errno.
int CopyView(Editor& ed, std::int64_t offset, std::int64_t n, int to, std::int64_t toAt,
             const CopyProgress& progress);

// Progress of long work in the status line, after the search's delay and
// at its interval; Escape stops it (the callback answers false then).
// total is the bytes of the whole work; a part begins at base.
struct WorkProgress {
  Editor* ed = nullptr;
  std::string what;  // CP437, "Einfügen"
  std::int64_t total = 1;
  LongRun run;  // shown and stopped as every long run through the file
};
WorkProgress StartWork(Editor& ed, std::string_view what, std::int64_t total);
CopyProgress WorkPart(WorkProgress& work, std::int64_t base);

// An errno as the German reason of a note (CP437), without a full stop.
std::string ReasonText(int err);

// A note in the status line with a beep: what went wrong or was refused.
void RefusalNote(Editor& ed, std::string_view text);

}  // namespace vantrel
