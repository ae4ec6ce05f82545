// What reaches the file: only typed bytes that differ from it, and what
// happens to typed bytes that cannot go (a file removed, replaced, grown, a
// full disk): held, told, and kept in a rescue list that --anwenden puts in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixture.hpp"
#include "textkit/failure.hpp"
#include "vantrel/backup.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/rescue.hpp"
#include "vantrel/typed.hpp"

namespace {

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using textkit::Key;

using kvtest::ReadText;
using kvtest::WriteText;

timespec MtimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtim;
}

// An old modification time, so that any write shows.
void SetOldMtime(const std::string& path) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Bytes 0, 3 and then 1 typed: the ranges are {0,1} and {3}; offset 2 is
// not typed and must not be written, whatever another program put there.
TEST(WriteBack, TypedRangesMergeOnlyNeighbours) {
  vantrel::TypedRanges t;
  for (const int i : {0, 3, 1}) vantrel::MarkTyped(t, i);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(std::pair(t[0].from, t[0].to), std::pair(0, 2));
  EXPECT_EQ(std::pair(t[1].from, t[1].to), std::pair(3, 4));

  vtest::Driver d(vtest::Pattern(100));
  d.Pass(keys::kTab);
  for (const Key& k : {keys::Char('a'), Key(keys::kRight), Key(keys::kRight), keys::Char('d'),
                       Key(keys::kLeft), Key(keys::kLeft), Key(keys::kLeft), keys::Char('b')})
    d.Pass(k);
  vtest::PokeByte(d.Path(), 2, 0xEE);  // another program, meanwhile
  d.session.Dev().Keys({keys::kEscape});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  vantrel::Shutdown(*d.ed);
  auto want = vtest::Pattern(100);
  want[0] = 'a';
  want[1] = 'b';
  want[2] = 0xEE;
  want[3] = 'd';
  EXPECT_EQ(d.File(), want);
}

// A byte typed and undone back to what the file holds is not written: the
// modification time stays and another program's value there stays too. A
// byte undone after its typed value reached the file goes back.
TEST(WriteBack, UndoneBytesThatMatchTheFileAreNotWritten) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool fileChanges;
  };
  const Case cases[] = {
      {"typed and undone", {keys::Char('4'), keys::Char('2'), keys::kF5}, false},
      {"undone and redone and undone",
       {keys::Char('4'), keys::Char('2'), keys::kF5, keys::kF6, keys::kF5},
       false},
      {"typed twice back to its value",
       {keys::Char('4'), keys::Char('2'), keys::kLeft, keys::kLeft},
       true},
  };
  for (const Case& c : cases) {
    vtest::FileRun r(vtest::Pattern(100000));
    SetOldMtime(r.path);
    const timespec before = MtimeOf(r.path);
    r.Dev().Keys(c.keys);
    // Another program writes there; the time is set back to see the editor's writes.
    r.Dev().Do([&] {
      vtest::PokeByte(r.path, 0, 0x77);
      SetOldMtime(r.path);
    });
    ASSERT_EQ(r.session.Run(), 0) << c.what;
    auto want = vtest::Pattern(100000);
    want[0] = 0x77;
    if (c.fileChanges) want[0] = 0x42;
    EXPECT_EQ(kvtest::ReadBytes(r.path), want) << c.what;
    EXPECT_EQ(MtimeOf(r.path).tv_sec == before.tv_sec, !c.fileChanges) << c.what;
  }
  // Typed, written back by a buffer move, then undone: the file gets its old byte.
  vtest::FileRun r(vtest::Pattern(100000));
  r.Dev().Keys({keys::Char('4'), keys::Char('2'), keys::kEnd, keys::kF5});
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(100000));
}

// Another program made the file longer: every typed byte still lies inside
// and is written; the end tells of the change.
TEST(WriteBack, AFileGrownMeanwhileGetsItsTypedBytes) {
  vtest::FileRun r(vtest::Pattern(1000));
  r.Dev().Keys({keys::Char('a'), keys::Char('b'), keys::kEnd, keys::Char('c'), keys::Char('d')});
  r.Dev().Do(
      [&] { std::ofstream(r.path, std::ios::binary | std::ios::app) << std::string(24, 'x'); });
  EXPECT_EQ(r.session.Run(), vantrel::kLengthChangedExitCode);
  auto want = vtest::Pattern(1000);
  want[0] = 0xAB;
  want[999] = 0xCD;
  want.insert(want.end(), 24, 'x');
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
  EXPECT_NE(r.Dev().picture.at(1).find("vorher 1000 Bytes, jetzt 1024 Bytes."), std::string::npos);
  EXPECT_FALSE(fs::exists(r.path + ".rettung"));
}

