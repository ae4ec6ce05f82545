// Figures of the terminal device, measured on the probe in a pseudo-terminal:
// CPU time of an idle probe waiting for a key (polling and blocking), and the
// bytes sent for a one-cell change against a whole new page, and how long a
// lone Escape takes to end the program.
//
//   probe_measure [seconds]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "files.hpp"
#include "vtsession.hpp"

namespace {

// utime + stime of a process in seconds.
double CpuSeconds(pid_t pid) {
  const std::string text = kvtest::ReadText("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) {
      stime = std::stol(f);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void Idle(const char* mode, std::vector<std::string> args, int seconds) {
  kvtest::VtSession s(TKPROBE_PATH, args, kvtest::VtOptions{});
  s.WaitText(1, "tkprobe");
  s.Settle(300);
  const double before = CpuSeconds(s.Pid());
  s.Pump(seconds * 1000);
  const double used = CpuSeconds(s.Pid()) - before;
  std::printf("idle %-8s %.2f s CPU in %d s = %.2f %% of a core\n", mode, used, seconds,
              100.0 * used / seconds);
  s.Key(VTERM_KEY_ESCAPE);
  s.WaitExit();
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  Idle("polling", {"25"}, seconds);
  Idle("waiting", {"25", "--wait"}, seconds);

  kvtest::VtSession s(TKPROBE_PATH, {"25"}, kvtest::VtOptions{});
  s.WaitText(1, "tkprobe");
  s.Settle(300);
  const std::size_t start = s.Output().size();
  s.Send("o");
  s.Settle(200);
  std::size_t before = s.Output().size();
  s.Send("o");  // the echo stays "6F": one cell changes
  s.Settle(200);
  const std::size_t oneCell = s.Output().size() - before;
  before = s.Output().size();
  s.Send("p");  // the other page: every cell changes
  s.Settle(300);
  const std::size_t page = s.Output().size() - before;
  std::printf("first screen %zu bytes, one cell %zu bytes, full page %zu bytes\n", start, oneCell,
              page);
  // A lone Escape: ESCDELAY plus the wait for an F11 or F12 behind it.
  const auto sent = std::chrono::steady_clock::now();
  s.Key(VTERM_KEY_ESCAPE);
  s.WaitFor([&] { return !s.AltScreen(); }, 2000);  // the end begins: the full screen is left
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
          .count();
  std::printf("Escape to leaving the full screen: %lld ms\n", static_cast<long long>(ms));
  s.WaitExit();
}
