// replace: the replace dialog's walk over the hits, and replace-all.
#include "vantrel/replace.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/blocks.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/infile.hpp"
#include "vantrel/searchdlg.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {

using namespace textkit::literals;

std::string PlacesText(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " Stelle" : " Stellen");
}

namespace {

// Where the hits of one chunk lie: [first, end) of it, and how many.
struct ChunkHits {
  std::size_t first = 0;
  std::size_t end = 0;
  std::int64_t count = 0;
};

// The hits of data[0, n), left to right without overlaps; with `with`, each
// is overwritten as it is passed.
ChunkHits HitsIn(std::uint8_t* data, std::size_t n, std::string_view pattern,
                 std::string_view with = {}) {
  ChunkHits h{n, 0, 0};
  const std::size_t m = pattern.size();
  for (std::size_t at = 0; at + m <= n;) {
    const std::size_t k = at + FindBytes(data + at, n - at, pattern);
    if (k + m > n) break;
    if (h.count++ == 0) h.first = k;
    if (!with.empty()) std::memcpy(data + k, with.data(), m);
    h.end = k + m;
    at = k + m;
  }
  return h;
}

// The hits of one chunk at file offset `at`, already read into data: its
// old bytes from the first hit to the end of the last kept as the step's next
// range, then the new ones written in one piece. 0 or the errno; a write
// that failed is undone.
int ReplaceInChunk(Editor& ed, BlockStep& step, std::int64_t at, std::uint8_t* data,
                   const ChunkHits& hits, std::string_view pattern, std::string_view with) {
  const std::size_t n = hits.end - hits.first;
  std::uint8_t* span = data + hits.first;
  const std::int64_t offset = at + static_cast<std::int64_t>(hits.first);
  if (const int err = KeepOld(ed.history, step, offset, span, n); err != 0) {
    if (!step.ranges.empty() && step.ranges.back().offset == offset)
      DropLastRange(ed.history, step);
    return err;
  }
  HitsIn(span, n, pattern, with);
  const int fd = ed.file.Descriptor();
  if (const int err = WriteFullyAt(fd, offset, span, n); err != 0) {
    // What went of it goes back; the kept bytes are the old ones.
    if (ReadKept(ed.history, step.ranges.back(), 0, span, n) == 0)
      WriteFullyAt(fd, offset, span, n);
    DropLastRange(ed.history, step);
    return err;
  }
  ed.held.erase(ed.held.lower_bound(offset),
                ed.held.lower_bound(offset + static_cast<std::int64_t>(n)));
  return 0;
}

}  // namespace

ReplaceOutcome ReplaceAll(Editor& ed, std::int64_t from, std::string_view pattern,
                          std::string_view replacement, const CopyProgress& progress) {
  PrepareDirectWrite(ed);
  ReplaceOutcome out;
  const auto m = static_cast<std::int64_t>(pattern.size());
  const std::int64_t length = ed.file.Length();
  const std::size_t chunk = std::max(kSearchChunk, 2 * pattern.size());
  std::vector<std::uint8_t>& buf = ed.searchChunk;
  if (buf.size() < chunk) buf.resize(chunk);
  BlockStep step;
  for (std::int64_t p = std::max<std::int64_t>(from, 0); m > 0 && p + m <= length;) {
    const auto got = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk), length - p));
    ReadView(ed, p, buf.data(), got);
    const ChunkHits hits = HitsIn(buf.data(), got, pattern);
    if (hits.count > 0) {
      out.err = ReplaceInChunk(ed, step, p, buf.data(), hits, pattern, replacement);
      if (out.err != 0) break;
      out.count += hits.count;
      out.lastHit = p + static_cast<std::int64_t>(hits.end) - m;
    }
    if (p + static_cast<std::int64_t>(got) >= length) break;
    // The next chunk begins where a hit cut off by this one's end would, and
    // after the last hit replaced, so that none overlaps it.
    p = std::max(p + static_cast<std::int64_t>(got) - (m - 1),
                 p + static_cast<std::int64_t>(hits.end));
    if (progress && !progress(p - from)) {
      out.err = ECANCELED;
      break;
    }
  }
  if (!step.ranges.empty()) RecordStep(ed.history, std::move(step));
  LoadBuffer(ed, ed.state.bufferStart);
  ed.state.repaintPending = true;
  return out;
}