// The file removed, or replaced by a rename as editors and sed -i save,
// while typed bytes wait in the buffer: nothing goes into the lost file, the
// end says so and names the rescue list, which holds every typed byte and
// which --anwenden puts into the file now at the name.
TEST(WriteBack, ARemovedOrReplacedFileEndsWithTheRescueList) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); },
       "Die Datei wurde gelöscht, während sie offen war."},
      {"replaced by a rename",
       [](const std::string& p) {
         kvtest::WriteBytes(p + ".new", vtest::Pattern(5000));
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
       },
       "Ein anderes Programm hat die Datei durch eine neue ersetzt."},
  };
  for (const Case& c : cases) {
    vtest::FileRun r(vtest::Pattern(5000));
    const std::string list = r.path + ".rettung";
    r.Dev().Keys({keys::Char('a'), keys::Char('b'), keys::Char('c'), keys::kPgDn, keys::kTab,
                  keys::Char('Z')});
    r.Dev().Do([&] { c.change(r.path); });
    EXPECT_EQ(r.session.Run(), vantrel::kRescueExitCode) << c.what;
    const auto& pic = r.Dev().picture;
    ASSERT_GE(pic.size(), 7u) << c.what;
    EXPECT_EQ(pic[0].rfind("Getippte Bytes konnten nicht in die Datei geschrieben werden.", 0), 0u);
    EXPECT_EQ(pic[1].rfind(c.reason, 0), 0u) << c.what;
    EXPECT_EQ(pic[3].rfind("3 getippte Bytes sind nicht in der Datei; die Rettungsliste", 0), 0u)
        << c.what;
    EXPECT_NE(pic[4].find(list), std::string::npos) << c.what;
    // The command to put them in, wrapped at the screen's edge.
    std::string rest;
    for (std::size_t i = 6; i < pic.size(); ++i) rest += pic[i];
    EXPECT_NE(rest.find("vantrel --anwenden " + list + " " + r.path), std::string::npos) << c.what;
    // Offset, old bytes, new bytes: the high digit of byte 1 was typed after a.
    const auto pattern = vtest::Pattern(5000);
    char line[64];
    std::snprintf(line, sizeof line, "0000000000000000 %02X%02X AB%X%X", pattern[0], pattern[1],
                  0xC, pattern[1] & 0xF);
    const std::string text = ReadText(list);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "\n00000000000001B1 %02X 5A\n", pattern[0x1B1]);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file as it was at the start, back at the name: the list goes in.
    kvtest::WriteBytes(r.path, pattern);
    std::vector<std::string> out;
    EXPECT_EQ(vantrel::ApplyRescueList(list, r.path, out), 0) << c.what;
    auto want = pattern;
    want[0] = 0xAB;
    want[1] = static_cast<std::uint8_t>(0xC0 | (pattern[1] & 0xF));
    want[0x1B1] = 'Z';
    EXPECT_EQ(kvtest::ReadBytes(r.path), want) << c.what;
  }
}

// The rescue list's lines as written and read back, and what is not one.
TEST(RescueList, FormatReadBackAndBadLines) {
  const vantrel::HeldBytes held = {
      {5, {0x01, 0xAA}}, {6, {0x02, 0xBB}}, {100, {0x00, 0xFF}}, {(std::int64_t{1} << 40), {9, 8}}};
  const auto ranges = vantrel::RangesOf(held, vantrel::kRescueRangeBytes);
  ASSERT_EQ(ranges.size(), 3u);
  const std::string text = vantrel::FormatRescueList(ranges, "/x/f\nname", "Grund");
  EXPECT_NE(text.find("# Datei: /x/f?name\n"), std::string::npos);
  EXPECT_NE(text.find("\n0000000000000005 0102 AABB\n"), std::string::npos);
  const vantrel::RescueParse p = vantrel::ParseRescueList(text);
  EXPECT_EQ(p.badLine, 0) << p.error;
  EXPECT_EQ(p.ranges, ranges);
  // CR LF, blanks, tabs and lower case are fine.
  const vantrel::RescueParse crlf = vantrel::ParseRescueList("\r\n  a\t01 ff \r\n# x\n");
  ASSERT_EQ(crlf.ranges.size(), 1u);
  EXPECT_EQ(crlf.ranges[0], (vantrel::RescueRange{10, {1}, {0xFF}}));

  struct Bad {
    const char* text;
    int line;
  };
  const Bad bad[] = {
      {"0 01\n", 1},
      {"0 01 02 03\n", 1},
      {"# ok\n0 012 034\n", 2},
      {"0 01 0203\n", 1},
      {"0 0g 01\n", 1},
      {"12345678901234567 01 02\n", 1},
      {"8000000000000000 01 02\n", 1},
      {"7FFFFFFFFFFFFFFF 01 02\n", 1},
      {"$10 01 02\n", 1},
      {"0 01 02\n1 - 03\n", 2},
  };
  for (const Bad& b : bad) {
    const vantrel::RescueParse r = vantrel::ParseRescueList(b.text);
    EXPECT_EQ(r.badLine, b.line) << b.text;
    EXPECT_TRUE(r.ranges.empty()) << b.text;
    EXPECT_FALSE(r.error.empty()) << b.text;
  }
}

