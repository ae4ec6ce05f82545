// Records the terminal bytes of fixed, scripted runs of both programs, so that
// a change meant to keep their behaviour can show it did:
//
//   tkrecord BUILD_BIN_DIR OUT_DIR
//
// runs karvello and vantrel from BUILD_BIN_DIR (with the data files beside
// them) in a pseudo-terminal and writes, for each session, OUT_DIR/NAME.bytes
// (every byte the program wrote to the terminal, start to exit) and
// OUT_DIR/NAME.exit (its exit code); it lists them on standard output and
// ends with 1 when a step did not show what it waits for. Two recordings
// compare with diff -r (tests/README.md). --show first prints each step's
// screen to standard error, for whoever changes a script.
//
// The bytes depend on the programs only, not on the machine, the time or
// the load:
// - Each key waits for the output of the one before to be over: a screen
//   condition of that key where there is one, at least one byte, and then
//   kQuietMs without a byte. So no key is read while a frame is written:
//   ncurses would cut a frame short for a typed-ahead key, and keys read
//   together make one frame where apart they make two. Text is typed a
//   character at a time for the same reason.
// - The programs run in a mount namespace of our own (as root, or as a user
//   through a user namespace) with a private tmpfs on /tmp, so that the
//   paths they show (/tmp/kv/...) are the same in every run and nothing is
//   left behind. The edited file lies alone on a second tmpfs of 4 MiB:
//   the free space that the editor's backup box shows is that of this file
//   system, the same in every run and for any size of the programs.
// - The edited file is 6 KiB: its backup copy is over long before the half
//   second after which the box would show progress and a rate.
// - The environment is only what is set below; TERM and LC_ALL come from
//   VtSession. Printing goes to a fake lp that keeps the job in the scratch
//   directory; the date in the job and in the export never reaches the
//   terminal.
// Nothing in the recording is masked.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vtsession.hpp"

namespace {

namespace fs = std::filesystem;
using kvtest::VtSession;

// Output-free time that ends a step. Frames of both programs come within a
// few milliseconds of a key; a lone Escape waits 25 ms for more bytes first.
constexpr int kQuietMs = 200;

const fs::path kRoot = "/tmp/kv";
const fs::path kEdit = kRoot / "edit";  // a file system of its own

// The programs and data files, read before /tmp is covered: BUILD_BIN_DIR
// may lie there.
struct Programs {
  std::string karvello, karvelloDat, vantrel, vantrelDat;
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const fs::path& path, const std::string& bytes, fs::perms mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, mode);
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteProc(const char* file, const std::string& text) {
  const int fd = open(file, O_WRONLY | O_CLOEXEC);
  const bool ok =
      fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) close(fd);
  Check(ok, file);
}

// A mount namespace with a private tmpfs on /tmp and the 4 MiB one for the
// edited file. Without the right to mount, a user namespace that maps our
// own ids gives it.
void PrivateTmp() {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    Check(unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0, "unshare");
    WriteProc("/proc/self/setgroups", "deny");
    WriteProc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    WriteProc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
  }
  Check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "mount --make-rprivate");
  Check(mount("tkrecord", "/tmp", "tmpfs", MS_NOSUID, "size=256m,mode=1777") == 0, "mount /tmp");
  fs::create_directories(kEdit);
  Check(mount("tkrecord-edit", kEdit.c_str(), "tmpfs", MS_NOSUID, "size=4m,mode=0755") == 0,
        "mount " + kEdit.string());
}

// A fresh scratch tree for one session: nothing that an earlier one wrote
// (KARVELLO.CFG, EXPORT.TXT, backups) is left.
void FreshTree(const Programs& p) {
  for (const auto& e : fs::directory_iterator(kRoot))
    if (e.path() != kEdit) fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(kEdit)) fs::remove_all(e.path());
  for (const char* dir : {"karvello", "vantrel", "work", "bin", "home/.config", "tmp"})
    fs::create_directories(kRoot / dir);
  const auto exe = fs::perms(0755);
  const auto data = fs::perms(0644);
  WriteWhole(kRoot / "karvello/karvello", p.karvello, exe);
  WriteWhole(kRoot / "karvello/KARVELLO.DAT", p.karvelloDat, data);
  WriteWhole(kRoot / "vantrel/vantrel", p.vantrel, exe);
  WriteWhole(kRoot / "vantrel/VANTREL.DAT", p.vantrelDat, data);
  WriteWhole(kRoot / "bin/lp", "#!/bin/sh\ncat >> " + (kRoot / "work/lp-job.txt").string() + "\n",
             exe);
}

