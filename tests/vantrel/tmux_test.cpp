// The real editor in a tmux pane, as a user runs it: the 43-row screen, the
// keys, the help page, Escape with the exit image left behind, the requester,
// SIGHUP writing the buffer back, the search with F2 and F3, the replace
// dialog of Shift+F2, a long search cancelled, the backup box as it reaches
// the terminal, the selection's colour, the changes' colour, the usage text.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixture.hpp"
#include "modes.hpp"
#include "tmuxpane.hpp"

namespace {

namespace fs = std::filesystem;

// The editor copied beside a fixture VANTREL.DAT (its own directory is where
// it looks), in a pane of its own tmux server. tmux.conf lies in that
// directory too, so the requester lists it.
class Pane {
 public:
  Pane() : tmux_({.socketPrefix = "vantrel-test", .session = "vt", .dir = dir.Path(), .conf = {}}) {
    fs::copy_file(VANTREL_EXE, dir / "vantrel");
    vtest::WriteResourceFile(dir.Path());
  }
  // Starts a shell line in the pane, in the fixture directory.
  bool Start(const std::string& line, const std::string& term = "xterm-256color") {
    return tmux_.Start(80, 43, term, {"sh", "-c", "cd '" + dir.Path() + "' && " + line});
  }
  // An interactive shell with job control in the fixture directory; its
  // lines are typed with Line.
  bool StartShell() {
    if (!tmux_.Start(80, 43, "xterm-256color", kvtest::JobShell())) return false;
    Line("cd '" + dir.Path() + "' && S=$(stty -g)");
    return true;
  }
  void Line(const std::string& text) {
    tmux_.Send({"-l", text});
    tmux_.Send({"Enter"});
  }
  // The job the shell runs, once it has started.
  int Job() {
    int pid = 0;
    kvtest::TmuxPane::WaitUntil(
        [&] { return (pid = kvtest::FirstChild(std::stoi(Query("#{pane_pid}")))) != 0; }, kWait);
    return pid;
  }
  void Paste(const std::string& text) { tmux_.Paste(text); }
  std::string Tty() { return tmux_.Tty(); }
  void Send(const std::string& key) { tmux_.Send({key}); }
  void SendBytes(const std::string& bytes) { tmux_.SendBytes(bytes); }
  std::vector<std::string> Lines() { return tmux_.Lines(false, 100); }
  std::vector<std::string> Screen() {  // the 43 visible rows
    const auto all = Lines();
    return all.size() > 43 ? std::vector<std::string>(all.end() - 43, all.end()) : all;
  }
  bool Shows(const std::string& text) {
    for (const auto& l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // How many lines show the text.
  int Count(const std::string& text) {
    int n = 0;
    for (const auto& l : Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Waits until the pane shows the text.
  bool WaitFor(const std::string& text) {
    return kvtest::TmuxPane::WaitUntil([&] { return Shows(text); }, kWait);
  }
  bool WaitGone(const std::string& text) {
    return kvtest::TmuxPane::WaitUntil([&] { return !Shows(text); }, kWait);
  }
  // One key at a time, each awaited: keys that arrive together in one pass
  // are dropped. col and row (1-based) are where the text cursor goes.
  // thenShown may have been on view before the key: then the cursor, or a
  // text the key takes away (KeyClears), is what shows that it was done.
  bool Key(const std::string& key, const std::string& thenShown, int col = 0, int row = 0) {
    Send(key);
    if (!WaitFor(thenShown)) return false;
    return col == 0 || WaitCursor(col, row);
  }
  bool KeyClears(const std::string& key, const std::string& gone, const std::string& thenShown,
                 int col = 0, int row = 0) {
    Send(key);
    if (!kvtest::TmuxPane::WaitUntil([&] { return !Shows(gone) && Shows(thenShown); }, kWait))
      return false;
    return col == 0 || WaitCursor(col, row);
  }
  // Types text into a field whose cursor stands at col, row: each character
  // awaited by the cursor moving on.
  bool Type(const std::string& text, int col, int row) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      tmux_.Send({"-l", text.substr(i, 1)});
      if (!WaitCursor(col + static_cast<int>(i) + 1, row)) return false;
    }
    return true;
  }
  bool WaitCursor(int col, int row) {
    const std::string want = std::to_string(col - 1) + "," + std::to_string(row - 1);
    return kvtest::TmuxPane::WaitUntil([&] { return Query("#{cursor_x},#{cursor_y}") == want; },
                                       kWait);
  }
  // Waits until the requester's bar (white on cyan) lies on the entry: the
  // row that shows the name is the one with the cyan background.
  bool WaitBar(const std::string& name) {
    return kvtest::TmuxPane::WaitUntil(
        [&] {
          const auto plain = kvtest::SplitLines(tmux_.Tmux({"capture-pane", "-p", "-t", "vt"}));
          const auto coloured =
              kvtest::SplitLines(tmux_.Tmux({"capture-pane", "-p", "-e", "-t", "vt"}));
          for (std::size_t i = 0; i < plain.size() && i < coloured.size(); ++i)
            if (plain[i].find(name) != std::string::npos &&
                coloured[i].find("48;5;37m") != std::string::npos)
              return true;
          return false;
        },
        kWait);
  }
  std::string Query(const std::string& format) { return tmux_.Query(format); }
  // Everything the pane's program writes from now on goes to the file too.
  std::string Capture(bool colours) { return tmux_.Capture(colours); }
  void Pipe(const std::string& path) {
    tmux_.Tmux({"pipe-pane", "-o", "-t", "vt", "cat >> '" + path + "'"});
  }

  // First member: made before the server that keeps its tmux.conf there,
  // removed after it has ended.
  kvtest::ScratchDir dir;

 private:
  static constexpr std::chrono::seconds kWait = kvtest::kPatience;
  kvtest::TmuxPane tmux_;
};

std::string Status(std::int64_t offset) {
  char pos[64];
  std::snprintf(pos, sizeof pos, "Position: %5lld ($%04llX)", static_cast<long long>(offset),
                static_cast<unsigned long long>(offset));
  return pos;
}

bool HaveTmux() { return system("tmux -V >/dev/null 2>&1") == 0; }

TEST(Tmux, EditingSessionFromStartToTheExitImage) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "data.bin", original);
  ASSERT_TRUE(
      p.Start("S=$(stty -g); ./vantrel data.bin; echo EXIT=$?; "
              "[ \"$(stty -g)\" = \"$S\" ] && echo TTY=restored; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  const auto screen = p.Screen();
  ASSERT_EQ(screen.size(), 43u);
  EXPECT_EQ(screen[1].substr(0, 11), " F1 - Hilfe");
  EXPECT_NE(screen[4].find("KOPFBILD"), std::string::npos);
  EXPECT_NE(screen[10].find(p.dir / "data.bin"), std::string::npos);
  EXPECT_EQ(screen[12].substr(0, 9), "\u2595\u2594\u2594");  // panel: left edge, top edge
  char line0[80];
  std::snprintf(line0, sizeof line0, "0000:0000 %02X %02X %02X", original[0], original[1],
                original[2]);
  EXPECT_NE(screen[13].find(line0), std::string::npos) << screen[13];
  EXPECT_EQ(screen[42].substr(0, 23), " Segment:     0 ($0000)");
  EXPECT_EQ(p.Query("#{alternate_on}"), "1");

  // Arrows, PgDn, Tab and typing.
  ASSERT_TRUE(p.Key("Right", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("Right", Status(1), 16, 14));
  ASSERT_TRUE(p.Key("Down", Status(17), 16, 15));
  ASSERT_TRUE(p.Key("Up", Status(1), 16, 14));
  ASSERT_TRUE(p.Key("PgDn", Status(433), 16, 40));
  EXPECT_TRUE(p.WaitFor(" 0000:0010 "));  // the window followed: offset 16 on top
  ASSERT_TRUE(p.Key("Tab", Status(433), 63, 40));
  ASSERT_TRUE(p.Key("Z", Status(434), 64, 40));
  ASSERT_TRUE(p.Key("Tab", Status(434), 19, 40));
  ASSERT_TRUE(p.Key("4", Status(434), 20, 40));
  ASSERT_TRUE(p.Key("1", Status(435), 22, 40));
  ASSERT_TRUE(p.Key("End", Status(1999), 59, 40));
  ASSERT_TRUE(p.Key("Home", Status(0), 13, 14));
  // Alt with a letter (Escape then the letter) is no Escape: the editor goes on.
  p.Send("M-a");
  ASSERT_TRUE(p.Key("Right", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("Left", Status(0), 13, 14));
  // F1: the help page until a key.
  ASSERT_TRUE(p.Key("F1", "Hilfe eins"));
  EXPECT_TRUE(p.Shows("Zeile 7"));
  ASSERT_TRUE(p.KeyClears("x", "Hilfe eins", line0));
  // Escape: written back, the exit image left in the normal screen.
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  EXPECT_TRUE(p.WaitFor("TTY=restored"));
  EXPECT_TRUE(p.Shows("ABSCHIEDSBILD"));
  EXPECT_EQ(p.Query("#{alternate_on}"), "0");
  EXPECT_EQ(p.Query("#{cursor_flag}"), "1");
  auto want = original;
  want[433] = 'Z';
  want[434] = 0x41;
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), want);
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.BAK"), original);
}

TEST(Tmux, InspectorGoToUndoSearchBackAndLeavingWithoutTheEdits) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "data.bin", original);
  ASSERT_TRUE(p.Start("./vantrel -o 0x10 data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(16)));
  // F7: the inspector over the header image, following the cursor.
  ASSERT_TRUE(p.Key("F7", "Offset $00000010 = 16"));
  EXPECT_TRUE(p.Shows("F7 - Seite 2"));
  EXPECT_FALSE(p.Shows("KOPFBILD"));
  // Each key waits for its own effect: a key sent before the last one is
  // done counts as typed ahead and is dropped.
  ASSERT_TRUE(p.Key("Right", "Offset $00000010 = 16", 14, 15));
  ASSERT_TRUE(p.Key("Right", "Offset $00000011 = 17"));
  // F4: the box, an offset, Enter.
  ASSERT_TRUE(p.Key("F4", "Gehe zu Offset:", 20, 23));
  ASSERT_TRUE(p.Type("$100", 20, 23));
  ASSERT_TRUE(p.Key("Enter", Status(256), 13, 27));
  ASSERT_TRUE(p.WaitFor("Offset $00000100 = 256"));
  ASSERT_TRUE(p.Key("a", Status(256), 14, 27));
  ASSERT_TRUE(p.Key("b", Status(257), 16, 27));
  ASSERT_TRUE(p.Key("F5", Status(256), 13, 27));
  ASSERT_TRUE(p.Key("F6", "Bits 10101011", 13, 27));
  // Shift+F3 without a search value opens the dialog, as F3 does.
  ASSERT_TRUE(p.Key("S-F3", " HEX-Nummer:"));
  EXPECT_FALSE(p.Shows("Byte zuerst"));
  ASSERT_TRUE(p.KeyClears("Escape", " HEX-Nummer:", Status(256), 13, 27));
  // F4 in the dialog: the hex number most significant byte first, said in
  // the frame. Three bytes of the file typed in their file order are found.
  ASSERT_TRUE(p.Key("F2", " HEX-Nummer:"));
  ASSERT_TRUE(p.Key("F4", "Zahlen: h\u00f6chstes Byte zuerst (BE)", 30, 18));
  const auto from = original.begin() + 1500;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", from[0], from[1], from[2]);
  ASSERT_TRUE(p.Type(hex, 30, 18));
  ASSERT_TRUE(p.WaitFor(hex));
  char list[12];
  std::snprintf(list, sizeof list, "%02x %02x %02x", from[0], from[1], from[2]);
  ASSERT_TRUE(p.Key("Enter", list));
  const auto hit = std::search(original.begin() + 257, original.end(), from, from + 3);
  ASSERT_TRUE(p.Key("Enter", Status(hit - original.begin())));
  EXPECT_TRUE(p.WaitGone("Byte zuerst"));
  // The second page, then the header again.
  ASSERT_TRUE(p.Key("F7", " Unix 32 LE "));
  ASSERT_TRUE(p.Key("F7", "KOPFBILD"));
  // Shift+F10: the question with the count, then J.
  ASSERT_TRUE(p.Key("S-F10", "Das eine in diesem Lauf getippte Byte bekommt"));
  ASSERT_TRUE(p.Key("j", "EXIT=0"));
  EXPECT_TRUE(p.Shows("ABSCHIEDSBILD"));
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), original);
}

TEST(Tmux, WithoutAFileTheRequesterShowsAndEscapeEnds) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  kvtest::WriteBytes(p.dir / "a.bin", {1, 2, 3});
  fs::create_directory(p.dir / "unter");
  ASSERT_TRUE(p.Start("./vantrel; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor("Bitte das File w\u00e4hlen!"));
  EXPECT_TRUE(p.Shows("Fileauswahl!"));
  EXPECT_TRUE(p.Shows("unter          <DIR>"));
  EXPECT_TRUE(p.Shows("a.bin"));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  EXPECT_FALSE(fs::exists(p.dir / "a.BAK"));
}

TEST(Tmux, RequesterChoiceIsEdited) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  kvtest::WriteBytes(p.dir / "a.bin", {1, 2, 3});
  ASSERT_TRUE(p.Start("./vantrel; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor("a.bin"));
  // Entries: . .. VANTREL.DAT a.bin tmux.conf vantrel
  ASSERT_TRUE(p.WaitBar(".              <DIR>"));
  for (const char* next : {"..             <DIR>", "VANTREL.DAT", "a.bin"}) {
    p.Send("Down");
    ASSERT_TRUE(p.WaitBar(next)) << next;
  }
  ASSERT_TRUE(p.Key("Enter", Status(0)));
  EXPECT_TRUE(p.Shows(p.dir / "a.bin"));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
}

TEST(Tmux, HangupAndTerminateWriteTheBufferBack) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  for (const int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    Pane p;
    kvtest::WriteBytes(p.dir / "data.bin", vtest::Pattern(50000));
    ASSERT_TRUE(p.Start("exec ./vantrel data.bin"));
    ASSERT_TRUE(p.WaitFor(Status(0)));
    ASSERT_TRUE(p.Key("7", Status(0), 14, 14));
    ASSERT_TRUE(p.Key("7", Status(1), 16, 14));
    const pid_t pid = static_cast<pid_t>(std::stol(p.Query("#{pane_pid}")));
    ASSERT_EQ(kill(pid, sig), 0);
    kvtest::TmuxPane::WaitUntil([&] { return p.Query("#{pane_dead}") == "1"; }, kvtest::kPatience);
    EXPECT_EQ(p.Query("#{pane_dead}"), "1") << sig;
    auto want = vtest::Pattern(50000);
    want[0] = 0x77;
    EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), want) << sig;
  }
}

