// Search and replace (Shift+F2) on the headless console: the answers J, N,
// A and Escape with the count, values of different lengths, each form of
// both fields, replace-all past 4 GiB in a sparse file and stopped with
// Escape, and every replacement undone, redone and thrown away with
// Shift+F10, the file's bytes checked each time.
#include "vantrel/replace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.hpp"
#include "textkit/cp437text.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/infile.hpp"

namespace {

using namespace textkit::literals;
namespace keys = textkit::keys;
using textkit::Key;
using vtest::Chars;
using vtest::Driver;
using vtest::Join;

std::string Note(const Driver& d) { return d.ed->state.statusNote; }

// The keys, each as the key loop takes them, until the script is used up
// (a key that opens a dialog may leave a pass more: it answers Escape).
void Drive(Driver& d, const std::vector<Key>& keys) {
  d.session.Dev().Keys(keys);
  while (!d.session.Dev().ScriptDone())
    if (!vantrel::RunPass(*d.ed)) return;
}

// One pass of the key loop that begins with these keys: Shift+F2 reads
// the rest itself.
void OnePass(vantrel::Editor& ed, textkit::HeadlessDevice& dev, const std::vector<Key>& keys) {
  dev.Keys(keys);
  EXPECT_TRUE(vantrel::RunPass(ed));
}
void OnePass(Driver& d, const std::vector<Key>& keys) { OnePass(*d.ed, d.session.Dev(), keys); }

// Shift+F2, the search value typed into field sField (0 hex number, 1
// decimal, 2 byte list, 3 characters) and Enter, the replacement into
// rField of the second group and Enter, then the second Enter.
std::vector<Key> Replace(int sField, const std::string& s, int rField, const std::string& r) {
  return Join({{keys::kShiftF2},
               std::vector<Key>(static_cast<std::size_t>(sField), keys::kTab),
               Chars(s),
               {keys::kEnter},
               std::vector<Key>(static_cast<std::size_t>(rField), keys::kTab),
               Chars(r),
               {keys::kEnter, keys::kEnter}});
}

std::vector<Key> Answers(const std::string& a) {
  std::vector<Key> out;
  for (const char c : a) out.push_back(c == 'E' ? keys::kEscape : keys::Char(c));
  return out;
}

// 20 bytes 'x' with "AB" at 1, 4, 7, 10 and 13.
std::vector<std::uint8_t> FiveHits() {
  std::vector<std::uint8_t> v(20, 'x');
  for (const std::size_t at : {1u, 4u, 7u, 10u, 13u}) {
    v[at] = 'A';
    v[at + 1] = 'B';
  }
  return v;
}

// bytes with "CD" at each of the offsets.
std::vector<std::uint8_t> CdAt(std::vector<std::uint8_t> bytes,
                               std::initializer_list<std::size_t> at) {
  for (const std::size_t a : at) {
    bytes[a] = 'C';
    bytes[a + 1] = 'D';
  }
  return bytes;
}

// From the cursor on, each hit asked for; the note counts what was replaced,
// and J steps are undo steps of their own while A's rest is one.
TEST(Replace, AnswersJNAEscapeAndTheCount) {
  struct Case {
    const char* what;
    std::int64_t cursor;
    std::string answers;  // E: Escape
    std::initializer_list<std::size_t> replaced;
    std::string note;
    std::size_t steps;
  };
  const Case cases[] = {
      {"J and N by turns",
       0,
       "JNJNJ",
       {1, 7, 13},
       " Keine weitere Fundstelle: 3 Stellen ersetzt.",
       3},
      {"N, J, then A", 0, "NJA", {4, 7, 10, 13}, " Fertig: 4 Stellen ersetzt.", 2},
      {"J, J, Escape", 0, "JJE", {1, 4}, " Ersetzen beendet: 2 Stellen ersetzt.", 2},
      {"Escape at once", 0, "E", {}, " Ersetzen beendet: 0 Stellen ersetzt.", 0},
      {"A from a hit under the cursor", 4, "A", {4, 7, 10, 13}, " Fertig: 4 Stellen ersetzt.", 1},
      {"no hit from the cursor on", 14, "", {}, " Suchstring nicht gefunden: nichts ersetzt.", 0},
      {"one left after the cursor",
       11,
       "J",
       {13},
       " Keine weitere Fundstelle: 1 Stelle ersetzt.",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d(FiveHits());
    if (c.cursor > 0) Drive(d, vtest::GoTo(std::to_string(c.cursor)));
    OnePass(d, Join({Replace(3, "AB", 3, "CD"), Answers(c.answers)}));
    EXPECT_EQ(d.File(), CdAt(FiveHits(), c.replaced));
    EXPECT_EQ(Note(d), c.note);
    EXPECT_EQ(d.ed->history.steps.size(), c.steps);
    EXPECT_EQ(d.ed->history.records.size(), c.steps);
  }
}

// The hit on screen while the question stands: the cursor on it, its bytes
// in the search hit's colour, the question in the status line; the dialog
// before it with both groups.
TEST(Replace, ShowsTheDialogAndEachHitWithTheQuestion) {
  Driver d(FiveHits());
  d.session.Dev().Keys(Join({{keys::kShiftF2}, Chars("4241"), {keys::kEnter}}));
  d.session.Dev().Snap();
  d.session.Dev().Keys(Join({Chars("4443"), {keys::kEnter}}));
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::kEnter});
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::Char('n')});
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::kEscape});
  EXPECT_TRUE(vantrel::RunPass(*d.ed));
  const auto& snaps = d.session.Dev().snapshots;
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(kvtest::Cells(snaps[0], 14, 14, 8), " Suchen ");
  EXPECT_EQ(kvtest::Cells(snaps[0], 27, 15, 16), " Ersetzen durch ");
  EXPECT_EQ(kvtest::Cells(snaps[0], 16, 15, 12), " HEX-Nummer:");
  EXPECT_EQ(kvtest::Cells(snaps[0], 29, 15, 12), " HEX-Nummer:");
  EXPECT_EQ(kvtest::Cells(snaps[0], 16, 30, 4), "4241");  // the search value converted
  EXPECT_EQ(kvtest::Cells(snaps[0], 22, 30, 5), "41 42");
  EXPECT_EQ(kvtest::Cells(snaps[1], 29, 30, 4), "4443");  // and the replacement
  const std::string ask = " Ersetzen? J = ja, N = nein, A = alle weiteren, Esc = Ende";
  for (std::size_t i : {2u, 3u}) {
    EXPECT_EQ(kvtest::Cells(snaps[i], 43, 1, static_cast<int>(ask.size())), ask);
    // Offset 1, then 4: the hex pair of the hit's first byte, and its
    // second one in the search hit's colour.
    const int col = i == 2 ? 16 : 25;
    EXPECT_EQ(kvtest::Cells(snaps[i], 14, col, 2), "41");
    EXPECT_EQ(snaps[i].model.At(0, 14, col).attr, 0x70);
    EXPECT_EQ(snaps[i].model.At(0, 14, col + 3).attr, 0x1C);
  }
  EXPECT_EQ(d.File(), FiveHits());
}

