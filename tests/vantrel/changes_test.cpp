// What changed against the backup: the scan of file and backup (chunk and
// block edges, typed bytes not yet written, a shorter backup, cancel), and
// F8, Shift+F8 and Alt+D in the editor on the headless console (the walk
// over the changes, the marks in view, no backup, Escape during a scan).
#include "vantrel/changes.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/diffscan.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/infile.hpp"

namespace {

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using textkit::Key;
using vtest::Chars;
using vtest::Join;
using vtest::StatusOffset;

// The editor's own chunk, as a file offset.
constexpr std::int64_t kChunk = static_cast<std::int64_t>(vantrel::kDiffChunk);

std::string StatusText(const textkit::Snapshot& s) { return s.text.at(42); }

bool StartsWith(const std::string& text, std::string_view cp437) {
  return text.rfind(textkit::Cp437ToUtf8(std::string(cp437)), 0) == 0;
}

// A file and its backup as the scan reads them.
struct Pair {
  Pair(const std::vector<std::uint8_t>& mine, const std::vector<std::uint8_t>& theirs) {
    kvtest::WriteBytes(dir / "f.bin", mine);
    kvtest::WriteBytes(dir / "f.BAK", theirs);
    file.Open(dir / "f.bin");
    backup = ::open((dir / "f.BAK").c_str(), O_RDONLY);
  }
  ~Pair() { ::close(backup); }
  vantrel::DiffScan Scan(std::size_t chunk) const {
    vantrel::DiffScan s;
    s.file = &file;
    s.backup = backup;
    s.chunk = chunk;
    return s;
  }
  kvtest::ScratchDir dir;
  vantrel::EditFile file;
  int backup = -1;
};

// Differences on both sides of the chunk edges and of the compare's 4 KiB
// blocks, found from every side, with chunks that cut them differently.
TEST(DiffScan, NextAndPreviousAcrossChunkAndBlockEdges) {
  const auto theirs = vtest::Pattern(40000);
  auto mine = theirs;
  const std::vector<std::int64_t> changed = {0, 4095, 4096, 8191, 8192, 20000, 39999};
  for (const std::int64_t at : changed) mine[static_cast<std::size_t>(at)] ^= 0x5A;
  const Pair p(mine, theirs);
  for (const std::size_t chunk : {std::size_t{8192}, std::size_t{5000}, vantrel::kDiffChunk}) {
    const vantrel::DiffScan s = p.Scan(chunk);
    // Every start: the first change at or after it, the last at or before it.
    for (std::int64_t from = 0; from < 40000; from += 97) {
      const auto next = std::lower_bound(changed.begin(), changed.end(), from);
      const auto prev = std::upper_bound(changed.begin(), changed.end(), from);
      EXPECT_EQ(vantrel::NextDifference(s, from), next == changed.end() ? -1 : *next)
          << chunk << " " << from;
      EXPECT_EQ(vantrel::PreviousDifference(s, from),
                prev == changed.begin() ? -1 : *std::prev(prev))
          << chunk << " " << from;
    }
    for (const std::int64_t at : changed) {
      EXPECT_EQ(vantrel::NextDifference(s, at), at) << chunk;
      EXPECT_EQ(vantrel::PreviousDifference(s, at), at) << chunk;
    }
    EXPECT_EQ(vantrel::NextDifference(s, 40000), vantrel::kNoDifference);
    EXPECT_EQ(vantrel::PreviousDifference(s, -1), vantrel::kNoDifference);
  }
}

// Typed bytes not yet written count as the file's: one makes a change, one
// undoes a change the file holds. A backup shorter than the file differs
// in every byte past its end.
TEST(DiffScan, UnwrittenBytesCountAndAShortBackupDiffersPastItsEnd) {
  const auto theirs = vtest::Pattern(30000);
  auto mine = theirs;
  mine[100] ^= 1;
  mine[9000] ^= 1;
  const Pair p(mine, theirs);
  vantrel::HeldBytes unwritten;
  unwritten[100] = {mine[100], theirs[100]};  // typed back to the backup's value
  unwritten[25000] = {theirs[25000], static_cast<std::uint8_t>(theirs[25000] ^ 0xFF)};
  vantrel::DiffScan s = p.Scan(8192);
  s.unwritten = &unwritten;
  EXPECT_EQ(vantrel::NextDifference(s, 0), 9000);
  EXPECT_EQ(vantrel::NextDifference(s, 9001), 25000);
  EXPECT_EQ(vantrel::PreviousDifference(s, 29999), 25000);
  EXPECT_EQ(vantrel::PreviousDifference(s, 8999), vantrel::kNoDifference);

  const Pair shortBackup(theirs, std::vector<std::uint8_t>(theirs.begin(), theirs.begin() + 20000));
  const vantrel::DiffScan t = shortBackup.Scan(8192);
  EXPECT_EQ(vantrel::NextDifference(t, 0), 20000);
  EXPECT_EQ(vantrel::PreviousDifference(t, 29999), 29999);
  EXPECT_EQ(vantrel::PreviousDifference(t, 19999), vantrel::kNoDifference);
}

TEST(DiffScan, TheProgressSeesEachChunkAndCancels) {
  const auto bytes = vtest::Pattern(50000);
  const Pair p(bytes, bytes);
  vantrel::DiffScan s = p.Scan(8192);
  std::vector<std::int64_t> reached;
  s.progress = [&](std::int64_t at) {
    reached.push_back(at);
    return true;
  };
  EXPECT_EQ(vantrel::NextDifference(s, 0), vantrel::kNoDifference);
  EXPECT_EQ(reached, (std::vector<std::int64_t>{8192, 16384, 24576, 32768, 40960, 49152}));
  reached.clear();
  EXPECT_EQ(vantrel::PreviousDifference(s, 49999), vantrel::kNoDifference);
  EXPECT_EQ(reached, (std::vector<std::int64_t>{41807, 33615, 25423, 17231, 9039, 847}));
  s.progress = [](std::int64_t) { return false; };
  EXPECT_EQ(vantrel::NextDifference(s, 0), vantrel::kDiffCancelled);
  EXPECT_EQ(vantrel::PreviousDifference(s, 49999), vantrel::kDiffCancelled);
}

// The cursor to offset with F4 and the byte typed there as two hex digits.
void TypeAt(vtest::Driver& d, std::int64_t offset, std::uint8_t value) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "$%llX", static_cast<unsigned long long>(offset));
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", value);
  // The go-to field reads its own keys in the pass of F4.
  d.session.Dev().Keys(vtest::GoTo(hex));
  ASSERT_TRUE(vantrel::RunPass(*d.ed));
  ASSERT_EQ(d.ed->state.cursorOffset, offset);
  for (const Key& k : Chars(digits)) d.Pass(k);
}

