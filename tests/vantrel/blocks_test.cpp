// The large steps: paste, fill, read-in and the region written out. Each
// goes straight to the file as one undo step, whose old bytes the history
// keeps (in a scratch file when they are many); a full disk or a history
// that cannot keep them loses nothing and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.hpp"
#include "textkit/cp437text.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/editor.hpp"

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

}  // namespace
