// Both programs as a Linux user starts them: --help, --version and unknown
// options from a pipe, and terminals that cannot show the full screen.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tempdir.hpp"
#include "tmuxpane.hpp"

namespace {

namespace fs = std::filesystem;

// Both programs copied beside their data files in a private directory, a
// file to edit, and an empty configuration home.
struct Installed {
  kvtest::ScratchDir dir{"kvcli"};
  std::string bin = dir / "bin";
  std::string xdg = dir / "xdg";
  std::string edited = dir / "data.bin";
  Installed() {
    fs::create_directories(bin);
    fs::create_directories(xdg);
    for (const char* f : {"karvello", "vantrel", "KARVELLO.DAT", "VANTREL.DAT"})
      fs::copy_file(fs::path(KV_BIN_DIR) / f, fs::path(bin) / f);
    std::ofstream(edited) << "Inhalt\n";
  }
  std::string Exe(const std::string& program) const { return bin + "/" + program; }
  // Every file below the directory, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
      files.push_back(fs::relative(e.path(), dir.Path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

// The program in its directory's parent, standard error with its output.
// headless: the test switch that lets the programs run without a terminal.
kvtest::Captured Piped(const Installed& in, const std::string& program,
                       const std::vector<std::string>& args, bool headless = false) {
  std::vector<std::string> cmd = {"sh",          "-c",  "cd \"$0\" && exec \"$@\" 2>&1",
                                  in.dir.Path(), "env", "XDG_CONFIG_HOME=" + in.xdg};
  if (headless) cmd.push_back("KV_HEADLESS_OK=1");
  cmd.push_back(in.Exe(program));
  cmd.insert(cmd.end(), args.begin(), args.end());
  kvtest::CaptureOptions options;
  options.stdinFromNull = true;
  return kvtest::CaptureOutput(cmd, options);
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    std::string firstLine;  // of the output; "" = not looked at
    std::string contains;
  };
  const std::vector<Case> cases = {
      {"karvello", {"--help"}, 0, "Karvello V8.40", "Usage: KARVELLO [-CGA] [-EGA]"},
      {"karvello", {"-h"}, 0, "Karvello V8.40", "Usage: KARVELLO [-CGA] [-EGA]"},
      {"karvello", {"--version"}, 0, "Karvello 8.40", ""},
      {"karvello", {"-x"}, 2, "karvello: unbekannte Option \"-x\" (Hilfe: karvello --help)", ""},
      {"karvello", {"-CGA", "--farbe"}, 2, "karvello: unbekannte Option \"--farbe\"", ""},
      {"karvello", {"--frage?"}, 0, "Karvello V8.40", "Usage:"},  // "?" anywhere: the usage
      {"vantrel", {"--help"}, 0, "", "USAGE: VANTREL <Filename>"},
      {"vantrel", {"-h"}, 0, "", "USAGE: VANTREL <Filename>"},
      {"vantrel", {"data.bin", "-h"}, 0, "", "USAGE: VANTREL <Filename>"},
      {"vantrel", {"--version"}, 0, "Vantrel 8.21", ""},
      {"vantrel",
       {"--bunt"},
       2,
       "vantrel: unbekannte Option \"--bunt\" (Hilfe: vantrel --help)",
       ""},
      {"vantrel", {"data.bin", "-x"}, 2, "vantrel: unbekannte Option \"-x\"", ""},
      {"vantrel", {"data.bin", "-x", "/?"}, 0, "", "USAGE: VANTREL <Filename>"},
      {"vantrel", {"--help"}, 0, "", "  -r, --nur-lesen  die Datei nur ansehen"},
      {"vantrel", {"-r", "data.bin", "-x"}, 2, "vantrel: unbekannte Option \"-x\"", ""},
  };
  for (const auto& c : cases) {
    std::string what = c.program;
    for (const auto& a : c.args) what += " " + a;
    SCOPED_TRACE(what);
    Installed in;
    const auto files = in.Files();
    const kvtest::Captured run = Piped(in, c.program, c.args);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    const auto lines = kvtest::SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    if (!c.firstLine.empty()) {
      EXPECT_EQ(lines[0].substr(0, c.firstLine.size()), c.firstLine);
    }
    if (c.exitCode == 2) {
      EXPECT_EQ(lines.size(), 1u);
    }
    if (!c.contains.empty()) {
      EXPECT_NE(run.out.find(c.contains), std::string::npos) << run.out;
    }
    EXPECT_EQ(in.Files(), files);  // nothing written: no selection, no backup
  }
}

// A name that is neither a file nor a block device nor a folder gets a
// message naming what it is, and no file requester: character devices, a
// FIFO and a socket, also through a link.
TEST(CommandLine, TheEditorNamesWhatANonFileIs) {
  Installed in;
  const std::string fifo = in.dir / "rohr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = in.dir / "sock";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/zero", in.dir / "null-link");
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/null", "ein zeichenorientiertes Gerät (kein Blockgerät)"},
      {in.dir / "null-link", "ein zeichenorientiertes Gerät (kein Blockgerät)"},
      {fifo, "eine Pipe (FIFO)"},
      {socketPath, "ein Socket"},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    const kvtest::Captured run = Piped(in, "vantrel", {name}, true);
    EXPECT_EQ(run.exitCode, 6) << run.out;
    EXPECT_NE(run.out.find("vantrel: " + name + " ist " + kind +
                           ", keine Datei.\nVantrel bearbeitet "
                           "Dateien und Blockgeräte"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Fileauswahl"), std::string::npos) << run.out;
  }
  ::close(sock);
}

// vantrel's own help: -h is --help, ? its first lines; the options'
// descriptions in one column; every key of its key list on the help pages.
TEST(CommandLine, TheEditorsHelpAgreesWithItselfAndWithItsHelpPages) {
  Installed in;
  const std::string help = Piped(in, "vantrel", {"--help"}).out;
  EXPECT_EQ(Piped(in, "vantrel", {"-h"}).out, help);
  const std::string usage = Piped(in, "vantrel", {"?"}).out;
  EXPECT_EQ(help.rfind(usage, 0), 0u) << usage;
  EXPECT_EQ(usage.find("Optionen:"), std::string::npos);

  const std::vector<std::string> lines = kvtest::SplitLines(help);
  const auto options = std::find(lines.begin(), lines.end(), "Optionen:");
  ASSERT_NE(options, lines.end());
  constexpr std::size_t kColumn = 19;  // where every description starts
  std::size_t described = 0;
  for (auto it = options + 1; it != lines.end() && !it->empty(); ++it) {
    // An option alone on its line has its description on the next.
    const std::size_t gap = it->find("  ", 2);
    if (gap == std::string::npos) continue;
    EXPECT_EQ(it->find_first_not_of(' ', gap), kColumn) << *it;
    ++described;
  }
  EXPECT_GE(described, 6u);

  std::string pages;
  for (const char* page : {"help1.txt", "help2.txt", "help3.txt"}) {
    std::ifstream text(std::string(KV_SOURCE_DIR) + "/data/vantrel/" + page);
    pages.append(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
  }
  const auto keys = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Tasten") != std::string::npos && l.back() == ':';
  });
  ASSERT_NE(keys, lines.end());
  EXPECT_NE(keys->find("F1"), std::string::npos) << *keys;
  std::size_t named = 0;
  for (auto it = keys + 1; it != lines.end() && !it->empty(); ++it) {
    // "  F5, F6     ..." names F5 and F6; a line of more description names none.
    const std::string names = it->substr(2, it->find("  ", 2) - 2);
    for (std::size_t from = 0; from < names.size();) {
      const std::size_t comma = std::min(names.find(", ", from), names.size());
      const std::string key = names.substr(from, comma - from);
      if (!key.empty()) {
        EXPECT_NE(pages.find(key), std::string::npos) << key << " is on no help page";
        ++named;
      }
      from = comma + 2;
    }
  }
  EXPECT_GE(named, 7u);
}

// The modes and other words keep their meaning: the browser runs (with the
// test switch in a pipe it ends at its first key) and saves its selection.
TEST(CommandLine, TheBrowsersOwnWordsAreNoUnknownOptions) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-cga"}, {"-EGA", "wort"}, {"x-CGAy"}}) {
    Installed in;
    const kvtest::Captured run = Piped(in, "karvello", args, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(fs::exists(in.bin + "/KARVELLO.CFG"));
  }
}

// Without a terminal on standard input or output (a pipe, /dev/null) both
// programs say so and end with code 3 before anything is written; `karvello
// | cat` and `vantrel x </dev/null` as a user types them.
TEST(Terminal, WithoutATerminalBothProgramsEndWithTheMessage) {
  const std::string message =
      "Kein Terminal: Standardeingabe und -ausgabe müssen ein Terminal sein, keine "
      "Bildschirmausgabe möglich.";
  for (const char* program : {"karvello", "vantrel"}) {
    SCOPED_TRACE(program);
    Installed in;
    const auto files = in.Files();
    std::vector<std::string> args;
    if (std::string(program) == "vantrel") args.push_back(in.edited);
    const kvtest::Captured run = Piped(in, program, args);
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_EQ(run.out, message + "\n");  // the message alone: no banner before it
    EXPECT_EQ(in.Files(), files);
  }
  // On a terminal, with only the other end redirected.
  for (const char* line : {"./karvello | cat", "./vantrel x </dev/null"}) {
    SCOPED_TRACE(line);
    Installed in;
    const auto files = in.Files();
    kvtest::TmuxPane pane({.socketPrefix = "kvcli", .session = "cli", .dir = {}, .conf = {}});
    ASSERT_TRUE(pane.Start(80, 43, "xterm-256color",
                           {"bash", "-c",
                            "cd '" + in.bin + "' && export XDG_CONFIG_HOME='" + in.xdg + "'; " +
                                line + "; echo EXIT=${PIPESTATUS[0]}; sleep 600"}));
    ASSERT_TRUE(kvtest::TmuxPane::WaitUntil(
        [&] { return pane.Capture().find("EXIT=") != std::string::npos; }));
    std::string shown = pane.Capture(false, 50);
    EXPECT_NE(shown.find("EXIT=3"), std::string::npos) << shown;
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown.find(message), 0u) << shown;
    EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
    EXPECT_EQ(in.Files(), files);
  }
}

