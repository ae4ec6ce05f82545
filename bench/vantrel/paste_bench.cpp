// The paste of 256 MiB (Alt+C over 256 MiB, then Alt+V further on) against
// dd conv=notrunc writing the same bytes at the same place, both warm, and
// the resident memory of the editor's process during the copy and the paste.
// Usage: vantrel_paste_bench [--dir=DIR] [--rounds=N]
// DIR (default /tmp) needs about 1.3 GiB free; its files are removed at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvdata/images.hpp"
#include "textkit/headless.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/hexwin.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kPaste = 256 * kMiB;
constexpr std::int64_t kFile = 2 * kPaste + kMiB;

void WriteDense(const fs::path& path, std::int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(4 * kMiB));
  std::uint64_t x = 88172645463325252ull;
  for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(block.size())) {
    for (auto& b : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b = static_cast<std::uint8_t>(x);
    }
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, 4 * kMiB));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
  }
  close(fd);
}

// "VmRSS:" or "VmHWM:" of this process, in KiB.
long StatusKiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  while (in >> k) {
    if (k == key) {
      long v = 0;
      in >> v;
      return v;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

// The peak resident size starts again from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// dd writing the source's first 256 MiB over the target at 256 MiB + 1 MiB.
double DdSeconds(const fs::path& source, const fs::path& target, const std::string& bs) {
  return Seconds([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string n = bs == "1M" ? "256" : std::to_string(kPaste / 512);
      const std::string seek = bs == "1M" ? "257" : std::to_string((kPaste + kMiB) / 512);
      const std::string in = "if=" + source.string();
      const std::string out = "of=" + target.string();
      const std::string b = "bs=" + bs;
      const std::string count = "count=" + n;
      const std::string s = "seek=" + seek;
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      execlp("dd", "dd", in.c_str(), out.c_str(), b.c_str(), count.c_str(), s.c_str(),
             "conv=notrunc", "status=none", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  });
}

struct EditorRun {
  explicit EditorRun(const fs::path& file, const fs::path& prog, const fs::path& scratch)
      : hc(textkit::MakeHeadless({file.string()}, 43)), ed(*hc.console, [&] {
          vantrel::Settings s;
          s.progDir = prog.string() + "/";
          s.freeSpace = 0;  // no backup: the bench times the paste alone
          s.scratchDir = scratch.string();
          return s;
        }()) {
    vantrel::StartUp(ed);
  }
  void Key(const textkit::Key& k) {
    vantrel::ApplyKey(ed, k);
    vantrel::FollowCursor(ed);
  }
  textkit::HeadlessConsole hc;
  vantrel::Editor ed;
};

}  // namespace

int main(int argc, char** argv) {
  std::string base = "/tmp";
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0) base = a.substr(6);
    if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::stoi(a.substr(9)));
  }
  std::string tmpl = base + "/vantrel-paste-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path dir = tmpl;
  const fs::path prog = dir / "prog";
  fs::create_directory(prog);
  kvdata::WriteFileAtomically((prog / "VANTREL.DAT").string(),
                              kvdata::BuildResourceFile(kvdata::MinimalResourceSources()));
  const fs::path file = dir / "f.bin";
  const fs::path source = dir / "source.bin";
  WriteDense(file, kFile);
  WriteDense(source, kPaste);

  EditorRun run(file, prog, dir);
  vantrel::Editor& ed = run.ed;
  const long before = StatusKiB("VmRSS:");
  ResetPeak();
  ed.state.mark = 0;
  ed.state.cursorOffset = kPaste - 1;
  const double copy = Seconds([&] { run.Key(textkit::keys::Alt('c')); });
  const long copyPeak = StatusKiB("VmHWM:");
  std::vector<double> paste;
  std::vector<double> undo;
  std::vector<double> dd1m;
  std::vector<double> dd512;
  long pastePeak = 0;
  for (int r = 0; r < rounds; ++r) {
    ed.state.cursorOffset = kPaste + kMiB;
    ResetPeak();
    paste.push_back(Seconds([&] { run.Key(textkit::keys::Alt('v')); }));
    if (ed.state.statusNote.rfind(" 268435456 Bytes", 0) != 0) std::abort();  // not pasted
    pastePeak = std::max(pastePeak, StatusKiB("VmHWM:"));
    undo.push_back(Seconds([&] { run.Key(textkit::keys::kF5); }));
    if (!ed.state.statusNote.empty()) std::abort();  // a note that the undo failed
    dd1m.push_back(DdSeconds(source, file, "1M"));
    dd512.push_back(DdSeconds(source, file, "512"));
  }
  const double mib = static_cast<double>(kPaste) / static_cast<double>(kMiB);
  std::printf("paste of 256 MiB, warm, median of %d rounds (files in %s):\n", rounds, dir.c_str());
  std::printf("  Alt+C (once)            %8.3f s  %7.0f MiB/s\n", copy, mib / copy);
  std::printf("  Alt+V                   %8.3f s  %7.0f MiB/s\n", Median(paste),
              mib / Median(paste));
  std::printf("  F5 (undo of the paste)  %8.3f s  %7.0f MiB/s\n", Median(undo), mib / Median(undo));
  std::printf("  dd conv=notrunc bs=1M   %8.3f s  %7.0f MiB/s\n", Median(dd1m), mib / Median(dd1m));
  std::printf("  dd conv=notrunc bs=512  %8.3f s  %7.0f MiB/s\n", Median(dd512),
              mib / Median(dd512));
  std::printf("  Alt+V against dd bs=1M: %.2f x, against dd bs=512: %.2f x (goal >= 0.8)\n",
              Median(dd1m) / Median(paste), Median(dd512) / Median(paste));
  std::printf(
      "  resident memory: %ld KiB before, peak %ld KiB during Alt+C, %ld KiB during "
      "Alt+V (goal <= 8192)\n",
      before, copyPeak, pastePeak);
  fs::remove_all(dir);
  return 0;
}
