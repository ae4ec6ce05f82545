// history: undo, redo and leaving without the edits.
#include "vantrel/history.hpp"

#include <algorithm>

#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/state.hpp"
#include "vantrel/typed.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

std::uint64_t Pack(std::int64_t offset, std::uint8_t before, std::uint8_t after) {
  return static_cast<std::uint64_t>(offset) << 16 | std::uint64_t{before} << 8 | after;
}

}  // namespace

void MoveToByte(Editor& ed, std::int64_t offset) {
  EditorState& st = ed.state;
  EraseCursor(ed);
  st.cursorOffset = offset;
  st.nibbleWeight = Nibble::kHigh;
  if (offset < st.windowTop || offset >= st.windowTop + kWindowBytes) {
    st.windowTop = std::max<std::int64_t>((offset / kLineBytes - 13) * kLineBytes, 0);
    st.repaintPending = true;
  }
  FollowCursor(ed);
}

namespace {

// Undo and redo are edits like typing: the byte goes back with the buffer,
// and only when it differs from what the file holds.
void PutByte(Editor& ed, std::int64_t offset, std::uint8_t value) {
  MoveToByte(ed, offset);
  SetBufferByte(ed, offset, value);
  EditorState& st = ed.state;
  if (offset <= st.lastOffset) MarkTyped(st.typed, static_cast<int>(offset - st.bufferStart));
}

bool AskToLeave(Editor& ed, std::size_t count, std::size_t steps) {
  textkit::Console& con = ed.con;
  PanelBox(con, 16, 12, 29, 70, colours::kDialogBg, colours::kWindowBg);
  con.ShowCursor(false);
  textkit::PrintAt(con, 19, 16, colours::kDialogLabel, "Ohne die Änderungen beenden?"_cp);
  if (steps > 0) {
    textkit::PrintAt(con, 21, 16, colours::kDialogText,
                     "Alles aus diesem Lauf bekommt den alten Wert zurück,"_cp);
    textkit::PrintAt(con, 22, 16, colours::kDialogText,
                     "auch in der Datei: " + std::to_string(steps) +
                         (steps == 1 ? " Block und " : std::string(" Blöcke und "_cp)) +
                         std::to_string(count) +
                         (count == 1 ? " getipptes Byte." : " getippte Bytes."));
  } else if (count == 0) {
    textkit::PrintAt(con, 21, 16, colours::kDialogText, "In diesem Lauf wurde kein Byte getippt;");
    textkit::PrintAt(con, 22, 16, colours::kDialogText, "die Datei bleibt, wie sie ist.");
  } else if (count == 1) {
    textkit::PrintAt(con, 21, 16, colours::kDialogText,
                     "Das eine in diesem Lauf getippte Byte bekommt");
    textkit::PrintAt(con, 22, 16, colours::kDialogText,
                     "seinen alten Wert zurück, auch in der Datei."_cp);
  } else {
    textkit::PrintAt(con, 21, 16, colours::kDialogText,
                     "Alle " + std::to_string(count) + " in diesem Lauf getippten Bytes bekommen");
    textkit::PrintAt(con, 22, 16, colours::kDialogText,
                     "ihren alten Wert zurück, auch in der Datei."_cp);
  }
  textkit::PrintAt(con, 25, 16, colours::kDialogLabel,
                   "J - Ja, verwerfen und beenden    N - Nein, zurück"_cp);
  return WaitYesNo(con);
}

}  // namespace

EditRecord RecordAt(const EditHistory& h, std::size_t i) {
  const std::uint64_t r = h.records.at(i);
  return {static_cast<std::int64_t>(r >> 16), static_cast<std::uint8_t>(r >> 8),
          static_cast<std::uint8_t>(r)};
}

namespace {

std::vector<BlockStep>::const_iterator FirstStepFrom(const EditHistory& h, std::size_t entry) {
  return std::lower_bound(h.steps.begin(), h.steps.end(), entry,
                          [](const BlockStep& s, std::size_t e) { return s.entry < e; });
}

bool IsStep(const EditHistory& h, std::size_t entry) {
  const auto it = FirstStepFrom(h, entry);
  return it != h.steps.end() && it->entry == entry;
}

// A new entry ends what could be redone, and the store room of the large
// steps among it.
void EndRedo(EditHistory& h) {
  h.records.resize(h.applied);
  const auto from = FirstStepFrom(h, h.applied);
  for (auto it = from; it != h.steps.cend(); ++it) DropStep(h, *it);
  h.steps.erase(from, h.steps.cend());
}

}  // namespace

std::int64_t BlockStep::Bytes() const {
  std::int64_t n = 0;
  for (const StepRange& r : ranges) n += r.size;
  return n;
}

