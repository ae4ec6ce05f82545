// Key latency as a user feels it: each program runs in a pseudo-terminal of
// 80 x 43 (xterm-256color, read by libvterm), and for each key the time from
// sending it to the program's output settling is taken (the last byte before
// a quiet spell). Side by side in one run: the floor program (a full colour
// repaint per key with ncursesw), the editor, the browser and hexedit when it
// is installed. Rounds alternate the programs' order; medians and their
// ratios to the floor's median are printed; the editor also with the
// inspector on and with a selection. Then the editor's first screen
// against hexedit's on the same file, and the idle CPU of every program over
// five seconds.
//
// --editor=PATH adds another build of the editor to the first screens, with
// its copy and read-only (to compare a change or a build with another, in
// one run).
//
//   key_latency [--rounds=N] [--keys=N] [--quiet=MS] [--first-screen-only]
//               [--editor=PATH]... | --help
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vtsession.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kvtest::VtSession;

int gQuietMs = 60;  // a quiet spell this long ends a key's output

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// clock ticks (utime + stime) of a process
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(f);
    if (i == 15) break;
  }
  return ticks;
}

void WriteFile(const fs::path& path, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t x = 0x12345678;
  for (char& b : bytes) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<char>(x >> 56);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// One kind of key sent to one program: how to type it, in the order of a
// cycle that leaves the program where it started.
struct KeyKind {
  std::string name;
  std::vector<std::function<void(VtSession&)>> cycle;
};

struct Program {
  std::string name;
  std::string exe;
  std::vector<std::string> args;
  std::function<bool(const VtSession&)> ready;  // its first screen is up
  std::vector<KeyKind> kinds;
  std::unique_ptr<VtSession> session;
  std::map<std::string, std::vector<double>> ms;     // per kind
  std::map<std::string, int> silent;                 // keys that drew nothing
  std::map<std::string, std::vector<double>> bytes;  // sent to the terminal, per kind
};

std::function<void(VtSession&)> Key(VTermKey k) {
  return [k](VtSession& s) { s.Key(k); };
}
std::function<void(VtSession&)> Char(char32_t c) {
  return [c](VtSession& s) { s.Char(c); };
}

bool Start(Program& p) {
  p.session = std::make_unique<VtSession>(p.exe, p.args, kvtest::VtOptions{43, 80});
  if (!p.session->WaitFor([&] { return p.ready(*p.session); }, 10000)) {
    std::printf("%s: no first screen; row 1: %s\n", p.name.c_str(), p.session->RowText(1).c_str());
    return false;
  }
  p.session->Settle(300);
  return true;
}

// Sends the keys of one kind, a whole cycle `times` over, and records each.
void Measure(Program& p, const KeyKind& kind, int keys) {
  for (int i = 0; i < keys; ++i) {
    const auto& type = kind.cycle[static_cast<std::size_t>(i) % kind.cycle.size()];
    const auto sent = Clock::now();
    type(*p.session);
    const VtSession::Burst b = p.session->SettleTimed(gQuietMs);
    if (b.bytes == 0)
      ++p.silent[kind.name];
    else {
      p.ms[kind.name].push_back(Ms(b.last - sent));
      p.bytes[kind.name].push_back(static_cast<double>(b.bytes));
    }
  }
}

struct FirstScreen {
  std::vector<double> ms;
  std::vector<double> bytes;
};

// Start to the output settling, the session ended right after.
void MeasureFirstScreen(const Program& p, FirstScreen& out) {
  const auto t0 = Clock::now();
  VtSession s(p.exe, p.args, kvtest::VtOptions{43, 80});
  const VtSession::Burst b = s.SettleTimed(300, 10000);
  if (!p.ready(s)) {
    std::printf("%s: first screen not complete after the output settled\n", p.name.c_str());
    return;
  }
  out.ms.push_back(Ms(b.last - t0));
  out.bytes.push_back(static_cast<double>(b.bytes));
}

struct Options {
  int rounds = 5;
  int keys = 12;
  bool keyRounds = true;
  std::vector<std::string> otherEditors;
};

constexpr const char* kUsage =
    "usage: key_latency [--rounds=N] [--keys=N] [--quiet=MS] [--first-screen-only]\n"
    "                   [--editor=PATH]...\n"
    "Times each key of both programs in a pseudo-terminal of 80 x 43, beside a\n"
    "floor program and hexedit when it is installed, then the first screens and\n"
    "the idle CPU.\n"
    "  --rounds=N           rounds of keys and first screens (5)\n"
    "  --keys=N             keys a round (12)\n"
    "  --quiet=MS           the quiet spell that ends a key's output (ms)\n"
    "  --first-screen-only  only the first screens\n"
    "  --editor=PATH        another build of the editor for the first screens\n";

// The quiet spell goes to gQuietMs. --help, or a word it does not know,
// prints the usage and ends: a run takes minutes, so a typo must not start one.
Options ReadOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) {
      o.rounds = std::max(1, std::atoi(a.c_str() + 9));
    } else if (a.rfind("--keys=", 0) == 0) {
      o.keys = std::max(2, std::atoi(a.c_str() + 7));
    } else if (a.rfind("--quiet=", 0) == 0) {
      gQuietMs = std::max(5, std::atoi(a.c_str() + 8));
    } else if (a == "--first-screen-only") {
      o.keyRounds = false;
    } else if (a.rfind("--editor=", 0) == 0) {
      o.otherEditors.push_back(a.substr(9));
    } else {
      const bool help = a == "--help" || a == "-h";
      std::fputs(kUsage, help ? stdout : stderr);
      std::exit(help ? 0 : 2);
    }
  }
  return o;
}

