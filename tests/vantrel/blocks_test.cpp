// The large steps: paste, fill, read-in and the region written out. Each
// goes straight to the file as one undo step, whose old bytes the history
// keeps (in a scratch file when they are many); a full disk or a history
// that cannot keep them loses nothing and says so.
#include "vantrel/blocks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.hpp"
#include "textkit/cp437text.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/hexwin.hpp"

namespace {

using namespace textkit::literals;
namespace fs = std::filesystem;
namespace keys = textkit::keys;
using vtest::Driver;

std::vector<std::uint8_t> Repeated(std::string_view pattern, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
  return v;
}

// bytes with [at, at + with.size()) replaced.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t at,
                               const std::vector<std::uint8_t>& with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

std::string Note(const Driver& d) { return d.ed->state.statusNote; }

// The keys, each as the key loop takes them, until the script is used up
// (a key that opens a dialog may leave a pass more: it answers Escape).
void Drive(Driver& d, const std::vector<textkit::Key>& keys) {
  d.session.Dev().Keys(keys);
  while (!d.session.Dev().ScriptDone())
    if (!vantrel::RunPass(*d.ed)) return;
}

// The selection from `from` to the cursor put at `to`, as F9 and a move make it.
void Select(Driver& d, std::int64_t from, std::int64_t to) {
  Drive(d, vtest::GoTo(std::to_string(to)));
  d.ed->state.mark = from;
}

// Both scratch files of the editor, the copy's and the history's, in dir.
void ScratchIn(Driver& d, const std::string& dir) {
  d.ed->settings.scratchDir = dir;
  d.ed->history.storeDir = dir;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t at, std::size_t n) {
  return {v.begin() + static_cast<std::ptrdiff_t>(at),
          v.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// A block over a byte typed but not yet written: the byte is written first,
// the step keeps it as the user saw it (in the scratch file: the block is
// large), and F5, F6 swap the whole block, across a buffer move.
TEST(BlockStep, StraightToTheFileAsOneStepOverATypedByte) {
  const std::vector<std::uint8_t> start = vtest::Pattern(300000);
  Driver d(start);
  d.Pass(keys::Char('a'));
  d.Pass(keys::Char('b'));
  ASSERT_FALSE(d.ed->state.typed.empty());  // still only in the buffer
  const auto block = Repeated("XYZ", 200000);
  ASSERT_TRUE(vantrel::WriteBlock(*d.ed, 0, 200000, {.bytes = "XYZ", .repeat = true}, "Test"));
  EXPECT_EQ(d.File(), With(start, 0, block));
  EXPECT_EQ(d.ed->state.buffer[0], 'X');  // the buffer was read again
  EXPECT_TRUE(d.ed->history.store);
  EXPECT_EQ(d.ed->history.storeEnd, 200000);
  auto typed = start;
  typed[0] = 0xAB;
  d.Pass(keys::kF5);
  EXPECT_EQ(d.File(), typed);
  EXPECT_EQ(d.ed->state.buffer[0], 0xAB);
  d.Pass(keys::kF6);
  EXPECT_EQ(d.File(), With(start, 0, block));
  d.Pass(keys::kEnd);  // the buffer moves away from the block
  d.Pass(keys::kF5);
  EXPECT_EQ(d.File(), typed);
  EXPECT_EQ(d.ed->state.cursorOffset, 0);
  d.Pass(keys::kF5);  // the typed byte, in the buffer as typing is
  EXPECT_EQ(d.ed->state.buffer[0], start[0]);
  EXPECT_EQ(d.session.Dev().beeps, 0);
}

// A disk that fills up half way through the write: the old bytes go back
// where the write reached, the note says so, and no step is recorded. The
// kept bytes lie outside the full file system.
TEST(BlockStep, AFullDiskHalfWayPutsTheOldBytesBack) {
  kvtest::ScratchDir elsewhere;
  const std::string result = vtest::InSmallFileSystem([&](const std::string& dir) -> std::string {
    const std::string file = dir + "/f.bin";
    // 64 KiB of data, then a hole up to 1 MiB.
    const std::vector<std::uint8_t> data = vtest::Pattern(65536);
    kvtest::WriteBytes(file, data);
    VTEST_CHECK(truncate(file.c_str(), 1 << 20) == 0);
    auto start = data;
    start.resize(1 << 20, 0);
    vtest::FillUp(dir + "/filler");
    vtest::Session s({file});
    vantrel::Editor ed(s.Con(), s.settings);
    vantrel::StartUp(ed);
    ed.history.storeDir = elsewhere.Path();
    VTEST_CHECK(
        !vantrel::WriteBlock(ed, 0, 1 << 20, {.bytes = "Q", .repeat = true}, "Einfügen"_cp));
    VTEST_CHECK(ed.state.statusNote ==
                " Einfügen abgebrochen (die Platte ist voll): die Datei ist wie vorher."_cp);
    VTEST_CHECK(kvtest::ReadBytes(file) == start);
    VTEST_CHECK(ed.history.records.empty());
    VTEST_CHECK(ed.state.buffer[0] == data[0]);
    return {};
  });
  VTEST_CHILD_RESULT(result);
}

// Where the history cannot keep the old bytes, a large step asks first: N
// writes nothing, J writes without an undo step; a small step needs no
// scratch file and asks nothing.
TEST(BlockStep, AScratchFileThatCannotBeMadeAsksFirst) {
  const std::vector<std::uint8_t> start = vtest::Pattern(300000);
  Driver d(start);
  d.ed->history.storeDir = d.dir / "missing";
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::Char('n')});
  EXPECT_FALSE(
      vantrel::WriteBlock(*d.ed, 100, 100000, {.bytes = "A", .repeat = true}, "Füllen"_cp));
  EXPECT_EQ(d.File(), start);
  EXPECT_EQ(Note(d), " Füllen abgebrochen: nichts geschrieben."_cp);
  const auto& box = d.session.Dev().snapshots.at(0);
  EXPECT_EQ(kvtest::Cells(box, 18, 15, 23), "Füllen ohne Rückgängig?"_cp);
  EXPECT_EQ(kvtest::Cells(box, 21, 15, 22), "das Verzeichnis fehlt,");
  d.session.Dev().Keys({keys::Char('j')});
  EXPECT_TRUE(vantrel::WriteBlock(*d.ed, 100, 100000, {.bytes = "A", .repeat = true}, "Füllen"_cp));
  EXPECT_EQ(d.File(), With(start, 100, Repeated("A", 100000)));
  EXPECT_TRUE(vantrel::WriteBlock(*d.ed, 0, 4, {.bytes = "wxyz"}, "Füllen"_cp));
  d.Pass(keys::kF5);
  EXPECT_EQ(d.File(), With(start, 100, Repeated("A", 100000)));
  EXPECT_FALSE(d.ed->history.store);
  const int beeps = d.session.Dev().beeps;
  d.Pass(keys::kF5);  // the large step left no undo
  EXPECT_EQ(d.session.Dev().beeps, beeps + 1);
}

// Copy and paste at the end of the file: what does not fit is cut, the
// note says how much, the file keeps its length; F5 and F6 take the whole
// paste back and forth.
TEST(Paste, AtTheEndIsCutAndOneStep) {
  const std::vector<std::uint8_t> start = vtest::Pattern(1000);
  Driver d(start);
  Select(d, 199, 100);  // from the mark backwards: both ends count
  Drive(d, {keys::Alt('c')});
  EXPECT_EQ(Note(d), " 100 Bytes kopiert; Alt+V schreibt sie ab dem Cursor.");
  Drive(d, vtest::GoTo("950"));
  Drive(d, {keys::Alt('v')});
  const auto pasted = With(start, 950, Slice(start, 100, 50));
  EXPECT_EQ(d.File(), pasted);
  EXPECT_EQ(Note(d),
            " 50 Bytes eingefügt; 50 Bytes am Dateiende abgeschnitten (die Länge bleibt)."_cp);
  Drive(d, {keys::kF5});
  EXPECT_EQ(d.File(), start);
  EXPECT_EQ(d.ed->state.cursorOffset, 950);
  Drive(d, {keys::kF6});
  EXPECT_EQ(d.File(), pasted);
  EXPECT_EQ(d.session.Dev().beeps, 0);
}

// A copy longer than the memory limit goes into a scratch file without a
// name; the copy and the paste take typed bytes not yet written as the
// window shows them; Shift+F10 leaves the file as it was at the start.
TEST(Paste, ThroughAScratchFileAndLeftWithoutTheEdits) {
  const std::vector<std::uint8_t> start = vtest::Pattern(3 << 20);
  Driver d(start);
  kvtest::ScratchDir scratch;
  ScratchIn(d, scratch.Path());
  d.ed->settings.clipboardInMemory = 4096;
  Drive(d, vtest::Chars("12"));  // offset 0, typed only
  Select(d, 0, 199999);
  Drive(d, {keys::Alt('c')});
  EXPECT_TRUE(d.ed->clipboard.file);
  EXPECT_TRUE(d.ed->clipboard.bytes.empty());
  Drive(d, vtest::GoTo("1000000"));
  Drive(d, vtest::Chars("34"));  // typed where the paste goes
  Drive(d, vtest::GoTo("999990"));
  Drive(d, {keys::Alt('v')});
  auto copied = Slice(start, 0, 200000);
  copied[0] = 0x12;
  auto want = With(start, 999990, copied);
  want[0] = 0x12;
  EXPECT_EQ(d.File(), want);
  EXPECT_EQ(kvtest::NamesIn(scratch.Path()), std::vector<std::string>{});
  // Undone, pasted again: the new paste takes the room the undone one had
  // in the history's scratch file, and F5 still finds its old bytes.
  Drive(d, {keys::kF5});
  Drive(d, {keys::Alt('v')});
  EXPECT_EQ(d.File(), want);
  Drive(d, {keys::kF5});
  auto typedOnly = start;
  typedOnly[0] = 0x12;
  typedOnly[1000000] = 0x34;
  EXPECT_EQ(d.File(), typedOnly);
  Drive(d, {keys::kF6});
  d.session.Dev().Keys({keys::kShiftF10});
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::Char('j')});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  vantrel::Shutdown(*d.ed);
  EXPECT_EQ(kvtest::Cells(d.session.Dev().snapshots.at(0), 22, 16, 48),
            "auch in der Datei: 1 Block und 2 getippte Bytes.");
  EXPECT_EQ(d.File(), start);
}

