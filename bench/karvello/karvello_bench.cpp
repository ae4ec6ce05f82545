// Speed of the browser on generated databases of 150 to 32767 records:
// start-up to the first screen, one list key, one type-ahead key. The list
// key must cost about the same on every size (the cache keeps the reads
// around the visible rows); start-up grows with the records it indexes.
// Then MAKELIST on 32767 games in the real program in a pseudo-terminal
// (target: within 1 s, the status line running through the names), beside
// the same list written in-process without a terminal. Then the full-text
// filter there: every key of the filter field against list keys in one
// session (target: 50 ms at the median), and the program's memory before
// and after; in-process, one pass of the filter over every game.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "karvello/filter.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/karvello.hpp"
#include "karvello/output.hpp"
#include "karvello/textview.hpp"
#include "kvdata/generate.hpp"
#include "kvdata/images.hpp"
#include "textkit/headless.hpp"
#include "vtsession.hpp"

namespace {

// A generated database in a private directory, removed at exit.
class Database {
 public:
  explicit Database(int records) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern + "/";
    kvdata::WriteFileAtomically(
        dir_ + "KARVELLO.DAT",
        kvdata::BuildCheatDatabase(kvdata::GenerateCheatSources(records, 7)));
  }
  ~Database() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

const std::string& DatabaseDir(int records) {
  static std::map<int, std::unique_ptr<Database>> made;
  auto& db = made[records];
  if (!db) db = std::make_unique<Database>(records);
  return db->dir();
}

// A browser that has drawn its first screen.
struct Started {
  textkit::HeadlessConsole hc = textkit::MakeHeadless();
  std::unique_ptr<karvello::Browser> browser;
  explicit Started(const std::string& dir) {
    karvello::Settings settings;
    settings.progDir = dir;
    browser = std::make_unique<karvello::Browser>(*hc.console, settings);
    karvello::StartUp(*browser);
  }
};

// The work of one pass of the key loop for a key.
void Press(karvello::Browser& b, textkit::Key key) {
  karvello::TextKey(b, key);
  karvello::ListKey(b, key);
}

void BM_StartUp(benchmark::State& state) {
  const std::string& dir = DatabaseDir(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Started s(dir);
    benchmark::DoNotOptimize(s.browser->idx.index.data());
  }
}

// Down through the list, back to the top at its end.
void BM_ListKey(benchmark::State& state) {
  Started s(DatabaseDir(static_cast<int>(state.range(0))));
  karvello::Browser& b = *s.browser;
  for (auto _ : state) {
    Press(b,
          b.scr.selected == karvello::IndexCount(b) ? textkit::keys::kHome : textkit::keys::kDown);
  }
}

// A fresh letter typed after a movement key: a search over the whole index.
void BM_TypeAheadKey(benchmark::State& state) {
  Started s(DatabaseDir(static_cast<int>(state.range(0))));
  karvello::Browser& b = *s.browser;
  int i = 0;
  for (auto _ : state) {
    b.scr.searchMode = false;
    Press(b, textkit::keys::Char(static_cast<char>('a' + i++ % 26)));
  }
}

// One pass of the filter over every game of the index, for words that some
// or none of them hold (none: every text is read to its end).
void BM_FilterPass(benchmark::State& state) {
  Started s(DatabaseDir(32767));
  karvello::Browser& b = *s.browser;
  b.filter.base = b.idx.index;
  const std::vector<std::string> words =
      karvello::FilterWords(state.range(0) == 0 ? "qqq" : "drache level");
  for (auto _ : state) benchmark::DoNotOptimize(karvello::GamesWithWords(b, words, {}));
}

BENCHMARK(BM_FilterPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp)->Arg(150)->Arg(8192)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListKey)->Arg(150)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAheadKey)->Arg(150)->Arg(32767)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::size_t LinesIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The floor: the same list written by the browser in-process, headless.
double InProcessMakelist(const std::string& dir) {
  Started s(dir);
  s.browser->settings.listFile = dir + "FLOOR.LST";
  const auto t0 = Clock::now();
  karvello::WriteGameList(*s.browser);
  return Millis(Clock::now() - t0);
}