// The file the programs open and its copies with the same bytes: one for
// hexedit, one for the editor with the inspector on, one for it with a
// selection.
struct Files {
  fs::path dir;
  fs::path file;
  fs::path peerFile;
  fs::path inspectFile;
  fs::path selectFile;
};

Files MakeFiles(const fs::path& dir) {
  Files f{dir, dir / "daten.bin", dir / "peer.bin", dir / "inspect.bin", dir / "select.bin"};
  WriteFile(f.file, 256 * 1024);
  fs::copy_file(f.file, f.peerFile);
  fs::copy_file(f.file, f.inspectFile);
  fs::copy_file(f.file, f.selectFile);
  return f;
}

KeyKind HexDigits() {
  KeyKind k{"hex digit", {}};
  for (char32_t c : U"0123456789abcdef") k.cycle.push_back(Char(c));
  k.cycle.pop_back();  // the string's terminating zero
  return k;
}

KeyKind Paging(VTermKey down, VTermKey up, const std::string& name, int n) {
  KeyKind k{name, {}};
  for (int i = 0; i < n; ++i) k.cycle.push_back(Key(down));
  for (int i = 0; i < n; ++i) k.cycle.push_back(Key(up));
  return k;
}

Program MakeProgram(std::string name, std::string exe, std::vector<std::string> args,
                    std::function<bool(const VtSession&)> ready, std::vector<KeyKind> kinds) {
  return Program{std::move(name),
                 std::move(exe),
                 std::move(args),
                 std::move(ready),
                 std::move(kinds),
                 nullptr,
                 {},
                 {},
                 {}};
}

bool EditorReady(const VtSession& s) {
  return s.RowText(43).find("Position:") != std::string::npos &&
         s.RowText(14).find(":0000 ") != std::string::npos;
}

Program Browser(int half) {
  KeyKind letters{"type-ahead letter", {}};
  KeyKind backspace{"Backspace", {}};
  for (char32_t c : std::u32string(U"bdmst")) letters.cycle.push_back(Char(c));
  backspace.cycle.push_back(Key(VTERM_KEY_BACKSPACE));
  return MakeProgram(
      "karvello", KARVELLO_EXE, {},
      [](const VtSession& s) { return s.RowText(8).find("F1 - Hilfe") != std::string::npos; },
      {Paging(VTERM_KEY_DOWN, VTERM_KEY_UP, "Down/Up", half),
       Paging(VTERM_KEY_PAGEDOWN, VTERM_KEY_PAGEUP, "PgDn/PgUp", half), letters, backspace});
}