// Ctrl+Z from the main screen and from the search dialog: the typed byte is
// written back before the stop, the job is stopped with the terminal in the
// shell's modes, fg brings the same screen back; Ctrl+L repaints after
// garbage; Ctrl+C in the dialog ends the editor as Escape does, exit code 0.
TEST(Tmux, SuspendRedrawAndCtrlCFromADialog) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "data.bin", original);
  ASSERT_TRUE(p.StartShell());
  p.Line("./vantrel data.bin");
  ASSERT_TRUE(p.WaitFor(Status(0)));
  const int job = p.Job();
  ASSERT_NE(job, 0);
  ASSERT_TRUE(p.Key("4", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("1", Status(1), 16, 14));
  auto want = original;
  want[0] = 0x41;
  const auto screen = p.Screen();

  // The shell's answers of an earlier round stay on view: each round waits
  // for one more of them.
  int round = 0;
  const auto suspendAndBack = [&](const std::string& shown) {
    ++round;
    p.Send("C-z");
    ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return p.Count("Stopped") >= round; }));
    EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return kvtest::ProcessState(job) == 'T'; },
                                            kvtest::kPatience));
    EXPECT_EQ(p.Query("#{alternate_on}"), "0");
    EXPECT_EQ(p.Query("#{cursor_flag}"), "1");
    EXPECT_EQ(p.Query("#{keypad_flag}"), "0");
    EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), want);  // nothing at risk while stopped
    // The answer is computed, so the typed line itself does not match.
    p.Line("[ \"$(stty -g)\" = \"$S\" ] && echo TTY=$((6*7))");
    EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return p.Count("TTY=42") >= round; }));
    p.Line("fg");
    ASSERT_TRUE(p.WaitFor(shown));
    EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return p.Query("#{alternate_on}") == "1"; },
                                            kvtest::kPatience));
    EXPECT_NE(kvtest::ProcessState(job), 'T');
  };
  suspendAndBack(Status(1));
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return p.Screen() == screen; }, kvtest::kPatience));

  // Garbage behind the editor's back, then Ctrl+L: the same screen again.
  { std::ofstream(p.Tty()) << "\x1b[20;5HMUELL MUELL MUELL" << std::flush; }
  ASSERT_TRUE(p.WaitFor("MUELL"));
  p.Send("C-l");
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return p.Screen() == screen; }, kvtest::kPatience));

  // From the search dialog: it comes back open; Ctrl+C then ends all.
  ASSERT_TRUE(p.Key("F2", " HEX-Nummer:"));
  suspendAndBack(" HEX-Nummer:");
  ASSERT_TRUE(p.Key("C-c", "ABSCHIEDSBILD"));
  p.Line("echo EXIT=$?");
  ASSERT_TRUE(p.WaitFor("EXIT=0"));
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), want);
}

