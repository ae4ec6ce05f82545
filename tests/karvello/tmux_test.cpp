// The real browser in a real tmux pane, as a person would run it: the
// executable and the shipped database copied side by side into a private
// directory, keys sent with send-keys, the screen read with capture-pane.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "karvello/sourcepath.hpp"
#include "karvello_support.hpp"
#include "kvdata/images.hpp"
#include "kvdata/sources.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/termmap.hpp"
#include "tmuxpane.hpp"

namespace {

using namespace textkit::literals;

namespace fs = std::filesystem;

// The characters of a pane line, one a cell.
std::u32string Chars(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(textkit::DecodeUtf8(utf8, i));
  return out;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The colours of one cell in capture-pane -e output: 256-colour indices, or
// -1 for the default.
struct CellColour {
  int fg = -1;
  int bg = -1;
};
CellColour ColourAt(const std::string& line, int col) {
  int fg = -1;
  int bg = -1;
  int cell = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      const std::size_t end = line.find('m', i);
      if (end == std::string::npos) break;
      const std::vector<int> p = kvtest::SgrNumbers(line.substr(i + 2, end - i - 2));
      for (std::size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) {
          fg = bg = -1;
        } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
          (p[k] == 38 ? fg : bg) = p[k + 2];
          k += 2;
        } else if (p[k] == 39) {
          fg = -1;
        } else if (p[k] == 49) {
          bg = -1;
        }
      }
      i = end + 1;
      continue;
    }
    textkit::DecodeUtf8(line, i);
    if (++cell == col) return CellColour{fg, bg};
  }
  return {};
}

// Lines scrolled off above the pane that are looked through.
constexpr int kHistory = 500;

// The browser in a pane of its own tmux server, its exit status recorded.
class BrowserPane : public kvtest::TmuxPane {
 public:
  BrowserPane(const std::string& program, const std::vector<std::string>& args, int rows)
      : TmuxPane({.socketPrefix = "kvbrowser",
                  .session = "kv",
                  .dir = {},
                  .conf = {"set -g default-terminal tmux-256color", "set -g history-limit 2000"}}) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), args.begin(), args.end());
    started_ = Start(80, rows, "tmux-256color", command, true);
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

// The shipped executable and database, copied side by side.
struct Installed {
  kvtest::ScratchDir dir;
  std::string exe;
  kvdata::CheatDatabaseSources data;
  Installed() {
    exe = dir / "karvello";
    fs::copy_file(KARVELLO_EXE, exe);
    fs::copy_file(KARVELLO_DAT, dir / "KARVELLO.DAT");
    data = kvdata::ReadCheatDatabase(kvtest::ReadBytes(dir / "KARVELLO.DAT"));
  }
  // Row r (1-based) of the closing screen as the terminal shows it.
  std::string ClosingRow(int r) const {
    std::string cp437;
    for (int c = 0; c < 80; ++c)
      cp437.push_back(
          static_cast<char>(data.closing[static_cast<std::size_t>(2 * ((r - 1) * 80 + c))]));
    return RightTrimmed(textkit::Cp437ToUtf8(cp437));
  }
};

// Both the closing screen and nothing of the browser's screen are left in
// the normal screen once the program has ended.
void ExpectClosingScreenLeft(kvtest::TmuxPane& pane, const Installed& inst) {
  const auto lines = pane.Lines(false, kHistory);
  std::vector<std::string> trimmed;
  for (const auto& l : lines) trimmed.push_back(RightTrimmed(l));
  std::size_t first = 0;
  const std::string row1 = inst.ClosingRow(1).empty() ? inst.ClosingRow(2) : inst.ClosingRow(1);
  while (first < trimmed.size() && trimmed[first] != row1) ++first;
  ASSERT_LT(first, trimmed.size()) << "closing screen not in the terminal";
  for (int r = 3; r <= 23; r += 5)
    EXPECT_NE(std::find(trimmed.begin(), trimmed.end(), inst.ClosingRow(r)), trimmed.end()) << r;
  for (const auto& l : trimmed) EXPECT_EQ(l.find("Cheat 1 von"), std::string::npos);
  bool initData = false;
  for (const auto& l : trimmed) initData = initData || l.rfind("InitData... ", 0) == 0;
  EXPECT_TRUE(initData);
}

