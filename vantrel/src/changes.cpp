// changes: F8 and Shift+F8 against the backup, and the marking of the
// changed bytes in view.
#include "vantrel/changes.hpp"

#include <array>

#include "textkit/mprint.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/diffscan.hpp"
#include "vantrel/history.hpp"
#include "vantrel/search.hpp"
#include "vantrel/state.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {
namespace {

// The byte at offset (in the window) in the colour of a changed byte.
void PaintChanged(Editor& ed, std::int64_t offset, std::uint8_t b) {
  const EditorState& st = ed.state;
  const std::int64_t d = offset - st.windowTop;
  const int row = static_cast<int>(d / kLineBytes) + kWindowFirstRow;
  const auto j = static_cast<std::size_t>(d % kLineBytes);
  const std::uint8_t attr = textkit::MakeAttr(colours::kChangedByte);
  ed.con.WriteAt(row, ed.tables.hexColumn[j], attr, ed.tables.hexPairText[b], 0);
  ed.con.WriteAt(row, ed.tables.charColumn[j], attr, std::string(1, ed.tables.displayChar[b]), 0);
}

void MarksOff(Editor& ed) {
  ed.changes.shown = false;
  ed.changes.dryAt.reset();
  ed.state.repaintPending = true;
  ed.state.statusNote = kChangeMarksOffNote;
}

void GoToChange(Editor& ed, bool backward) {
  EditorState& st = ed.state;
  ChangesState& ch = ed.changes;
  if (!ed.backup) {
    st.statusNote = NoBackupNote(ed.backupState);
    return;
  }
  if (ch.shown && ch.dryAt == st.cursorOffset) {
    MarksOff(ed);
    return;
  }
  ch.dryAt.reset();
  if (!ch.shown) st.repaintPending = true;
  ch.shown = true;
  const HeldBytes unwritten = UnwrittenBytes(ed);
  const std::int64_t from = backward ? st.cursorOffset - 1 : st.cursorOffset + 1;
  const std::int64_t rest = backward ? from + 1 : ed.file.Length() - from;
  LongRun run;
  DiffScan scan;
  scan.file = &ed.file;
  scan.backup = ed.backup.get();
  scan.unwritten = &unwritten;
  scan.scratch = &ch.chunks;
  scan.progress = [&](std::int64_t reached) {
    return LongRunGoesOn(ed, run, backward ? from - reached : reached - from, rest,
                         ChangeScanProgressText);
  };
  const std::int64_t at = backward ? PreviousDifference(scan, from) : NextDifference(scan, from);
  if (at == kDiffCancelled) {
    st.statusNote = kChangeScanCancelledNote;
  } else if (at == kNoDifference) {
    ch.dryAt = st.cursorOffset;
    st.statusNote = backward ? kNoPreviousChangeNote : kNoNextChangeNote;
  } else {
    MoveToByte(ed, at);
  }
}

}  // namespace

void NextChange(Editor& ed) { GoToChange(ed, false); }

void PreviousChange(Editor& ed) { GoToChange(ed, true); }

void SwitchChangeMarks(Editor& ed) {
  if (!ed.backup) {
    ed.state.statusNote = NoBackupNote(ed.backupState);
  } else if (ed.changes.shown) {
    MarksOff(ed);
  } else {
    ed.changes.shown = true;
    ed.state.repaintPending = true;
  }
}

void MarkChangedLines(Editor& ed, int first, int last) {
  if (!ed.changes.shown || !ed.backup) return;
  const EditorState& st = ed.state;
  const std::int64_t from = st.windowTop + std::int64_t{kLineBytes} * first;
  const std::int64_t to =
      std::min(st.windowTop + std::int64_t{kLineBytes} * (last + 1), st.lastOffset + 1);
  if (to <= from) return;
  const auto n = static_cast<std::size_t>(to - from);
  std::array<std::uint8_t, kWindowBytes> theirs{};
  const std::size_t had = ReadBackupAt(ed.backup.get(), from, theirs.data(), n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t offset = from + static_cast<std::int64_t>(i);
    const std::uint8_t mine = st.buffer[static_cast<std::size_t>(offset - st.bufferStart)];
    if (i >= had || theirs[i] != mine) PaintChanged(ed, offset, mine);
  }
}

void MarkChangedCursorByte(Editor& ed) {
  const EditorState& st = ed.state;
  if (!ed.changes.shown || !ed.backup || st.cursorRow == 0) return;
  // The cell the cursor was drawn on, in the window it was drawn in.
  const auto& columns = ed.tables.hexColumn;
  const auto j = std::find(columns.begin(), columns.end(), st.cursorHexColumn) - columns.begin();
  const std::int64_t offset =
      st.windowTop + std::int64_t{kLineBytes} * (st.cursorRow - kWindowFirstRow) + j;
  if (offset > st.lastOffset) return;
  std::uint8_t theirs = 0;
  const auto mine = static_cast<std::uint8_t>(st.cursorByte);
  if (ReadBackupAt(ed.backup.get(), offset, &theirs, 1) == 0 || theirs != mine)
    PaintChanged(ed, offset, mine);
}

std::string NoBackupNote(BackupState why) {
  std::string_view note =
      " F8: beim Start ließ sich kein Backup anlegen (Fehler beim Dateizugriff)."_cp;
  switch (why) {
    case BackupState::kViewOnly:
      note = " F8: nur zum Ansehen geöffnet, also ohne Backup: nichts zum Vergleichen."_cp;
      break;
    case BackupState::kDevice:
      note = " F8: ein Gerät hat kein Backup; zum Vergleichen eine Image-Datei bearbeiten."_cp;
      break;
    case BackupState::kSkipped:
      note = " F8: das Backup wurde beim Start mit Esc übersprungen: kein Vergleich."_cp;
      break;
    case BackupState::kNoRoom:
      note = " F8: beim Start war kein Platz für ein Backup: nichts zum Vergleichen."_cp;
      break;
    case BackupState::kNameInUse:
      note = " F8: kein Backup, sein Name war gesperrt oder von etwas anderem belegt."_cp;
      break;
    case BackupState::kSelf:
      note = " F8: kein Backup, die Datei selbst trägt den Namen ihres Backups."_cp;
      break;
    case BackupState::kFailed:
    case BackupState::kMade:
      break;
  }
  return std::string(note);
}

std::string ChangeScanProgressText(int percent) {
  std::string s = " Vergleich mit dem Backup: " + std::to_string(percent) + " % ... Esc bricht ab";
  s.resize(80, ' ');
  return s;
}

}  // namespace vantrel