// A long paste shows how far it got and stops on Escape: nothing is
// written, and there is no step to undo.
TEST(Paste, StoppedWithEscapeWritesNothing) {
  const std::vector<std::uint8_t> start = vtest::Pattern(8 << 20);
  Driver d(start);
  kvtest::ScratchDir scratch;
  ScratchIn(d, scratch.Path());
  Select(d, 0, (4 << 20) - 1);
  Drive(d, {keys::Alt('c')});
  Drive(d, vtest::GoTo(std::to_string(4 << 20)));
  d.ed->settings.searchProgressAfter = std::chrono::milliseconds(0);
  // Escape comes while the paste runs: the progress reads it.
  d.session.Dev().Keys({keys::Alt('v'), keys::kEscape});
  EXPECT_TRUE(vantrel::RunPass(*d.ed));
  EXPECT_EQ(Note(d), " Einfügen abgebrochen: nichts geschrieben."_cp);
  EXPECT_EQ(d.File(), start);
  const int beeps = d.session.Dev().beeps;
  Drive(d, {keys::kF5});
  EXPECT_EQ(d.session.Dev().beeps, beeps + 1);  // nothing to undo
  EXPECT_EQ(d.File(), start);
}

// Without a selection, without a copy, while viewing only: a beep and a note.
TEST(Paste, RefusedWithANote) {
  Driver d(vtest::Pattern(100));
  Drive(d, {keys::Alt('c')});
  EXPECT_EQ(Note(d), " Keine Auswahl: F9 setzt die Marke, der Cursor ist das andere Ende.");
  Drive(d, {keys::Alt('v')});
  EXPECT_EQ(Note(d), " Nichts kopiert: Alt+C kopiert die Auswahl.");
  EXPECT_EQ(d.session.Dev().beeps, 2);
  Driver v(vtest::Pattern(100), {"-r"});
  v.ed->state.mark = 5;
  Drive(v, {keys::Alt('c'), keys::Alt('v')});
  EXPECT_EQ(v.ed->clipboard.size, 6);
  EXPECT_EQ(Note(v), std::string(vantrel::kReadOnlyKeyNote));
  EXPECT_EQ(v.File(), vtest::Pattern(100));
}

