// Replace-all (Shift+F2, A) over a 2 GiB file in the page cache with 1,000
// hits, beside the forward search (F3's InFile) over the same file, and the
// resident memory before and during the replace-all. In-process on the
// headless console, as the editor runs it.
// Usage: vantrel_replace_bench [--dir=DIR] [--rounds=N]; DIR (default /tmp)
// needs 2 GiB free; the file is removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kvdata/images.hpp"
#include "textkit/headless.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/infile.hpp"
#include "vantrel/replace.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kSize = 2048 * kMiB;
constexpr int kHits = 1000;
const std::string kOld = "VanTrel!";
const std::string kNew = "vANtREL?";

// The resident memory of this process, in KiB.
long RssKiB() {
  long pages = 0;
  long resident = -1;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Hit i at 2 MiB steps, each at another place of its step, some across
// a chunk's end.
std::int64_t HitAt(int i) { return i * 2 * kMiB + (i * 4099) % (2 * kMiB - 16) + 1; }

// Pseudo-random bytes with kOld at every HitAt; nowhere else.
void WriteFile(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(4 * kMiB));
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::int64_t at = 0; at < kSize; at += static_cast<std::int64_t>(block.size())) {
    for (std::uint8_t& b : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b = static_cast<std::uint8_t>(x);
    }
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  }
  for (int i = 0; i < kHits; ++i)
    if (pwrite(fd, kOld.data(), kOld.size(), HitAt(i)) != 8) std::abort();
  close(fd);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Every hit holds the pattern.
bool HitsHold(const fs::path& path, const std::string& pattern) {
  const int fd = open(path.c_str(), O_RDONLY);
  bool ok = fd >= 0;
  for (int i = 0; ok && i < kHits; ++i) {
    std::string b(8, '\0');
    ok = pread(fd, b.data(), 8, HitAt(i)) == 8 && b == pattern;
  }
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = "/tmp";
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0) base = a.substr(6);
    if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::stoi(a.substr(9)));
  }
  std::string tmpl = base + "/vantrel-replace-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path dir = tmpl;
  fs::create_directory(dir / "prog");
  kvdata::WriteFileAtomically((dir / "prog" / "VANTREL.DAT").string(),
                              kvdata::BuildResourceFile(kvdata::MinimalResourceSources()));
  const fs::path file = dir / "replace2GiB.bin";
  WriteFile(file);

  textkit::HeadlessConsole hc = textkit::MakeHeadless({file.string()}, 43);
  vantrel::Settings settings;
  settings.progDir = (dir / "prog").string() + "/";
  settings.freeSpace = 0;  // no backup
  vantrel::Editor ed(*hc.console, settings);
  vantrel::StartUp(ed);
  // Into the page cache, and the chunk's memory in use once.
  vantrel::InFileOptions opt;
  opt.scratch = &ed.searchChunk;
  const std::int64_t warm = vantrel::InFile(1, ed.file, "absent!!", opt);
  const long rssBefore = RssKiB();
  long rssDuring = 0;
  std::vector<double> search, replace;
  bool right = warm == 0;
  for (int r = 0; r < rounds; ++r) {
    // The forward search through the whole file: a pattern it never finds.
    search.push_back(
        Seconds([&] { right = right && vantrel::InFile(1, ed.file, "absent!!", opt) == 0; }));
    // Forth and back, so that every round finds the 1,000 hits.
    const bool forth = r % 2 == 0;
    vantrel::ReplaceOutcome out;
    replace.push_back(Seconds([&] {
      out = vantrel::ReplaceAll(ed, 0, forth ? kOld : kNew, forth ? kNew : kOld,
                                [&](std::int64_t done) {
                                  if ((done & (256 * kMiB - 1)) < kMiB)
                                    rssDuring = std::max(rssDuring, RssKiB());
                                  return true;
                                });
    }));
    right = right && out.count == kHits && out.err == 0 && HitsHold(file, forth ? kNew : kOld);
    ed.history = {};  // each round's step kept no longer
  }
  const double mib = static_cast<double>(kSize) / static_cast<double>(kMiB);
  std::printf("Replace-all over a 2 GiB file in the page cache, %d hits of 8 bytes (%d rounds):\n",
              kHits, rounds);
  std::printf("  forward search (InFile, %zu KiB chunks): median %.3f s = %.0f MiB/s\n",
              vantrel::kSearchChunk / 1024, Median(search), mib / Median(search));
  std::printf(
      "  replace-all: median %.3f s = %.0f MiB/s -> %.2f x the search's speed (target "
      ">= 0.80)\n",
      Median(replace), mib / Median(replace), Median(search) / Median(replace));
  std::printf("  resident memory: %ld KiB before, at most %ld KiB during (target <= 8192 KiB)\n",
              rssBefore, rssDuring);
  std::printf("  hits and bytes: %s\n", right ? "right" : "WRONG");
  vantrel::Shutdown(ed);
  fs::remove_all(dir);
  return right ? 0 : 1;
}