void FixedEnvironment() {
  umask(022);
  clearenv();
  setenv("PATH", ((kRoot / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  setenv("HOME", (kRoot / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (kRoot / "home/.config").c_str(), 1);
  setenv("TMPDIR", (kRoot / "tmp").c_str(), 1);
  setenv("TZ", "UTC", 1);
  setenv("LANG", "C.UTF-8", 1);
}

// ---- Steps ---------------------------------------------------------------------

// What a step waits for on the screen once its key has drawn something.
using Screen = std::function<bool(const VtSession&)>;

bool OnScreen(const VtSession& vt, const std::string& text) {
  for (int r = 1; r <= vt.Rows(); ++r)
    if (vt.RowText(r).find(text) != std::string::npos) return true;
  return false;
}

Screen Shows(std::string text) {
  return [text](const VtSession& vt) { return OnScreen(vt, text); };
}
Screen Gone(std::string text) {
  return [text](const VtSession& vt) { return !OnScreen(vt, text); };
}
Screen RowShows(int row, std::string text) {
  return
      [row, text](const VtSession& vt) { return vt.RowText(row).find(text) != std::string::npos; };
}
// Only that the key drew something.
Screen Drawn() {
  return [](const VtSession&) { return true; };
}

// The editor's status line figure for an offset.
std::string Position(int offset) {
  char text[40];
  std::snprintf(text, sizeof text, "Position: %5d ($%04X)", offset, offset);
  return text;
}

struct Run {
  std::string session;
  bool show = false;  // each step's screen to standard error
  std::unique_ptr<VtSession> vt;
  int step = 0;
};

std::string ScreenText(const VtSession& vt) {
  std::string screen;
  for (int r = 1; r <= vt.Rows(); ++r) screen += "  |" + vt.RowText(r) + "\n";
  return screen;
}

[[noreturn]] void StepFailed(const Run& run, const std::string& what) {
  throw std::runtime_error(run.session + ", step " + std::to_string(run.step) + ": " + what + "\n" +
                           ScreenText(*run.vt));
}

// Pumps until no byte has come for kQuietMs.
void Quiet(Run& run) {
  if (!run.vt->WaitFor(
          [&, seen = run.vt->Output().size(), since = std::chrono::steady_clock::now()]() mutable {
            const auto now = std::chrono::steady_clock::now();
            if (run.vt->Output().size() != seen) {
              seen = run.vt->Output().size();
              since = now;
            }
            return now - since >= std::chrono::milliseconds(kQuietMs);
          }))
    StepFailed(run, "the output does not stop");
}

// The output of the last step (or the start) is over; what comes next is
// input, one key, and the wait for its whole answer.
void Await(Run& run, std::size_t from, const Screen& screen, const std::string& what) {
  if (!run.vt->WaitFor([&] { return run.vt->Output().size() > from && screen(*run.vt); }))
    StepFailed(run, what);
  Quiet(run);
  if (run.show)
    std::fprintf(stderr, "%s, step %d: %s\n%s", run.session.c_str(), run.step, what.c_str(),
                 ScreenText(*run.vt).c_str());
}

void Start(Run& run, const fs::path& exe, const std::vector<std::string>& args, int rows,
           const Screen& ready) {
  run.vt = std::make_unique<VtSession>(exe.string(), args,
                                       kvtest::VtOptions{rows, 80, "xterm-256color"});
  Await(run, 0, ready, "the first screen");
}

// A key's name in the messages.
std::string KeyName(VTermKey key, VTermModifier mod) {
  static const std::pair<VTermKey, const char*> kNames[] = {
      {VTERM_KEY_ENTER, "Enter"}, {VTERM_KEY_TAB, "Tab"},       {VTERM_KEY_ESCAPE, "Escape"},
      {VTERM_KEY_UP, "Up"},       {VTERM_KEY_DOWN, "Down"},     {VTERM_KEY_LEFT, "Left"},
      {VTERM_KEY_RIGHT, "Right"}, {VTERM_KEY_HOME, "Home"},     {VTERM_KEY_END, "End"},
      {VTERM_KEY_PAGEUP, "PgUp"}, {VTERM_KEY_PAGEDOWN, "PgDn"},
  };
  std::string name = mod & VTERM_MOD_SHIFT ? "Shift+" : "";
  if (key >= VTERM_KEY_FUNCTION_0 && key < VTERM_KEY_FUNCTION_MAX)
    return name + "F" + std::to_string(key - VTERM_KEY_FUNCTION_0);
  for (const auto& [k, text] : kNames)
    if (k == key) return name + text;
  return name + "key " + std::to_string(key);
}

void Press(Run& run, VTermKey key, const Screen& screen, VTermModifier mod = VTERM_MOD_NONE) {
  ++run.step;
  const std::size_t from = run.vt->Output().size();
  run.vt->Key(key, mod);
  Await(run, from, screen, KeyName(key, mod));
}

const VTermKey kF1 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(1));
const VTermKey kF2 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(2));
const VTermKey kF3 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(3));
const VTermKey kF4 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(4));
const VTermKey kF5 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(5));
const VTermKey kF6 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(6));
const VTermKey kF7 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(7));