std::uint8_t Flipped(const std::vector<std::uint8_t>& bytes, std::int64_t at) {
  return bytes[static_cast<std::size_t>(at)] ^ 0x11;
}

// F8 from the start walks over every change in order, Shift+F8 from the end
// back, at the editor's chunk edges; a byte typed to its own value and a
// byte typed and undone are no change. Nothing more: a note, and a second
// press there switches the marking off. The backup stays as it was.
TEST(Changes, F8AndShiftF8WalkOverTheChangesAtChunkEdges) {
  const auto bytes = vtest::Pattern(static_cast<std::size_t>(3 * kChunk + 100));
  vtest::Driver d(bytes);
  const std::vector<std::int64_t> changed = {kChunk - 1, kChunk, 2 * kChunk - 1, 3 * kChunk + 50};
  for (const std::int64_t at : changed) TypeAt(d, at, Flipped(bytes, at));
  TypeAt(d, 5000, bytes[5000]);
  TypeAt(d, 7000, Flipped(bytes, 7000));
  d.Pass(keys::kF5);  // undone: the old byte again
  d.Pass(keys::kHome);
  for (const std::int64_t at : changed) {
    d.Pass(keys::kF8);
    EXPECT_EQ(d.ed->state.cursorOffset, at);
    EXPECT_TRUE(d.ed->changes.shown);
  }
  d.Pass(keys::kF8);  // nothing after the last byte
  EXPECT_EQ(d.ed->state.cursorOffset, changed.back());
  EXPECT_EQ(d.ed->state.statusNote, vantrel::kNoNextChangeNote);
  EXPECT_TRUE(d.ed->changes.shown);
  d.Pass(keys::kF8);  // again at the same place: the marking goes off
  EXPECT_FALSE(d.ed->changes.shown);
  EXPECT_EQ(d.ed->state.statusNote, vantrel::kChangeMarksOffNote);
  EXPECT_EQ(d.ed->state.cursorOffset, changed.back());
  d.Pass(keys::kEnd);
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    d.Pass(keys::kShiftF8);
    EXPECT_EQ(d.ed->state.cursorOffset, *it);
  }
  d.Pass(keys::kShiftF8);
  EXPECT_EQ(d.ed->state.statusNote, vantrel::kNoPreviousChangeNote);
  EXPECT_EQ(d.ed->state.cursorOffset, changed.front());
  EXPECT_EQ(kvtest::ReadBytes(d.dir / "f.BAK"), bytes);
}

