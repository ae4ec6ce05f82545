// blocks: copy, paste and fill.
#include "vantrel/blocks.hpp"

#include <algorithm>

#include "textkit/cp437text.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/scratch.hpp"
#include "vantrel/searchdlg.hpp"

namespace vantrel {

using namespace textkit::literals;

std::string BytesText(std::int64_t n) { return std::to_string(n) + (n == 1 ? " Byte" : " Bytes"); }

std::string BytesNote(std::int64_t n) {
  // Appended, not " " + text: GCC 12 at -O3 misreads that insert as overlapping.
  std::string note(" ");
  note += BytesText(n);
  return note;
}

std::optional<ByteRange> SelectedBytes(Editor& ed) {
  const std::optional<ByteRange> sel = Selection(ed.state);
  if (!sel || sel->first > ed.state.lastOffset) {
    RefusalNote(ed, "Keine Auswahl: F9 setzt die Marke, der Cursor ist das andere Ende.");
    return std::nullopt;
  }
  return ByteRange{sel->first, std::min(sel->last, ed.state.lastOffset)};
}

bool MayWrite(Editor& ed) {
  if (!ed.state.readOnly) return true;
  ed.con.Beep();
  ed.state.statusNote = kReadOnlyKeyNote;
  return false;
}

void CopySelection(Editor& ed) {
  const std::optional<ByteRange> sel = SelectedBytes(ed);
  if (!sel) return;
  const std::int64_t n = sel->Size();
  Clipboard copy;
  copy.size = n;
  if (n <= ed.settings.clipboardInMemory) {
    copy.bytes.resize(static_cast<std::size_t>(n));
    ReadView(ed, sel->first, copy.bytes.data(), copy.bytes.size());
  } else {
    int err = 0;
    copy.file = OpenScratch(ed.settings.scratchDir, err);
    WorkProgress work = StartWork(ed, "Kopieren", n);
    if (copy.file) err = CopyView(ed, sel->first, n, copy.file.get(), 0, WorkPart(work, 0));
    if (err != 0) {
      // The bytes copied before stay copied.
      RefusalNote(ed, "Nicht kopiert (" + ReasonText(err) + ", in " +
                          ScratchDirectory(ed.settings.scratchDir) + ").");
      return;
    }
  }
  ed.clipboard = std::move(copy);
  ed.state.statusNote = BytesNote(n) + " kopiert; Alt+V schreibt sie ab dem Cursor.";
}

void PasteCopied(Editor& ed) {
  if (!MayWrite(ed)) return;
  const Clipboard& clip = ed.clipboard;
  if (clip.size == 0) {
    RefusalNote(ed, "Nichts kopiert: Alt+C kopiert die Auswahl.");
    return;
  }
  const std::int64_t at = ed.state.cursorOffset;
  const std::int64_t fits = std::min(clip.size, ed.state.lastOffset - at + 1);
  if (fits <= 0) {
    RefusalNote(ed, "Die Datei ist leer: nichts eingefügt."_cp);
    return;
  }
  BlockSource src;
  if (clip.file) {
    src.fd = clip.file.get();
  } else {
    src.bytes = {reinterpret_cast<const char*>(clip.bytes.data()), clip.bytes.size()};
  }
  if (!WriteBlock(ed, at, fits, src, "Einfügen"_cp)) return;
  std::string note = BytesNote(fits) + std::string(" eingefügt"_cp);
  if (fits < clip.size)
    note += "; " + BytesText(clip.size - fits) +
            std::string(" am Dateiende abgeschnitten (die Länge bleibt)"_cp);
  ed.state.statusNote = note + ".";
}

void FillSelection(Editor& ed) {
  if (!MayWrite(ed)) return;
  const std::optional<ByteRange> sel = SelectedBytes(ed);
  if (!sel) return;
  std::string pattern;
  const bool confirmed = ValueDialog(ed, " Füllen "_cp, [&](const std::string& b) { pattern = b; });
  ed.state.repaintPending = true;
  if (!confirmed) return;
  if (pattern.empty()) {
    RefusalNote(ed, "Leeres Muster: nichts gefüllt."_cp);
    return;
  }
  // Repeated from the selection's first byte on; the last repeat may be cut.
  if (!WriteBlock(ed, sel->first, sel->Size(), {.bytes = pattern, .repeat = true}, "Füllen"_cp))
    return;
  ed.state.statusNote = BytesNote(sel->Size()) + std::string(" gefüllt (Muster aus "_cp) +
                        BytesText(static_cast<std::int64_t>(pattern.size())) + ").";
}

}  // namespace vantrel
