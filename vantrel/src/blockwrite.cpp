// blockwrite: large writes straight to the file, kept bytes, swaps.
#include "vantrel/blockwrite.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

// The typed bytes not yet in the file inside [offset, offset + n).
HeldBytes UnwrittenIn(const Editor& ed, std::int64_t offset, std::int64_t n) {
  HeldBytes all = UnwrittenBytes(ed);
  return HeldBytes(all.lower_bound(offset), all.lower_bound(offset + n));
}

void DropHeldIn(Editor& ed, std::int64_t offset, std::int64_t n) {
  ed.held.erase(ed.held.lower_bound(offset), ed.held.lower_bound(offset + n));
}

void Reload(Editor& ed) {
  LoadBuffer(ed, ed.state.bufferStart);
  ed.state.repaintPending = true;
}

// Writes the source's n bytes at offset; done says how many went.
int WriteSource(Editor& ed, std::int64_t offset, std::int64_t n, const BlockSource& src,
                std::int64_t& done, const CopyProgress& progress) {
  const int fd = ed.file.Descriptor();
  if (src.fd >= 0) return CopyRange(src.fd, src.at, fd, offset, n, done, progress);
  done = 0;
  std::vector<std::uint8_t> piece;
  if (src.repeat)
    piece.resize(static_cast<std::size_t>(
        std::min<std::int64_t>(n, static_cast<std::int64_t>(kScratchPiece))));
  while (done < n) {
    const auto k = static_cast<std::size_t>(
        std::min<std::int64_t>(n - done, static_cast<std::int64_t>(kScratchPiece)));
    const auto* from = reinterpret_cast<const std::uint8_t*>(src.bytes.data());
    if (src.repeat) {
      const std::size_t len = src.bytes.size();
      for (std::size_t i = 0; i < k; ++i)
        piece[i] =
            from[(static_cast<std::size_t>(done % static_cast<std::int64_t>(len)) + i) % len];
      from = piece.data();
    } else {
      from += done;
    }
    std::size_t wrote = 0;
    const int err = WriteFullyAt(fd, offset + done, from, k, &wrote);
    done += static_cast<std::int64_t>(wrote);
    if (err != 0) return err;
    if (progress && !progress(done)) return ECANCELED;
  }
  return 0;
}

// The kept bytes of the step's one range back over its first n bytes.
int PutKeptBack(Editor& ed, const BlockStep& step, std::int64_t n) {
  const StepRange& r = step.ranges.front();
  const int fd = ed.file.Descriptor();
  if (r.stored < 0) return WriteFullyAt(fd, r.offset, r.bytes.data(), static_cast<std::size_t>(n));
  std::int64_t done = 0;
  return CopyRange(ed.history.store.get(), r.stored, fd, r.offset, n, done);
}

// Asked when the old bytes cannot be kept: J writes all the same.
bool AskWithoutUndo(Editor& ed, std::string_view what, int err) {
  textkit::Console& con = ed.con;
  PanelBox(con, 16, 12, 29, 70, colours::kDiskFullText.bg, colours::kWindowBg);
  con.ShowCursor(false);
  const auto line = [&](int row, textkit::ColourPair colour, std::string_view text) {
    textkit::PrintAt(con, row, 15, colour, text.substr(0, 54));
  };
  line(18, colours::kDiskFullText, std::string(what) + std::string(" ohne Rückgängig?"_cp));
  line(20, colours::kDiskFullText, "Die alten Bytes lassen sich nicht aufheben:");
  line(21, colours::kDiskFullText, ReasonText(err) + ",");
  line(22, colours::kDiskFullText, "in " + ScratchDirectory(ed.history.storeDir) + ".");
  line(24, colours::kDiskFullText, "F5 und Shift+F10 könnten diesen Schritt dann nicht"_cp);
  line(25, colours::kDiskFullText, "zurücknehmen."_cp);
  line(27, colours::kDiskFullKeys, "J - trotzdem schreiben    N - nichts schreiben");
  ed.state.repaintPending = true;
  return WaitYesNo(con);
}