// In a terminal without a usable type, both programs end before the screen
// is switched: the message, exit code 3, and nothing written.
TEST(Terminal, WithoutAUsableTerminalTypeBothProgramsEndAtOnce) {
  struct Case {
    const char* term;  // "" = TERM unset
    const char* message;
  };
  const Case cases[] = {
      {"dumb",
       "Das Terminal \"dumb\" kann den Cursor nicht setzen (cup fehlt): keine Bildschirmausgabe "
       "möglich."},
      {"kv-unbekannt",
       "Unbekannter Terminaltyp \"kv-unbekannt\": keine Bildschirmausgabe möglich."},
      {"", "Kein Terminaltyp gesetzt (TERM fehlt): keine Bildschirmausgabe möglich."},
  };
  for (const Case& c : cases)
    for (const char* program : {"karvello", "vantrel"}) {
      SCOPED_TRACE(std::string(program) + " TERM=" + c.term);
      Installed in;
      const auto files = in.Files();
      kvtest::TmuxPane pane({.socketPrefix = "kvcli", .session = "cli", .dir = {}, .conf = {}});
      std::vector<std::string> cmd = {"env"};
      if (*c.term == '\0') cmd.insert(cmd.end(), {"-u", "TERM"});
      cmd.push_back("XDG_CONFIG_HOME=" + in.xdg);
      cmd.push_back(in.Exe(program));
      if (std::string(program) == "vantrel") cmd.push_back(in.edited);
      // The pane's own TERM is the one under test; "" is replaced by env -u.
      ASSERT_TRUE(pane.Start(80, 43, *c.term ? c.term : "xterm", cmd, true));
      EXPECT_EQ(pane.WaitExit(), "3");
      // The message may wrap at the pane's edge.
      std::string shown = pane.Capture(false, 50);
      shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
      // The message comes first and alone, in both programs.
      EXPECT_EQ(shown.find(c.message), 0u) << shown;
      EXPECT_EQ(in.Files(), files);
      std::ifstream edited(in.edited);
      std::string content;
      std::getline(edited, content);
      EXPECT_EQ(content, "Inhalt");
    }
}

}  // namespace
