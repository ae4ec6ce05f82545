// history: undo, redo and leaving without the edits.
#include "vantrel/history.hpp"

#include <algorithm>

#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/state.hpp"
#include "vantrel/typed.hpp"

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

bool AskToLeave(Editor& ed, std::size_t count) {
  textkit::Console& con = ed.con;
  PanelBox(con, 16, 12, 29, 70, colours::kDialogBg, colours::kWindowBg);
  con.ShowCursor(false);
  textkit::PrintAt(con, 19, 16, colours::kDialogLabel, "Ohne die Änderungen beenden?"_cp);
  if (count == 0) {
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
  for (int i = 0; i < 4096 && !textkit::TerminationRequested(); ++i)
    if (con.ReadKeyNoWait().empty()) break;
  for (;;) {
    const textkit::Key k = con.WaitKey();
    if (textkit::IsCharOf(k, "jJyY")) return true;
    if (textkit::IsCharOf(k, "nN") || k == textkit::keys::kEscape) return false;
  }
}

}  // namespace

EditRecord RecordAt(const EditHistory& h, std::size_t i) {
  const std::uint64_t r = h.records.at(i);
  return {static_cast<std::int64_t>(r >> 16), static_cast<std::uint8_t>(r >> 8),
          static_cast<std::uint8_t>(r)};
}

void RecordEdit(EditHistory& h, std::int64_t offset, std::uint8_t before, std::uint8_t after) {
  if (h.applied == h.records.size() && h.applied > 0) {
    const EditRecord last = RecordAt(h, h.applied - 1);
    if (last.offset == offset) {
      h.records[h.applied - 1] = Pack(offset, last.before, after);
      return;
    }
  }
  h.records.resize(h.applied);  // a new edit ends what could be redone
  h.records.push_back(Pack(offset, before, after));
  h.applied = h.records.size();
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
  for (std::size_t i = 0; i < h.applied; ++i) order.emplace_back(RecordAt(h, i).offset, i);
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

void UndoEdit(Editor& ed) {
  EditRecord r;
  if (!NextUndo(ed.history, r)) {
    ed.con.Beep();
    return;
  }
  --ed.history.applied;
  PutByte(ed, r.offset, r.before);
}

void RedoEdit(Editor& ed) {
  EditRecord r;
  if (!NextRedo(ed.history, r)) {
    ed.con.Beep();
    return;
  }
  ++ed.history.applied;
  PutByte(ed, r.offset, r.after);
}

void LeaveWithoutEdits(Editor& ed) {
  const std::vector<EditRecord> originals = OriginalValues(ed.history);
  if (!AskToLeave(ed, originals.size())) return;
  EditorState& st = ed.state;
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