// A paste is taken whole, where keys typed ahead are dropped: hex digits
// with blanks and line ends in the hex window, characters in the character
// column, and the search dialog's field.
TEST(Tmux, BracketedPasteIsTakenWhole) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "data.bin", original);
  ASSERT_TRUE(p.Start("./vantrel data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  p.Paste("41 42\n43 44\n");
  ASSERT_TRUE(p.WaitFor(Status(4)));
  ASSERT_TRUE(p.Key("Tab", Status(4), 66, 14));
  p.Paste("ABCD");
  ASSERT_TRUE(p.WaitFor(Status(8)));
  ASSERT_TRUE(p.Key("F2", " HEX-Nummer:"));
  p.Paste("fefe");
  ASSERT_TRUE(p.WaitFor("fefe"));
  ASSERT_TRUE(p.KeyClears("Escape", " HEX-Nummer:", Status(8)));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  auto want = original;
  const std::vector<std::uint8_t> pasted = {0x41, 0x42, 0x43, 0x44, 'A', 'B', 'C', 'D'};
  std::copy(pasted.begin(), pasted.end(), want.begin());
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), want);
}

// Mouse reports as the terminal sends them (SGR form, press then release):
// a click and a double click in the requester, a click on a hex digit and
// the wheel in the window. The mouse mode is on while the editor runs and
// off once it has ended.
TEST(Tmux, MouseInTheRequesterAndTheHexWindow) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "a.bin", original);
  ASSERT_TRUE(p.Start("./vantrel; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitBar(".              <DIR>"));
  EXPECT_EQ(p.Query("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
  // Entries from row 6: . .. VANTREL.DAT a.bin tmux.conf vantrel
  p.SendBytes(kvtest::SgrClick(9, 35));
  ASSERT_TRUE(p.WaitBar("a.bin"));
  p.SendBytes(kvtest::SgrClick(9, 31) + kvtest::SgrClick(9, 31));  // a double click opens it
  ASSERT_TRUE(p.WaitFor(Status(0)));
  EXPECT_TRUE(p.Shows(p.dir / "a.bin"));
  // The high digit of byte 2 of line 1.
  p.SendBytes(kvtest::SgrClick(15, 19));
  ASSERT_TRUE(p.WaitFor(Status(18)));
  ASSERT_TRUE(p.WaitCursor(19, 15));
  p.SendBytes("\x1b[<65;40;20M");  // the wheel: three lines on
  ASSERT_TRUE(p.WaitFor(Status(66)));
  p.SendBytes(kvtest::SgrClick(14, 63));  // the character of byte 1 of the window's first line
  ASSERT_TRUE(p.WaitFor(Status(49)));
  ASSERT_TRUE(p.WaitCursor(63, 14));
  ASSERT_TRUE(p.Key("Z", Status(50)));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  EXPECT_EQ(p.Query("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
  auto want = original;
  want[49] = 'Z';
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "a.bin"), want);
}

// The selection as the terminal shows it: Shift+Down as tmux sends it, a
// drag as SGR reports, white on magenta (the nearest of the 256 colours) in
// the selected rows and behind the count in the status line.
// The rows (1-based) of the pane whose colour codes hold code somewhere.
std::vector<int> RowsWith(Pane& p, std::string_view code) {
  std::vector<int> rows;
  const auto lines = kvtest::SplitLines(p.Capture(true));
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(code) != std::string::npos) rows.push_back(static_cast<int>(i) + 1);
  return rows;
}

TEST(Tmux, SelectionByShiftKeyAndDragInItsOwnColour) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "a.bin", original);
  ASSERT_TRUE(p.Start("./vantrel a.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  // The rows with the selection's background somewhere in them.
  const auto magentaRows = [&] { return RowsWith(p, "48;5;127m"); };
  EXPECT_EQ(magentaRows(), std::vector<int>{});
  ASSERT_TRUE(p.Key("F9", " 1 Byte markiert "));
  ASSERT_TRUE(p.Key("S-Down", " 17 Bytes markiert ", 13, 15));
  ASSERT_TRUE(p.WaitFor(Status(16)));
  EXPECT_EQ(magentaRows(), (std::vector<int>{14, 43}));  // byte 16 is the cursor's
  ASSERT_TRUE(p.KeyClears("F9", "markiert", Status(16)));
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return magentaRows().empty(); }));
  // Press on byte 0 of line 6 (offset 96), drag to byte 5 of line 7, release.
  p.SendBytes("\x1b[<0;13;20M\x1b[<32;20;21M\x1b[<32;28;21M\x1b[<0;28;21m");
  ASSERT_TRUE(p.WaitFor(" 22 Bytes markiert "));
  ASSERT_TRUE(p.WaitFor(Status(117)));
  EXPECT_EQ(magentaRows(), (std::vector<int>{20, 21, 43}));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "a.bin"), original);
}