namespace {

namespace keys = textkit::keys;

// The cursor on the hit, the window on it (centred as the search centres
// a hit, when it does not show the hit whole), the hit marked, and the
// question in the status line.
void ShowHit(Editor& ed, std::int64_t hit, int size, std::int64_t replaced) {
  EditorState& st = ed.state;
  EraseCursor(ed);
  st.cursorOffset = hit;
  st.nibbleWeight = Nibble::kHigh;
  if (hit < st.windowTop || hit + size > st.windowTop + kWindowBytes)
    st.windowTop = std::max<std::int64_t>((hit / kLineBytes - 13) * kLineBytes, 0);
  FollowCursor(ed);
  DrawWindow(ed);
  st.foundLength = size;
  HighlightFound(ed);
  DrawCursor(ed);
  std::string ask = " Ersetzen? J = ja, N = nein, A = alle weiteren, Esc = Ende";
  if (replaced > 0) ask += " (" + std::to_string(replaced) + " ersetzt)";
  ask.resize(80, ' ');
  textkit::PrintAt(ed.con, kStatusRow, 1, colours::kStatusLine, ask);
}

enum class Answer { kReplace, kSkip, kAll, kStop };

Answer Ask(Editor& ed) {
  for (;;) {
    const textkit::Key k = ed.con.WaitKey();
    if (textkit::IsCharOf(k, "jJyY")) return Answer::kReplace;
    if (textkit::IsCharOf(k, "nN")) return Answer::kSkip;
    if (textkit::IsCharOf(k, "aA")) return Answer::kAll;
    if (k == keys::kEscape || textkit::TerminationRequested()) return Answer::kStop;
  }
}

// The next hit at or after the file offset from: its offset, -1 when there
// is none, kFindCancelled when Escape stopped a long search.
constexpr std::int64_t kFindCancelled = -2;
std::int64_t FindFrom(Editor& ed, std::int64_t from, const std::string& pattern) {
  const std::int64_t length = ed.file.Length();
  WorkProgress work = StartWork(ed, "Suche", length - from);
  const CopyProgress part = WorkPart(work, 0);
  InFileOptions opt;
  opt.scratch = &ed.searchChunk;
  opt.progress = [&](std::int64_t reached) { return part(reached - 1 - from); };
  const std::int64_t hit = InFile(from + 1, ed.file, pattern, opt);
  if (hit == kSearchCancelled) return kFindCancelled;
  return hit - 1;
}

// The note at the end: how many were replaced, and why it ended early.
void EndNote(Editor& ed, std::int64_t count, std::string_view why) {
  std::string note(" ");
  note.append(why).append(PlacesText(count)).append(" ersetzt.");
  ed.state.statusNote = std::move(note);
}

// A: the hit at `at` and all after it, with progress and Escape.
void ReplaceRest(Editor& ed, std::int64_t at, const std::string& pattern,
                 const std::string& replacement, std::int64_t count) {
  WorkProgress work = StartWork(ed, "Ersetzen", ed.file.Length() - at);
  const ReplaceOutcome r = ReplaceAll(ed, at, pattern, replacement, WorkPart(work, 0));
  count += r.count;
  if (r.lastHit >= 0) {
    EditorState& st = ed.state;
    EraseCursor(ed);
    st.cursorOffset = r.lastHit;
    if (r.lastHit < st.windowTop || r.lastHit >= st.windowTop + kWindowBytes)
      st.windowTop = std::max<std::int64_t>((r.lastHit / kLineBytes - 13) * kLineBytes, 0);
  }
  if (r.err == ECANCELED) {
    EndNote(ed, count, "Ersetzen mit Esc abgebrochen: ");
  } else if (r.err != 0) {
    ed.con.Beep();
    EndNote(ed, count, "Ersetzen abgebrochen (" + ReasonText(r.err) + "): ");
  } else {
    EndNote(ed, count, "Fertig: ");
  }
}

// The walk over the hits from the cursor on.
void WalkHits(Editor& ed, const std::string& pattern, const std::string& replacement) {
  const auto m = static_cast<std::int64_t>(pattern.size());
  std::int64_t count = 0;
  PrepareDirectWrite(ed);
  for (std::int64_t from = ed.state.cursorOffset;;) {
    const std::int64_t hit = FindFrom(ed, from, pattern);
    if (hit == kFindCancelled) return EndNote(ed, count, "Suche mit Esc abgebrochen: ");
    if (hit < 0) {
      if (count == 0 && from == ed.state.cursorOffset)
        ed.state.statusNote = " Suchstring nicht gefunden: nichts ersetzt.";
      else
        EndNote(ed, count, "Keine weitere Fundstelle: ");
      return;
    }
    ShowHit(ed, hit, static_cast<int>(m), count);
    switch (Ask(ed)) {
      case Answer::kReplace:
        if (!WriteBlock(ed, hit, m, {.bytes = replacement}, "Ersetzen"))
          return;  // its note says why
        ++count;
        from = hit + m;
        break;
      case Answer::kSkip:
        from = hit + 1;
        break;
      case Answer::kAll:
        return ReplaceRest(ed, hit, pattern, replacement, count);
      case Answer::kStop:
        return EndNote(ed, count, "Ersetzen beendet: ");
    }
  }
}

}  // namespace

void SearchAndReplace(Editor& ed) {
  ed.state.repaintPending = true;
  if (!MayWrite(ed)) return;
  std::string pattern;
  std::string replacement;
  if (!ReplaceValuesDialog(
          ed, [&](const std::string& b) { pattern = b; },
          [&](const std::string& b) { replacement = b; }))
    return;
  // The dialog is taken away before the first hit shows.
  DrawWindow(ed);
  if (pattern.empty()) {
    RefusalNote(ed, "Leerer Suchstring: nichts ersetzt.");
    return;
  }
  if (pattern.size() != replacement.size()) {
    RefusalNote(ed, "Ungleich lang (" + std::to_string(pattern.size()) + " und " +
                        BytesText(static_cast<std::int64_t>(replacement.size())) +
                        std::string("): die Datei behält ihre Länge, nichts ersetzt."_cp));
    return;
  }
  WalkHits(ed, pattern, replacement);
  ed.state.repaintPending = true;
}

}  // namespace vantrel