// One character, as the keyboard sends it.
void Type(Run& run, char32_t c, const Screen& screen = Drawn()) {
  ++run.step;
  const std::size_t from = run.vt->Output().size();
  run.vt->Char(c);
  std::string name = "character ";
  if (c >= 0x20 && c < 0x7F) name += {'\'', static_cast<char>(c), '\''};
  Await(run, from, screen, name);
}

// Characters one at a time; the last one waits for screen.
void TypeText(Run& run, const std::u32string& text, const Screen& screen) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Type(run, text[i], i + 1 == text.size() ? screen : Drawn());
}

// The last key ends the program: its exit code, once its last byte is read.
int Finish(Run& run, VTermKey key) {
  ++run.step;
  run.vt->Key(key);
  const std::optional<int> code = run.vt->WaitExit();
  if (!code) StepFailed(run, "the program does not end");
  Quiet(run);
  return *code;
}

// ---- Sessions ------------------------------------------------------------------

// The browser in the 43-row layout: every screen and dialog once.
int Browser43(Run& run) {
  const fs::path dir = kRoot / "karvello";
  fs::current_path(kRoot / "work");  // EXPORT.TXT and karvello.prt go there
  Start(run, dir / "karvello", {}, 43, RowShows(43, "Cheat 1 von"));
  // Type-ahead and moves in the list.
  TypeText(run, U"am", Shows("Ambermoon"));
  Press(run, VTERM_KEY_DOWN, Drawn());
  Press(run, VTERM_KEY_PAGEDOWN, Drawn());
  Press(run, VTERM_KEY_UP, Drawn());
  Press(run, VTERM_KEY_HOME, RowShows(43, "Cheat 1 von"));
  TypeText(run, U"civ", Shows("Civilization"));
  // The cheat text: scrolling and its help.
  Press(run, VTERM_KEY_TAB, RowShows(43, "Zeilen 1 bis"));
  Press(run, VTERM_KEY_DOWN, RowShows(43, "Zeilen 2 bis"));
  Press(run, VTERM_KEY_PAGEDOWN, RowShows(43, "Zeilen 24 bis"));
  Press(run, VTERM_KEY_END, Drawn());
  Press(run, VTERM_KEY_PAGEUP, Drawn());
  Press(run, VTERM_KEY_HOME, RowShows(43, "Zeilen 1 bis"));
  Press(run, kF1, Shows("Karvello - Hilfe zum Cheat-Text"));
  Type(run, U' ', Gone("Karvello - Hilfe zum Cheat-Text"));
  // Find in the cheat.
  Press(run, kF3, RowShows(43, "Suchen:"));
  TypeText(run, U"stadt", RowShows(43, "Treffer 1 von"));
  Press(run, kF3, RowShows(43, "Treffer 2 von"));
  Press(run, kF3, RowShows(43, "Treffer 3 von"));
  Press(run, kF3, RowShows(43, "Treffer 2 von"), VTERM_MOD_SHIFT);
  Press(run, VTERM_KEY_ESCAPE, Gone("Suchen:"));
  // The list again and its help.
  Press(run, VTERM_KEY_TAB, RowShows(43, "Cheat "));
  Press(run, kF1, Shows("Karvello - Hilfe zur Spieleliste"));
  Type(run, U' ', Gone("Karvello - Hilfe zur Spieleliste"));
  // The computer selection, its help, one type off, taken.
  Press(run, kF2, Shows("ESC: Abbruch"));
  Press(run, kF1, Shows("Karvello - Hilfe zur Auswahl der Computer"));
  Type(run, U' ', Gone("Karvello - Hilfe zur Auswahl der Computer"));
  Press(run, VTERM_KEY_DOWN, Drawn());
  Type(run, U' ', Drawn());
  Press(run, VTERM_KEY_ENTER, Gone("ESC: Abbruch"));
  // The filter, kept.
  Press(run, kF4, Shows("Filter:"));
  TypeText(run, U"schiff", Shows("Filter:"));
  Press(run, VTERM_KEY_ENTER, Gone("ENTER: "));
  // Export and print.
  Press(run, kF5, Shows("Exportvorgang beendet!"));
  Press(run, kF7, Shows("Ausgabe bei Programmende"));
  return Finish(run, VTERM_KEY_ESCAPE);
}