// F8 marks the bytes that differ from the backup in light green (palette
// colour 10, xterm colour 83), and Alt+D, sent as Escape then d, takes the
// marking off again.
TEST(Tmux, ChangesAgainstTheBackupInTheirOwnColour) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const auto original = vtest::Pattern(2000);
  kvtest::WriteBytes(p.dir / "a.bin", original);
  ASSERT_TRUE(p.Start("./vantrel a.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  const auto greenRows = [&] { return RowsWith(p, "38;5;83m"); };
  ASSERT_TRUE(p.Key("4", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("2", Status(1), 16, 14));
  EXPECT_EQ(greenRows(), std::vector<int>{});
  ASSERT_TRUE(p.Key("S-F8", Status(0), 13, 14));
  ASSERT_TRUE(p.Key("Down", Status(16), 13, 15));
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return greenRows() == std::vector<int>{14}; }))
      << ::testing::PrintToString(greenRows());
  p.Send("M-d");
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return greenRows().empty(); }));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  auto want = original;
  want[0] = 0x42;
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "a.bin"), want);
}

// Where the terminal cannot report the mouse (no mouse key in its entry, or
// the Linux console, whose entry's key is for a mouse daemon), the mouse
// mode stays off.
TEST(Tmux, MouseModeStaysOffWhereTheTerminalCannotReport) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  for (const char* term : {"linux", "vt100"}) {
    SCOPED_TRACE(term);
    Pane p;
    kvtest::WriteBytes(p.dir / "a.bin", {1, 2, 3});
    ASSERT_TRUE(p.Start("./vantrel a.bin; echo EXIT=$?; sleep 600", term));
    ASSERT_TRUE(p.WaitFor(Status(0)));
    EXPECT_EQ(p.Query("#{mouse_any_flag}"), "0");
    ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  }
}

