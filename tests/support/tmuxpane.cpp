// Programs in a tmux pane of the test's own server.
#include "tmuxpane.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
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
}

TmuxPane::~TmuxPane() { Tmux({"kill-server"}); }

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
  return code == 0;
}

void TmuxPane::Paste(const std::string& text) {
  Tmux({"set-buffer", "-b", "kvpaste", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "kvpaste", "-t", options_.session});
}

std::vector<std::string> JobShell() { return {"bash", "--norc", "--noprofile", "-i"}; }

int FirstChild(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child = 0;
  return in >> child ? child : 0;
}

char ProcessState(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The state follows the command name in parentheses, which may hold blanks.
  const auto close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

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
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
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

bool TmuxPane::WaitDead() {
  if (!WaitUntil([&] { return Dead(); }, std::chrono::seconds(5))) return false;
  for (int i = 0; i < 25 && DeadStatus().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

std::string TmuxPane::DeadStatus() { return Query("#{pane_dead_status}"); }

std::string TmuxPane::WaitExit() {
  std::string status;
  const bool ended = WaitUntil(
      [&] {
        if (status.empty()) {
          std::ifstream in(status_);
          std::getline(in, status);
        }
        return !status.empty() && Dead();
      },
      std::chrono::seconds(5));
  return ended ? status : std::string();
}

}  // namespace kvtest