// A byte typed and not yet written back (the buffer has not moved) is found
// both ways, while the file still holds its old value; typed back to the
// backup's value it is no change any more, though the file holds another.
TEST(Changes, TypedBytesNotYetWrittenCountAsTheFiles) {
  const auto bytes = vtest::Pattern(100000);
  vtest::Driver d(bytes);
  TypeAt(d, 3000, Flipped(bytes, 3000));
  TypeAt(d, 60000, Flipped(bytes, 60000));  // the buffer moved: 3000 is in the file now
  d.Pass(keys::kPgUp);                      // the buffer stays
  d.Pass(keys::kF8);
  EXPECT_EQ(d.ed->state.cursorOffset, 60000);
  EXPECT_EQ(d.File()[60000], bytes[60000]);  // nothing was written for it
  d.Pass(keys::kShiftF8);
  EXPECT_EQ(d.ed->state.cursorOffset, 3000);
  // 3000 typed back to its old value, not written yet: no change there.
  TypeAt(d, 3000, bytes[3000]);
  d.Pass(keys::kHome);
  ASSERT_EQ(d.File()[3000], Flipped(bytes, 3000));
  d.Pass(keys::kF8);
  EXPECT_EQ(d.ed->state.cursorOffset, 60000);
}

// The changed bytes in view have their own colour while the marking is on,
// in the hex and the character column, also where the cursor left one; Alt+D
// switches it off and on without moving the cursor.
TEST(Changes, ChangedBytesInViewHaveTheirOwnColour) {
  const auto bytes = vtest::Pattern(1000);
  ASSERT_TRUE(bytes[0] != 0xFF && bytes[2] != 0xEE);
  vtest::FileRun r(bytes);
  r.Dev().Keys(
      Join({Chars("ff"), {keys::kRight, keys::kRight}, Chars("ee"), {keys::kHome}, {keys::kF8}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kLeft, keys::kLeft});  // the cursor leaves the change at offset 2
  r.Dev().Snap();
  r.Dev().Keys({keys::Alt('d')});
  r.Dev().Snap();
  r.Dev().Keys({keys::Alt('d')});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const std::uint8_t changed = textkit::MakeAttr(vantrel::colours::kChangedByte);
  const std::uint8_t hex = textkit::MakeAttr(vantrel::colours::kHexPair);
  const std::uint8_t chars = textkit::MakeAttr(vantrel::colours::kCharColumn);
  const std::uint8_t cursor = textkit::MakeAttr(vantrel::colours::kCursorCell);
  // Offsets 0, 1, 2 at hex columns 13, 16, 19 and characters 62, 63, 64.
  const auto attrs = [&](std::size_t snap) {
    std::vector<int> out;
    for (const int col : {13, 14, 16, 19, 62, 63, 64})
      out.push_back(r.Snap(snap).model.At(0, 14, col).attr);
    return out;
  };
  EXPECT_EQ(StatusOffset(r.Snap(0)), 2);
  EXPECT_EQ(attrs(0), (std::vector<int>{changed, changed, hex, cursor, changed, chars, cursor}));
  EXPECT_EQ(kvtest::Cells(r.Snap(0), 14, 13, 2), "FF");
  EXPECT_EQ(kvtest::Cells(r.Snap(0), 14, 19, 2), "EE");
  EXPECT_EQ(StatusOffset(r.Snap(1)), 1);
  EXPECT_EQ(attrs(1),
            (std::vector<int>{changed, changed, cursor, changed, changed, cursor, changed}));
  EXPECT_TRUE(StartsWith(StatusText(r.Snap(2)), vantrel::kChangeMarksOffNote));
  EXPECT_EQ(attrs(2), (std::vector<int>{hex, hex, cursor, hex, chars, cursor, chars}));
  EXPECT_EQ(StatusOffset(r.Snap(3)), 1);
  EXPECT_EQ(attrs(3), attrs(1));
}

// Without a backup F8, Shift+F8 and Alt+D say why and move nothing.
TEST(Changes, WithoutABackupANoteSaysWhy) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::uint64_t freeSpace;
    bool nameTaken;
    vantrel::BackupState why;
  };
  const Case cases[] = {
      {"viewing only", {"-r"}, std::uint64_t{1} << 40, false, vantrel::BackupState::kViewOnly},
      {"no room", {}, 0, false, vantrel::BackupState::kNoRoom},
      {"a directory at the backup name",
       {},
       std::uint64_t{1} << 40,
       true,
       vantrel::BackupState::kNameInUse},
  };
  for (const Case& c : cases) {
    kvtest::ScratchDir dir;
    const std::string path = dir / "f.bin";
    kvtest::WriteBytes(path, vtest::Pattern(5000));
    if (c.nameTaken) fs::create_directory(dir / "f.BAK");
    std::vector<std::string> args = {path};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    vtest::Session s(args);
    s.settings.freeSpace = c.freeSpace;
    s.Dev().Keys({keys::kF8});
    s.Dev().Snap();
    s.Dev().Keys({keys::kShiftF8});
    s.Dev().Snap();
    s.Dev().Keys({keys::Alt('d')});
    s.Dev().Snap();
    ASSERT_EQ(s.Run(), 0) << c.what;
    const std::string note = vantrel::NoBackupNote(c.why);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(StartsWith(StatusText(s.Dev().snapshots.at(i)), note))
          << c.what << ": " << StatusText(s.Dev().snapshots.at(i));
      EXPECT_EQ(s.Dev().snapshots.at(i).model.cursorCol, 13) << c.what;
    }
  }
  // Every reason has a note of its own that fits the status line.
  std::set<std::string> notes;
  for (const auto why : {vantrel::BackupState::kFailed, vantrel::BackupState::kNoRoom,
                         vantrel::BackupState::kSkipped, vantrel::BackupState::kNameInUse,
                         vantrel::BackupState::kSelf, vantrel::BackupState::kViewOnly,
                         vantrel::BackupState::kDevice}) {
    const std::string note = vantrel::NoBackupNote(why);
    EXPECT_LE(note.size(), 80u) << note;
    notes.insert(note);
  }
  EXPECT_EQ(notes.size(), 7u);
}

