// writeback: reading the buffer, writing typed bytes back, and what
// happens to those that cannot go.
#include "vantrel/writeback.hpp"

#include <algorithm>
#include <cerrno>

#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/panel.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

bool InBuffer(const EditorState& st, std::int64_t offset) {
  return offset >= st.bufferStart && offset < st.bufferStart + kBufferSize;
}

// The buffer's typed bytes that differ from the file.
HeldBytes TypedBytes(const EditorState& st) {
  HeldBytes set;
  for (const TypedRange& r : st.typed)
    for (int i = r.from; i < r.to; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (st.buffer[at] != st.onDisk[at])
        set.emplace_hint(set.end(), st.bufferStart + i, HeldByte{st.onDisk[at], st.buffer[at]});
    }
  return set;
}

// Failures that may pass once the user has freed space.
bool MayPass(int err) { return err == ENOSPC || err == EDQUOT; }

// Writes the set range by range; what went leaves it. 0 when all went, else
// the errno of the first range that did not.
int WriteSet(Editor& ed, HeldBytes& set) {
  EditorState& st = ed.state;
  // Each run of neighbouring bytes in one write.
  for (const RescueRange& r : RangesOf(set, kBufferSize)) {
    if (const int err = ed.file.TryWriteAt(r.offset, r.now.data(), r.now.size()); err != 0)
      return err;
    for (std::size_t k = 0; k < r.now.size(); ++k) {
      const std::int64_t offset = r.offset + static_cast<std::int64_t>(k);
      if (InBuffer(st, offset))
        st.onDisk[static_cast<std::size_t>(offset - st.bufferStart)] = r.now[k];
      set.erase(offset);
    }
  }
  return 0;
}

// The bytes stay typed in the buffer where it holds them; the rest is held.
void KeepUnwritten(Editor& ed, const HeldBytes& set) {
  EditorState& st = ed.state;
  for (const auto& [offset, b] : set) {
    if (InBuffer(st, offset))
      MarkTyped(st.typed, static_cast<int>(offset - st.bufferStart));
    else
      ed.held[offset] = b;
  }
}

// The run ends: every byte of the set is kept for the rescue list.
[[noreturn]] void EndWithRescue(Editor& ed, const HeldBytes& set, WriteTrouble what, int err,
                                const std::string& detail) {
  for (const auto& [offset, b] : set) ed.held[offset] = b;
  ed.state.typed.clear();
  ed.writeFailure = {what, err};
  textkit::Fail(kErrorBytesUnwritten, detail);
}

// The name must still lead to the open file: bytes written into a deleted
// or replaced file would reach nobody.
void CheckName(Editor& ed, const HeldBytes& set) {
  const NameState name = ed.file.StateOfName(ed.state.fileName);
  if (name == NameState::kGone)
    EndWithRescue(ed, set, WriteTrouble::kGone, 0, ed.state.fileName + " was deleted");
  if (name == NameState::kReplaced)
    EndWithRescue(ed, set, WriteTrouble::kReplaced, 0, ed.state.fileName + " was replaced");
}

// After another program changed the length only the bytes before its new
// end can go back; the rest is held, and the run ends.
void CheckLength(Editor& ed, HeldBytes& set) {
  const std::int64_t before = ed.file.Length();
  const std::int64_t now = ed.file.PresentLength();
  if (now == before) return;
  ed.file.FollowLength(now);
  HeldBytes outside(set.lower_bound(now), set.end());
  set.erase(set.lower_bound(now), set.end());
  const auto inside = static_cast<std::int64_t>(set.size());
  if (const int err = WriteSet(ed, set); err != 0)
    EndWithRescue(ed, set, MayPass(err) ? WriteTrouble::kNoRoom : WriteTrouble::kWriteError, err,
                  "write after a length change");
  for (const auto& [offset, b] : outside) ed.held[offset] = b;
  ed.state.typed.clear();
  ed.lengthChange = {before, now, inside, static_cast<std::int64_t>(outside.size())};
  textkit::Fail(kErrorLengthChanged, "the file's length changed from " + std::to_string(before) +
                                         " to " + std::to_string(now));
}

// The full-disk box: W tries again, Escape gives up (goes on during the
// run, ends with the rescue list at the end). A termination request
// answers Escape.
bool AskRetry(Editor& ed, std::size_t count, bool atEnd) {
  textkit::Console& con = ed.con;
  PanelBox(con, 17, 8, 28, 73, colours::kDiskFullText.bg, colours::kWindowBg);
  con.ShowCursor(false);
  const auto line = [&](int row, textkit::ColourPair colour, std::string_view text) {
    textkit::PrintAt(con, row, 11, colour, text);
  };
  line(19, colours::kDiskFullText, "Die Platte ist voll (oder das Kontingent aufgebraucht):");
  line(20, colours::kDiskFullText,
       std::to_string(count) + (count == 1 ? " getipptes Byte konnte" : " getippte Bytes konnten") +
           " nicht geschrieben werden.");
  line(22, colours::kDiskFullText, "Platz schaffen (etwa in einer anderen Konsole) und nochmal");
  if (atEnd) {
    line(23, colours::kDiskFullText, "versuchen, oder die Bytes in eine Rettungsliste schreiben");
    line(24, colours::kDiskFullText, "und beenden.");
  } else {
    line(23, colours::kDiskFullText, "versuchen, oder weiterarbeiten: die Bytes bleiben getippt");
    line(24, colours::kDiskFullText, "und werden beim nächsten Zurückschreiben versucht."_cp);
  }
  line(26, colours::kDiskFullKeys,
       atEnd ? "W - nochmal versuchen    Esc - Rettungsliste und beenden"
             : "W - nochmal versuchen    Esc - weiterarbeiten");
  ed.state.repaintPending = true;
  for (;;) {
    const textkit::Key k = con.WaitKey();
    if (textkit::IsCharOf(k, "wW")) return true;
    if (k == textkit::keys::kEscape) return false;
  }
}

