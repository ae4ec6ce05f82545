// Signals and terminal restore of the terminal device.
#include "term_signals.hpp"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "term_render.hpp"
#include "textkit/terminal.hpp"

namespace textkit {
namespace {

// ---- Process-wide state of the signal handlers ---------------------------
// Two flags, the bytes that restore the terminal (sgr0 cnorm rmkx rmcup,
// computed when the full screen starts), the bytes that give the terminal its
// own cursor style back while we have set one, and the terminal modes that
// the shell had.
volatile std::sig_atomic_t gTerminationRequested = 0;  // a termination signal came
volatile std::sig_atomic_t gFullScreen = 0;            // ncurses owns the terminal
char gRestoreBytes[512];
std::size_t gRestoreLength = 0;
char gCursorResetBytes[32];
std::size_t gCursorResetLength = 0;
volatile std::sig_atomic_t gCursorStyled = 0;      // a cursor style of ours is on
volatile std::sig_atomic_t gSuspendRequested = 0;  // SIGTSTP came
volatile std::sig_atomic_t gContinued = 0;         // SIGCONT came: the screen may be stale
termios gShellModes{};
volatile std::sig_atomic_t gHaveShellModes = 0;
bool gHandlersInstalled = false;  // installed once a process
// SIGQUIT is a request to end, not a crash: the editor writes the typed bytes
// back on it as on SIGTERM.
constexpr int kTerminationSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kJobControlSignals[] = {SIGTSTP, SIGCONT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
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

// Async-signal-safe: write and tcsetattr only.
void RestoreTerminalNow() {
  if (!gFullScreen) return;
  gFullScreen = 0;
  ResetCursorStyleNow();
  WriteRaw(gRestoreBytes, gRestoreLength);
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

void OnTerminationSignal(int) { gTerminationRequested = 1; }

void OnSuspendSignal(int) { gSuspendRequested = 1; }

void OnContinueSignal(int) { gContinued = 1; }

// Job control: the stop is the device's work (the terminal given back
// first), so SIGTSTP only sets a flag; SIGCONT after a stop we did not make
// ourselves (SIGSTOP) asks for the screen to be drawn again.
void InstallJobControlHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sa.sa_handler = OnSuspendSignal;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = OnContinueSignal;
  sigaction(SIGCONT, &sa, nullptr);
}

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

// At exit, outside any signal handler: ncurses' own endwin ends the full
// screen, as at a normal end.
void RestoreAtExit() {
  if (gFullScreen) EndFullScreenAtExit();
  gFullScreen = 0;
}

// The bytes into a fixed buffer of the handlers, as many as fit.
template <std::size_t N>
void Keep(std::string_view bytes, char (&buffer)[N], std::size_t& length) {
  length = std::min(bytes.size(), N);
  std::memcpy(buffer, bytes.data(), length);
}

}  // namespace

void InstallHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnTerminationSignal;
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read wakes up
  for (int sig : kTerminationSignals) sigaction(sig, &sa, nullptr);
  InstallJobControlHandlers();
  sa.sa_handler = OnCrashSignal;
  sa.sa_flags = SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &sa, &gPreviousCrashAction[i]);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
}

void SaveShellModes() {
  if (tcgetattr(STDIN_FILENO, &gShellModes) == 0) gHaveShellModes = 1;
}

void SetRestoreBytes(std::string_view bytes) { Keep(bytes, gRestoreBytes, gRestoreLength); }

void SetCursorResetBytes(std::string_view bytes) {
  Keep(bytes, gCursorResetBytes, gCursorResetLength);
}

void SetFullScreen(bool on) { gFullScreen = on ? 1 : 0; }

void SetCursorStyled(bool styled) { gCursorStyled = styled ? 1 : 0; }

// The shell gets the terminal with its own cursor style, not ours.
// Async-signal-safe.
void ResetCursorStyleNow() {
  if (!gCursorStyled) return;
  gCursorStyled = 0;
  WriteRaw(gCursorResetBytes, gCursorResetLength);
}

void RequestTermination() { gTerminationRequested = 1; }

bool TerminationRequested() { return gTerminationRequested != 0; }

sigset_t BlockTerminalSignals() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kTerminationSignals) sigaddset(&block, sig);
  sigaddset(&block, SIGWINCH);
  for (int sig : kJobControlSignals) sigaddset(&block, sig);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &block, &waitMask);
  for (int sig : kTerminationSignals) sigdelset(&waitMask, sig);
  sigdelset(&waitMask, SIGWINCH);
  for (int sig : kJobControlSignals) sigdelset(&waitMask, sig);
  return waitMask;
}

bool TakeSuspendRequest() {
  if (!gSuspendRequested) return false;
  gSuspendRequested = 0;
  return true;
}

bool TakeContinued() {
  if (!gContinued) return false;
  gContinued = 0;
  return true;
}

void StopProcess() {
  // The default action stops the whole process group, as the shell expects
  // of a job (a parent such as make stops with us). Our handler is back
  // once the job goes on; the SIGCONT of that start is ours, not a stale
  // screen.
  struct sigaction dfl {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &only, &before);
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // The SIGCONT that started us again waits, blocked: taken here.
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  const timespec none{0, 0};
  while (sigtimedwait(&cont, nullptr, &none) == SIGCONT) {
  }
  InstallJobControlHandlers();
  gSuspendRequested = 0;
}

}  // namespace textkit