// The browser with -CGA on 25 rows, shorter.
int BrowserCga(Run& run) {
  fs::current_path(kRoot / "work");
  Start(run, kRoot / "karvello/karvello", {"-CGA"}, 25, RowShows(25, "Cheat 1 von"));
  TypeText(run, U"civ", Shows("Civilization"));
  Press(run, VTERM_KEY_DOWN, Drawn());
  Press(run, VTERM_KEY_UP, Shows("Civilization"));
  Press(run, VTERM_KEY_TAB, RowShows(25, "Zeilen 1 bis"));
  Press(run, VTERM_KEY_PAGEDOWN, Drawn());
  Press(run, kF1, Shows("Karvello - Hilfe zum Cheat-Text"));
  Type(run, U' ', Gone("Karvello - Hilfe zum Cheat-Text"));
  Press(run, VTERM_KEY_TAB, RowShows(25, "Cheat "));
  Press(run, kF1, Shows("Karvello - Hilfe zur Spieleliste"));
  Type(run, U' ', Gone("Karvello - Hilfe zur Spieleliste"));
  Press(run, kF2, Shows("ESC: Abbruch"));
  Press(run, VTERM_KEY_ESCAPE, Gone("ESC: Abbruch"));
  return Finish(run, VTERM_KEY_ESCAPE);
}

// The edited file: a pattern without the byte 34h, and the search value
// (hex number 1234: 34 12 in the file) at three offsets.
constexpr int kHits[] = {0x300, 0x900, 0x1200};

std::string EditedFile() {
  std::string bytes(6144, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned v = (i * 7 + i / 251) & 0xFF;
    if (v == 0x34) v = 0x35;
    bytes[i] = static_cast<char>(v);
  }
  for (const int at : kHits) {
    bytes[static_cast<std::size_t>(at)] = 0x34;
    bytes[static_cast<std::size_t>(at) + 1] = 0x12;
  }
  return bytes;
}