// The old bytes of [offset, offset + size) as the user sees them, kept in
// a new step; 0 or the errno.
int KeepView(Editor& ed, BlockStep& step, std::int64_t offset, std::int64_t size,
             WorkProgress& work) {
  if (const int err = KeepOldFrom(ed.history, step, offset, ed.file.Descriptor(), offset, size,
                                  WorkPart(work, 0));
      err != 0)
    return err;
  for (const auto& [at, b] : UnwrittenIn(ed, offset, size))
    if (const int err = PatchKept(ed.history, step, at, b.now); err != 0) return err;
  return 0;
}

// After a write that failed with err: the old bytes back where it reached
// (only there: a hole it did not reach would need room), and the note.
void WriteFailed(Editor& ed, BlockStep& step, bool undoable, std::int64_t done, int err,
                 std::string_view what) {
  const std::string head = std::string(what) + " abgebrochen (" + ReasonText(err) + ")";
  if (!undoable) {
    RefusalNote(ed, head + ": " + std::to_string(done) + " Bytes sind geschrieben.");
  } else if (PutKeptBack(ed, step, done) == 0) {
    DropStep(ed.history, step);
    RefusalNote(ed, head + ": die Datei ist wie vorher.");
  } else {
    // The old bytes are still kept: the step stays, and F5 tries again.
    RecordStep(ed.history, std::move(step));
    RefusalNote(ed, head + std::string(": F5 holt die alten Bytes zurück."_cp));
  }
  Reload(ed);
}

}  // namespace

std::string ReasonText(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "die Platte ist voll";
    case ECANCELED:
      return "mit Esc";
    case ENOENT:
    case ENOTDIR:
      return "das Verzeichnis fehlt";
    case EACCES:
    case EPERM:
      return "keine Schreibrechte";
    case EROFS:
      return std::string("das Dateisystem ist schreibgeschützt"_cp);
    case EIO:
      return "Ein-/Ausgabefehler";
    case EFBIG:
      return std::string("zu groß für das Dateisystem"_cp);
    default:
      return "Fehlernummer " + std::to_string(err);
  }
}

void RefusalNote(Editor& ed, std::string_view text) {
  ed.con.Beep();
  // Built in a local: GCC 12 at -O3 takes text for a part of the note and
  // warns of an overlapping copy.
  std::string note(text.size() + 1, ' ');
  std::copy(text.begin(), text.end(), note.begin() + 1);
  ed.state.statusNote = std::move(note);
}

WorkProgress StartWork(Editor& ed, std::string_view what, std::int64_t total) {
  WorkProgress w;
  w.ed = &ed;
  w.what = what;
  w.total = std::max<std::int64_t>(total, 1);
  return w;
}

CopyProgress WorkPart(WorkProgress& work, std::int64_t base) {
  return [&work, base](std::int64_t done) {
    const std::string& what = work.what;
    return LongRunGoesOn(*work.ed, work.run, base + done, work.total, [&what](int percent) {
      std::string text(" ");
      text += what + std::string(" läuft: "_cp) + std::to_string(percent) + " % ... Esc bricht ab";
      text.resize(80, ' ');
      return text;
    });
  };
}

bool WriteBlock(Editor& ed, std::int64_t offset, std::int64_t size, const BlockSource& source,
                std::string_view what) {
  PrepareDirectWrite(ed);
  WorkProgress work = StartWork(ed, what, 2 * size);
  BeginStep(ed.history);
  BlockStep step;
  bool undoable = true;
  if (const int err = KeepView(ed, step, offset, size, work); err != 0) {
    DropStep(ed.history, step);
    step = {};
    if (err == ECANCELED || !AskWithoutUndo(ed, what, err)) {
      RefusalNote(ed, std::string(what) + " abgebrochen: nichts geschrieben.");
      Reload(ed);
      return false;
    }
    undoable = false;
  }
  std::int64_t done = 0;
  if (const int err = WriteSource(ed, offset, size, source, done, WorkPart(work, size)); err != 0) {
    WriteFailed(ed, step, undoable, done, err, what);
    return false;
  }
  DropHeldIn(ed, offset, size);
  if (undoable) RecordStep(ed.history, std::move(step));
  Reload(ed);
  return true;
}