// Alt+F over the selection with a pattern in each form of the search
// dialog; the pattern repeats from the selection's first byte and is cut at
// its last. One undo step.
TEST(Fill, EachFormOfThePattern) {
  struct Case {
    const char* what;
    int field;  // 0 hex number, 1 decimal, 2 byte list, 3 characters
    bool bigEndian;
    std::string typed;
    std::string pattern;
  };
  const Case cases[] = {
      {"hex number", 0, false, "1234", "\x34\x12"},
      {"hex number, F4", 0, true, "1234", "\x12\x34"},
      {"decimal", 1, false, "65", "A"},
      {"negative decimal", 1, false, "-1", "\xFF\xFF\xFF\xFF"},
      {"byte list", 2, false, "1 ab 2", "\x01\xAB\x02"},
      {"characters", 3, false, "XYZ", "XYZ"},
  };
  const std::vector<std::uint8_t> start = vtest::Pattern(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d(start);
    Select(d, 10, 29);
    std::vector<textkit::Key> keys{keys::Alt('f')};
    keys.insert(keys.end(), static_cast<std::size_t>(c.field), keys::kTab);
    if (c.bigEndian) keys.push_back(keys::kF4);
    for (const auto k : vtest::Chars(c.typed)) keys.push_back(k);
    keys.push_back(keys::kEnter);
    d.session.Dev().Keys(keys);
    d.session.Dev().Snap();
    d.session.Dev().Keys({keys::kEnter});
    EXPECT_TRUE(vantrel::RunPass(*d.ed));
    EXPECT_EQ(d.File(), With(start, 10, Repeated(c.pattern, 20)));
    EXPECT_EQ(Note(d), std::string(" 20 Bytes gefüllt (Muster aus "_cp) +
                           vantrel::BytesText(static_cast<std::int64_t>(c.pattern.size())) + ").");
    EXPECT_EQ(kvtest::Cells(d.session.Dev().snapshots.at(0), 16, 14, 8), " Füllen "_cp);
    Drive(d, {keys::kF5});
    EXPECT_EQ(d.File(), start);
  }
}

