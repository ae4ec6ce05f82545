// The terminal device: the console model shown on the process's terminal
// through ncursesw. This is the coordinator; the work is done in
//   term_render.*    the ncurses renderer: frames, colours, cursor shapes,
//                    the too-small notice, size requests
//   term_plain.*     output past ncurses: plain lines' colours, the picture
//                    left behind at the end
//   term_input.*     the keys, before and on the full screen
//   term_signals.*   the signal handlers and the terminal restore
//   term_services.*  the printer, child commands, the date
//   termcaps.*       the terminfo strings used outside ncurses
//
// Before the first mode switch it writes plain lines to standard output. The
// full screen starts at the first mode switch on the alternate screen; at the
// end the shown page is printed into the normal screen as the picture that
// the program leaves behind. Without a terminal (a pipe, CI) the program ends
// with a message at its first mode switch; with the test switch
// KV_HEADLESS_OK=1 it keeps to the model instead: keys read as Escape, so a program ends at its
// first key read, and the picture is printed as plain UTF-8.
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term_input.hpp"
#include "term_plain.hpp"
#include "term_render.hpp"
#include "term_services.hpp"
#include "term_signals.hpp"
#include "termcaps.hpp"
#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/terminal.hpp"

namespace textkit {
namespace {

// The test switch: without a terminal the model alone is kept, keys read as
// Escape.
bool HeadlessAllowed() {
  const char* value = std::getenv("KV_HEADLESS_OK");
  return value && std::string_view(value) == "1";
}

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term && std::string_view(term).starts_with("linux");
}

class TerminalDevice final : public Device {
 public:
  explicit TerminalDevice(TerminalOptions options)
      : stdoutTty_(isatty(STDOUT_FILENO)),
        tty_(stdoutTty_ && isatty(STDIN_FILENO)),
        render_(MakeTermRenderer(IsLinuxConsole())),
        printer_(std::move(options.printer)) {}

  ~TerminalDevice() override { EndFullScreen(); }

