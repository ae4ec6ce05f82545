// Programs in a tmux pane of the test's own server.
#include "tmuxpane.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include "tempdir.hpp"

namespace kvtest {

Captured CaptureOutput(const std::vector<std::string>& args, const CaptureOptions& options) {
  Captured result;
  if (args.empty()) return result;
  // Everything the child needs is made before the fork.
  std::vector<std::string> storage = args;
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& e : options.env) {
    const std::size_t eq = e.find('=');
    env.emplace_back(e.substr(0, eq), eq == std::string::npos ? "" : e.substr(eq + 1));
  }
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    if (options.stdinFromNull) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    unsetenv("TMUX");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  result.started = true;
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    result.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl == std::string::npos ? nl : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

std::vector<int> SgrNumbers(const std::string& params, const char* separators) {
  std::vector<int> p;
  for (std::size_t at = 0; at <= params.size();) {
    const std::size_t sep = params.find_first_of(separators, at);
    const std::string number = params.substr(at, sep == std::string::npos ? sep : sep - at);
    p.push_back(number.empty() ? 0 : std::stoi(number));
    if (sep == std::string::npos) break;
    at = sep + 1;
  }
  return p;
}

std::string SgrClick(int row, int col) {
  const std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

namespace {

using Proc = TmuxPane::Proc;

// State, session and start time of a process from /proc/<pid>/stat;
// state '?' when there is no such process.
struct ProcStat {
  char state = '?';
  int session = 0;
  long long start = -1;
};
// The whole of a /proc file, "" once the process is gone. Read with plain
// calls: a process that ends during the read makes it fail (ESRCH), which a
// stream would throw from its iterators.
std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return n < 0 ? std::string() : text;
}

ProcStat ReadStat(int pid) {
  const std::string all = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  ProcStat st;
  // The fields after the command name, which may hold blanks: state is
  // field 3, session 6, start time 22.
  const auto close = all.rfind(')');
  if (close == std::string::npos) return st;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  for (int n = 3; n <= 22 && rest >> field; ++n) {
    if (n == 3) st.state = field[0];
    if (n == 6) st.session = std::atoi(field.c_str());
    if (n == 22) st.start = std::atoll(field.c_str());
  }
  return st;
}

// The living processes of a pane's server: each leader itself, and every
// process of the session it leads. A session's id stays taken while any of
// its processes lives, and all of them started after their leader.
std::vector<int> Members(const std::vector<Proc>& leaders) {
  std::vector<int> found;
  if (leaders.empty()) return found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 1 || pid == getpid()) continue;
    const ProcStat st = ReadStat(static_cast<int>(pid));
    if (st.state == '?' || st.state == 'Z') continue;
    for (const Proc& l : leaders)
      if ((pid == l.pid && st.start == l.start) ||
          (st.session == l.pid && pid != l.pid && st.start >= l.start)) {
        found.push_back(static_cast<int>(pid));
        break;
      }
  }
  closedir(proc);
  return found;
}

// kill-server, which hangs the panes up as a closed terminal would; what
// outlives that is killed by its id. True once nothing of it runs; then the
// socket file, which tmux leaves, goes too.
bool EndServer(const std::string& socket, const std::vector<Proc>& leaders,
               const std::string& socketPath) {
  CaptureOutput({"timeout", "10", "tmux", "-L", socket, "kill-server"},
                {.stdinFromNull = true, .env = {}});
  const auto gone = [&] { return Members(leaders).empty(); };
  if (!TmuxPane::WaitUntil(gone, std::chrono::seconds(10))) {
    for (const int pid : Members(leaders)) kill(pid, SIGKILL);
    if (!TmuxPane::WaitUntil(gone, std::chrono::seconds(10))) return false;
  }
  if (!socketPath.empty()) unlink(socketPath.c_str());
  return true;
}