// Writes the set, asking again after a full disk; false when the user gave
// up with bytes left in it. Any other failure ends the run.
bool WriteOrAsk(Editor& ed, HeldBytes& set, bool atEnd) {
  for (;;) {
    const int err = WriteSet(ed, set);
    if (err == 0) return true;
    if (!MayPass(err)) EndWithRescue(ed, set, WriteTrouble::kWriteError, err, "write-back failed");
    ed.writeFailure = {WriteTrouble::kNoRoom, err};
    if (!AskRetry(ed, set.size(), atEnd)) return false;
  }
}

}  // namespace

void LoadBuffer(Editor& ed, std::int64_t start) {
  EditorState& st = ed.state;
  // Typed bytes not yet written would be lost with the old buffer.
  if (!st.typed.empty())
    textkit::Fail(textkit::FailCode::kInternal,
                  "buffer replaced before its typed bytes were written");
  const std::size_t got = ed.file.ReadAt(start, st.buffer.data(), st.buffer.size());
  std::fill(st.buffer.begin() + static_cast<std::ptrdiff_t>(got), st.buffer.end(), 0);
  st.onDisk = st.buffer;
  st.bufferStart = start;
  // Bytes held after a full disk are shown and typed again where they were.
  const auto from = ed.held.lower_bound(start);
  const auto to = ed.held.lower_bound(start + static_cast<std::int64_t>(got));
  for (auto it = from; it != to; ++it) {
    const auto i = static_cast<int>(it->first - start);
    st.buffer[static_cast<std::size_t>(i)] = it->second.now;
    MarkTyped(st.typed, i);
  }
  ed.held.erase(from, to);
}

void FlushBuffer(Editor& ed) {
  EditorState& st = ed.state;
  HeldBytes set = TypedBytes(st);
  st.typed.clear();
  if (set.empty()) return;
  CheckName(ed, set);
  CheckLength(ed, set);
  if (!WriteOrAsk(ed, set, false)) KeepUnwritten(ed, set);
}

void MoveBuffer(Editor& ed, std::int64_t start) {
  EditorState& st = ed.state;
  FlushBuffer(ed);
  // What could not go is held while the buffer is elsewhere.
  for (const auto& [offset, b] : TypedBytes(st)) ed.held[offset] = b;
  st.typed.clear();
  LoadBuffer(ed, start);
}

void FlushAtEnd(Editor& ed) {
  EditorState& st = ed.state;
  HeldBytes set = UnwrittenBytes(ed);
  st.typed.clear();
  ed.held.clear();
  if (set.empty()) return;
  CheckName(ed, set);
  CheckLength(ed, set);
  if (!WriteOrAsk(ed, set, true))
    EndWithRescue(ed, set, WriteTrouble::kNoRoom, ed.writeFailure.err, "the user gave up");
}

void FlushQuietly(Editor& ed) {
  HeldBytes set = TypedBytes(ed.state);
  if (set.empty() || ed.file.StateOfName(ed.state.fileName) != NameState::kSame ||
      ed.file.PresentLength() != ed.file.Length())
    return;
  // Written bytes now equal the file and drop out of the typed ones by themselves.
  WriteSet(ed, set);
}

void PrepareDirectWrite(Editor& ed) {
  EditorState& st = ed.state;
  FlushBuffer(ed);
  for (const auto& [offset, b] : TypedBytes(st)) ed.held[offset] = b;
  st.typed.clear();
  HeldBytes none;
  CheckName(ed, none);
  CheckLength(ed, none);
}

HeldBytes UnwrittenBytes(const Editor& ed) {
  HeldBytes all = TypedBytes(ed.state);
  all.insert(ed.held.begin(), ed.held.end());
  return all;
}

std::string WriteTroubleText(const WriteFailure& f) {
  switch (f.what) {
    case WriteTrouble::kNoRoom:
      return "Die Platte ist voll (oder das Kontingent aufgebraucht).";
    case WriteTrouble::kGone:
      return std::string("Die Datei wurde gelöscht, während sie offen war."_cp);
    case WriteTrouble::kReplaced:
      return "Ein anderes Programm hat die Datei durch eine neue ersetzt.";
    case WriteTrouble::kWriteError:
      switch (f.err) {
        case EIO:
          return std::string("Schreibfehler: Ein-/Ausgabefehler des Geräts."_cp);
        case EROFS:
          return std::string("Schreibfehler: das Dateisystem ist schreibgeschützt."_cp);
        case EACCES:
        case EPERM:
          return "Schreibfehler: keine Schreibrechte (mehr).";
        case EFBIG:
          return std::string("Schreibfehler: die Datei ist zu groß für das Dateisystem."_cp);
        default:
          return "Schreibfehler (Fehlernummer " + std::to_string(f.err) + ").";
      }
    case WriteTrouble::kNone:
      break;
  }
  return "Die Bytes konnten nicht geschrieben werden.";
}

}  // namespace vantrel