// The floor first, the editor second, hexedit (when installed) last: the
// first screens and the ratios find them there.
std::vector<Program> KeyPrograms(const Files& f, const std::string& hexedit, int keys) {
  const int half = std::max(1, keys / 2);
  std::vector<Program> programs;
  programs.push_back(
      MakeProgram("floor", FLOOR_EXE, {},
                  [](const VtSession& s) { return s.RowText(43).find_first_not_of(' ') == 0; },
                  {KeyKind{"any key", {Key(VTERM_KEY_PAGEDOWN)}}}));
  programs.push_back(
      MakeProgram("vantrel", VANTREL_EXE, {f.file.string()}, EditorReady,
                  {Paging(VTERM_KEY_PAGEDOWN, VTERM_KEY_PAGEUP, "PgDn/PgUp", half), HexDigits()}));
  // The editor again with the inspector on (F7 after its first screen).
  programs.push_back(
      MakeProgram("vantrel+F7", VANTREL_EXE, {f.inspectFile.string()}, EditorReady,
                  {Paging(VTERM_KEY_PAGEDOWN, VTERM_KEY_PAGEUP, "PgDn/PgUp", half), HexDigits()}));
  // And with a selection: F9 sets the mark at offset 0, so every key below
  // grows or shrinks it.
  programs.push_back(
      MakeProgram("vantrel+F9", VANTREL_EXE, {f.selectFile.string()}, EditorReady,
                  {Paging(VTERM_KEY_PAGEDOWN, VTERM_KEY_PAGEUP, "PgDn/PgUp", half), HexDigits()}));
  programs.push_back(Browser(half));
  if (!hexedit.empty())
    programs.push_back(MakeProgram(
        "hexedit", hexedit, {f.peerFile.string()},
        [](const VtSession& s) { return s.RowText(1).find("00000000") != std::string::npos; },
        {Paging(VTERM_KEY_PAGEDOWN, VTERM_KEY_PAGEUP, "PgDn/PgUp", half), HexDigits()}));
  else
    std::printf("(hexedit not installed: the peer's figures are skipped)\n");
  return programs;
}

bool StartAll(std::vector<Program>& programs) {
  for (Program& p : programs) {
    if (!Start(p)) return false;
    if (p.name == "vantrel+F7" || p.name == "vantrel+F9") {
      p.session->Key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(p.name.back() - '0')));
      p.session->Settle(300);
    }
  }
  return true;
}

// Letters and Backspace take turns, so that the search field stays short.
void MeasureBrowser(Program& p, int keys) {
  Measure(p, p.kinds[0], keys);
  Measure(p, p.kinds[1], keys);
  for (int i = 0; i < keys / 2; ++i) {
    KeyKind letter{"type-ahead letter", {p.kinds[2].cycle[static_cast<std::size_t>(i) % 5]}};
    Measure(p, letter, 1);
    Measure(p, p.kinds[3], 1);
  }
}

void KeyRounds(std::vector<Program>& programs, int rounds, int keys) {
  for (int round = 0; round < rounds; ++round) {
    std::vector<Program*> order;
    for (Program& p : programs) order.push_back(&p);
    if (round % 2) std::reverse(order.begin(), order.end());
    for (Program* p : order) {
      if (p->name == "karvello")
        MeasureBrowser(*p, keys);
      else
        for (const KeyKind& k : p->kinds) Measure(*p, k, keys);
    }
  }
}

void PrintKeyFigures(std::vector<Program>& programs, int rounds) {
  const double floor = Median(programs[0].ms["any key"]);
  std::printf("\nKey to output settled (pty 80 x 43, %d rounds alternating, quiet spell %d ms):\n",
              rounds, gQuietMs);
  std::printf("  %-9s %-18s %6s %9s %9s %8s %7s\n", "program", "key", "keys", "median", "p90",
              "x floor", "bytes");
  for (Program& p : programs)
    for (const KeyKind& k : p.kinds) {
      const auto& v = p.ms[k.name];
      const int silent = p.silent[k.name];
      const std::string note =
          silent ? " (" + std::to_string(silent) + " keys drew nothing)" : std::string();
      std::printf("  %-9s %-18s %6zu %7.2f ms %6.2f ms %7.2f x %7.0f%s\n", p.name.c_str(),
                  k.name.c_str(), v.size(), Median(v), Percentile(v, 0.9), Median(v) / floor,
                  Median(p.bytes[k.name]), note.c_str());
    }

  const auto byName = [&](const std::string& name) -> Program& {
    return *std::find_if(programs.begin(), programs.end(),
                         [&](const Program& p) { return p.name == name; });
  };
  for (const auto& [other, what] :
       {std::pair{"vantrel+F7", "the inspector on"}, std::pair{"vantrel+F9", "a selection"}})
    for (const KeyKind& k : byName("vantrel").kinds)
      std::printf("  vantrel %s with %s: %.2f x the same key without\n", k.name.c_str(), what,
                  Median(byName(other).ms[k.name]) / Median(byName("vantrel").ms[k.name]));
}