// The editor on a file: the backup box, moving, typing, both dialogs, the
// search, undo, the inspector and the help pages.
int Editor(Run& run) {
  WriteWhole(kEdit / "probe.bin", EditedFile(), fs::perms(0644));
  fs::current_path(kEdit);
  Start(run, kRoot / "vantrel/vantrel", {(kEdit / "probe.bin").string()}, 43, Shows(Position(0)));
  Press(run, VTERM_KEY_RIGHT, Drawn());
  Press(run, VTERM_KEY_RIGHT, Shows(Position(1)));
  Press(run, VTERM_KEY_DOWN, Shows(Position(17)));
  Press(run, VTERM_KEY_DOWN, Shows(Position(33)));
  Press(run, VTERM_KEY_LEFT, Drawn());
  Press(run, VTERM_KEY_PAGEDOWN, Drawn());
  // Hex digits, then characters after Tab.
  TypeText(run, U"4F", Drawn());
  Press(run, VTERM_KEY_TAB, Drawn());
  TypeText(run, U"KV", Drawn());
  Press(run, VTERM_KEY_TAB, Drawn());
  // The search dialog and its help page, then a search for hex 1234.
  Press(run, kF2, Shows(" HEX-Nummer:"));
  Press(run, kF1, Shows("Vantrel - Hilfe zum Suchen"));
  Type(run, U' ', Gone("Vantrel - Hilfe zum Suchen"));
  TypeText(run, U"1234", Drawn());
  Press(run, VTERM_KEY_ENTER, Shows("4660"));
  Press(run, VTERM_KEY_ENTER, Shows(Position(kHits[0])));
  Press(run, kF3, Shows(Position(kHits[1])));
  Press(run, kF3, Shows(Position(kHits[2])));
  Press(run, kF3, Shows(Position(kHits[1])), VTERM_MOD_SHIFT);
  // Go to an offset.
  Press(run, kF4, Shows("Gehe zu Offset:"));
  TypeText(run, U"$100", Drawn());
  Press(run, VTERM_KEY_ENTER, Shows(Position(0x100)));
  // Undo and redo the last typed byte.
  Press(run, kF5, Drawn());
  Press(run, kF6, Drawn());
  // The inspector's two pages and back, the help page.
  Press(run, kF7, Shows("F7 - Seite 2"));
  Press(run, kF7, Shows("F7 - Kopfbild"));
  Press(run, kF7, Gone("F7 - Kopfbild"));
  Press(run, kF1, Shows("Vantrel - Hilfe zum Editor"));
  Type(run, U' ', Gone("Vantrel - Hilfe zum Editor"));
  return Finish(run, VTERM_KEY_ESCAPE);
}

// The file requester, started without a file, left with Escape.
int Requester(Run& run) {
  WriteWhole(kEdit / "probe.bin", EditedFile(), fs::perms(0644));
  WriteWhole(kEdit / "NOTIZEN.TXT", "Notizen\n", fs::perms(0644));
  fs::create_directories(kEdit / "ARCHIV");
  WriteWhole(kEdit / "ARCHIV/alt.bin", "alt", fs::perms(0644));
  fs::current_path(kEdit);
  Start(run, kRoot / "vantrel/vantrel", {}, 43, Shows("Bitte das File w"));
  Press(run, VTERM_KEY_DOWN, Drawn());
  Press(run, VTERM_KEY_DOWN, Drawn());
  Press(run, VTERM_KEY_DOWN, Drawn());
  Press(run, VTERM_KEY_UP, Drawn());
  Press(run, VTERM_KEY_PAGEDOWN, Drawn());
  Press(run, VTERM_KEY_PAGEUP, Drawn());
  return Finish(run, VTERM_KEY_ESCAPE);
}

struct Session {
  const char* name;
  int (*script)(Run&);
};

const Session kSessions[] = {
    {"karvello-43", Browser43},
    {"karvello-cga", BrowserCga},
    {"vantrel-edit", Editor},
    {"vantrel-requester", Requester},
};

void WriteAt(int dirFd, const std::string& name, const std::string& bytes) {
  const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool ok =
      fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool closed = fd >= 0 && close(fd) == 0;
  Check(ok && closed, "write " + name);
}

}  // namespace

int main(int argc, char** argv) {
  const bool show = argc > 1 && std::string(argv[1]) == "--show";
  if (show) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: tkrecord [--show] BUILD_BIN_DIR OUT_DIR\n");
    return 2;
  }
  try {
    const fs::path bin = argv[1];
    const Programs programs{ReadWhole(bin / "karvello"), ReadWhole(bin / "KARVELLO.DAT"),
                            ReadWhole(bin / "vantrel"), ReadWhole(bin / "VANTREL.DAT")};
    fs::create_directories(argv[2]);
    // Opened before /tmp is covered: OUT_DIR may lie there.
    const int out = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(out >= 0, argv[2]);
    PrivateTmp();
    FixedEnvironment();
    for (const Session& s : kSessions) {
      FreshTree(programs);
      Run run{s.name, show, nullptr};
      const int code = s.script(run);
      WriteAt(out, std::string(s.name) + ".bytes", run.vt->Output());
      WriteAt(out, std::string(s.name) + ".exit", std::to_string(code) + "\n");
      std::printf("%-20s %8zu bytes  exit %d  %d keys\n", s.name, run.vt->Output().size(), code,
                  run.step);
      std::fflush(stdout);
    }
    close(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tkrecord: %s\n", e.what());
    return 1;
  }
  return 0;
}