TEST(Tmux, SearchDialogF3AndTheNotFoundBox) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  auto bytes = vtest::Pattern(3000);
  std::replace(bytes.begin(), bytes.end(), std::uint8_t{0xFE}, std::uint8_t{0});
  for (const std::size_t at : {std::size_t{1000}, std::size_t{1001}, std::size_t{1002},
                               std::size_t{2500}, std::size_t{2501}})
    bytes[at] = 0xFE;
  kvtest::WriteBytes(p.dir / "data.bin", bytes);
  ASSERT_TRUE(p.Start("./vantrel data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  ASSERT_TRUE(p.Key("F2", " HEX-Nummer:", 30, 18));
  ASSERT_TRUE(p.Type("fEfe", 30, 18));
  ASSERT_TRUE(p.WaitFor("fefe"));
  // Enter: the four fields filled, the search not yet made.
  ASSERT_TRUE(p.Key("Enter", "fe fe"));
  EXPECT_TRUE(p.WaitFor("65278"));
  EXPECT_TRUE(p.Shows(Status(0)));
  // The second Enter: the cursor on the first match, its line in the middle.
  ASSERT_TRUE(p.Key("Enter", Status(1000), 38, 27));
  EXPECT_TRUE(p.WaitFor(" 0000:0310 "));  // (1000 / 16 - 13) x 16 on top
  EXPECT_TRUE(p.WaitGone(" HEX-Nummer:"));
  // The second byte of the match is marked in light red (203).
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil(
      [&] {
        const auto lines = kvtest::SplitLines(p.Capture(true));
        return lines.size() > 26 && lines[26].find("38;5;203mFE") != std::string::npos;
      },
      kvtest::kPatience));
  // F3: the next match, one byte on (they overlap), then the last one.
  ASSERT_TRUE(p.Key("F3", Status(1001), 41, 27));
  ASSERT_TRUE(p.Key("F3", Status(2500), 25, 27));
  EXPECT_TRUE(p.WaitFor(" 0000:08F0 "));
  ASSERT_TRUE(p.Key("F3", "Suchstring nicht gefunden."));
  EXPECT_TRUE(p.Shows(Status(2500)));
  p.Send("x");
  EXPECT_TRUE(p.WaitGone("Suchstring nicht"));
  EXPECT_TRUE(p.Shows(Status(2500)));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), bytes);
}