void RecordEdit(EditHistory& h, std::int64_t offset, std::uint8_t before, std::uint8_t after) {
  if (h.applied == h.records.size() && h.applied > 0 && !IsStep(h, h.applied - 1)) {
    const EditRecord last = RecordAt(h, h.applied - 1);
    if (last.offset == offset) {
      h.records[h.applied - 1] = Pack(offset, last.before, after);
      return;
    }
  }
  EndRedo(h);
  h.records.push_back(Pack(offset, before, after));
  h.applied = h.records.size();
}

namespace {

// Room for n kept bytes: in memory while the step has little there, else at
// the store's end (made at the first need).
int PlaceRange(EditHistory& h, BlockStep& step, std::int64_t offset, std::int64_t n) {
  StepRange r;
  r.offset = offset;
  r.size = n;
  std::int64_t inMemory = 0;
  for (const StepRange& k : step.ranges)
    if (k.stored < 0) inMemory += k.size;
  if (inMemory + n <= kStepBytesInMemory) {
    r.bytes.resize(static_cast<std::size_t>(n));
  } else {
    if (!h.store) {
      int err = 0;
      h.store = OpenScratch(h.storeDir, err);
      if (!h.store) return err;
      h.storeEnd = 0;
    }
    r.stored = h.storeEnd;
    h.storeEnd += n;
  }
  step.ranges.push_back(std::move(r));
  return 0;
}

}  // namespace

int KeepOld(EditHistory& h, BlockStep& step, std::int64_t offset, const std::uint8_t* old,
            std::size_t n) {
  if (const int err = PlaceRange(h, step, offset, static_cast<std::int64_t>(n)); err != 0)
    return err;
  return WriteKept(h, step.ranges.back(), 0, old, n);
}

int KeepOldFrom(EditHistory& h, BlockStep& step, std::int64_t offset, int fd, std::int64_t at,
                std::int64_t n, const CopyProgress& progress) {
  if (const int err = PlaceRange(h, step, offset, n); err != 0) return err;
  StepRange& r = step.ranges.back();
  if (r.stored < 0) return ReadFully(fd, at, r.bytes.data(), r.bytes.size());
  std::int64_t done = 0;
  return CopyRange(fd, at, h.store.get(), r.stored, n, done, progress);
}

int PatchKept(EditHistory& h, BlockStep& step, std::int64_t offset, std::uint8_t value) {
  for (StepRange& r : step.ranges)
    if (offset >= r.offset && offset < r.offset + r.size)
      return WriteKept(h, r, offset - r.offset, &value, 1);
  return 0;
}

int ReadKept(const EditHistory& h, const StepRange& r, std::int64_t from, std::uint8_t* dest,
             std::size_t n) {
  if (r.stored < 0) {
    std::copy_n(r.bytes.begin() + from, n, dest);
    return 0;
  }
  return ReadFully(h.store.get(), r.stored + from, dest, n);
}

int WriteKept(EditHistory& h, StepRange& r, std::int64_t from, const std::uint8_t* src,
              std::size_t n) {
  if (r.stored < 0) {
    std::copy_n(src, n, r.bytes.begin() + from);
    return 0;
  }
  return WriteFullyAt(h.store.get(), r.stored + from, src, n);
}

void DropStep(EditHistory& h, const BlockStep& step) {
  // Steps take the store in order: the first range stored of the last one
  // marks where the free room begins. The file keeps its length: the next
  // step overwrites blocks that exist, which is quicker than taking new ones.
  for (const StepRange& r : step.ranges)
    if (r.stored >= 0 && r.stored < h.storeEnd) h.storeEnd = r.stored;
}

void BeginStep(EditHistory& h) { EndRedo(h); }

void DropLastRange(EditHistory& h, BlockStep& step) {
  if (step.ranges.empty()) return;
  BlockStep last;
  last.ranges.push_back(std::move(step.ranges.back()));
  step.ranges.pop_back();
  DropStep(h, last);
}

void RecordStep(EditHistory& h, BlockStep step) {
  EndRedo(h);
  step.entry = h.records.size();
  h.records.push_back(0);
  h.steps.push_back(std::move(step));
  h.applied = h.records.size();
}

BlockStep* StepAt(EditHistory& h, std::size_t entry) {
  if (!IsStep(h, entry)) return nullptr;
  return &h.steps[static_cast<std::size_t>(FirstStepFrom(h, entry) - h.steps.cbegin())];
}

bool NextUndo(const EditHistory& h, EditRecord& out) {
  if (h.applied == 0) return false;
  out = RecordAt(h, h.applied - 1);
  return true;
}

