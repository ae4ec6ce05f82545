// writeback: what goes back to the edited file. The buffer is read from the
// file and its typed bytes written back: at every buffer move, before a
// search, before a suspend and at the end. Only typed bytes that differ from
// what the file holds are written, so a byte typed and undone is not. A
// typed byte that cannot be written is never dropped: after a full disk the
// user may free space and try again or go on (the byte is held and tried
// again later); a deleted or replaced file, a write error or a refused retry
// at the end put every byte not written into the rescue list.
#pragma once

#include <cstdint>

#include "vantrel/fatal.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

// Reads the buffer from file offset start (fewer bytes at the file's end);
// held bytes in its stretch come back into it as typed bytes. The typed
// bytes of the old buffer must have been written back or held.
void LoadBuffer(Editor& ed, std::int64_t start);

// Writes back the typed bytes of the buffer that differ from the file, and
// nothing when there are none. On a full disk the user chooses: try again,
// or go on with the bytes still typed in the buffer. A file deleted or
// replaced meanwhile, or another write error, fails with
// kErrorBytesUnwritten; a changed length writes what still lies inside and
// fails with kErrorLengthChanged (ed.lengthChange says how).
void FlushBuffer(Editor& ed);
// The buffer moves to start: its typed bytes written back (those that
// cannot go are held), then the new stretch read.
void MoveBuffer(Editor& ed, std::int64_t start);
// The end of an editing run: the buffer's typed bytes and every held byte
// written. On a full disk the user may try again; giving up fails with
// kErrorBytesUnwritten, like every other failure to write.
void FlushAtEnd(Editor& ed);
// Before a suspend: writes what can go, without asking and without a
// failure; what cannot go stays typed and is told at the next write-back.
void FlushQuietly(Editor& ed);

// Before a write that goes straight to the file: the buffer's typed bytes
// written back (those that cannot go are held, so the buffer can be read
// again afterwards), the name and the length checked as for a write-back.
void PrepareDirectWrite(Editor& ed);

// Every typed byte that is not in the file: the buffer's and the held ones.
HeldBytes UnwrittenBytes(const Editor& ed);
// The reason as one German sentence (CP437), for the screen and the list.
std::string WriteTroubleText(const WriteFailure& f);

}  // namespace vantrel