// Escape in the dialog, an empty pattern and no selection write nothing.
TEST(Fill, NothingWithoutAPatternOrASelection) {
  const std::vector<std::uint8_t> start = vtest::Pattern(100);
  Driver d(start);
  Drive(d, {keys::Alt('f')});
  EXPECT_EQ(Note(d), " Keine Auswahl: F9 setzt die Marke, der Cursor ist das andere Ende.");
  Select(d, 0, 50);
  Drive(d, {keys::Alt('f'), keys::Char('4'), keys::kEscape});
  // One pass: the dialog reads its own keys.
  d.session.Dev().Keys(
      {keys::Alt('f'), keys::kTab, keys::kTab, keys::kTab, keys::kEnter, keys::kEnter});
  EXPECT_TRUE(vantrel::RunPass(*d.ed));
  EXPECT_EQ(Note(d), " Leeres Muster: nichts gefüllt."_cp);
  EXPECT_EQ(d.File(), start);
  EXPECT_TRUE(d.ed->history.records.empty());
}

// One pass on a key that opens a dialog, with the keys the dialog reads.
void Dialog(Driver& d, std::vector<textkit::Key> keys) {
  d.session.Dev().Keys(keys);
  ASSERT_TRUE(vantrel::RunPass(*d.ed));
}

