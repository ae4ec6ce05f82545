// Programs run for real in a tmux pane, as a person would run them: a tmux
// server of the test's own, keys sent with send-keys, the screen read back
// with capture-pane. Also the plain run of a program with its output piped.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

class ScratchDir;

// How long a wait for a program's answer may take before the test counts it
// as missing. Only a broken program comes near it: on a loaded machine a
// wait simply lasts longer, it never fails by chance.
inline constexpr std::chrono::seconds kPatience{30};

struct CaptureOptions {
  bool stdinFromNull = false;
  std::vector<std::string> env;  // "NAME=value", set in the child
};

struct Captured {
  bool started = false;  // the pipe and the child could be made
  int exitCode = -1;     // -1 unless the program exited normally
  std::string out;
};

// Runs a program without a shell (looked up on PATH) and collects its
// standard output. TMUX is dropped from the child's environment so that a
// tmux client talks to the server named on its command line even when the
// tests themselves run inside tmux.
Captured CaptureOutput(const std::vector<std::string>& args, const CaptureOptions& options = {});

// The lines of a text, without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

// The numbers of an SGR sequence's parameters (what stands between "ESC ["
// and "m"), split at any of the separators; an empty one is 0.
std::vector<int> SgrNumbers(const std::string& params, const char* separators = ";");

// A left click on the cell (row, col) as a terminal in SGR mouse mode sends
// it: the press and the release.
std::string SgrClick(int row, int col);

struct TmuxOptions {
  std::string socketPrefix;  // the server's socket is <prefix>-<pid>-<n>
  std::string session;       // the one session, target of every pane command
  // Where tmux.conf (and a recorded exit status) goes; empty: a private
  // directory of the pane's own.
  std::string dir;
  std::vector<std::string> conf;  // lines after remain-on-exit and escape-time
};

// The pane's server is the test's own: its socket is used by nobody else,
// and the pane ends it with everything that runs in it when the pane goes
// out of scope, a failed ASSERT or an exception included. Should the test
// process die before that (a crash, the test's time limit), a watcher
// process of the pane's own, left behind when it reads the end of a pipe
// from the test, ends them in its place.
class TmuxPane {
 public:
  explicit TmuxPane(TmuxOptions options);
  ~TmuxPane();  // ends the server and everything in it, by their process ids
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // One tmux command to this server; its standard output.
  std::string Tmux(std::vector<std::string> args, int* exitCode = nullptr);

  // Starts command in a cols x rows pane with TERM=term and LC_ALL=C.UTF-8;
  // true once tmux has accepted it. tmux may mark a pane dead before it has
  // reaped the process and then report no exit status (a race between the
  // pty's end and SIGCHLD), so with recordStatus a shell writes the
  // command's status to a file for WaitExit.
  bool Start(int cols, int rows, const std::string& term, const std::vector<std::string>& command,
             bool recordStatus = false);
  void Send(const std::vector<std::string>& keys);
  // Bytes as a terminal sends them (a mouse report), to the program as they
  // are (send-keys -H). tmux passes them on whatever modes the program has
  // set, so a test of a mode asks tmux for its flag.
  void SendBytes(std::string_view bytes);

  // capture-pane: the visible rows, trailing blanks kept; with colours their
  // SGR sequences; with history that many lines scrolled off above them too.
  std::string Capture(bool colours = false, int history = 0);
  std::vector<std::string> Lines(bool colours = false, int history = 0);
  // A display-message format, expanded, without the newline.
  std::string Query(const std::string& format);
  bool Dead();

  // Polls every 20 ms until done() holds; false if it never did in time.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = kPatience);
  // Until row (1-based) of the visible pane contains text.
  bool WaitRow(int row, const std::string& text, std::chrono::milliseconds timeout = kPatience);
  // Until row (1-based) no longer contains text.
  bool WaitRowWithout(int row, const std::string& text);
  // Until the text cursor is at col, row (1-based).
  bool WaitCursor(int col, int row);
  // Sends one key to a screen that has come to rest and waits until the
  // screen, colours included, is no longer what it was: for a key whose
  // effect has no text of its own (a mark in a dialog, a field opened).
  bool KeyChangesScreen(const std::string& key);
  // Until the pane is dead, then a moment for tmux to reap the process and
  // note its status; false if it did not die in time.
  bool WaitDead();
  // The pane's exit status once tmux has collected it, or "" until then.
  std::string DeadStatus();
  // For a command started with recordStatus: its exit status once it has
  // ended and its last output has reached the pane, or "" on a timeout.
  std::string WaitExit();

  // Pastes text as a terminal does: bracketed where the program has asked
  // for it (tmux's paste-buffer -p), plain otherwise.
  void Paste(const std::string& text);
  // The pane's tty, for writing into the pane behind the program's back.
  std::string Tty() { return Query("#{pane_tty}"); }

  const std::string& Session() const { return options_.session; }
  const std::string& Socket() const { return socket_; }

  // A process by its id and start time, so that a reused id is not taken
  // for it.
  struct Proc {
    int pid = 0;
    long long start = -1;
  };

 private:
  void Own(int pid);
  void Tell(const std::string& line);  // to the watcher

  std::unique_ptr<ScratchDir> ownDir_;  // first in, last out: removed after the server ends
  TmuxOptions options_;
  std::string socket_;
  std::string conf_;
  std::string status_;
  std::string socketPath_;
  // Leaders of the sessions that are the server's: the server's own and
  // each pane's.
  std::vector<Proc> owned_;
  int watcher_ = -1;  // the pipe to the watcher, told of each leader
};

// Job control, for a shell started with JobShell(): its first child (the job
// it runs), 0 when there is none; the state letter of a process in
// /proc/<pid>/stat ('T' stopped, 'S' sleeping), or '?'.
std::vector<std::string> JobShell();
int FirstChild(int pid);
char ProcessState(int pid);

}  // namespace kvtest
