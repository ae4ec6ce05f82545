// A program run for real in a pseudo-terminal, its output read by libvterm:
// the screen a user would see, cell by cell, plus every byte it wrote. Keys
// are typed through libvterm's keyboard, which encodes them as a terminal
// does (application cursor mode included).
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvtest {

// How long a wait for the program's answer may take, in milliseconds: only a
// broken program comes near it, a loaded machine only makes the wait longer.
inline constexpr int kPatienceMs = 30000;

struct VtCell {
  char32_t ch = U' ';
  int fg = -1;  // palette index, -1 the terminal's default colour
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

struct VtOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  bool honourResize = false;  // act on the xterm request CSI 8 ; rows ; cols t
};

class VtSession {
 public:
  VtSession(const std::string& program, const std::vector<std::string>& args, VtOptions options);
  ~VtSession();
  VtSession(const VtSession&) = delete;
  VtSession& operator=(const VtSession&) = delete;

  // Reads the program's output for up to ms milliseconds.
  void Pump(int ms);
  // Pumps until pred holds; false after timeoutMs.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = kPatienceMs);
  // Pumps until the output has been quiet for quietMs. It proves nothing
  // about a key's effect: wait for that first, then settle for what a test
  // checks is absent.
  void Settle(int quietMs = 100, int timeoutMs = 5000);
  bool WaitText(int row, std::string_view text, int timeoutMs = kPatienceMs);
  // Like Settle, for timing: the bytes are read as they come and stamped,
  // and fed to the screen only once the output is quiet, so that the
  // screen's work does not delay the reading.
  struct Burst {
    std::size_t bytes = 0;
    std::chrono::steady_clock::time_point last;  // when the last byte was read
  };
  Burst SettleTimed(int quietMs, int timeoutMs = 5000);

  std::string RowText(int row) const;  // 1-based, UTF-8, trailing blanks kept
  VtCell CellAt(int row, int col) const;
  std::pair<int, int> Cursor() const;  // row, column, 1-based
  std::vector<std::string> Scrollback() const { return scrollback_; }

  void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void Char(char32_t c);
  void Send(std::string_view bytes);
  void Resize(int rows, int cols);
  void Signal(int sig);

  // Waits for the end; the exit code, or 128 + signal.
  std::optional<int> WaitExit(int timeoutMs = kPatienceMs);

  const std::string& Output() const { return output_; }
  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_...
  bool CursorBlinks() const { return cursorBlink_; }
  termios Modes() const;  // the terminal modes of the pty now
  // The modes the pty had before the program started: what it must leave.
  termios InitialModes() const { return initialModes_; }
  pid_t Pid() const { return pid_; }
  int Rows() const { return rows_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user);
  static void OnOutput(const char* s, size_t len, void* user);
  void Feed(const char* data, std::size_t n);

  int master_ = -1;
  int slave_ = -1;  // kept open so the pty outlives the program
  termios initialModes_{};
  pid_t pid_ = -1;
  std::optional<int> exit_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VtOptions options_;
  int rows_;
  int cols_;
  std::string output_;
  std::size_t resizeScan_ = 0;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursorBlink_ = true;
  std::vector<std::string> scrollback_;
};

// Control bytes in a terminal output stream outside the terminal's own
// control sequences (ESC sequences and the movement controls CR LF BS HT,
// the bell and the charset shifts SO SI): offsets of each, C1 controls in
// UTF-8 included. Empty for a clean stream.
std::vector<std::size_t> StrayControlBytes(std::string_view output);

// The parameter of the last cursor style (DECSCUSR, CSI Ps SP q) in a
// terminal output stream; -1 when it has none.
int LastCursorStyle(std::string_view output);

}  // namespace kvtest