// --anwenden puts in each range whose old bytes are still there, reports
// every other one and ends with 5 when any is left out; a bad list applies
// nothing, and a file an editor holds is not touched.
TEST(RescueList, AppliedWhereTheOldBytesStillStand) {
  kvtest::ScratchDir dir;
  const std::string file = dir / "f.bin";
  const std::string list = dir / "f.bin.rettung";
  kvtest::WriteBytes(file, {0, 1, 2, 3, 4, 5, 6, 7});
  WriteText(list,
            "# a list\n"
            "0 0001 AABB\n"  // applied
            "4 FF 44\n"      // the file holds 04 there
            "6 0607 6667\n"  // applied
            "7 0700 7777\n"  // past the end
            "2 02 22\r\n");  // applied, CR LF
  std::vector<std::string> out;
  EXPECT_EQ(vantrel::ApplyRescueList(list, file, out), vantrel::kRescueExitCode);
  EXPECT_EQ(kvtest::ReadBytes(file),
            (std::vector<std::uint8_t>{0xAA, 0xBB, 0x22, 3, 4, 5, 0x66, 0x67}));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "Bereich bei $4 (1 Byte) nicht angewandt: dort steht 04, nicht FF.");
  EXPECT_EQ(out[1], "Bereich bei $7 (2 Bytes) nicht angewandt: er liegt hinter dem Dateiende.");
  EXPECT_EQ(out[2], "3 von 5 Bereichen angewandt.");
  // Again: what went in stands so already, the rest is still refused.
  out.clear();
  EXPECT_EQ(vantrel::ApplyRescueList(list, file, out), vantrel::kRescueExitCode);
  EXPECT_EQ(out.back(), "0 von 5 Bereichen angewandt, 3 standen schon so in der Datei.");

  const auto before = kvtest::ReadBytes(file);
  struct Refused {
    const char* what;
    std::string list, file, message;
  };
  WriteText(dir / "bad", "0 00 11\nnonsense\n");
  const Refused refused[] = {
      {"a bad line", dir / "bad", file, "Zeile 2: erwartet: Offset, alte Bytes, neue Bytes"},
      {"no list", dir / "none", file, ": nicht gefunden; nichts angewandt."},
      {"a directory for a list", dir.Path(), file, ": keine normale Datei; nichts angewandt."},
      {"no file", list, dir / "none", ": nicht gefunden; nichts angewandt."},
  };
  for (const Refused& r : refused) {
    out.clear();
    EXPECT_EQ(vantrel::ApplyRescueList(r.list, r.file, out), vantrel::kRescueExitCode) << r.what;
    ASSERT_EQ(out.size(), 1u) << r.what;
    EXPECT_NE(out[0].find(r.message), std::string::npos) << out[0];
  }
  vantrel::EditFile editor;
  ASSERT_EQ(editor.OpenForEditing(file), vantrel::WriteAccess::kGranted);
  out.clear();
  WriteText(list, "3 03 33\n");
  EXPECT_EQ(vantrel::ApplyRescueList(list, file, out), vantrel::kRescueExitCode);
  EXPECT_NE(out.at(0).find("gesperrt, etwa von einem offenen Vantrel"), std::string::npos);
  EXPECT_EQ(kvtest::ReadBytes(file), before);
}

