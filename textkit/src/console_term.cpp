// The terminal device: the console model shown on the process's terminal
// through ncursesw; the terminal's keys are read in term_input.cpp.
//
// Before the first mode switch it writes plain lines to standard output. The
// full screen starts at the first mode switch on the alternate screen; at the
// end the shown page is printed into the normal screen as the picture that
// the program leaves behind. Without a terminal (a pipe, CI) it keeps to the
// model: keys read as Escape, so a program ends at its first key read, and
// the picture is printed as plain UTF-8.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <optional>
#include <thread>

#include "term_input.hpp"
#include "termcaps.hpp"
#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/terminal.hpp"
#include "textkit/termmap.hpp"

// Last: curses.h defines macros with common names (timeout, erase, clear).
#include <curses.h>

namespace textkit {
namespace {

// ---- Process-wide state of the signal handlers ---------------------------
// A signal handler, an atexit function and the terminate handler can reach
// nothing but globals, so this is the one place where terminal state lives
// outside the device object: two flags, the bytes that restore the terminal
// (sgr0 cnorm rmkx rmcup, computed when the full screen starts), the bytes
// that give the terminal its own cursor style back while we have set one, and
// the terminal modes that the shell had.
volatile std::sig_atomic_t gTerminationRequested = 0;  // SIGHUP, SIGTERM or SIGINT came
volatile std::sig_atomic_t gFullScreen = 0;            // ncurses owns the terminal
char gRestoreBytes[512];
std::size_t gRestoreLength = 0;
char gCursorResetBytes[32];
std::size_t gCursorResetLength = 0;
volatile std::sig_atomic_t gCursorStyled = 0;  // a cursor style of ours is on
termios gShellModes{};
volatile std::sig_atomic_t gHaveShellModes = 0;
bool gHandlersInstalled = false;  // installed once a process
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction gPreviousCrashAction[std::size(kCrashSignals)];
std::terminate_handler gPreviousTerminate = nullptr;

// Async-signal-safe: write only.
void WriteRaw(const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// The shell gets the terminal with its own cursor style, not ours.
// Async-signal-safe.
void ResetCursorStyleNow() {
  if (!gCursorStyled) return;
  gCursorStyled = 0;
  WriteRaw(gCursorResetBytes, gCursorResetLength);
}

// Async-signal-safe: write and tcsetattr only.
void RestoreTerminalNow() {
  if (!gFullScreen) return;
  gFullScreen = 0;
  ResetCursorStyleNow();
  WriteRaw(gRestoreBytes, gRestoreLength);
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

void OnTerminationSignal(int) { gTerminationRequested = 1; }

// Restores the terminal, then lets the signal do what it did before (the
// default: end with a core; under the sanitizers: their report).
void OnCrashSignal(int sig) {
  RestoreTerminalNow();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    if (kCrashSignals[i] == sig) sigaction(sig, &gPreviousCrashAction[i], nullptr);
  raise(sig);
}

void OnTerminate() {
  RestoreTerminalNow();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void RestoreAtExit() {
  if (gFullScreen && !isendwin()) {
    ResetCursorStyleNow();
    endwin();
  }
  gFullScreen = 0;
}

void InstallHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnTerminationSignal;
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read wakes up
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnCrashSignal;
  sa.sa_flags = SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &sa, &gPreviousCrashAction[i]);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
}

// ---- Helpers ---------------------------------------------------------------

struct Size {
  int rows = 0;
  int cols = 0;
};

std::optional<Size> TtySize() {
  winsize ws{};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO})
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      return Size{ws.ws_row, ws.ws_col};
  return std::nullopt;
}

// Terminal output has no one to report a failed write to.
void WriteAll(int fd, std::string_view bytes) { static_cast<void>(WriteFully(fd, bytes)); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool FoundInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty entry is the current directory.
    const std::string_view dir = rest.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args,
                        std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  return ExitCodeOf(status);
}

std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  for (std::size_t pos = 0; pos < utf8.size();)
    out.push_back(static_cast<wchar_t>(DecodeUtf8(utf8, pos)));
  return out;
}

// ---- The device ------------------------------------------------------------