// Shift+F2 from the terminal: the dialog with both groups, the question at
// each hit, J and N, the count at the end, and the file as answered.
TEST(Tmux, ReplaceDialogAndItsQuestionAtEachHit) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  auto bytes = vtest::Pattern(3000);
  std::replace(bytes.begin(), bytes.end(), std::uint8_t{0xFE}, std::uint8_t{0});
  for (const std::size_t at : {1000u, 1001u, 2500u, 2501u}) bytes[at] = 0xFE;
  kvtest::WriteBytes(p.dir / "data.bin", bytes);
  ASSERT_TRUE(p.Start("./vantrel data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  ASSERT_TRUE(p.Key("S-F2", " Ersetzen durch ", 30, 16));
  EXPECT_TRUE(p.Shows(" Suchen "));
  ASSERT_TRUE(p.Type("fefe", 30, 16));
  // Enter: the search value converted, the cursor in the replacement's group.
  ASSERT_TRUE(p.Key("Enter", "fe fe", 30, 29));
  ASSERT_TRUE(p.Type("1234", 30, 29));
  ASSERT_TRUE(p.Key("Enter", "34 12"));
  EXPECT_EQ(p.Count("HEX-Nummer:"), 2);
  // The second Enter: the first hit, its line in the middle, and the question.
  ASSERT_TRUE(p.Key("Enter", "Ersetzen? J = ja, N = nein, A = alle weiteren, Esc = Ende", 38, 27));
  EXPECT_TRUE(p.WaitGone(" Ersetzen durch "));
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil(
      [&] {
        const auto lines = kvtest::SplitLines(p.Capture(true));
        return lines.size() > 26 && lines[26].find("38;5;203mFE") != std::string::npos;
      },
      kvtest::kPatience));
  ASSERT_TRUE(p.Key("j", "(1 ersetzt)", 25, 27));
  ASSERT_TRUE(p.Key("n", "Keine weitere Fundstelle: 1 Stelle ersetzt."));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  bytes[1000] = 0x34;
  bytes[1001] = 0x12;
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.bin"), bytes);
}

