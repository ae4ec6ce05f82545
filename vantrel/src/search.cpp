// search: SearchNext with its progress, cancel and the not-found box.
#include "vantrel/search.hpp"

#include <algorithm>

#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/infile.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

using Clock = std::chrono::steady_clock;

// Shows the box and waits for one key that typed-ahead keys do not answer.
void NotFoundBox(Editor& ed) {
  textkit::Console& con = ed.con;
  PanelBox(con, 16, 12, 29, 70, colours::kDialogBg, colours::kWindowBg);
  con.ShowCursor(false);
  textkit::PrintAt(con, 22, 28, colours::kDialogLabel, kNotFoundText);
  for (int i = 0; i < 4096 && !textkit::TerminationRequested(); ++i)
    if (con.ReadKeyNoWait().empty()) break;
  con.WaitKey();
}

}  // namespace

std::string SearchProgressText(int percent) {
  constexpr std::string_view kRunning = " Suche läuft: "_cp;
  std::string s = std::string(kRunning) + std::to_string(percent) + " % ... Esc bricht ab";
  s.resize(80, ' ');
  return s;
}

bool LongRunGoesOn(Editor& ed, LongRun& run, std::int64_t done, std::int64_t total,
                   const std::function<std::string(int percent)>& text) {
  if (textkit::TerminationRequested()) return false;
  const Clock::time_point now = Clock::now();
  if (now - run.begun < ed.settings.searchProgressAfter) return true;
  if (run.showing && now - run.shown < ed.settings.searchProgressEvery) return true;
  run.showing = true;
  run.shown = now;
  const auto percent = static_cast<int>(
      std::clamp<std::int64_t>(done * 100 / std::max<std::int64_t>(total, 1), 0, 99));
  ed.con.ShowCursor(false);
  textkit::PrintAt(ed.con, kStatusRow, 1, colours::kStatusLine, text(percent));
  // Reading the keys shows the screen as well.
  for (textkit::Key k; !(k = ed.con.ReadKeyNoWait()).empty();)
    if (k == textkit::keys::kEscape) return false;
  return true;
}

namespace {

// One search either way; forward from the byte after the cursor, backward
// from the byte before it.
void Search(Editor& ed, const std::string& pattern, bool backward) {
  EditorState& st = ed.state;
  FlushBuffer(ed);
  // 1-based: the byte before the cursor, or the byte after it.
  const std::int64_t from = backward ? st.cursorOffset : st.cursorOffset + 2;
  const std::int64_t length = ed.file.Length();
  LongRun run;
  InFileOptions opt;
  opt.scratch = &ed.searchChunk;
  opt.progress = [&](std::int64_t reached) {
    const std::int64_t rest = backward ? from : length - from + 1;
    return LongRunGoesOn(ed, run, backward ? from - reached : reached - from, rest,
                         SearchProgressText);
  };
  const std::int64_t hit =
      backward ? InFileBackward(from, ed.file, pattern, opt) : InFile(from, ed.file, pattern, opt);
  if (hit == kSearchCancelled) {
    st.statusNote = kCancelledNote;
    return;
  }
  if (hit > 0) {
    EraseCursor(ed);
    DrawWindow(ed);  // takes away the marking of an earlier hit
    st.cursorOffset = hit - 1;
    st.windowTop = std::max<std::int64_t>((st.cursorOffset / kLineBytes - 13) * kLineBytes, 0);
    st.foundLength = static_cast<int>(pattern.size());
    return;
  }
  // The search is over: the box must not wait under a line saying it runs.
  if (run.showing) DrawStatusLine(ed);
  NotFoundBox(ed);
}

}  // namespace

void SearchNext(Editor& ed, const std::string& pattern) { Search(ed, pattern, false); }

void SearchPrevious(Editor& ed, const std::string& pattern) { Search(ed, pattern, true); }

}  // namespace vantrel