// The option from the command line: no screen, the report on standard
// output, the exit code; without its two names it is a bad option.
TEST(RescueList, TheApplyOptionRunsWithoutAScreen) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "f.bin", {0, 1, 2});
  WriteText(dir / "l", "1 01 41\n");
  for (const char* option : {"--anwenden", "--apply"}) {
    kvtest::WriteBytes(dir / "f.bin", {0, 1, 2});
    vtest::Session s({option, dir / "l", dir / "f.bin"});
    EXPECT_EQ(s.Run(), 0) << option;
    EXPECT_EQ(kvtest::ReadBytes(dir / "f.bin"), (std::vector<std::uint8_t>{0, 0x41, 2}));
    EXPECT_EQ(s.Dev().plainOutput, "1 von 1 Bereich angewandt.\n");
    EXPECT_FALSE(s.Dev().started);
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--anwenden"},
                                               {"--anwenden", dir / "l"},
                                               {"--anwenden", dir / "l", dir / "f.bin", "mehr"}}) {
    vtest::Session s(args);
    EXPECT_EQ(s.Run(), textkit::kExitBadOption);
    EXPECT_FALSE(s.Dev().started);
  }
}

// A fatal failure with typed bytes in the buffer keeps them in the list too.
TEST(RescueList, AFatalEndKeepsTheTypedBytes) {
  vtest::Driver d(vtest::Pattern(100));
  d.Pass(keys::Char('1'));
  d.Pass(keys::Char('2'));
  try {
    vantrel::FatalExit(*d.ed, vantrel::FailureMessage(57));
  } catch (const textkit::ProgramEnd& e) {
    EXPECT_EQ(e.exitCode, vantrel::kFatalExitCode);
  }
  EXPECT_EQ(d.File(), vtest::Pattern(100));
  const std::string text = ReadText(d.Path() + ".rettung");
  char line[40];
  std::snprintf(line, sizeof line, "\n0000000000000000 %02X 12\n", vtest::Pattern(100)[0]);
  EXPECT_NE(text.find(line), std::string::npos) << text;
}

// A byte whose block another program gave back (a hole punched) while the
// disk filled up: the write-back finds no room.
void PunchAndFill(const std::string& file, const std::string& filler) {
  const int fd = open(file.c_str(), O_RDWR);
  fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 16384);
  close(fd);
  vtest::FillUp(filler);
}

// The rows of a picture as one text, so that wrapped lines read whole.
std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r;
  return out;
}

// The snapshot shows text at (row, col).
bool Shows(const textkit::Snapshot& s, int row, int col, const std::string& text) {
  return kvtest::Cells(s, row, col, static_cast<int>(text.size())) == text;
}