// The watcher: in a session of its own, outside the test's process tree (a
// test's time limit kills that tree), holding nothing of the test's open.
// It reads the leaders the test names until the pipe ends; unless the test
// said it has ended the server itself, it ends it then.
[[noreturn]] void Watch(int in, const std::string& socket) {
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  if (in != 3) dup2(in, 3);
  fcntl(3, F_SETFD, FD_CLOEXEC);
  close_range(4, ~0U, 0);
  std::string text;
  char buf[256];
  for (;;) {
    const ssize_t n = read(3, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  std::vector<Proc> leaders;
  std::string socketPath;
  bool done = false;
  std::istringstream lines(text);
  for (std::string word; lines >> word;) {
    if (word == "done") done = true;
    if (word == "socket") lines >> socketPath;
    Proc p;
    if (word == "leader" && lines >> p.pid >> p.start) leaders.push_back(p);
  }
  if (!done) EndServer(socket, leaders, socketPath);
  _exit(0);
}

// The write end of the pipe to a new watcher, -1 if none could be made.
int StartWatcher(const std::string& socket) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t middle = fork();
  if (middle < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (middle == 0) {
    close(fds[1]);
    setsid();
    if (fork() != 0) _exit(0);
    Watch(fds[0], socket);
  }
  close(fds[0]);
  int status = 0;
  waitpid(middle, &status, 0);
  return fds[1];
}

}  // namespace

TmuxPane::TmuxPane(TmuxOptions options) : options_(std::move(options)) {
  if (options_.dir.empty()) {
    ownDir_ = std::make_unique<ScratchDir>("kvtmux");
    options_.dir = ownDir_->Path();
  }
  static std::atomic<int> counter{0};
  socket_ =
      options_.socketPrefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  conf_ = options_.dir + "/tmux.conf";
  status_ = options_.dir + "/status";
  // Panes stay after their program ends, for its last screen and status;
  // a short escape-time keeps Escape from waiting for a sequence.
  std::ofstream conf(conf_);
  conf << "set -g remain-on-exit on\n"
          "set -s escape-time 10\n";
  for (const auto& line : options_.conf) conf << line << "\n";
  watcher_ = StartWatcher(socket_);
}

TmuxPane::~TmuxPane() {
  const bool ended = EndServer(socket_, owned_, socketPath_);
  if (watcher_ < 0) return;
  if (ended && write(watcher_, "done\n", 5) != 5) {
    // The watcher then ends the server once more, which does no harm.
  }
  close(watcher_);
}

void TmuxPane::Tell(const std::string& line) {
  if (watcher_ < 0) return;
  if (write(watcher_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    // Without the watcher only the destructor ends the server.
  }
}

void TmuxPane::Own(int pid) {
  if (pid <= 1 || pid == getpid()) return;
  const Proc p{pid, ReadStat(pid).start};
  if (p.start < 0) return;
  owned_.push_back(p);
  Tell("leader " + std::to_string(p.pid) + " " + std::to_string(p.start) + "\n");
}

std::string TmuxPane::Tmux(std::vector<std::string> args, int* exitCode) {
  std::vector<std::string> full = {"tmux", "-L", socket_, "-f", conf_};
  full.insert(full.end(), args.begin(), args.end());
  const Captured run = CaptureOutput(full);
  if (exitCode) *exitCode = run.exitCode;
  return run.out;
}

bool TmuxPane::Start(int cols, int rows, const std::string& term,
                     const std::vector<std::string>& command, bool recordStatus) {
  std::vector<std::string> cmd = {"new-session",
                                  "-d",
                                  "-s",
                                  options_.session,
                                  "-x",
                                  std::to_string(cols),
                                  "-y",
                                  std::to_string(rows),
                                  "env",
                                  "TERM=" + term,
                                  "LC_ALL=C.UTF-8"};
  if (recordStatus)
    cmd.insert(cmd.end(), {"sh", "-c", "\"$0\" \"$@\"; echo $? > '" + status_ + "'"});
  cmd.insert(cmd.end(), command.begin(), command.end());
  int code = -1;
  Tmux(cmd, &code);
  if (code != 0) return false;
  // The server and the pane's first process lead the sessions of all that
  // runs in the pane: those ids are what the end kills.
  std::istringstream ids(Query("#{pid} #{pane_pid} #{socket_path}"));
  int server = 0;
  int pane = 0;
  ids >> server >> pane >> socketPath_;
  Own(server);
  Own(pane);
  if (socketPath_.find(socket_) != std::string::npos) {
    Tell("socket " + socketPath_ + "\n");
  } else {
    socketPath_.clear();  // not the name this pane gave: left alone
  }
  return true;
}

void TmuxPane::Paste(const std::string& text) {
  Tmux({"set-buffer", "-b", "kvpaste", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "kvpaste", "-t", options_.session});
}

std::vector<std::string> JobShell() { return {"bash", "--norc", "--noprofile", "-i"}; }

int FirstChild(int pid) {
  return std::atoi(
      ReadProcFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children")
          .c_str());
}

char ProcessState(int pid) { return ReadStat(pid).state; }

void TmuxPane::Send(const std::vector<std::string>& keys) {
  std::vector<std::string> cmd = {"send-keys", "-t", options_.session};
  cmd.insert(cmd.end(), keys.begin(), keys.end());
  Tmux(cmd);
}

void TmuxPane::SendBytes(std::string_view bytes) {
  std::vector<std::string> keys = {"-H"};
  for (const char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    keys.emplace_back(hex);
  }
  Send(keys);
}

std::string TmuxPane::Capture(bool colours, int history) {
  std::vector<std::string> args = {"capture-pane", "-p", "-N", "-t", options_.session};
  if (colours) args.push_back("-e");
  if (history > 0) args.insert(args.end(), {"-S", std::to_string(-history)});
  return Tmux(args);
}

std::vector<std::string> TmuxPane::Lines(bool colours, int history) {
  return SplitLines(Capture(colours, history));
}

std::string TmuxPane::Query(const std::string& format) {
  std::string s = Tmux({"display-message", "-p", "-t", options_.session, format});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

bool TmuxPane::Dead() { return Query("#{pane_dead}") == "1"; }

bool TmuxPane::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at once more after the deadline: a poll slowed by load may
    // have taken the rest of the time.
    const bool late = std::chrono::steady_clock::now() >= until;
    if (done()) return true;
    if (late) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxPane::WaitRow(int row, const std::string& text, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        const auto lines = Lines();
        return static_cast<int>(lines.size()) >= row &&
               lines[static_cast<std::size_t>(row - 1)].find(text) != std::string::npos;
      },
      timeout);
}

bool TmuxPane::WaitRowWithout(int row, const std::string& text) {
  return WaitUntil([&] {
    const auto lines = Lines();
    return static_cast<int>(lines.size()) >= row &&
           lines[static_cast<std::size_t>(row - 1)].find(text) == std::string::npos;
  });
}

bool TmuxPane::WaitCursor(int col, int row) {
  const std::string want = std::to_string(col - 1) + "," + std::to_string(row - 1);
  return WaitUntil([&] { return Query("#{cursor_x},#{cursor_y}") == want; });
}

bool TmuxPane::KeyChangesScreen(const std::string& key) {
  const std::string before = Capture(true) + Query("#{cursor_x},#{cursor_y}");
  Send({key});
  return WaitUntil([&] { return Capture(true) + Query("#{cursor_x},#{cursor_y}") != before; });
}

bool TmuxPane::WaitDead() {
  if (!WaitUntil([&] { return Dead(); })) return false;
  for (int i = 0; i < 25 && DeadStatus().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

std::string TmuxPane::DeadStatus() { return Query("#{pane_dead_status}"); }

std::string TmuxPane::WaitExit() {
  std::string status;
  const bool ended = WaitUntil([&] {
    if (status.empty()) {
      std::ifstream in(status_);
      std::getline(in, status);
    }
    return !status.empty() && Dead();
  });
  return ended ? status : std::string();
}

}  // namespace kvtest
