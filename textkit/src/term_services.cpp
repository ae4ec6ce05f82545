// Platform services of the terminal device: printer, child commands, date.
#include "term_services.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"

namespace textkit {
namespace {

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

}  // namespace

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

int RunChild(const std::string& program, const std::vector<std::string>& args,
             const sigset_t* childMask) {
  std::vector<std::string> storage;
  std::vector<char*> argv = Argv(program, args, storage);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    // The signals blocked for the full screen are the child's again.
    if (childMask) sigprocmask(SIG_SETMASK, childMask, nullptr);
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
  return code;
}

// ---- The printer -------------------------------------------------------------

void Printer::Line(std::string_view cp437) {
  if (file_.empty()) {
    if (!FoundInPath("lp")) Fail(FailCode::kDeviceIo, "printer: lp not found");
    job_ += Cp437ToUtf8(cp437);
    job_ += '\n';
    return;
  }
  std::string line(cp437);
  line += "\r\n";
  AppendToFile(line);
}

void Printer::FormFeed(const sigset_t* childMask) {
  if (file_.empty()) {
    if (job_.empty()) return;  // a queue prints whole pages; nothing to eject
    std::string job;
    job.swap(job_);
    SendToQueue(job + "\f", childMask);
    return;
  }
  AppendToFile("\f");
}

void Printer::Finish(const sigset_t* childMask) {
  if (job_.empty()) return;
  try {
    std::string job;
    job.swap(job_);
    SendToQueue(job, childMask);
  } catch (const Failure&) {
    // Lines printed without a form feed go out at the end; a queue that
    // refuses them now has no one left to tell.
  }
}

void Printer::AppendToFile(std::string_view bytes) {
  const int fd = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) Fail(FailCode::kDeviceIo, "printer " + file_ + ": " + std::strerror(errno));
  int err = WriteFully(fd, bytes);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err) Fail(FailCode::kDeviceIo, "printer " + file_ + ": " + std::strerror(err));
}

// One job to the default queue: lp reads it from a pipe, no shell between.
void Printer::SendToQueue(const std::string& job, const sigset_t* childMask) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail(FailCode::kDeviceIo, "printer: pipe");
  std::vector<std::string> storage;
  std::vector<char*> argv = Argv("lp", {"-s"}, storage);
  const pid_t pid = fork();
  if (pid == 0) {
    // The signals blocked for the full screen are the child's again.
    if (childMask) sigprocmask(SIG_SETMASK, childMask, nullptr);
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
    Fail(FailCode::kDeviceIo, "printer: fork");
  }
  // lp may end before reading everything; that is its answer, not a signal,
  // and its exit code, not a failed write, tells how the job went.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  static_cast<void>(WriteFully(pipeFds[1], job));
  close(pipeFds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  const int code = WaitChild(pid);
  if (code != 0) Fail(FailCode::kDeviceIo, "printer: lp ended with " + std::to_string(code));
}

// ---- The date ----------------------------------------------------------------

std::string TodaysDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

}  // namespace textkit
