// changes: what changed against the backup made at start. F8 goes to the
// next byte that differs from it, Shift+F8 to the previous one, and while
// the marking is on the changed bytes in view have a colour of their own.
// Typed bytes not yet written count as the file's; the backup is only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textkit/cp437text.hpp"

namespace vantrel {

using namespace textkit::literals;

struct Editor;

// Why there is no backup to compare with (or that there is one).
enum class BackupState {
  kMade,
  kFailed,     // a copy error, a directory that cannot be written, ...
  kNoRoom,     // not enough free space
  kSkipped,    // Escape during the copy
  kNameInUse,  // a locked file or something that is no file at the backup name
  kSelf,       // the backup name is the file's own
  kViewOnly,   // the file is open for viewing only
  kDevice,     // a block device: no copy of a whole disk beside it
};

struct ChangesState {
  bool shown = false;  // the marking is on (after F8 or Shift+F8, until it goes off)
  // Where the last F8 or Shift+F8 found nothing more: a second one there
  // switches the marking off.
  std::optional<std::int64_t> dryAt;
  std::vector<std::uint8_t> chunks;  // the scan's two chunks, kept between scans
};

// F8 and Shift+F8: the cursor to the next (previous) byte that differs from
// the backup, the marking on. Nothing more that way: a note, and a second
// press at that place switches the marking off. No backup: a note why.
void NextChange(Editor& ed);
void PreviousChange(Editor& ed);
// Alt+D: the marking on or off, the cursor where it is.
void SwitchChangeMarks(Editor& ed);

// Marks the changed bytes of window lines first to last (while the marking
// is on); the lines must have been drawn from the buffer.
void MarkChangedLines(Editor& ed, int first, int last);
// The same for the byte under the drawn cursor, after it was drawn plainly.
void MarkChangedCursorByte(Editor& ed);

// The status note for F8 without a backup, by the reason.
std::string NoBackupNote(BackupState why);
// The status line while a long scan runs.
std::string ChangeScanProgressText(int percent);

inline constexpr std::string_view kNoNextChangeNote =
    " Keine Änderung mehr nach dem Cursor. F8 hier noch einmal: Markierung aus."_cp;
inline constexpr std::string_view kNoPreviousChangeNote =
    " Keine Änderung vor dem Cursor. Shift+F8 hier noch einmal: Markierung aus."_cp;
inline constexpr std::string_view kChangeMarksOffNote =
    " Markierung der Änderungen aus (F8, Shift+F8 oder Alt+D: wieder an)."_cp;
inline constexpr std::string_view kChangeScanCancelledNote =
    " Vergleich abgebrochen: Cursor und Fenster sind, wo sie waren."_cp;

}  // namespace vantrel