TEST(Tmux, EscapeCancelsALongSearchAndTheBackupMessageIsSeen) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const std::string big = p.dir / "big.bin";
  kvtest::WriteBytes(big, {0x11, 0x22});
  // A terabyte of holes: the backup keeps them, so it fits and takes no time.
  if (::truncate(big.c_str(), std::int64_t{1} << 40) != 0) GTEST_SKIP() << "no sparse file";
  const std::string raw = p.dir / "raw.out";
  ASSERT_TRUE(p.Start("read go; ./vantrel big.bin; echo EXIT=$?; sleep 600"));
  p.Pipe(raw);
  p.Send("Enter");
  ASSERT_TRUE(p.WaitFor(Status(0)));
  const std::string out = kvtest::ReadText(raw);
  EXPECT_NE(out.find("Creating Backup..."), std::string::npos);
  EXPECT_NE(out.find(" KBytes ben\u00f6tigt"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((p.dir / "big.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, std::int64_t{1} << 40);
  EXPECT_LE(st.st_blocks, 64);

  // A search through a terabyte of zeros runs long: it shows how far it got.
  ASSERT_TRUE(p.Key("Right", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("Right", Status(1), 16, 14));
  ASSERT_TRUE(p.Key("F2", " HEX-Nummer:", 30, 18));
  ASSERT_TRUE(p.Type("7", 30, 18));
  p.Send("Enter");
  ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] {  // the byte list
    const auto screen = p.Screen();
    return screen.size() > 23 && screen[23].find("HEX-Bytes:  \u258F07 ") != std::string::npos;
  }));
  p.Send("Enter");
  ASSERT_TRUE(p.WaitFor("Suche l\u00e4uft"));
  EXPECT_TRUE(p.Shows("% ... Esc bricht ab"));
  ASSERT_TRUE(p.Key("Escape", "Suche abgebrochen", 16, 14));
  EXPECT_TRUE(p.Shows("0000000000 11 22 "));
  ASSERT_TRUE(p.Key("Right", Status(1), 17, 14));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
}

TEST(Tmux, TheBackupBoxReachesTheTerminalBeforeTheEditor) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  kvtest::WriteBytes(p.dir / "data.bin", vtest::Pattern(5000));
  const std::string raw = p.dir / "raw.out";
  ASSERT_TRUE(p.Start("read go; ./vantrel data.bin; echo EXIT=$?; sleep 600"));
  p.Pipe(raw);
  p.Send("Enter");
  ASSERT_TRUE(p.WaitFor(Status(0)));
  ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
  const std::string out = kvtest::ReadText(raw);
  const auto box = out.find("Creating Backup...");
  const auto message = out.find("4 KBytes ben\u00f6tigt,");
  const auto editor = out.find("Segment:");
  ASSERT_NE(box, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  ASSERT_NE(editor, std::string::npos);
  EXPECT_LT(box, message);
  EXPECT_LT(message, editor);
  EXPECT_EQ(kvtest::ReadBytes(p.dir / "data.BAK"), vtest::Pattern(5000));
}

// Two editors on one file, as two users would start them: the second is
// told and views the file; its keys beep, it writes nothing, and it never
// replaces the first one's backup. The first one's bytes all arrive.
TEST(Tmux, ASecondEditorOnTheSameFileViewsItOnly) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane first;
  const auto original = vtest::Pattern(50000);
  const std::string data = first.dir / "data.bin";
  kvtest::WriteBytes(data, original);
  ASSERT_TRUE(first.Start("./vantrel data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(first.WaitFor(Status(0)));
  ASSERT_TRUE(first.Key("1", Status(0), 14, 14));
  ASSERT_TRUE(first.Key("2", Status(1), 16, 14));
  ASSERT_TRUE(first.Key("End", Status(49999)));  // the buffer moves: offset 0 is written
  auto want = original;
  want[0] = 0x12;
  ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return kvtest::ReadBytes(data) == want; },
                                          kvtest::kPatience));

  Pane second;
  const std::string raw = second.dir / "raw.out";
  ASSERT_TRUE(second.Start("read go; ./vantrel '" + data + "'; echo EXIT=$?; sleep 600"));
  second.Pipe(raw);
  second.Send("Enter");
  ASSERT_TRUE(second.WaitFor("Die Datei ist schon in einem anderen Vantrel offen."));
  EXPECT_TRUE(second.Shows("Enter: nur lesen ansehen    Esc: beenden"));
  ASSERT_TRUE(second.Key("Enter", "Nur lesen: die Datei ist in einem anderen Vantrel offen"));
  ASSERT_TRUE(second.Key("PgDn", Status(432)));
  EXPECT_TRUE(second.WaitFor(" Nur lesen "));
  ASSERT_TRUE(second.Key("7", "Nur lesen: die Datei wird nicht ge\u00e4ndert"));
  ASSERT_TRUE(second.Key("Escape", "EXIT=0"));
  EXPECT_NE(kvtest::ReadText(raw).find('\a'), std::string::npos);  // the typed key beeped
  EXPECT_EQ(kvtest::ReadBytes(first.dir / "data.BAK"), original);
  EXPECT_EQ(kvtest::ReadBytes(data), want);

  ASSERT_TRUE(first.Key("3", Status(49999), 60, 40));
  ASSERT_TRUE(first.Key("4", Status(49999), 59, 40));
  ASSERT_TRUE(first.Key("Escape", "EXIT=0"));
  want.back() = 0x34;
  EXPECT_EQ(kvtest::ReadBytes(data), want);
  EXPECT_EQ(kvtest::ReadBytes(first.dir / "data.BAK"), original);
}