// Idle: every program at once, five seconds without keys.
void PrintIdleCpu(std::vector<Program>& programs) {
  std::map<std::string, long> before;
  for (Program& p : programs) {
    p.session->Settle(200);
    before[p.name] = CpuTicks(p.session->Pid());
  }
  const auto idleEnd = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < idleEnd)
    for (Program& p : programs) p.session->Pump(20);
  std::printf("\nIdle CPU over 5 s (clock ticks of %ld per second, utime + stime):\n",
              sysconf(_SC_CLK_TCK));
  for (Program& p : programs)
    std::printf("  %-9s %ld ticks\n", p.name.c_str(), CpuTicks(p.session->Pid()) - before[p.name]);
}

void EndAll(std::vector<Program>& programs) {
  for (Program& p : programs) {
    if (p.name == "floor") p.session->Send("q");
    if (p.name.starts_with("vantrel") || p.name == "karvello") p.session->Key(VTERM_KEY_ESCAPE);
    p.session->WaitExit(2000);
    p.session.reset();
  }
}

Program StartOf(const Program& p) { return MakeProgram(p.name, p.exe, p.args, p.ready, {}); }

// The editor's own start, without the backup copy: read-only viewing.
Program Viewing(const Program& editor, const std::string& name, const std::string& exe,
                const fs::path& file) {
  Program p = StartOf(editor);
  p.name = name;
  p.exe = exe;
  p.args = {"-r", file.string()};
  p.ready = [](const VtSession& s) {
    return s.RowText(43).find("Nur lesen") != std::string::npos &&
           s.RowText(14).find(":0000 ") != std::string::npos;
  };
  return p;
}

// The editor as a user starts it, with its backup copy made first, hexedit
// second when installed (the ratios look for it there), the floor, then the
// read-only starts and the other builds.
std::vector<Program> FirstScreenPrograms(const std::vector<Program>& programs, bool hexedit,
                                         const fs::path& file,
                                         const std::vector<std::string>& otherEditors) {
  std::vector<Program> first;
  first.push_back(StartOf(programs[1]));
  if (hexedit) first.push_back(StartOf(programs.back()));
  first.push_back(StartOf(programs[0]));
  first.push_back(Viewing(programs[1], "vantrel -r", VANTREL_EXE, file));
  for (const std::string& exe : otherEditors) {
    first.push_back(StartOf(programs[1]));
    first.back().name = exe;
    first.back().exe = exe;
    first.push_back(Viewing(programs[1], exe + " -r", exe, file));
  }
  return first;
}

// First screens on the same file, in turns whose order alternates.
void PrintFirstScreens(const std::vector<Program>& first, int rounds, bool hexedit) {
  const auto floorAt = static_cast<std::size_t>(
      std::find_if(first.begin(), first.end(), [](const Program& p) { return p.name == "floor"; }) -
      first.begin());
  std::vector<FirstScreen> figures(first.size());
  for (int run = 0; run < 2 * rounds + 1; ++run)
    for (std::size_t i = 0; i < first.size(); ++i) {
      const std::size_t k = run % 2 ? first.size() - 1 - i : i;
      MeasureFirstScreen(first[k], figures[k]);
    }
  std::printf("\nFirst screen, start to output settled (%d runs each, 256 KiB file):\n",
              2 * rounds + 1);
  const double peerMs = hexedit ? Median(figures[1].ms) : 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const double ms = Median(figures[i].ms);
    std::printf("  %-19s median %5.2f ms, %6.0f bytes", first[i].name.c_str(), ms,
                Median(figures[i].bytes));
    if (peerMs > 0) std::printf(", %.2f x hexedit", ms / peerMs);
    if (first[i].name != "floor") std::printf(", %.2f x floor", ms / Median(figures[floorAt].ms));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ReadOptions(argc, argv);
  std::string tmpl = (fs::temp_directory_path() / "key-latency-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const Files files = MakeFiles(tmpl);
  const std::string hexedit = FindInPath("hexedit");
  std::vector<Program> programs = KeyPrograms(files, hexedit, o.keys);
  if (o.keyRounds) {
    if (!StartAll(programs)) return 1;
    KeyRounds(programs, o.rounds, o.keys);
    PrintKeyFigures(programs, o.rounds);
    PrintIdleCpu(programs);
    EndAll(programs);
  }
  PrintFirstScreens(FirstScreenPrograms(programs, !hexedit.empty(), files.file, o.otherEditors),
                    o.rounds, !hexedit.empty());
  fs::remove_all(files.dir);
  return 0;
}