// On a full disk: a byte typed into a hole is refused at the key; a byte
// that finds no room at the write-back asks, and after space was freed "W"
// writes it; given up at the end, it goes into the rescue list (in $TMPDIR,
// since its own directory is full), which --anwenden later puts in; given up
// during the run, it is held and written at the end. A backup copy that
// fills the disk leaves the older backup as it was.
TEST(WriteBack, AFullDiskAsksAndNothingTypedIsLost) {
  kvtest::ScratchDir elsewhere;  // $TMPDIR, outside the full file system
  const std::string result = vtest::InSmallFileSystem([&](const std::string& dir) -> std::string {
    setenv("TMPDIR", elsewhere.Path().c_str(), 1);
    const std::string file = dir + "/f.bin";
    const std::string filler = dir + "/filler";
    const std::vector<std::uint8_t> pattern(16384, 0);
    {
      // Zeros written in the first 16 KiB, a hole after it up to 1 MiB.
      kvtest::WriteBytes(file, pattern);
      VTEST_CHECK(truncate(file.c_str(), 1 << 20) == 0);
    }
    // 1. The key in a hole on a full disk.
    {
      vtest::FillUp(filler);
      vtest::Session s({file});
      s.Dev().Keys(vtest::GoTo("$80000"));
      s.Dev().Keys({keys::Char('4')});
      s.Dev().Snap();
      VTEST_CHECK(s.Run() == 0);
      VTEST_CHECK(s.Dev().beeps == 1);
      VTEST_CHECK(Shows(s.Dev().snapshots.at(0), 43, 1, " Platte voll:"));
      auto want = pattern;
      want.resize(1 << 20, 0);
      VTEST_CHECK(kvtest::ReadBytes(file) == want);
      fs::remove(filler);
    }
    // 2. At the end: the box, space freed, W.
    {
      vtest::Session s({file});
      s.Dev().Keys({keys::Char('a'), keys::Char('b')});
      s.Dev().Do([&] { PunchAndFill(file, filler); });
      s.Dev().Keys({keys::kEscape});
      s.Dev().Snap();
      s.Dev().Do([&] { fs::remove(filler); });
      s.Dev().Keys({keys::Char('w')});
      VTEST_CHECK(s.Run() == 0);
      const auto& box = s.Dev().snapshots.at(0);
      VTEST_CHECK(Shows(box, 19, 11, "Die Platte ist voll (oder das Kontingent aufgebraucht):"));
      VTEST_CHECK(Shows(box, 20, 11, "1 getipptes Byte konnte nicht geschrieben werden."));
      VTEST_CHECK(Shows(box, 26, 11, "W - nochmal versuchen    Esc - Rettungsliste und beenden"));
      const auto now = kvtest::ReadBytes(file);
      VTEST_CHECK(now[0] == 0xAB && now[1] == 0 && now[16383] == 0);
    }
    // 3. Given up at the end: the rescue list in $TMPDIR, exit 5; applied
    // once there is room.
    {
      kvtest::WriteBytes(file, pattern);
      vtest::Session s({file});
      s.Dev().Keys({keys::Char('c'), keys::Char('d')});
      s.Dev().Do([&] { PunchAndFill(file, filler); });
      s.Dev().Keys({keys::kEscape, keys::kEscape});
      VTEST_CHECK(s.Run() == vantrel::kRescueExitCode);
      std::string list;
      for (const auto& e : fs::directory_iterator(elsewhere.Path()))
        if (e.path().filename().string().find("rettung") != std::string::npos) list = e.path();
      VTEST_CHECK(list.find("/f.bin.rettung-") != std::string::npos);
      VTEST_CHECK(
          Joined(s.Dev().picture).find("Die Platte ist voll (oder das Kontingent aufgebraucht).") !=
          std::string::npos);
      VTEST_CHECK(Joined(s.Dev().picture).find(list) != std::string::npos);
      VTEST_CHECK(ReadText(list).find("\n0000000000000000 00 CD\n") != std::string::npos);
      fs::remove(filler);
      std::vector<std::string> out;
      VTEST_CHECK(vantrel::ApplyRescueList(list, file, out) == 0);
      VTEST_CHECK(kvtest::ReadBytes(file).at(0) == 0xCD);
      fs::remove(list);
    }
    // 4. Given up during the run (the buffer moves): held, shown again where
    // it was, written at the end once there is room.
    {
      kvtest::WriteBytes(file, pattern);
      VTEST_CHECK(truncate(file.c_str(), 1 << 20) == 0);
      vtest::Session s({file});
      s.Dev().Keys({keys::Char('e'), keys::Char('f')});
      s.Dev().Do([&] { PunchAndFill(file, filler); });
      s.Dev().Keys({keys::kEnd});
      s.Dev().Snap();
      s.Dev().Keys({keys::kEscape, keys::kHome});
      s.Dev().Snap();
      s.Dev().Do([&] { fs::remove(filler); });
      VTEST_CHECK(s.Run() == 0);
      VTEST_CHECK(
          Shows(s.Dev().snapshots.at(0), 26, 11, "W - nochmal versuchen    Esc - weiterarbeite"));
      VTEST_CHECK(Shows(s.Dev().snapshots.at(1), 14, 13, "EF"));
      VTEST_CHECK(kvtest::ReadBytes(file).at(0) == 0xEF);
    }
    // 5. A disk that fills up during the backup copy: a note, the older
    // backup as it was, the file edited all the same.
    {
      fs::remove(file);
      for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
      const auto big = vtest::Pattern(160 << 10);
      kvtest::WriteBytes(file, big);
      const auto old = vtest::Pattern(3000, 4);
      kvtest::WriteBytes(dir + "/f.BAK", old);
      vtest::Session s({file});  // its free-space figure is made up: the copy runs
      textkit::ScreenModel box;
      s.settings.afterFileChoice = [&](const std::string&) { box = s.Con().Model(); };
      s.Dev().Keys({keys::Char('1'), keys::Char('2')});
      VTEST_CHECK(s.Run() == 0);
      std::string note;
      for (int c = 15; c < 15 + 47; ++c) note += static_cast<char>(box.At(0, 12, c).ch);
      VTEST_CHECK(note.rfind(vantrel::kNoSpaceMessage, 0) == 0);
      VTEST_CHECK(kvtest::ReadBytes(dir + "/f.BAK") == old);
      VTEST_CHECK(kvtest::ReadBytes(file).at(0) == 0x12);
      std::size_t names = 0;
      for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename() != "";
      VTEST_CHECK(names == 2);
    }
    return {};
  });
  VTEST_CHILD_RESULT(result);
}

}  // namespace
