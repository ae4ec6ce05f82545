// A program in a pseudo-terminal, shown by libvterm.
#include "vtsession.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "textkit/cp437.hpp"

namespace kvtest {
namespace {

using Clock = std::chrono::steady_clock;

std::string CellsText(int cols, const VTermScreenCell* cells) {
  std::string line;
  for (int c = 0; c < cols; ++c) {
    const uint32_t ch = cells[c].chars[0];
    textkit::AppendUtf8(line, ch == 0 ? U' ' : static_cast<char32_t>(ch));
  }
  return line;
}

void SetWinSize(int fd, int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(fd, TIOCSWINSZ, &ws);
}

}  // namespace

VtSession::VtSession(const std::string& program, const std::vector<std::string>& args,
                     VtOptions options)
    : options_(std::move(options)), rows_(options_.rows), cols_(options_.cols) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname");
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("pty slave");
  SetWinSize(master_, rows_, cols_);
  tcgetattr(slave_, &initialModes_);

  std::vector<std::string> storage{program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Should the test process die without its destructor (a crash, its
    // time limit), the program goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    setsid();
    const int tty = open(name, O_RDWR);  // becomes the controlling terminal
    if (tty < 0) _exit(126);
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    if (tty > 2) close(tty);
    setenv("TERM", options_.term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* v : {"TMUX", "ESCDELAY", "LINES", "COLUMNS", "TERMINFO"}) unsetenv(v);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtSession::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = &VtSession::OnTermProp;
    cb.sb_pushline = &VtSession::OnPushLine;
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtSession::~VtSession() {
  if (pid_ > 0 && !exit_) {
    // The child leads a session and process group of its own; until it is
    // reaped its id is ours, so the group is what it started, commands it
    // runs included.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (vt_) vterm_free(vt_);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

int VtSession::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<VtSession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = val->number;
  if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = val->boolean;
  return 1;
}

int VtSession::OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
  static_cast<VtSession*>(user)->scrollback_.push_back(CellsText(cols, cells));
  return 1;
}

void VtSession::OnOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<VtSession*>(user);
  while (len > 0) {
    const ssize_t n = write(self->master_, s, len);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

void VtSession::Feed(const char* data, std::size_t n) {
  output_.append(data, n);
  vterm_input_write(vt_, data, n);
  if (!options_.honourResize) return;
  // A terminal that honours the resize request: CSI 8 ; rows ; cols t.
  for (;;) {
    const std::size_t at = output_.find("\x1b[8;", resizeScan_);
    if (at == std::string::npos) {
      resizeScan_ = output_.size() > 12 ? output_.size() - 12 : 0;
      return;
    }
    const std::size_t end = output_.find('t', at);
    if (end == std::string::npos) {
      resizeScan_ = at;
      return;
    }
    resizeScan_ = end + 1;
    int r = 0, c = 0;
    if (std::sscanf(output_.c_str() + at, "\x1b[8;%d;%dt", &r, &c) == 2 && r > 0 && c > 0)
      Resize(r, c);
  }
}

void VtSession::Pump(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    const int rc = poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
    if (rc > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        Feed(buf, static_cast<std::size_t>(n));
        continue;
      }
    }
    if (left <= 0 || rc > 0) return;
  }
}

bool VtSession::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (Clock::now() >= until) return false;
    Pump(5);
  }
  return true;
}

void VtSession::Settle(int quietMs, int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t seen = output_.size();
  auto quietSince = Clock::now();
  while (Clock::now() < until) {
    Pump(10);
    if (output_.size() != seen) {
      seen = output_.size();
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
      return;
    }
  }
}

VtSession::Burst VtSession::SettleTimed(int quietMs, int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Burst burst;
  std::string raw;
  auto quietSince = Clock::now();
  char buf[65536];
  for (;;) {
    const auto now = Clock::now();
    const auto quietEnd = quietSince + std::chrono::milliseconds(quietMs);
    if (now >= quietEnd || now >= until) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(std::min(quietEnd, until) - now)
            .count();
    pollfd p{master_, POLLIN, 0};
    const timespec ts{static_cast<time_t>(left / 1000000),
                      static_cast<long>(left % 1000000) * 1000};
    if (ppoll(&p, 1, &ts, nullptr) <= 0 || !(p.revents & POLLIN)) continue;
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    burst.last = quietSince = Clock::now();
    burst.bytes += static_cast<std::size_t>(n);
    raw.append(buf, static_cast<std::size_t>(n));
  }
  Feed(raw.data(), raw.size());
  return burst;
}

bool VtSession::WaitText(int row, std::string_view text, int timeoutMs) {
  return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeoutMs);
}

std::string VtSession::RowText(int row) const {
  std::vector<VTermScreenCell> cells(static_cast<std::size_t>(cols_));
  for (int c = 0; c < cols_; ++c)
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cells[static_cast<std::size_t>(c)]);
  return CellsText(cols_, cells.data());
}

VtCell VtSession::CellAt(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  VtCell out;
  out.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.bold = cell.attrs.bold;
  out.reverse = cell.attrs.reverse;
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.fg))
    out.fg = cell.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && VTERM_COLOR_IS_INDEXED(&cell.bg))
    out.bg = cell.bg.indexed.idx;
  return out;
}

std::pair<int, int> VtSession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

void VtSession::Key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void VtSession::Char(char32_t c) { vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE); }

void VtSession::Send(std::string_view bytes) { OnOutput(bytes.data(), bytes.size(), this); }

void VtSession::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  SetWinSize(master_, rows, cols);  // the kernel sends SIGWINCH
}

void VtSession::Signal(int sig) {
  if (pid_ > 0 && !exit_) kill(pid_, sig);
}

std::optional<int> VtSession::WaitExit(int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exit_) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= until) return std::nullopt;
    Pump(5);
  }
  Pump(20);  // whatever is still in the pty
  return exit_;
}

termios VtSession::Modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::vector<std::size_t> StrayControlBytes(std::string_view out) {
  std::vector<std::size_t> stray;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(out[k]); };
  while (i < out.size()) {
    const unsigned char b = at(i);
    if (b == 0x1B) {
      if (i + 1 >= out.size()) break;
      const unsigned char kind = at(i + 1);
      i += 2;
      if (kind == '[') {
        while (i < out.size() && at(i) >= 0x20 && at(i) < 0x40) ++i;
        ++i;  // the final byte
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        while (i < out.size() && at(i) != 0x07 && !(at(i) == 0x1B && i + 1 < out.size())) ++i;
        i += (i < out.size() && at(i) == 0x1B) ? 2u : 1u;
      } else if (kind >= 0x20 && kind < 0x30) {
        ++i;  // ESC ( B and the like: one more byte
      }
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != 0x07 && b != 0x0E && b != 0x0F)
        stray.push_back(i);
      ++i;
      continue;
    }
    if (b == 0xC2 && i + 1 < out.size() && at(i + 1) >= 0x80 && at(i + 1) < 0xA0)
      stray.push_back(i);  // U+0080-U+009F: the C1 controls
    ++i;
  }
  return stray;
}

int LastCursorStyle(std::string_view output) {
  int last = -1;
  for (std::size_t at = output.find("\x1b["); at != std::string_view::npos;
       at = output.find("\x1b[", at + 1)) {
    const std::size_t digits = at + 2;
    const std::size_t end = output.find_first_not_of("0123456789", digits);
    if (end != std::string_view::npos && end > digits && output.substr(end, 2) == " q")
      last = std::stoi(std::string(output.substr(digits, end - digits)));
  }
  return last;
}

}  // namespace kvtest