bool NextRedo(const EditHistory& h, EditRecord& out) {
  if (h.applied >= h.records.size()) return false;
  out = RecordAt(h, h.applied);
  return true;
}

std::vector<EditRecord> OriginalValues(const EditHistory& h) {
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  order.reserve(h.applied);
  for (std::size_t i = 0; i < h.applied; ++i)
    if (!IsStep(h, i)) order.emplace_back(RecordAt(h, i).offset, i);
  std::sort(order.begin(), order.end());
  std::vector<EditRecord> out;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j < order.size() && order[j].first == order[i].first) ++j;
    out.push_back({order[i].first, RecordAt(h, order[i].second).before,
                   RecordAt(h, order[j - 1].second).after});
    i = j;
  }
  return out;
}

namespace {

// The step at entry goes back (or forward) in the file, and the cursor to
// its first byte; false, with a note, when the file could not take it.
bool SwapAndShow(Editor& ed, std::size_t entry) {
  BlockStep& step = *StepAt(ed.history, entry);
  if (!SwapStep(ed, step)) return false;
  MoveToByte(ed, step.ranges.front().offset);
  return true;
}

// The last entry in effect undone; false when there is none or it failed.
bool UndoOne(Editor& ed) {
  EditHistory& h = ed.history;
  if (h.applied == 0) return false;
  if (StepAt(h, h.applied - 1)) {
    if (!SwapAndShow(ed, h.applied - 1)) return false;
    --h.applied;
    return true;
  }
  EditRecord r;
  NextUndo(h, r);
  --h.applied;
  PutByte(ed, r.offset, r.before);
  return true;
}

}  // namespace

void UndoEdit(Editor& ed) {
  if (ed.history.applied == 0 || !UndoOne(ed)) ed.con.Beep();
}

void RedoEdit(Editor& ed) {
  EditHistory& h = ed.history;
  EditRecord r;
  if (!NextRedo(h, r)) {
    ed.con.Beep();
    return;
  }
  if (StepAt(h, h.applied)) {
    if (SwapAndShow(ed, h.applied))
      ++h.applied;
    else
      ed.con.Beep();
    return;
  }
  ++h.applied;
  PutByte(ed, r.offset, r.after);
}

void LeaveWithoutEdits(Editor& ed) {
  const std::vector<EditRecord> originals = OriginalValues(ed.history);
  std::size_t steps = 0;
  for (const BlockStep& s : ed.history.steps) steps += s.entry < ed.history.applied;
  if (!AskToLeave(ed, originals.size(), steps)) return;
  EditorState& st = ed.state;
  if (steps > 0) {
    // Large steps lie in the file itself: the way back is every entry
    // undone in turn, the last first; then what is typed goes back as at
    // the end. A step the file cannot take back stops it, with its note,
    // and the run goes on.
    while (ed.history.applied > 0)
      if (!UndoOne(ed)) return;
    FlushAtEnd(ed);
    ed.history.thrownAway = true;
    return;
  }
  // Only bytes that reached the file are written, with their old values, and
  // neighbours in one write; the buffer gets them too. A byte that never
  // left the buffer (or was held after a full disk) is just dropped.
  std::vector<std::uint8_t> run;
  std::int64_t runStart = 0;
  const auto writeRun = [&] {
    if (!run.empty()) ed.file.WriteAt(runStart, run.data(), run.size());
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::int64_t i = runStart + static_cast<std::int64_t>(k) - st.bufferStart;
      if (i >= 0 && i < kBufferSize) st.onDisk[static_cast<std::size_t>(i)] = run[k];
    }
    run.clear();
  };
  for (const EditRecord& r : originals) {
    const std::int64_t inBuffer = r.offset - st.bufferStart;
    const bool buffered = inBuffer >= 0 && inBuffer < kBufferSize;
    if (buffered) SetBufferByte(ed, r.offset, r.before);
    if (r.offset > st.lastOffset) continue;  // an empty file keeps its typed bytes in memory
    // What the file holds there: a byte outside the buffer went back when
    // its buffer moved, unless it was held.
    std::uint8_t holds = r.after;
    if (buffered) {
      holds = st.onDisk[static_cast<std::size_t>(inBuffer)];
    } else if (const auto held = ed.held.find(r.offset); held != ed.held.end()) {
      holds = held->second.old;
    }
    if (holds == r.before) continue;
    if (!run.empty() && r.offset != runStart + static_cast<std::int64_t>(run.size())) writeRun();
    if (run.empty()) runStart = r.offset;
    run.push_back(r.before);
  }
  writeRun();
  ed.held.clear();
  st.typed.clear();
  ed.history.thrownAway = true;
}

}  // namespace vantrel