namespace {

// One piece of a range: the file's bytes (as the user sees them, withHeld)
// and the kept ones change places. Each side stays whole on a failure: what went is
// put back from memory.
int SwapPiece(Editor& ed, StepRange& r, std::int64_t from, std::vector<std::uint8_t>& a,
              std::vector<std::uint8_t>& b, std::size_t n, bool withHeld) {
  const int fd = ed.file.Descriptor();
  const std::int64_t at = r.offset + from;
  if (const int err = ReadFully(fd, at, a.data(), n); err != 0) return err;
  if (withHeld)
    for (const auto& [o, held] : UnwrittenIn(ed, at, static_cast<std::int64_t>(n)))
      a[static_cast<std::size_t>(o - at)] = held.now;
  if (const int err = ReadKept(ed.history, r, from, b.data(), n); err != 0) return err;
  if (const int err = WriteFullyAt(fd, at, b.data(), n); err != 0) {
    WriteFullyAt(fd, at, a.data(), n);
    return err;
  }
  if (const int err = WriteKept(ed.history, r, from, a.data(), n); err != 0) {
    WriteFullyAt(fd, at, a.data(), n);
    WriteKept(ed.history, r, from, b.data(), n);
    return err;
  }
  return 0;
}

struct Piece {
  std::size_t range = 0;
  std::int64_t from = 0;
  std::size_t n = 0;
};

}  // namespace

bool SwapStep(Editor& ed, BlockStep& step) {
  PrepareDirectWrite(ed);
  const std::size_t room = static_cast<std::size_t>(
      std::min<std::int64_t>(step.Bytes(), static_cast<std::int64_t>(kScratchPiece)));
  std::vector<std::uint8_t> a(room);
  std::vector<std::uint8_t> b(room);
  std::vector<Piece> done;
  int err = 0;
  for (std::size_t i = 0; i < step.ranges.size() && err == 0; ++i) {
    StepRange& r = step.ranges[i];
    for (std::int64_t from = 0; from < r.size && err == 0;) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(r.size - from, static_cast<std::int64_t>(room)));
      err = SwapPiece(ed, r, from, a, b, n, true);
      if (err == 0) done.push_back({i, from, n});
      from += static_cast<std::int64_t>(n);
    }
  }
  if (err != 0) {
    // The pieces that went change back, so file and step agree again.
    for (auto it = done.rbegin(); it != done.rend(); ++it)
      SwapPiece(ed, step.ranges[it->range], it->from, a, b, it->n, false);
    RefusalNote(ed, "Nicht zurückgenommen (" + ReasonText(err) + "): die Datei ist wie vorher.");
    Reload(ed);
    return false;
  }
  for (const StepRange& r : step.ranges) DropHeldIn(ed, r.offset, r.size);
  Reload(ed);
  return true;
}

void ReadView(Editor& ed, std::int64_t offset, std::uint8_t* dest, std::size_t n) {
  const std::size_t got = ed.file.ReadAt(offset, dest, n);
  std::fill(dest + got, dest + n, 0);
  for (const auto& [at, b] : UnwrittenIn(ed, offset, static_cast<std::int64_t>(n)))
    dest[at - offset] = b.now;
}

int CopyView(Editor& ed, std::int64_t offset, std::int64_t n, int to, std::int64_t toAt,
             const CopyProgress& progress) {
  std::int64_t done = 0;
  if (const int err = CopyRange(ed.file.Descriptor(), offset, to, toAt, n, done, progress);
      err != 0)
    return err;
  for (const auto& [at, b] : UnwrittenIn(ed, offset, n))
    if (const int err = WriteFullyAt(to, toAt + (at - offset), &b.now, 1); err != 0) return err;
  return 0;
}

}  // namespace vantrel