// A long scan shows how far it got and stops on Escape: the cursor and the
// window stay, a note says so, and the next key brings the position back.
TEST(Changes, EscapeStopsALongScanWhereItWas) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "big.bin";
  kvtest::WriteBytes(path, {1, 2, 3});
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{64} << 20), 0);
  vtest::Session s({path});
  s.settings.searchProgressAfter = std::chrono::milliseconds(0);
  s.settings.searchProgressEvery = std::chrono::milliseconds(0);
  // A change far behind, written by another program after the backup.
  s.settings.afterFileChoice = [&](const std::string&) {
    vtest::PokeByte(path, (std::int64_t{64} << 20) - 1, 0x77);
  };
  s.Dev().Keys({keys::kRight, keys::kRight, keys::kF8, keys::kEscape});
  s.Dev().Snap();
  s.Dev().Keys({keys::kLeft});
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  const auto& stopped = s.Dev().snapshots.at(0);
  EXPECT_TRUE(StartsWith(StatusText(stopped), vantrel::kChangeScanCancelledNote))
      << StatusText(stopped);
  EXPECT_EQ(stopped.model.cursorRow, 14);
  EXPECT_EQ(stopped.model.cursorCol, 16);
  EXPECT_EQ(vtest::WindowRow(stopped, 0).substr(0, 9), "0000:0000");
  EXPECT_EQ(StatusOffset(s.Dev().snapshots.at(1)), 0);
}

}  // namespace