TEST(BrowserInTmux, The43RowScreenWithSubstitutesColoursTypingAndEscape) {
  Installed inst;
  BrowserPane pane(inst.exe, {}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von " + std::to_string(inst.data.cheats.size())));
  auto lines = pane.Lines();
  ASSERT_GE(lines.size(), 43u);
  const auto row = [&](int r) { return Chars(lines[static_cast<std::size_t>(r - 1)]); };

  // Panels, bevels and the thumb drawn with the substitutes.
  EXPECT_EQ(row(11).substr(0, 3), U"▕▔▔");
  EXPECT_EQ(row(13).substr(0, 3), U"▕▁▁");
  EXPECT_EQ(row(10).substr(54, 2), U"▏▔");
  EXPECT_EQ(row(34)[79], U'▕');
  EXPECT_EQ(row(16).substr(55, 2), U"▏▔");
  EXPECT_EQ(row(17)[77], U'█');
  for (int r = 18; r <= 32; ++r) EXPECT_EQ(row(r)[77], U' ') << r;
  EXPECT_EQ(row(8).substr(74, 5), U"V8.40");

  // Colours: status yellow on black, selected row white on cyan, the text
  // panels' green shown as EGA colour 6 through the palette.
  const auto colours = pane.Lines(true);
  const int statusCol = static_cast<int>(lines[42].find("Cheat")) + 1;
  EXPECT_EQ(ColourAt(colours[42], statusCol).fg, 227);
  EXPECT_EQ(ColourAt(colours[42], statusCol).bg, 16);
  EXPECT_EQ(ColourAt(colours[17], 60).fg, 231);
  EXPECT_EQ(ColourAt(colours[17], 60).bg, 37);
  EXPECT_EQ(ColourAt(colours[18], 60).fg, 16);
  EXPECT_EQ(ColourAt(colours[20], 10).bg, textkit::Nearest256(textkit::EgaColour(6)));

  // Type the beginning of the third game's name and land on a game with it.
  const std::u32string third = row(20).substr(57, 4);
  std::string prefix;
  for (char32_t c : third)
    prefix.push_back(static_cast<char>(c < 128 ? std::tolower(static_cast<int>(c)) : '?'));
  ASSERT_EQ(prefix.find('?'), std::string::npos) << "the test types ASCII only";
  pane.Send({"-l", prefix});
  ASSERT_TRUE(pane.WaitRow(13, prefix));
  lines = pane.Lines();
  std::string shown;
  for (char32_t c : row(12).substr(2, 4))
    shown.push_back(static_cast<char>(c < 128 ? std::tolower(static_cast<int>(c)) : '?'));
  EXPECT_EQ(shown, prefix);
  EXPECT_EQ(row(13).substr(57, 4), Chars(prefix));
  const std::string status = RightTrimmed(lines[42]);
  const int selected = std::stoi(status.substr(status.find("Cheat ") + 6));
  EXPECT_GE(selected, 1);

  // The arrows move the selection.
  pane.Send({"Down"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat " + std::to_string(selected + 1) + " von"));
  pane.Send({"Up"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat " + std::to_string(selected) + " von"));
  pane.Send({"Tab"});
  ASSERT_TRUE(pane.WaitRow(43, "Zeilen 1 bis"));
  pane.Send({"Tab"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat " + std::to_string(selected) + " von"));
  // Alt with a letter (Escape then the letter) is no Escape: the list goes on.
  pane.Send({"M-a"});
  pane.Send({"Down"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat " + std::to_string(selected + 1) + " von"));

  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  ExpectClosingScreenLeft(pane, inst);
  EXPECT_EQ(kvtest::ReadBytes(inst.dir / "KARVELLO.CFG"), (std::vector<std::uint8_t>{255, 0}));
}

TEST(BrowserInTmux, TheCgaScreenWithDoubleFrames) {
  Installed inst;
  BrowserPane pane(inst.exe, {"-CGA"}, 25);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(25, "Cheat 1 von"));
  const auto lines = pane.Lines();
  ASSERT_GE(lines.size(), 25u);
  const auto row = [&](int r) { return Chars(lines[static_cast<std::size_t>(r - 1)]); };
  EXPECT_EQ(row(1).substr(0, 15), U" Karvello V8.40");
  EXPECT_EQ(row(1).substr(65, 15), U"    F1 - Hilfe ");
  EXPECT_EQ(row(3).substr(0, 3), U"╔══");
  EXPECT_EQ(row(3)[43], U'╤');
  EXPECT_EQ(row(5).substr(0, 3), U"╟──");
  EXPECT_EQ(row(5)[43], U'┴');
  EXPECT_EQ(row(5)[53], U'╢');
  EXPECT_EQ(row(3).substr(55, 2), U"╔═");
  EXPECT_EQ(row(5).substr(55, 2), U"╟─");
  EXPECT_EQ(row(23).substr(0, 2), U"╚═");
  const auto colours = pane.Lines(true);
  EXPECT_EQ(ColourAt(colours[1], 1).bg, 19);  // blue background
  EXPECT_EQ(ColourAt(colours[2], 1).fg, 83);  // light green frame
  EXPECT_EQ(ColourAt(colours[2], 1).bg, 34);  // on green: no palette change here

  pane.Send({"End"});
  ASSERT_TRUE(pane.WaitRow(25, "Cheat " + std::to_string(inst.data.cheats.size()) + " von"));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  ExpectClosingScreenLeft(pane, inst);
}

// A stand-in editor: a script that writes its arguments, one a line, to a
// file, so the test sees what the browser ran.
std::string RecorderScript(const Installed& inst, const std::string& record) {
  const std::string script = inst.dir / "recorder.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << "'\n";
  chmod(script.c_str(), 0755);
  return script;
}

// The 43-row screen once the text pane shows the game the status line
// names: the pane follows the list one pass after the status line, so a
// screen that merely stopped changing for a while may not have it yet.
std::vector<std::string> SettledLines(BrowserPane& pane, const Installed& inst) {
  std::vector<std::string> lines;
  const bool settled = kvtest::TmuxPane::WaitUntil([&] {
    lines = pane.Lines();
    if (lines.size() < 43) return false;
    const auto at = lines[42].find("Cheat ");
    if (at == std::string::npos) return false;
    const std::size_t n = std::strtoul(lines[42].c_str() + at + 6, nullptr, 10);
    if (n < 1 || n > inst.data.cheats.size() || inst.data.cheats[n - 1].lines.empty()) return false;
    // The first line of its text in the pane's first row.
    const std::string first = RightTrimmed(textkit::Cp437ToUtf8(inst.data.cheats[n - 1].lines[0]));
    return RightTrimmed(lines[18]).rfind("\u2595 " + first, 0) == 0;
  });
  EXPECT_TRUE(settled) << "the text pane did not follow the selection";
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(BrowserInTmux, AltF12RunsTheEditorFromEditorAndTheScreenComesBackWhole) {
  Installed inst;
  const std::string file = inst.data.cheats.at(0).file;
  const fs::path source =
      inst.dir / ("IMP/" + std::string(1, karvello::InitialFolder(file)) + "/" + file);
  fs::create_directories(source.parent_path());
  std::ofstream(source) << "Quelle\n";
  const std::string record = inst.dir / "args.txt";
  const std::string editor = RecorderScript(inst, record) + " --zeile 1";
  BrowserPane pane("env", {"-u", "VISUAL", "EDITOR=" + editor, inst.exe}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  const auto before = SettledLines(pane, inst);
  pane.Send({"M-F12"});
  ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return fs::exists(record); }, kvtest::kPatience));
  EXPECT_TRUE(
      kvtest::TmuxPane::WaitUntil([&] { return pane.Lines() == before; }, kvtest::kPatience));
  const auto after = pane.Lines();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t r = 0; r < after.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  EXPECT_EQ(ReadLines(record), (std::vector<std::string>{"--zeile", "1", source.string()}));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
}

TEST(BrowserInTmux, CraftedSourceFileNamesRunNothing) {
  Installed inst;
  // Three games whose SourceFile would leave IMP/, pass an option or carry
  // shell syntax; each target exists, so only the name check stops them.
  auto src = kvtest::Sources(
      {kvtest::Cheat("Aladdin"), kvtest::Cheat("Boulder Dash"), kvtest::Cheat("Cannon Fodder")});
  auto bytes = kvtest::Build(src);
  const std::vector<std::string> names = {"../../x", "-rf", "a;touch PWN"};
  for (int k = 1; k <= 3; ++k) {
    const std::string field = karvello::dbfile::Pad(names[static_cast<std::size_t>(k - 1)], 12);
    std::copy(field.begin(), field.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(kvtest::RecordOffset(bytes, k) + 100));
  }
  kvtest::WriteBytes(inst.dir / "KARVELLO.DAT", bytes);
  fs::create_directories(inst.dir / "IMP/_");
  for (const std::string target : {"x", "IMP/_/-rf", "IMP/_/a;touch PWN"})
    std::ofstream(inst.dir / target) << "x\n";
  const std::string record = inst.dir / "args.txt";
  const std::string editor = RecorderScript(inst, record);
  BrowserPane pane("env", {"-u", "VISUAL", "EDITOR=" + editor, inst.exe}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von 3"));
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(names[static_cast<std::size_t>(k - 1)]);
    if (k > 1) {
      pane.Send({"Down"});
      ASSERT_TRUE(pane.WaitRow(43, "Cheat " + std::to_string(k) + " von 3"));
    }
    pane.Send({k == 2 ? "M-F11" : "M-F12"});
    EXPECT_TRUE(pane.WaitRow(43, "Ungültiger Name der Quelldatei: nichts ausgeführt."));
  }
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(inst.dir / "PWN"));
  EXPECT_TRUE(fs::exists(inst.dir / "x"));
  EXPECT_TRUE(fs::exists(inst.dir / "IMP/_/-rf"));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
}

TEST(BrowserInTmux, CreditsRunsTheStoredProgramAndLeavesNoFileBehind) {
  Installed inst;
  kvtest::ScratchDir work;  // the current directory
  kvtest::ScratchDir tmp;   // TMPDIR
  BrowserPane pane("env", {"-C", work.Path(), "TMPDIR=" + tmp.Path(), inst.exe}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  pane.Send({"-l", "credits"});
  ASSERT_TRUE(pane.WaitRow(13, "credits"));
  const auto before = SettledLines(pane, inst);
  pane.Send({"Enter"});
  const auto shown = [&](const std::string& text) {
    for (const auto& l : pane.Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(
      kvtest::TmuxPane::WaitUntil([&] { return shown("K A R V E L L O"); }, kvtest::kPatience));
  EXPECT_FALSE(fs::is_empty(tmp.Path()));  // the program's private directory, while it runs
  pane.Send({"Space"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat "));
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return !shown("K A R V E L L O"); }));
  const auto after = SettledLines(pane, inst);
  // All but the search field, which shows the game's name again.
  for (std::size_t r = 0; r < after.size() && r < before.size(); ++r) {
    if (r != 12) {
      EXPECT_EQ(after[r], before[r]) << r + 1;
    }
  }
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
  EXPECT_TRUE(fs::is_empty(work.Path()));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  EXPECT_TRUE(fs::is_empty(work.Path()));
}

// A database passed on by someone else carries a credits script the build
// does not know: the real program runs nothing, says so and shows the text.
TEST(BrowserInTmux, AForeignCreditsProgramIsNotRun) {
  Installed inst;
  kvtest::ScratchDir work;
  const std::string marker = work / "angriff";
  auto src = inst.data;
  const std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
  src.credits.assign(script.begin(), script.end());
  kvtest::WriteBytes(inst.dir / "KARVELLO.DAT", kvtest::Build(src));
  BrowserPane pane("env", {"-C", work.Path(), "TMPDIR=" + work.Path(), inst.exe}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  pane.Send({"-l", "credits"});
  ASSERT_TRUE(pane.WaitRow(13, "credits"));
  pane.Send({"Enter"});
  EXPECT_TRUE(pane.WaitRow(43, "Fremdes Credits-Programm nicht ausgeführt"));
  EXPECT_TRUE(pane.WaitRow(19, "touch '" + marker + "'"));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(fs::is_empty(work.Path()));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  EXPECT_FALSE(fs::exists(marker));
}

// A FIFO at EXPORT.TXT and a link at karvello.prt in the current directory:
// the real program says so, keeps taking keys and ends on Escape; the FIFO
// stays a FIFO and the file behind the link keeps its bytes.
TEST(BrowserInTmux, AFifoOrLinkAtAnOutputNameGetsAMessageAndNoHang) {
  Installed inst;
  kvtest::ScratchDir work;
  kvtest::ScratchDir elsewhere;
  ASSERT_EQ(mkfifo((work / "EXPORT.TXT").c_str(), 0600), 0);
  const std::string target = elsewhere / "wichtig.txt";
  std::ofstream(target) << "bleibt\n";
  ASSERT_EQ(symlink(target.c_str(), (work / "karvello.prt").c_str()), 0);
  BrowserPane pane("env", {"-C", work.Path(), inst.exe}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  pane.Send({"F5"});
  EXPECT_TRUE(pane.WaitRow(43, "EXPORT.TXT ist eine Pipe (FIFO), keine Datei"));
  pane.Send({"Down"});
  EXPECT_TRUE(pane.WaitRow(43, "Cheat 2 von"));
  pane.Send({"F7"});
  EXPECT_TRUE(pane.WaitRow(43, "karvello.prt ist ein Verweis, keine Datei"));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  struct stat st {};
  ASSERT_EQ(lstat((work / "EXPORT.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat((work / "karvello.prt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(kvtest::ReadBytes(target),
            (std::vector<std::uint8_t>{'b', 'l', 'e', 'i', 'b', 't', '\n'}));
}

// At the end the spool file goes to the default queue through lp (here a
// script that keeps the job, or one that refuses it).
TEST(BrowserInTmux, PrintingAtTheEndGoesToLpOrStaysInTheSpoolFile) {
  for (const int lpExit : {0, 1}) {
    SCOPED_TRACE(lpExit);
    Installed inst;
    kvtest::ScratchDir work;
    const std::string job = inst.dir / "job.txt";
    fs::create_directories(inst.dir / "bin");
    const std::string lp = inst.dir / "bin/lp";
    std::ofstream(lp) << "#!/bin/sh\ncat > '" << job << "'\nexit " << lpExit << "\n";
    chmod(lp.c_str(), 0755);
    BrowserPane pane(
        "env", {"-C", work.Path(), "PATH=" + (inst.dir / "bin") + ":/usr/bin:/bin", inst.exe}, 43);
    ASSERT_TRUE(pane.started()) << "tmux did not start";
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
    pane.Send({"F7"});
    ASSERT_TRUE(pane.WaitRow(43, "Ausgabe bei Programmende..."));
    pane.Send({"Escape"});
    if (lpExit != 0) {
      EXPECT_TRUE(pane.WaitRow(
          43, "Drucker-Fehler! Auftrag bleibt in karvello.prt. Weiter mit einer Taste."));
      pane.Send({"Space"});
    }
    EXPECT_EQ(pane.WaitExit(), "0");
    const std::string name = RightTrimmed(textkit::Cp437ToUtf8(inst.data.cheats.at(0).name));
    const auto sent = ReadLines(job);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0].find("***      Karvello V8.40 - ["), 0u);
    EXPECT_EQ(RightTrimmed(sent[2]), "  Spielename: " + name);
    EXPECT_EQ(sent.back().back(), '\f');
    EXPECT_EQ(fs::exists(work / "karvello.prt"), lpExit != 0);
  }
}

// Ctrl+Z in the computer dialog stops the browser with the terminal given
// back, fg brings the dialog back whole; Ctrl+L repaints over garbage;
// a paste goes into the type-ahead field; Ctrl+C in the dialog ends the
// browser as Escape does, with the selection saved and exit code 0.
TEST(BrowserInTmux, SuspendRedrawPasteAndCtrlCFromTheComputerDialog) {
  Installed inst;
  // A shell with job control runs it: a job stops, where a process of an
  // orphaned group would not.
  kvtest::TmuxPane pane({.socketPrefix = "kvbrowser",
                         .session = "kv",
                         .dir = {},
                         .conf = {"set -g history-limit 2000"}});
  ASSERT_TRUE(pane.Start(80, 43, "tmux-256color", kvtest::JobShell()));
  pane.Send({"-l", "cd '" + inst.dir.Slashed() + "' && ./karvello"});
  pane.Send({"Enter"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  const int pid = kvtest::FirstChild(std::stoi(pane.Query("#{pane_pid}")));
  ASSERT_NE(pid, 0);

  // A paste of the third game's first letters selects a game with them.
  auto lines = pane.Lines();
  std::string prefix;
  for (char32_t c : Chars(lines[19]).substr(57, 4))
    prefix.push_back(static_cast<char>(c < 128 ? std::tolower(static_cast<int>(c)) : '?'));
  ASSERT_EQ(prefix.find('?'), std::string::npos) << "the test pastes ASCII only";
  pane.Paste(prefix);
  ASSERT_TRUE(pane.WaitRow(13, prefix));

  // A new selection: the first computer off.
  pane.Send({"F2"});
  ASSERT_TRUE(pane.WaitRow(43, "ESC: Abbruch"));
  ASSERT_TRUE(pane.KeyChangesScreen("Space"));
  pane.Send({"Enter"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));

  pane.Send({"F2"});
  ASSERT_TRUE(pane.WaitRow(43, "ESC: Abbruch"));
  const auto dialog = pane.Lines();
  pane.Send({"C-z"});
  ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return kvtest::ProcessState(pid) == 'T'; },
                                          kvtest::kPatience));
  EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  EXPECT_EQ(pane.Query("#{mouse_any_flag}"), "0");
  pane.Send({"-l", "fg"});
  pane.Send({"Enter"});
  EXPECT_TRUE(
      kvtest::TmuxPane::WaitUntil([&] { return pane.Lines() == dialog; }, kvtest::kPatience));
  EXPECT_EQ(pane.Query("#{alternate_on}"), "1");
  EXPECT_EQ(pane.Query("#{mouse_any_flag}"), "1");

  { std::ofstream(pane.Tty()) << "\x1b[30;5HMUELL MUELL" << std::flush; }
  ASSERT_TRUE(pane.WaitRow(30, "MUELL"));
  pane.Send({"C-l"});
  EXPECT_TRUE(
      kvtest::TmuxPane::WaitUntil([&] { return pane.Lines() == dialog; }, kvtest::kPatience));

  pane.Send({"C-c"});
  ASSERT_TRUE(kvtest::TmuxPane::WaitUntil([&] { return pane.Query("#{alternate_on}") == "0"; },
                                          kvtest::kPatience));
  // The status of the job that fg brought back.
  pane.Send({"-l", "echo STATUS=$((0+$?))"});
  pane.Send({"Enter"});
  EXPECT_TRUE(kvtest::TmuxPane::WaitUntil(
      [&] { return pane.Capture(false, kHistory).find("STATUS=0") != std::string::npos; },
      kvtest::kPatience));
  ExpectClosingScreenLeft(pane, inst);
  EXPECT_EQ(kvtest::ReadBytes(inst.dir / "KARVELLO.CFG"), (std::vector<std::uint8_t>{254, 0}));
}

}  // namespace

// Find in the cheat and the filter on a terminal: the keys as tmux sends them
// (Shift+F3 is ESC [1;2R), the marks in their colours, the filter's header.
TEST(BrowserInTmux, FindMarksMatchesAndTheFilterNarrowsTheList) {
  Installed inst;
  auto aladdin = kvtest::Cheat("Aladdin", {1}, 30);
  aladdin.lines[4] = "Der Drache schläft."_cp;
  aladdin.lines[24] = "Noch ein DRACHE";
  kvtest::WriteBytes(inst.dir / "KARVELLO.DAT",
                     kvtest::Build(kvtest::Sources(
                         {aladdin, kvtest::Cheat("Burg Drache", {1}), kvtest::Cheat("Zak", {1})})));
  BrowserPane pane(inst.exe, {}, 43);
  ASSERT_TRUE(pane.started()) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von 3"));

  pane.Send({"F4"});
  ASSERT_TRUE(pane.WaitRow(43, "W\u00f6rter eingeben"));
  pane.Send({"-l", "drache"});
  ASSERT_TRUE(pane.WaitRow(12, "Filter: 2 von 3"));
  pane.Send({"Enter"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von 2"));
  auto lines = pane.Lines();
  EXPECT_NE(lines[17].find("Aladdin"), std::string::npos);
  EXPECT_NE(lines[18].find("Burg Drache"), std::string::npos);
  EXPECT_EQ(lines[19].find("Zak"), std::string::npos);

  ASSERT_TRUE(pane.KeyChangesScreen("F3"));
  pane.Send({"-l", "drache"});
  ASSERT_TRUE(pane.WaitRow(43, "Treffer 1 von 2, Zeile 6"));
  // Line 6 stands in the pane's sixth row (18 + 5); "Drache" from column 7.
  const auto colours = pane.Lines(true);
  EXPECT_EQ(ColourAt(colours[22], 7).bg, textkit::Nearest256(textkit::EgaColour(4)));
  EXPECT_EQ(ColourAt(colours[22], 7).fg, 231);
  EXPECT_EQ(ColourAt(colours[22], 13).bg, textkit::Nearest256(textkit::EgaColour(6)));
  pane.Send({"S-F3"});
  ASSERT_TRUE(pane.WaitRow(43, "Erster Treffer, 1 von 2"));
  pane.Send({"F3"});
  ASSERT_TRUE(pane.WaitRow(43, "Treffer 2 von 2, Zeile 26"));
  pane.Send({"Escape"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von 2"));

  pane.Send({"F4"});
  ASSERT_TRUE(pane.WaitRow(13, "drache"));
  pane.Send({"Escape"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von 3"));
  lines = pane.Lines();
  EXPECT_EQ(lines[11].find("Filter"), std::string::npos);
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
}

// The find field's hint stands whole on the status line, ending by column 80,
// in both layouts.
TEST(BrowserInTmux, TheFindHintFitsIn80ColumnsInBothLayouts) {
  struct Layout {
    std::vector<std::string> args;
    int rows;
  };
  for (const Layout& l : {Layout{{}, 43}, Layout{{"-CGA"}, 25}}) {
    SCOPED_TRACE(l.rows);
    Installed inst;
    BrowserPane pane(inst.exe, l.args, l.rows);
    ASSERT_TRUE(pane.started()) << "tmux did not start";
    ASSERT_TRUE(pane.WaitRow(l.rows, "Cheat 1 von"));
    pane.Send({"F3"});
    ASSERT_TRUE(pane.WaitRow(l.rows, "Suchen:"));
    pane.Send({"BSpace"});  // the field empty: the hint shows
    ASSERT_TRUE(pane.WaitRow(l.rows, "Esc: Ende"));
    const std::u32string status = Chars(pane.Lines()[static_cast<std::size_t>(l.rows - 1)]);
    const std::u32string hint = U"F3/Umschalt+F3: vor/zurück  Esc: Ende";
    const std::size_t at = status.find(hint);
    ASSERT_NE(at, std::u32string::npos);
    EXPECT_LE(at + hint.size(), 80u);
    pane.Send({"Escape"});
    ASSERT_TRUE(pane.WaitRowWithout(l.rows, "Suchen:"));
    pane.Send({"Escape"});
    EXPECT_EQ(pane.WaitExit(), "0");
  }
}

namespace {

using kvtest::SgrClick;

// Mouse reports as the terminal sends them (SGR form): a click chooses a
// game, the wheel scrolls the list by three, a click in the text pane gives
// it the keys and one on a game takes them back. The mouse mode is on while
// the browser runs (tmux-256color names a mouse key) and off after it.
TEST(BrowserInTmux, MouseClicksAndTheWheel) {
  Installed inst;
  BrowserPane pane(inst.exe, {}, 43);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von"));
  EXPECT_EQ(pane.Query("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
  pane.SendBytes(SgrClick(20, 60));
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 3 von"));
  pane.SendBytes("\x1b[<65;60;25M");
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 6 von"));
  pane.SendBytes(SgrClick(25, 10));
  ASSERT_TRUE(pane.WaitRow(43, "Zeilen 1 bis"));
  pane.SendBytes(SgrClick(18, 60));  // the first list row shows game 4 now
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 4 von"));
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  EXPECT_EQ(pane.Query("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
}

}  // namespace

namespace {

// A directory at KARVELLO.CFG beside the real program: the status line names
// it at the start and, until a key, at the end; the program ends normally
// and the directory stays.
TEST(BrowserInTmux, ADirectoryAtTheConfigurationGetsANoteAndANormalEnd) {
  Installed inst;
  const std::string cfg = inst.dir / "KARVELLO.CFG";
  ASSERT_EQ(mkdir(cfg.c_str(), 0700), 0);
  kvtest::TmuxPane pane({.socketPrefix = "kvcfgnote",
                         .session = "kv",
                         .dir = {},
                         .conf = {"set -g default-terminal tmux-256color"}});
  ASSERT_TRUE(pane.Start(80, 43, "tmux-256color", {inst.exe}, true)) << "tmux did not start";
  ASSERT_TRUE(pane.WaitRow(43, "KARVELLO.CFG ist ein Ordner: nicht gelesen, alle Typen gewählt."));
  pane.Send({"Down"});
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 2 von"));
  pane.Send({"Escape"});
  ASSERT_TRUE(
      pane.WaitRow(43, "KARVELLO.CFG ist ein Ordner: nicht gespeichert. Weiter mit einer Taste."));
  pane.Send({"Space"});
  EXPECT_EQ(pane.WaitExit(), "0");
  struct stat st {};
  ASSERT_EQ(lstat(cfg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(fs::is_empty(cfg));
}

}  // namespace
