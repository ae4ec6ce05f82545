// Signals and terminal restore of the terminal device: the termination
// signals (SIGHUP, SIGTERM, SIGINT, SIGQUIT) set a flag that the key reads
// answer with Escape; SIGTSTP and SIGCONT set flags for the suspend and the
// redraw after it; a crash signal, std::terminate and exit give the terminal back to
// the shell first (the shell's modes, our cursor style off, the normal
// screen). A signal handler, an atexit function and the terminate handler
// can reach nothing but globals, so this is the one place where terminal
// state lives outside the device object.
//
// The setters are for ordinary code, never for a signal handler: they fill in
// what the handlers send.
#pragma once

#include <signal.h>

#include <string_view>

namespace textkit {

// The handlers, once a process: the termination signals without SA_RESTART
// (a waiting read wakes up), the crash signals, the terminate handler and an
// atexit function. The terminal device installs them at its first mode
// switch, when the full screen starts.
void InstallHandlers();

// The shell's terminal modes (of standard input), given back at a crash.
void SaveShellModes();

// The bytes that restore the terminal from the full screen (sgr0 cnorm rmkx
// rmcup), and the ones that give the terminal its own cursor style back;
// cut at a fixed length.
void SetRestoreBytes(std::string_view bytes);
void SetCursorResetBytes(std::string_view bytes);

// Whether ncurses owns the terminal: only then do the handlers restore it.
void SetFullScreen(bool on);

// Whether a cursor style of ours is on: only then is the reset sent.
void SetCursorStyled(bool styled);

// Sends the cursor reset if a style of ours is on. Async-signal-safe.
void ResetCursorStyleNow();

// The full screen's termination request: the flag a termination signal sets,
// set by the device too when the terminal has hung up. TerminationRequested()
// (textkit/terminal.hpp) reads it.
void RequestTermination();

// Blocks the termination signals and SIGWINCH, so that they reach the
// process only while it waits for input (ppoll with the mask returned): no
// signal slips in between a check of the flags and the wait. The mask
// returned is the one before, with these signals let through; setting it
// (sigprocmask SIG_SETMASK) unblocks them again.
sigset_t BlockTerminalSignals();

// Job control. SIGTSTP (from outside) sets a suspend request and SIGCONT a
// note that the screen may have been overwritten; the key read takes them
// (true once per signal). They are blocked with the termination signals.
bool TakeSuspendRequest();
bool TakeContinued();

// Stops the process group as the default SIGTSTP does and returns once the
// job goes on (fg). The terminal must have been given back before.
void StopProcess();

}  // namespace textkit