// MAKELIST in the real program in a 43 x 80 pseudo-terminal, from Enter to
// the game counter back in the status line; the names that the terminal
// showed on the way are counted.
void ReportMakelist() {
  const fs::path exe = KARVELLO_EXE;
  const std::string& dir = DatabaseDir(32767);
  fs::copy_file(exe, dir + "karvello", fs::copy_options::overwrite_existing);
  const std::string list = dir + "KARVELLO.LST";
  std::printf("\nMAKELIST on 32767 games, real program in a pty (43 x 80, libvterm), 5 runs:\n");
  std::vector<double> terminal, floor;
  std::size_t namesSeen = 0;
  std::size_t lines = 0;
  for (int run = 0; run < 5; ++run) {
    fs::remove(list);
    kvtest::VtSession vt("/usr/bin/env", {"-C", dir, dir + "karvello"}, kvtest::VtOptions{43, 80});
    if (!vt.WaitText(43, "Cheat 1 von 32767", 20000)) {
      std::printf("  no first screen\n");
      return;
    }
    for (char32_t c : std::u32string(U"makelist")) vt.Char(c);
    if (!vt.WaitText(13, "makelist", 5000)) {
      std::printf("  the field did not take the command\n");
      return;
    }
    std::set<std::string> seen;
    const auto t0 = Clock::now();
    vt.Key(VTERM_KEY_ENTER);
    bool done = false;
    while (!done && Clock::now() - t0 < std::chrono::seconds(20)) {
      vt.Pump(1);
      const std::string status = vt.RowText(43);
      if (status.find("Spiel") != std::string::npos || status.find("Cheat ") == std::string::npos)
        seen.insert(status);
      done = status.find("Cheat ") != std::string::npos && fs::exists(list);
    }
    const auto t1 = Clock::now();
    if (!done) {
      std::printf("  MAKELIST did not finish\n");
      return;
    }
    terminal.push_back(Millis(t1 - t0));
    namesSeen = seen.size();
    lines = LinesIn(list);
    vt.Key(VTERM_KEY_ESCAPE);
    vt.WaitExit(5000);
    floor.push_back(InProcessMakelist(dir));
  }
  const double t = Median(terminal);
  const double f = Median(floor);
  std::printf("  in the terminal: median %.0f ms (min %.0f, max %.0f)%s\n", t,
              *std::min_element(terminal.begin(), terminal.end()),
              *std::max_element(terminal.begin(), terminal.end()),
              t <= 1000 ? "; within 1 s" : "; OVER 1 s");
  std::printf("  in-process, no terminal: median %.0f ms -> the terminal run takes %.2f x that\n",
              f, t / f);
  std::printf("  status lines the terminal showed on the way: %zu; list lines: %zu (32767 + 3)\n",
              namesSeen, lines);
}

// Resident memory of a process in KiB: now and its peak.
std::pair<long, long> MemoryKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  long rss = 0, peak = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
  }
  return {rss, peak};
}

double Percentile90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(0.9 * static_cast<double>(v.size() - 1))];
}

// Key to output settled; a key that drew nothing within the quiet spell is
// not counted.
constexpr int kQuietMs = 400;
bool Timed(kvtest::VtSession& vt, const std::function<void()>& send, std::vector<double>& into) {
  const auto t0 = Clock::now();
  send();
  const kvtest::VtSession::Burst burst = vt.SettleTimed(kQuietMs, 20000);
  if (burst.bytes == 0) return false;
  into.push_back(Millis(burst.last - t0));
  return true;
}

void ReportFilter() {
  const std::string& dir = DatabaseDir(32767);
  fs::copy_file(fs::path(KARVELLO_EXE), dir + "karvello", fs::copy_options::overwrite_existing);
  kvtest::VtSession vt("/usr/bin/env", {"-C", dir, dir + "karvello"}, kvtest::VtOptions{43, 80});
  std::printf("\nFilter on 32767 games, real program in a pty (43 x 80, libvterm), one session:\n");
  if (!vt.WaitText(43, "Cheat 1 von 32767", 20000)) {
    std::printf("  no first screen\n");
    return;
  }
  vt.Settle(300);
  const auto before = MemoryKiB(vt.Pid());
  std::vector<double> list, filter;
  int silent = 0;
  // Words typed and taken back again, some that many games hold, some few.
  const std::vector<std::u32string> words = {U"drache level", U"zauber", U"k\u00f6nig geld", U"qx",
                                             U"passw\u00f6rter titelbild"};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i)
      if (!Timed(
              vt, [&] { vt.Key(i % 2 ? VTERM_KEY_UP : VTERM_KEY_DOWN); }, list))
        ++silent;
    if (!Timed(
            vt, [&] { vt.Send("\x1bOS"); }, filter))
      ++silent;
    for (const std::u32string& w : words) {
      for (char32_t c : w)
        if (!Timed(
                vt, [&] { vt.Char(c); }, filter))
          ++silent;
      for (std::size_t i = 0; i < w.size(); ++i)
        if (!Timed(
                vt, [&] { vt.Key(VTERM_KEY_BACKSPACE); }, filter))
          ++silent;
    }
    if (!Timed(
            vt, [&] { vt.Key(VTERM_KEY_ESCAPE); }, filter))
      ++silent;
  }
  const auto after = MemoryKiB(vt.Pid());
  const auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("  %-26s %4zu keys: median %6.2f ms, p90 %6.2f ms, max %6.2f ms\n", what, v.size(),
                Median(v), Percentile90(v), *std::max_element(v.begin(), v.end()));
  };
  line("list key (Down/Up)", list);
  line("filter key (F4, typing, BS)", filter);
  std::printf("  filter median %s 50 ms; %d keys drew nothing within %d ms\n",
              Median(filter) <= 50 ? "within" : "OVER", silent, kQuietMs);
  std::printf("  memory: %ld KiB resident before, %ld KiB after (peak %ld KiB)\n", before.first,
              after.first, after.second);
  vt.Key(VTERM_KEY_ESCAPE);
  vt.WaitExit(5000);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportMakelist();
  ReportFilter();
  return 0;
}