  void Plain(std::string_view cp437, std::uint8_t attr, bool newline) override {
    std::string out;
    const bool colour = stdoutTty_ && attr != MakeAttr(7, 0) && Caps();
    if (colour)
      out += ColourSequence(*caps_, CellLook{U' ', AttrFg(attr), AttrBg(attr)}, kDefaultPalette);
    out += Cp437ToUtf8(cp437);
    if (colour) out += caps_->sgr0;
    if (newline) out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  void RequireScreen() override {
    if (!tty_) {
      // A pipe or a file: a full-screen program would run unseen. The tests
      // and tools that drive it without a terminal say so.
      if (HeadlessAllowed()) return;
      std::fputs(
          "Kein Terminal: Standardeingabe und -ausgabe müssen ein Terminal sein, "
          "keine Bildschirmausgabe möglich.\n",
          stderr);
      throw ProgramEnd{kExitNoScreen};
    }
    const std::string missing = ScreenMissing();
    if (missing.empty()) return;
    std::fputs((missing + "\n").c_str(), stderr);
    throw ProgramEnd{kExitNoScreen};
  }

  void Start(const ScreenModel&) override {
    std::fflush(stdout);
    started_ = true;
    if (!tty_) return;  // the model alone
    // Only the character set matters to ncursesw; the other categories
    // would cost a file each to load.
    std::setlocale(LC_CTYPE, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
    InstallHandlers();
    SaveShellModes();
    SetRestoreBytes(caps_->mouseOff + caps_->pasteOff + caps_->sgr0 + caps_->cnorm + caps_->rmkx +
                    caps_->rmcup);
    waitMask_ = BlockTerminalSignals();
    // In this order: ncurses' screen, the input modes (keypad and meta
    // write to the terminal at once), then the output's set-up with the
    // colours last (see TermRenderer::Begin).
    if (!render_->Open(*caps_)) {
      sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
      std::fprintf(stderr, "Das Terminal lässt sich nicht einrichten.\n");
      return;
    }
    input_.StartFullScreen(waitMask_);
    render_->Begin();
  }

  void Present(const ScreenModel& m) override {
    if (!render_->On()) return;
    shownAt_ = Clock::now();
    render_->Present(m);
  }

  // The screen is written once a key's work is done: when the program is
  // about to sleep until the next key. A program that goes on without
  // sleeping (keys typed ahead, a long paste) still gets a frame now and then.
  Key ReadKey(const ScreenModel& m, bool wait) override {
    return ReadKeyWithin(m, wait ? TermKeyReader::kForever : TermKeyReader::kNoWait);
  }

  Key ReadKeyWithin(const ScreenModel& m, int waitMs) override {
    if (!started_) return tty_ ? input_.ReadBeforeFullScreen(waitMs) : keys::kEscape;
    if (!render_->On()) return keys::kEscape;
    if (Clock::now() - shownAt_ >= kFrameInterval) Present(m);
    const auto redraw = [&] {
      render_->OnResize();
      Present(m);
    };
    const TermKeyReader::Hooks hooks{[] { return TerminationRequested(); },
                                     [] { RequestTermination(); },
                                     [&] { Present(m); },
                                     redraw,
                                     [&] { Suspend(m); },
                                     redraw};
    Key key = input_.Read(waitMs, hooks);
    // The screen was up to date when the wait began.
    if (waitMs != TermKeyReader::kNoWait) shownAt_ = Clock::now();
    return key;
  }

  bool LastKeyPasted() const override { return input_.LastKeyPasted(); }

  void SetBeforeSuspend(std::function<void()> hook) override { beforeSuspend_ = std::move(hook); }

  void Beep() override {
    if (render_->On())
      render_->Beep();
    else if (stdoutTty_)
      WriteToTerminal("\a");
  }

  int TerminalRows() override { return render_->CurrentSize().rows; }

  bool HasColour() override {
    if (!tty_) return true;  // nothing is shown; the model keeps its colours
    return Caps() && caps_->colours >= 8;
  }

  bool CanShowRows(int n) override {
    if (!tty_) return n <= 25;
    return render_->CanShowRows(n);
  }

  void PrinterLine(std::string_view cp437) override { printer_.Line(cp437); }

  void PrinterFormFeed() override { printer_.FormFeed(ChildMask()); }

  // The child gets the terminal as the shell had it; the full screen is
  // drawn again after it.
  int RunCommand(const ScreenModel& m, const std::string& program,
                 const std::vector<std::string>& args) override {
    const bool lent = render_->Lend();
    const int code = RunChild(program, args, ChildMask());
    if (lent) {
      render_->TakeBack();
      Present(m);
    }
    return code;
  }

  std::string Today() override { return TodaysDate(); }

  void Finish(const ScreenModel& m) override {
    if (finished_) return;
    finished_ = true;
    printer_.Finish(ChildMask());
    if (!started_) {
      std::fflush(stdout);
      return;
    }
    const bool colour = render_->On();
    EndFullScreen();
    render_->LeaveBehind(m, colour);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kFrameInterval = std::chrono::milliseconds(50);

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
      // The Linux console's kmous is for gpm, which reads the mouse beside
      // the terminal: the console itself never sends reports.
      if (caps_ && IsLinuxConsole()) caps_->mouseOn = caps_->mouseOff = {};
    }
    return caps_.has_value();
  }

  // The signal mask a child starts with: while the full screen blocks our
  // signals, the one from before.
  const sigset_t* ChildMask() const { return render_->On() ? &waitMask_ : nullptr; }

  // Ctrl+Z or SIGTSTP: the program's own safety first (it may fail, and
  // then nothing has changed yet), the terminal back as at the end, the
  // stop; after fg the full screen again, drawn whole.
  void Suspend(const ScreenModel& m) {
    if (beforeSuspend_) beforeSuspend_();
    if (!render_->Lend()) return;
    std::fflush(stdout);
    StopProcess();
    render_->TakeBack();
    Present(m);
  }

  void EndFullScreen() {
    if (!render_->On()) return;
    render_->Close();
    sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
  }

  bool stdoutTty_;  // asked once: every plain line would ask again
  bool tty_;        // standard input and output are terminals
  bool capsRead_ = false;
  std::optional<TermCaps> caps_;
  bool started_ = false;  // Start ran (with or without a terminal)
  bool finished_ = false;
  sigset_t waitMask_{};  // the signal mask to wait with: our signals let through
  std::unique_ptr<TermRenderer> render_;
  TermKeyReader input_;
  Clock::time_point shownAt_;  // when the screen was last brought up to date
  Printer printer_;
  std::function<void()> beforeSuspend_;
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(std::vector<std::string> args,
                                             TerminalOptions options) {
  return std::make_unique<Console>(std::make_unique<TerminalDevice>(std::move(options)),
                                   std::move(args));
}

}  // namespace textkit