// Another program shortens the file while it is edited: at the end the
// typed bytes still inside are written, the user is told how many were not,
// and the editor ends with code 4.
TEST(Tmux, ALengthChangedByAnotherProgramIsToldAndEndsWithCode4) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Pane p;
  const std::string data = p.dir / "data.bin";
  kvtest::WriteBytes(data, vtest::Pattern(2000));
  ASSERT_TRUE(p.Start("./vantrel data.bin; echo EXIT=$?; sleep 600"));
  ASSERT_TRUE(p.WaitFor(Status(0)));
  ASSERT_TRUE(p.Key("f", Status(0), 14, 14));
  ASSERT_TRUE(p.Key("e", Status(1), 16, 14));
  ASSERT_TRUE(p.Key("End", Status(1999), 59, 40));
  ASSERT_TRUE(p.Key("9", Status(1999), 60, 40));
  ASSERT_EQ(::truncate(data.c_str(), 1000), 0);
  ASSERT_TRUE(p.Key("Escape", "EXIT=4"));
  EXPECT_TRUE(p.Shows("Ein anderes Programm hat die L\u00e4nge der Datei ge\u00e4ndert:"));
  EXPECT_TRUE(p.Shows("vorher 2000 Bytes, jetzt 1000 Bytes."));
  EXPECT_TRUE(p.Shows("1 getipptes Byte wurde noch in die Datei geschrieben."));
  EXPECT_TRUE(
      p.Shows("1 getipptes Byte lag hinter dem neuen Dateiende und wurde nicht geschrieben."));
  auto want = vtest::Pattern(1000);
  want[0] = 0xFE;
  EXPECT_EQ(kvtest::ReadBytes(data), want);
}

// Viewing only, asked for with -r or forced by the file's mode (binding for
// root too): the status line says so, keys beep, nothing is written, no backup.
TEST(Tmux, ReadOnlyViewingWritesNothingAndBeeps) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  struct Case {
    const char* what;
    bool option;
    const char* note;
  };
  const Case cases[] = {
      {"-r", true, "Nur lesen (Option -r): nichts wird geschrieben, kein Backup."},
      {"mode 0444", false, "Nur lesen: keine Schreibrechte f\u00fcr die Datei, kein Backup."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pane p;
    const std::string data = p.dir / "data.bin";
    kvtest::WriteBytes(data, vtest::Pattern(3000));
    fs::last_write_time(data, fs::file_time_type::clock::now() - std::chrono::hours(24));
    const auto age = fs::last_write_time(data);
    std::string prefix;
    if (!c.option) {
      fs::permissions(data, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      for (const auto& w : kvtest::ModesBindPrefix()) prefix += w + " ";
    }
    const std::string raw = p.dir / "raw.out";
    ASSERT_TRUE(p.Start("read go; " + prefix + "./vantrel " + (c.option ? "-r " : "") +
                        "data.bin; echo EXIT=$?; sleep 600"));
    p.Pipe(raw);
    p.Send("Enter");
    ASSERT_TRUE(p.WaitFor(c.note));
    ASSERT_TRUE(p.Key("Down", Status(16), 13, 15));
    EXPECT_TRUE(p.WaitFor(" Nur lesen "));
    ASSERT_TRUE(p.Key("a", "Nur lesen: die Datei wird nicht ge\u00e4ndert"));
    ASSERT_TRUE(
        p.KeyClears("Tab", "Nur lesen: die Datei wird nicht ge\u00e4ndert", Status(16), 62, 15));
    ASSERT_TRUE(p.Key("Z", "Nur lesen: die Datei wird nicht ge\u00e4ndert"));
    ASSERT_TRUE(p.Key("Escape", "EXIT=0"));
    EXPECT_NE(kvtest::ReadText(raw).find('\a'), std::string::npos);
    EXPECT_EQ(kvtest::ReadBytes(data), vtest::Pattern(3000));
    EXPECT_EQ(fs::last_write_time(data), age);
    EXPECT_FALSE(fs::exists(p.dir / "data.BAK"));
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST(Tmux, UsageTextByteForByte) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  const std::string usage =
      "\nVantrel V8.21\n\n(c) 1996 Das Vantrel-Team\n\nReleased: 15.10.96\n"
      "\nUSAGE: VANTREL <Filename>\n\n<Filename> mu\u00df der Name des zu editierenden Files "
      "sein.\n\n";
  // In a pipe: plain lines.
  const auto piped = kvtest::CaptureOutput({VANTREL_EXE, "/?"});
  ASSERT_TRUE(piped.started);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.out, usage);
  // On the terminal: the same lines, left in the normal screen.
  Pane p;
  const std::string raw = p.dir / "raw.out";
  ASSERT_TRUE(p.Start("read go; ./vantrel -?; echo EXIT=$?; sleep 600"));
  p.Pipe(raw);
  p.Send("Enter");
  ASSERT_TRUE(p.WaitFor("EXIT=0"));
  std::string shown;
  bool in = false;
  for (const auto& l : p.Lines()) {
    const std::string t = l.substr(0, l.find_last_not_of(' ') + 1);
    if (t.find("Vantrel V8.21") != std::string::npos) in = true;
    if (t.find("EXIT=0") != std::string::npos) break;
    if (in) shown += t + "\n";
  }
  EXPECT_EQ("\n" + shown, usage);
  std::string bytes = kvtest::ReadText(raw);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {  // colour changes around the lines
      const auto end = bytes.find('m', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (bytes[i] != '\r') text += bytes[i];
  }
  EXPECT_NE(text.find(usage), std::string::npos) << text;
}

}  // namespace