class TerminalDevice final : public Device {
 public:
  explicit TerminalDevice(TerminalOptions options)
      : options_(std::move(options)),
        stdoutTty_(isatty(STDOUT_FILENO)),
        tty_(stdoutTty_ && isatty(STDIN_FILENO)) {
    const char* term = std::getenv("TERM");
    linuxConsole_ = term && std::string_view(term).starts_with("linux");
  }

  ~TerminalDevice() override { EndFullScreen(); }

  void Plain(std::string_view cp437, std::uint8_t attr, bool newline) override {
    std::string out;
    const bool colour = stdoutTty_ && attr != MakeAttr(7, 0) && Caps();
    if (colour) out += Colours(CellLook{U' ', AttrFg(attr), AttrBg(attr)}, kDefaultPalette);
    out += Cp437ToUtf8(cp437);
    if (colour) out += caps_->sgr0;
    if (newline) out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  void RequireScreen() override {
    if (!tty_) return;  // no terminal: the model alone, as ever
    const std::string missing = ScreenMissing();
    if (missing.empty()) return;
    std::fputs((missing + "\n").c_str(), stderr);
    throw ProgramEnd{kExitNoScreen};
  }

  void Start(const ScreenModel&) override {
    std::fflush(stdout);
    started_ = true;
    if (!tty_) {
      modelOnly_ = true;
      return;
    }
    // Only the character set matters to ncursesw; the other categories
    // would cost a file each to load.
    std::setlocale(LC_CTYPE, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
    InstallHandlers();
    if (tcgetattr(STDIN_FILENO, &gShellModes) == 0) gHaveShellModes = 1;
    const std::string restore = caps_->sgr0 + caps_->cnorm + caps_->rmkx + caps_->rmcup;
    gRestoreLength = std::min(restore.size(), sizeof gRestoreBytes);
    std::memcpy(gRestoreBytes, restore.data(), gRestoreLength);
    SetUpCursorStyles();

    // The termination signals and SIGWINCH reach the process only while it
    // waits for input (ppoll), so no signal slips in between a check of the
    // flags and the wait.
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGWINCH}) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &waitMask_);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGWINCH}) sigdelset(&waitMask_, sig);

    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
      std::fprintf(stderr, "Das Terminal lässt sich nicht einrichten.\n");
      modelOnly_ = true;
      return;
    }
    set_term(screen_);
    gFullScreen = 1;
    input_.StartFullScreen(waitMask_);
    // A frame goes out whole, in as few writes as ncurses' buffer allows.
    // Without typeahead(-1) ncurses polls for keys every few lines and stops
    // halfway when one waits. And until the screen has once been suspended
    // and resumed, ncurses flushes at every cursor movement: endwin and
    // doupdate here are that suspension and resumption, on the still empty
    // screen. Before the colours are set up: a resumption with colours on
    // would reset the terminal's palette (OSC 104), which the user may have
    // set to a theme of their own.
    typeahead(-1);
    endwin();
    doupdate();
    SetUpColours();
    // Nothing is shown yet: the first frame is written when the program
    // first reads a key, with the screen it has drawn by then.
    Invalidate();
  }

  void Present(const ScreenModel& m) override {
    if (!screen_) return;
    shownAt_ = Clock::now();
    if (m.rows != checkedRows_) {
      checkedRows_ = m.rows;
      if (LINES < m.rows || COLS < kColumns) RequestRows(m.rows);
    }
    if (LINES < m.rows || COLS < kColumns) {
      ShowNotice(m.rows);
      return;
    }
    if (noticeShown_) {
      noticeShown_ = false;
      werase(stdscr);
      Invalidate();
    }
    const GlyphTable glyphs = MakeGlyphTable(m, linuxConsole_);
    const auto& page = m.pages[static_cast<std::size_t>(m.shownPage)];
    const CursorState cursor{m.cursorVisible, m.cursorRow, m.cursorCol, CursorLookOf(m)};
    if (!dirty_ && page == lastPage_ && glyphs == lastGlyphs_ && m.palette == lastPalette_ &&
        cursor == lastCursor_)
      return;
    if (colourMode_ == ColourMode::k256 && m.palette != pairPalette_) SetPairs(m.palette);
    bool fresh = dirty_;  // nothing of what the terminal shows is known
    if (shown_.size() != static_cast<std::size_t>(m.rows * kColumns)) {
      // A mode of fewer rows leaves the rows below blank.
      if (shownRows_ > m.rows) {
        wmove(stdscr, m.rows, 0);
        wclrtobot(stdscr);
      }
      shown_.assign(static_cast<std::size_t>(m.rows * kColumns), kUnknownCell);
      shownRows_ = m.rows;
      fresh = true;
    }
    if (fresh) FillWithCommonBlank(page, glyphs, m.rows);
    // In colour, blanks and full blocks share their left neighbour's
    // colours where the difference cannot be seen (fewer colour changes to
    // send); not under a visible cursor, which a terminal may draw in the
    // cell's colours.
    const bool share = colourMode_ != ColourMode::kMono;
    // A row whose cells are as last time looks as last time, unless the
    // glyphs changed or the cursor is or was in it.
    const bool sameRowsSameLooks =
        !dirty_ && glyphs == lastGlyphs_ && lastPage_.size() == page.size();
    for (int r = 0; r < m.rows; ++r) {
      const auto rowStart = static_cast<std::ptrdiff_t>(r * kColumns);
      if (sameRowsSameLooks && r + 1 != cursor.row && r + 1 != lastCursor_.row &&
          std::equal(page.begin() + rowStart, page.begin() + rowStart + kColumns,
                     lastPage_.begin() + rowStart))
        continue;
      CellLook left;
      // Changed cells go to ncurses a run at a time.
      std::array<cchar_t, kColumns> run;
      int runStart = 0;
      int runLength = 0;
      const auto putRun = [&] {
        if (runLength > 0) mvwadd_wchnstr(stdscr, r, runStart, run.data(), runLength);
        runLength = 0;
      };
      for (int c = 0; c < kColumns; ++c) {
        const std::size_t i = static_cast<std::size_t>(r * kColumns + c);
        CellLook look = LookOf(glyphs, page[i]);
        const bool underCursor = cursor.visible && cursor.row == r + 1 && cursor.col == c + 1;
        if (share && c > 0 && !underCursor) look = SharingColours(look, left);
        left = look;
        if (look == shown_[i]) {
          putRun();
          continue;
        }
        shown_[i] = look;
        if (runLength == 0) runStart = c;
        run[static_cast<std::size_t>(runLength++)] = CellOf(look);
      }
      putRun();
    }
    ShowCursorLook(cursor);
    wmove(stdscr, std::clamp(cursor.row, 1, m.rows) - 1, std::clamp(cursor.col, 1, kColumns) - 1);
    wnoutrefresh(stdscr);
    doupdate();
    lastPage_ = page;
    lastGlyphs_ = glyphs;
    lastPalette_ = m.palette;
    lastCursor_ = cursor;
    dirty_ = false;
  }

  // The screen is written once a key's work is done: when the program is
  // about to sleep until the next key. A program that goes on without
  // sleeping (keys typed ahead, a long paste) still gets a frame now and then.
  Key ReadKey(const ScreenModel& m, bool wait) override {
    return ReadKeyWithin(m, wait ? TermKeyReader::kForever : TermKeyReader::kNoWait);
  }

  Key ReadKeyWithin(const ScreenModel& m, int waitMs) override {
    if (!started_) return tty_ ? input_.ReadBeforeFullScreen(waitMs) : keys::kEscape;
    if (!screen_) return keys::kEscape;
    if (Clock::now() - shownAt_ >= kFrameInterval) Present(m);
    const TermKeyReader::Hooks hooks{[] { return gTerminationRequested != 0; },
                                     [] { gTerminationRequested = 1; }, [&] { Present(m); },
                                     [&] {
                                       OnResize();
                                       Present(m);
                                     }};
    Key key = input_.Read(waitMs, hooks);
    // The screen was up to date when the wait began.
    if (waitMs != TermKeyReader::kNoWait) shownAt_ = Clock::now();
    return key;
  }

  void Beep() override {
    if (screen_)
      beep();
    else if (stdoutTty_)
      WriteAll(STDOUT_FILENO, "\a");
  }

  int TerminalRows() override {
    if (screen_) return LINES;
    const auto size = TtySize();
    return size ? size->rows : 25;
  }

  bool HasColour() override {
    if (!tty_) return true;  // nothing is shown; the model keeps its colours
    return Caps() && caps_->colours >= 8;
  }

  bool CanShowRows(int n) override {
    if (!tty_) return n <= 25;
    if (CurrentSize().rows >= n) return true;
    RequestRows(n);
    return CurrentSize().rows >= n;
  }

  void PrinterLine(std::string_view cp437) override {
    if (options_.printer.empty()) {
      if (!FoundInPath("lp")) Fail(57, "printer: lp not found");
      job_ += Cp437ToUtf8(cp437);
      job_ += '\n';
      return;
    }
    std::string line(cp437);
    line += "\r\n";
    AppendToPrinter(line);
  }

  void PrinterFormFeed() override {
    if (options_.printer.empty()) {
      if (job_.empty()) return;  // a queue prints whole pages; nothing to eject
      std::string job;
      job.swap(job_);
      SendToQueue(job + "\f");
      return;
    }
    AppendToPrinter("\f");
  }

  int RunCommand(const ScreenModel& m, const std::string& program,
                 const std::vector<std::string>& args) override {
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(program, args, storage);
    const bool lend = screen_ && !isendwin();
    if (lend) {
      def_prog_mode();
      ResetCursorStyleNow();
      styleShown_ = CursorLook::kOwn;
      endwin();
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      // The signals blocked for the full screen are the child's again.
      if (screen_) sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    int code = 127;
    if (pid > 0) {
      // Like system(): Ctrl+C and Ctrl+\ belong to the child while it runs.
      struct sigaction ignore {
      }, oldInt{}, oldQuit{};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGINT, &ignore, &oldInt);
      sigaction(SIGQUIT, &ignore, &oldQuit);
      code = WaitChild(pid);
      sigaction(SIGINT, &oldInt, nullptr);
      sigaction(SIGQUIT, &oldQuit, nullptr);
    }
    if (lend) {
      reset_prog_mode();
      clearok(curscr, TRUE);
      Invalidate();
      Present(m);
    }
    return code;
  }

  std::string Today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    return text;
  }

  void Finish(const ScreenModel& m) override {
    if (finished_) return;
    finished_ = true;
    if (!job_.empty()) {
      try {
        std::string job;
        job.swap(job_);
        SendToQueue(job);
      } catch (const Failure&) {
        // Lines printed without a form feed go out at the end; a queue that
        // refuses them now has no one left to tell.
      }
    }
    if (!started_) {
      std::fflush(stdout);
      return;
    }
    const bool colour = screen_ != nullptr;
    EndFullScreen();
    if (resized_ && originalSize_.rows > 0) {
      const auto now = TtySize();
      if (now && (now->rows != originalSize_.rows || now->cols != originalSize_.cols))
        WriteAll(STDOUT_FILENO, "\x1b[8;" + std::to_string(originalSize_.rows) + ";" +
                                    std::to_string(originalSize_.cols) + "t");
    }
    if (colour && caps_->rmcup.empty()) WriteAll(STDOUT_FILENO, caps_->clear);
    PrintPicture(m, colour);
  }

 private:
  enum class ColourMode { kMono, kBase, k256 };
  using Clock = std::chrono::steady_clock;
  // How the terminal shows the model's cursor shape: the shape no program
  // has changed as the terminal's own cursor, as the user has set it up; a
  // tall one as a block; a low one as an underline, over the character that
  // is typed over.
  enum class CursorLook { kOwn, kBlock, kUnderline };
  struct CursorState {
    bool visible = false;
    int row = 0;
    int col = 0;
    CursorLook look = CursorLook::kOwn;
    bool operator==(const CursorState&) const = default;
  };
  static constexpr auto kFrameInterval = std::chrono::milliseconds(50);
  static constexpr CellLook kUnknownCell{0xFFFFFFFF, -1, -1};
  static constexpr int kBuiltCellBits = 10;
  struct BuiltCell {
    CellLook look = kUnknownCell;
    cchar_t cell{};
  };

  // Why the terminal cannot show the full screen, in German; "" when it can.
  std::string ScreenMissing() {
    const char* term = std::getenv("TERM");
    const std::string name = term ? term : "";
    const std::string cannot = ": keine Bildschirmausgabe möglich.";
    if (name.empty()) return "Kein Terminaltyp gesetzt (TERM fehlt)" + cannot;
    if (!Caps()) return "Unbekannter Terminaltyp \"" + name + "\"" + cannot;
    if (!caps_->cursorAddress)
      return "Das Terminal \"" + name + "\" kann den Cursor nicht setzen (cup fehlt)" + cannot;
    return {};
  }

  bool Caps() {
    if (!capsRead_) {
      capsRead_ = true;
      if (stdoutTty_) caps_ = ReadTermCaps();
    }
    return caps_.has_value();
  }

  Size CurrentSize() {
    if (screen_) return Size{LINES, COLS};
    return TtySize().value_or(Size{25, kColumns});
  }

  void SetUpColours() {
    colourMode_ = ColourMode::kMono;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 256 && COLOR_PAIRS >= 257) {
      colourMode_ = ColourMode::k256;
      pairSet_.fill({-1, -1});
      pairPalette_ = kDefaultPalette;
      return;
    }
    // Eight colours, bold for bright foregrounds. Pair 0 cannot be set:
    // white on black takes it, black on black moves to its slot.
    colourMode_ = ColourMode::kBase;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        if (const int pair = BasePair(f, b); pair != 0 && pair < COLOR_PAIRS)
          init_pair(static_cast<short>(pair), static_cast<short>(f), static_cast<short>(b));
  }

  static int BasePair(int cursesFg, int cursesBg) {
    if (cursesFg == COLOR_WHITE && cursesBg == COLOR_BLACK) return 0;
    const int pair = cursesFg * 8 + cursesBg;
    return pair == 0 ? COLOR_WHITE * 8 + COLOR_BLACK : pair;
  }

  // 256 colours: pair 1 + fg + 16 x bg for attribute colours 0-15 (a swapped
  // substitute puts a bright colour into the background). A pair is made
  // when a cell first shows it: making all 256 at the start would cost more
  // than the whole first frame's colours. Redefining a pair repaints the
  // cells that use it.
  int Pair256(int fg, int bg) {
    auto& have = pairSet_[static_cast<std::size_t>(fg + 16 * bg)];
    if (have.first < 0) DefinePair(fg, bg, have);
    return 1 + fg + 16 * bg;
  }

  void DefinePair(int fg, int bg, std::pair<int, int>& have) {
    const std::pair<int, int> want{Colour256(pairPalette_, fg), Colour256(pairPalette_, bg)};
    if (have == want) return;
    have = want;
    init_pair(static_cast<short>(1 + fg + 16 * bg), static_cast<short>(want.first),
              static_cast<short>(want.second));
  }

  // The pairs made so far follow a new palette.
  void SetPairs(const std::array<std::uint8_t, 16>& palette) {
    pairPalette_ = palette;
    for (int f = 0; f < 16; ++f)
      for (int b = 0; b < 16; ++b)
        if (auto& have = pairSet_[static_cast<std::size_t>(f + 16 * b)]; have.first >= 0)
          DefinePair(f, b, have);
  }

  // Building a cchar_t costs more than finding one built before: a frame
  // repeats a few hundred looks over its cells.
  cchar_t CellOf(const CellLook& look) {
    const auto slot = (static_cast<std::uint32_t>(look.glyph) * 2654435761u +
                       static_cast<std::uint32_t>(look.fg + 16 * look.bg) * 40503u) >>
                      (32 - kBuiltCellBits);
    BuiltCell& built = builtCells_[slot];
    if (built.look != look) built = {look, BuildCell(look)};
    return built.cell;
  }

  cchar_t BuildCell(const CellLook& look) {
    attr_t attrs = A_NORMAL;
    int pair = 0;
    switch (colourMode_) {
      case ColourMode::k256:
        pair = Pair256(look.fg, look.bg);
        break;
      case ColourMode::kBase:
        pair = BasePair(BaseColour(look.fg), BaseColour(look.bg));
        if (look.fg >= 8) attrs |= A_BOLD;
        break;
      case ColourMode::kMono:
        if (look.fg >= 8) attrs |= A_BOLD;
        if (look.bg != 0) attrs |= A_REVERSE;
        break;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
    return cell;
  }

  // A frame drawn from nothing starts from rows filled with the page's most
  // common blank: its blank cells need not go to ncurses one by one, and
  // ncurses clears them on the terminal instead of writing each.
  void FillWithCommonBlank(const std::vector<Cell>& page, const GlyphTable& glyphs, int rows) {
    std::array<int, 256> count{};
    for (const Cell& cell : page)
      if (const CellLook look = LookOf(glyphs, cell); look.glyph == U' ')
        ++count[static_cast<std::size_t>(look.fg + 16 * look.bg)];
    const auto most = std::max_element(count.begin(), count.end()) - count.begin();
    if (count[static_cast<std::size_t>(most)] == 0) return;
    const CellLook blank{U' ', static_cast<int>(most % 16), static_cast<int>(most / 16)};
    const cchar_t cell = CellOf(blank);
    for (int r = 0; r < rows; ++r) mvwhline_set(stdscr, r, 0, &cell, kColumns);
    std::fill(shown_.begin(), shown_.end(), blank);
  }

  static CursorLook CursorLookOf(const ScreenModel& m) {
    if (m.cursorFirst == kStandardCursorFirst && m.cursorLast == kStandardCursorLast)
      return CursorLook::kOwn;
    // More than half of the 8-line cell.
    return m.cursorLast - m.cursorFirst + 1 > 4 ? CursorLook::kBlock : CursorLook::kUnderline;
  }

  // The steady block and underline of DECSCUSR where the terminal has it
  // (terminfo "Ss"), and its parameter 0 to give the terminal's own style
  // back: "Se" of xterm's and tmux's entries is a fixed steady block, which
  // would leave a user who set a bar or a blinking cursor with ours.
  void SetUpCursorStyles() {
    cursorStyles_ = {};
    if (caps_->cursorStyle.empty()) return;
    cursorStyles_[static_cast<std::size_t>(CursorLook::kOwn)] = CapWith(caps_->cursorStyle, 0);
    cursorStyles_[static_cast<std::size_t>(CursorLook::kBlock)] = CapWith(caps_->cursorStyle, 2);
    cursorStyles_[static_cast<std::size_t>(CursorLook::kUnderline)] =
        CapWith(caps_->cursorStyle, 4);
    const std::string& reset = cursorStyles_[static_cast<std::size_t>(CursorLook::kOwn)];
    gCursorResetLength = std::min(reset.size(), sizeof gCursorResetBytes);
    std::memcpy(gCursorResetBytes, reset.data(), gCursorResetLength);
  }

  // Visibility through ncurses; the style, where the terminal has styles,
  // only when it changes, after the visibility (xterm's cnorm stops the
  // blinking) and just before the frame. ncurses has no public way to put
  // bytes of ours into its own output buffer (putp goes through stdio), and
  // curs_set writes at once too. Without styles a tall shape is ncurses'
  // "very visible" cursor, which some terminals show as a block.
  void ShowCursorLook(const CursorState& cursor) {
    const bool styles = !cursorStyles_[0].empty();
    const bool tall = !styles && cursor.look == CursorLook::kBlock;
    const bool wasTall = !styles && lastCursor_.look == CursorLook::kBlock;
    if (cursor.visible != lastCursor_.visible || tall != wasTall || dirty_)
      curs_set(cursor.visible ? (tall ? 2 : 1) : 0);
    if (!styles || !cursor.visible || cursor.look == styleShown_) return;
    WriteAll(STDOUT_FILENO, cursorStyles_[static_cast<std::size_t>(cursor.look)]);
    styleShown_ = cursor.look;
    gCursorStyled = cursor.look != CursorLook::kOwn;
  }

  // Everything is drawn again at the next Present.
  void Invalidate() {
    dirty_ = true;
    std::fill(shown_.begin(), shown_.end(), kUnknownCell);
  }

  void ShowNotice(int rowsNeeded) {
    const Size have{LINES, COLS};
    if (noticeShown_ && noticeSize_.rows == have.rows && noticeSize_.cols == have.cols) return;
    noticeShown_ = true;
    noticeSize_ = have;
    Invalidate();
    werase(stdscr);
    // A size such as "80 × 43" is never split across lines.
    const auto dims = [](int cols, int rows) {
      return std::to_string(cols) + "\u00A0×\u00A0" + std::to_string(rows);
    };
    const std::string first = "Das Terminal ist zu klein: benötigt " + dims(kColumns, rowsNeeded) +
                              ", vorhanden " + dims(have.cols, have.rows) + ".";
    std::vector<std::wstring> lines;
    for (const std::string& text : {first, std::string("Bitte das Fenster vergrößern.")}) {
      // Word wrap to the terminal's width.
      std::wstring line;
      for (const std::wstring& word : SplitWords(Wide(text))) {
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > have.cols) {
          lines.push_back(line);
          line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
      }
      lines.push_back(line);
    }
    for (std::wstring& line : lines) std::replace(line.begin(), line.end(), L'\u00A0', L' ');
    const int top = std::max(0, (have.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < have.rows; ++i) {
      const int width = std::min(static_cast<int>(lines[i].size()), have.cols);
      mvwaddnwstr(stdscr, top + static_cast<int>(i), std::max(0, (have.cols - width) / 2),
                  lines[i].c_str(), width);
    }
    curs_set(0);
    lastCursor_.visible = false;
    wnoutrefresh(stdscr);
    doupdate();
  }

  static std::vector<std::wstring> SplitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
      if (c == L' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(word);
    return words;
  }

  // Asks the terminal window for n rows of 80 columns (once for each n) and
  // gives it a moment to answer with SIGWINCH.
  void RequestRows(int n) {
    if (std::find(requested_.begin(), requested_.end(), n) != requested_.end()) return;
    requested_.push_back(n);
    const auto before = TtySize();
    if (!before) return;
    if (!resized_) originalSize_ = *before;
    WriteAll(STDOUT_FILENO, "\x1b[8;" + std::to_string(n) + ";" + std::to_string(kColumns) + "t");
    std::optional<Size> now = before;
    for (int waited = 0; waited < 200; waited += 10) {
      SleepMs(10);
      now = TtySize();
      if (now && now->rows >= n && now->cols >= kColumns) break;
    }
    if (now && (now->rows != before->rows || now->cols != before->cols)) {
      resized_ = true;
      if (screen_) {
        resize_term(now->rows, now->cols);
        OnResize();
      }
    }
  }

  void OnResize() {
    noticeShown_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    Invalidate();
  }

  void EndFullScreen() {
    if (!screen_) return;
    if (!isendwin()) {
      ResetCursorStyleNow();
      endwin();
    }
    gFullScreen = 0;
    std::fflush(stdout);
    delscreen(screen_);
    screen_ = nullptr;
    sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
  }

  // The shown page, rows 1..PictureRows, into the normal screen; blank
  // cells at a row's end are left out.
  void PrintPicture(const ScreenModel& m, bool colour) {
    const GlyphTable glyphs = MakeGlyphTable(m, linuxConsole_);
    const auto size = TtySize();
    const int width = colour && size ? std::min(size->cols, kColumns) : kColumns;
    std::string out;
    for (int r = 1; r <= PictureRows(m); ++r) {
      int end = width;
      while (end > 0) {
        const CellLook look = LookOf(glyphs, m.At(m.shownPage, r, end));
        if (look.glyph != U' ' && look.glyph != 0xA0) break;
        if (colour && look.bg != 0) break;
        --end;
      }
      std::optional<CellLook> current;
      for (int c = 1; c <= end; ++c) {
        const CellLook look = LookOf(glyphs, m.At(m.shownPage, r, c));
        if (colour && (!current || current->fg != look.fg || current->bg != look.bg)) {
          out += caps_->sgr0;
          out += Colours(look, m.palette);
          current = look;
        }
        AppendUtf8(out, look.glyph);
      }
      if (colour) out += caps_->sgr0;
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  // The terminfo sequences for a cell's colours, in the full screen's mapping.
  std::string Colours(const CellLook& look, const std::array<std::uint8_t, 16>& palette) {
    std::string s;
    const int colours = caps_->colours;
    if (colours >= 256 && caps_->pairs >= 257) {
      s += CapWith(caps_->setaf, Colour256(palette, look.fg));
      s += CapWith(caps_->setab, Colour256(palette, look.bg));
    } else if (colours >= 8) {
      if (look.fg >= 8) s += caps_->bold;
      s += CapWith(caps_->setaf, BaseColour(look.fg));
      s += CapWith(caps_->setab, BaseColour(look.bg));
    } else {
      if (look.fg >= 8) s += caps_->bold;
      if (look.bg != 0) s += caps_->rev;
    }
    return s;
  }

  void AppendToPrinter(std::string_view bytes) {
    const int fd =
        open(options_.printer.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) Fail(57, "printer " + options_.printer + ": " + std::strerror(errno));
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    if (err) Fail(57, "printer " + options_.printer + ": " + std::strerror(err));
  }

  // One job to the default queue: lp reads it from a pipe, no shell between.
  void SendToQueue(const std::string& job) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail(57, "printer: pipe");
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv("lp", {"-s"}, storage);
    const pid_t pid = fork();
    if (pid == 0) {
      // The signals blocked for the full screen are the child's again.
      if (screen_) sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
      dup2(pipeFds[0], STDIN_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipeFds[0]);
    if (pid < 0) {
      close(pipeFds[1]);
      Fail(57, "printer: fork");
    }
    // lp may end before reading everything; that is its answer, not a signal.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
    WriteAll(pipeFds[1], job);
    close(pipeFds[1]);
    sigaction(SIGPIPE, &old, nullptr);
    const int code = WaitChild(pid);
    if (code != 0) Fail(57, "printer: lp ended with " + std::to_string(code));
  }

  TerminalOptions options_;
  bool stdoutTty_;             // asked once: every plain line would ask again
  bool tty_;                   // standard input and output are terminals
  bool linuxConsole_ = false;  // TERM=linux: fonts without the block elements
  bool capsRead_ = false;
  std::optional<TermCaps> caps_;
  SCREEN* screen_ = nullptr;  // ncurses' screen while the full screen is on
  bool started_ = false;      // Start ran (with or without a terminal)
  bool modelOnly_ = false;    // started without a usable terminal
  bool finished_ = false;
  sigset_t waitMask_{};  // the signal mask to wait with: our signals let through
  ColourMode colourMode_ = ColourMode::kMono;
  std::array<std::pair<int, int>, 256> pairSet_{};  // 256 colours: each pair's fg, bg index
  std::array<std::uint8_t, 16> pairPalette_ = kDefaultPalette;  // the palette pairs follow
  std::array<BuiltCell, std::size_t{1} << kBuiltCellBits> builtCells_{};

  // What the terminal shows, to send only changed cells.
  std::vector<CellLook> shown_;
  int shownRows_ = 0;
  std::vector<Cell> lastPage_;
  GlyphTable lastGlyphs_;
  std::array<std::uint8_t, 16> lastPalette_ = kDefaultPalette;
  CursorState lastCursor_;
  bool dirty_ = true;  // draw everything at the next Present
  bool noticeShown_ = false;
  Size noticeSize_;

  // Cursor styles.
  std::array<std::string, 3> cursorStyles_;   // by CursorLook; empty without "Ss"
  CursorLook styleShown_ = CursorLook::kOwn;  // the style the terminal has now

  // Size requests.
  int checkedRows_ = 0;         // the mode's rows last compared to the terminal
  std::vector<int> requested_;  // row counts already asked for
  bool resized_ = false;        // a request changed the window: restore it at the end
  Size originalSize_;

  TermKeyReader input_;
  Clock::time_point shownAt_;  // when the screen was last brought up to date

  std::string job_;  // lines for the default queue, sent at the form feed
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(std::vector<std::string> args,
                                             TerminalOptions options) {
  return std::make_unique<Console>(std::make_unique<TerminalDevice>(std::move(options)),
                                   std::move(args));
}

bool TerminationRequested() { return gTerminationRequested != 0; }

}  // namespace textkit