// Values of different lengths: the file keeps its length, so nothing is
// replaced and the note says why; an empty search value neither.
TEST(Replace, NothingWhenTheLengthsDifferOrTheSearchIsEmpty) {
  Driver d(FiveHits());
  OnePass(d, Replace(3, "AB", 3, "CDE"));
  EXPECT_EQ(Note(d),
            " Ungleich lang (2 und 3 Bytes): die Datei behält ihre Länge, nichts ersetzt."_cp);
  OnePass(d, Replace(3, "", 3, ""));
  EXPECT_EQ(Note(d), " Leerer Suchstring: nichts ersetzt.");
  EXPECT_EQ(d.File(), FiveHits());
  EXPECT_TRUE(d.ed->history.records.empty());
}

// Both values in each form of the search dialog, F4 for the byte order
// before typing or after both values are confirmed.
TEST(Replace, EachFormOfBothFields) {
  struct Case {
    const char* what;
    int sField;
    std::string s;
    int rField;
    std::string r;
    int f4;  // 0 none, 1 before typing, 2 after both values
    std::string from, to;
  };
  const Case cases[] = {
      {"hex numbers", 0, "4241", 0, "4443", 0, "AB", "CD"},
      {"hex numbers, F4 first", 0, "4142", 0, "4344", 1, "AB", "CD"},
      {"hex numbers, F4 after", 0, "4241", 0, "4443", 2, "BA", "DC"},
      {"decimals", 1, "16961", 1, "17475", 0, "AB", "CD"},
      {"negative decimal", 1, "-1", 2, "1 2 3 4", 0, "\xFF\xFF\xFF\xFF", "\x01\x02\x03\x04"},
      {"byte lists", 2, "41 42", 2, "0 ff", 0, "AB", std::string("\x00\xFF", 2)},
      {"characters", 3, "AB", 3, "CD", 0, "AB", "CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> start(64, 'x');
    std::vector<std::uint8_t> want = start;
    for (const std::size_t at : {3u, 40u}) {
      std::copy(c.from.begin(), c.from.end(), start.begin() + static_cast<std::ptrdiff_t>(at));
      std::copy(c.to.begin(), c.to.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Driver d(start);
    std::vector<Key> k = Replace(c.sField, c.s, c.rField, c.r);
    if (c.f4 == 1) k.insert(k.begin() + 1 + c.sField, keys::kF4);
    if (c.f4 == 2) k.insert(k.end() - 1, keys::kF4);
    OnePass(d, Join({k, Answers("A")}));
    EXPECT_EQ(d.File(), want);
    EXPECT_EQ(Note(d), " Fertig: 2 Stellen ersetzt.");
  }
}

// F5 takes back a J step alone and A's replace-all whole; F6 puts them in
// again. A byte typed and not yet written is searched as the file's, and
// comes back as typed.
TEST(Replace, UndoAndRedoOfAJStepAndOfAReplaceAll) {
  const std::vector<std::uint8_t> start = FiveHits();
  Driver d(start);
  Drive(d, Join({vtest::GoTo("16"), Chars("4142")}));  // a sixth hit, only in the buffer
  ASSERT_FALSE(d.ed->state.typed.empty());
  auto typed = start;
  typed[16] = 'A';
  typed[17] = 'B';
  Drive(d, {keys::kHome});
  OnePass(d, Join({Replace(3, "AB", 3, "CD"), Answers("JA")}));
  const auto all = CdAt(typed, {1, 4, 7, 10, 13, 16});
  EXPECT_EQ(d.File(), all);
  EXPECT_EQ(Note(d), " Fertig: 6 Stellen ersetzt.");
  Drive(d, {keys::kF5});  // the replace-all, whole
  EXPECT_EQ(d.File(), CdAt(typed, {1}));
  Drive(d, {keys::kF5});  // the J step
  EXPECT_EQ(d.File(), typed);
  Drive(d, {keys::kF5, keys::kF5});  // the two typed bytes, back in the buffer
  EXPECT_TRUE(std::equal(start.begin(), start.end(), d.ed->state.buffer.begin()));
  Drive(d, {keys::kF6, keys::kF6, keys::kF6});
  EXPECT_EQ(d.File(), CdAt(typed, {1}));
  Drive(d, {keys::kF6});
  EXPECT_EQ(d.File(), all);
}

// Shift+F10 after a replace-all and a J step: the file is as it was at the
// start, byte for byte.
TEST(Replace, LeavingWithoutTheEditsRestoresAReplaceAll) {
  const std::vector<std::uint8_t> start = vtest::Pattern(200000);
  std::vector<std::uint8_t> bytes = start;
  for (std::size_t at = 5; at + 3 < bytes.size(); at += 997) {
    bytes[at] = 0xDE;
    bytes[at + 1] = 0xAD;
    bytes[at + 2] = 0xBF;
  }
  Driver d(bytes);
  OnePass(d, Join({Replace(2, "de ad bf", 2, "00 11 22"), Answers("JNA")}));
  ASSERT_EQ(Note(d), " Fertig: 200 Stellen ersetzt.");
  d.session.Dev().Keys({keys::kShiftF10});
  d.session.Dev().Snap();  // the question waits for the next key
  d.session.Dev().Keys({keys::Char('j')});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  EXPECT_TRUE(d.ed->history.thrownAway);
  vantrel::Shutdown(*d.ed);
  EXPECT_EQ(d.File(), bytes);
}

// A long replace-all shows how far it got and stops on Escape: what was
// replaced until then stays, as one step, and the note counts it.
TEST(Replace, ReplaceAllStoppedWithEscapeKeepsWhatWentAsOneStep) {
  const std::int64_t chunk = static_cast<std::int64_t>(vantrel::kSearchChunk);
  std::vector<std::uint8_t> start(static_cast<std::size_t>(3 * chunk), 0);
  const std::int64_t hitsAt[] = {10, chunk / 2, chunk + 10, 2 * chunk + 10};
  for (const std::int64_t at : hitsAt) start[static_cast<std::size_t>(at)] = 0x77;
  Driver d(start);
  d.ed->settings.searchProgressAfter = std::chrono::milliseconds(0);
  d.session.Dev().Keys(Replace(0, "77", 0, "88"));
  // Escape arrives while the replace-all runs.
  d.session.Dev().Burst({keys::Char('a'), keys::kEscape});
  EXPECT_TRUE(vantrel::RunPass(*d.ed));
  EXPECT_EQ(Note(d), " Ersetzen mit Esc abgebrochen: 2 Stellen ersetzt.");
  auto want = start;
  want[10] = want[static_cast<std::size_t>(chunk / 2)] = 0x88;  // the first chunk's
  EXPECT_EQ(d.File(), want);
  Drive(d, {keys::kF5});
  EXPECT_EQ(d.File(), start);
}

// Replace-all through a sparse file past 4 GiB: hits across the 4 GiB edge,
// across a chunk's end and beyond; the bytes around them stay.
TEST(Replace, ReplaceAllPastFourGibibytesInASparseFile) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "sparse.bin";
  const std::int64_t four = std::int64_t{1} << 32;
  const std::int64_t first = four - 3 * static_cast<std::int64_t>(vantrel::kSearchChunk);
  const std::int64_t hits[] = {
      first,
      first + static_cast<std::int64_t>(vantrel::kSearchChunk) - 1,  // across the chunk's end
      four - 2,                                                      // across 4 GiB
      four + 0x123,
      four + 0x123 + 3,  // right after the one before
  };
  const std::int64_t size = four + (1 << 20);
  {
    kvtest::WriteBytes(path, {});
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    bool done = ::ftruncate(fd, size) == 0;
    for (const std::int64_t at : hits) done = done && ::pwrite(fd, "\x5A\xA5Q", 3, at) == 3;
    ::close(fd);
    if (!done) GTEST_SKIP() << "no sparse file of 4 GiB here";
  }
  vtest::Session s({path});
  s.settings.freeSpace = 0;  // no backup of 4 GiB
  vantrel::Editor ed(s.Con(), s.settings);
  vantrel::StartUp(ed);
  OnePass(ed, s.Dev(), vtest::GoTo(std::to_string(first - 100)));
  OnePass(ed, s.Dev(), Join({Replace(2, "5a a5 51", 3, "xyz"), Answers("A")}));
  EXPECT_EQ(ed.state.statusNote, " Fertig: 5 Stellen ersetzt.");
  const auto around = [&](std::int64_t at) {
    std::string b(5, '?');
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, b.data(), 5, at - 1), 5);
    ::close(fd);
    return b;
  };
  for (const std::int64_t at : {hits[0], hits[1], hits[2]})
    EXPECT_EQ(around(at), std::string("\0xyz\0", 5)) << at;
  EXPECT_EQ(around(hits[3]), std::string("\0xyzx", 5));
  EXPECT_EQ(around(hits[4]), std::string("zxyz\0", 5));
  EXPECT_EQ(ed.state.cursorOffset, hits[4]);
  s.Dev().Keys({keys::kF5});
  ASSERT_TRUE(vantrel::RunPass(ed));
  for (const std::int64_t at : {hits[0], hits[1], hits[2]})
    EXPECT_EQ(around(at), std::string("\0\x5A\xA5Q\0", 5)) << at;
  EXPECT_EQ(around(hits[4]), std::string("Q\x5A\xA5Q\0", 5));
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), size);
  vantrel::Shutdown(ed);
}

}  // namespace