std::vector<textkit::Key> Named(const textkit::Key& key, const std::string& name) {
  return vtest::Join({{key}, vtest::Chars(name), {keys::kEnter}});
}

// Alt+W writes the selection (as the window shows it) into a new file;
// Alt+R, offered the same name, reads it in at the cursor as one undo step.
TEST(Region, WrittenAndReadBack) {
  const std::vector<std::uint8_t> start = vtest::Pattern(200000);
  Driver d(start);
  const std::string region = d.dir / "region.bin";
  Select(d, 1000, 150999);
  Dialog(d, Named(keys::Alt('w'), region));
  EXPECT_EQ(kvtest::ReadBytes(region), Slice(start, 1000, 150000));
  EXPECT_EQ(Note(d), " 150000 Bytes geschrieben in " + region + ".");
  Drive(d, vtest::GoTo("100000"));
  Dialog(d, {keys::Alt('r'), keys::kEnter});
  const auto read = With(start, 100000, Slice(start, 1000, 100000));
  EXPECT_EQ(d.File(), read);
  EXPECT_EQ(Note(d),
            " 100000 Bytes eingelesen aus " + region +
                std::string("; 50000 Bytes am Dateiende abgeschnitten (die Länge bleibt)."_cp));
  Drive(d, {keys::kF5});
  EXPECT_EQ(d.File(), start);
  Drive(d, {keys::kF6});
  EXPECT_EQ(d.File(), read);
}

// A link at the name is refused, not followed; an existing file is replaced
// only after J; the edited file is never one; a FIFO is not waited on.
TEST(Region, ALinkIsRefusedAndAnExistingFileAsked) {
  const std::vector<std::uint8_t> start = vtest::Pattern(1000);
  Driver d(start);
  const std::string target = d.dir / "target.bin";
  const std::string link = d.dir / "link";
  const std::string old = d.dir / "old.bin";
  kvtest::WriteBytes(target, {1, 2, 3});
  kvtest::WriteBytes(old, {4, 5, 6});
  fs::create_symlink(target, link);
  ASSERT_EQ(mkfifo((d.dir / "fifo").c_str(), 0600), 0);
  Select(d, 10, 19);
  Dialog(d, Named(keys::Alt('w'), link));
  EXPECT_EQ(Note(d), " " + link + " ist ein Verweis, keine Datei - nichts geschrieben.");
  EXPECT_EQ(kvtest::ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
  d.session.Dev().Keys(Named(keys::Alt('w'), old));
  d.session.Dev().Snap();
  d.session.Dev().Keys({keys::Char('n')});
  ASSERT_TRUE(vantrel::RunPass(*d.ed));
  EXPECT_EQ(kvtest::Cells(d.session.Dev().snapshots.at(0), 20, 15, 24), "Die Datei gibt es schon:");
  EXPECT_EQ(kvtest::ReadBytes(old), (std::vector<std::uint8_t>{4, 5, 6}));
  Dialog(d, vtest::Join({Named(keys::Alt('w'), old), {keys::Char('j')}}));
  EXPECT_EQ(kvtest::ReadBytes(old), Slice(start, 10, 10));
  Dialog(d, vtest::Join({Named(keys::Alt('w'), d.Path()), {keys::Char('j')}}));
  // Notes begin with a blank; appended, as GCC 12 warns of an overlap in " " + string.
  std::string edited(1, ' ');
  edited += d.Path();
  edited += " ist die bearbeitete Datei oder ihr Backup - nichts geschrieben.";
  EXPECT_EQ(Note(d), edited);
  Dialog(d, Named(keys::Alt('r'), d.dir / "fifo"));
  std::string fifo(1, ' ');
  fifo += d.dir / "fifo";
  fifo += " ist eine Pipe (FIFO), keine Datei - nichts eingelesen.";
  EXPECT_EQ(Note(d), fifo);
  EXPECT_EQ(d.File(), start);
}

}  // namespace
