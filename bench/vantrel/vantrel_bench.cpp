// Benchmarks of the editor on a 1 MiB, a 1 GiB and a sparse 5 GiB file: the
// first screen, End/Home/PgDn at several offsets, resident memory of the real
// program, the bytes shown past 4 GiB, and the backup against cp; and the
// search through a 2 GiB file against grep.
// Then the start on disk images (256 KiB, 1 GiB dense, 1 GiB and 5 GiB sparse):
// the editor's first screen with its backup beside cp --sparse=auto, hexedit
// and the editor's own start.
// Then the scan for changes against the backup (F8) over 2 GiB against cmp.
// Usage: vantrel_bench [--dir=DIR] [--only=search|start|changes] [--rounds=N] [google benchmark
// flags] DIR (default /tmp) needs about 5 GiB free; the files are removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

#include "kvdata/images.hpp"
#include "textkit/cp437.hpp"
#include "textkit/headless.hpp"
#include "vantrel/diffscan.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/infile.hpp"
#include "vtsession.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kBig = 5 * kGiB + 12345;  // sparse, past 4 GiB

fs::path gDir;                           // the bench's own directory of files
fs::path gProg;                          // VANTREL.DAT for the in-process runs
std::map<std::string, fs::path> gFiles;  // "1MiB", "1GiB", "5GiB"

std::uint8_t ByteAt(std::int64_t offset) {  // the known contents of the dense files
  std::uint64_t x = static_cast<std::uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint8_t>(x >> 56);
}

void WriteDense(const fs::path& path, std::int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(4 * kMiB));
  for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(block.size())) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, 4 * kMiB));
    for (std::size_t i = 0; i < n; ++i) block[i] = ByteAt(at + static_cast<std::int64_t>(i));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
  }
  close(fd);
}

// Sparse: holes everywhere except known bytes just past 4 GiB and at the end.
void WriteSparse(const fs::path& path, std::int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ftruncate(fd, size) != 0) std::abort();
  for (const std::int64_t base : {std::int64_t{1} << 32, size - 64 * 1024}) {
    std::vector<std::uint8_t> b(64 * 1024);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = ByteAt(base + static_cast<std::int64_t>(i));
    if (pwrite(fd, b.data(), b.size(), base) != static_cast<ssize_t>(b.size())) std::abort();
  }
  close(fd);
}

std::uint8_t Expected(const std::string& name, std::int64_t offset) {
  if (name != "5GiB") return ByteAt(offset);
  const bool written =
      (offset >= (std::int64_t{1} << 32) && offset < (std::int64_t{1} << 32) + 65536) ||
      offset >= kBig - 65536;
  return written ? ByteAt(offset) : 0;
}

// An editor started in-process on a file; the backup is skipped by the
// free-space rule (no room given).
struct Session {
  explicit Session(const fs::path& file)
      : hc(textkit::MakeHeadless({file.string()}, 43)), ed(*hc.console, [] {
          vantrel::Settings s;
          s.progDir = gProg.string() + "/";
          s.freeSpace = 0;
          return s;
        }()) {
    vantrel::StartUp(ed);
    Draw();
  }
  // What a key-loop turn does around the key: apply, clamp, status line,
  // follow, and the next turn's drawing.
  void Turn(const textkit::Key& key) {
    vantrel::ApplyKey(ed, key);
    vantrel::DrawStatusLine(ed);
    vantrel::FollowCursor(ed);
    Draw();
  }
  void Draw() {
    auto& st = ed.state;
    if (st.repaintPending) {
      vantrel::DrawWindow(ed);
      st.repaintPending = false;
    }
    vantrel::DrawCursor(ed);
  }
  void JumpTo(std::int64_t offset) {
    ed.state.cursorOffset = offset;
    vantrel::FollowCursor(ed);
    Draw();
  }
  textkit::HeadlessConsole hc;
  vantrel::Editor ed;
};

void BM_FirstScreen(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    Session s(gFiles.at(name));
    benchmark::DoNotOptimize(s.hc.console->Model().At(0, 14, 13));
  }
}

// End then Home, starting from the given offset.
void BM_EndHome(benchmark::State& state, const std::string& name, double at) {
  Session s(gFiles.at(name));
  const auto size = static_cast<std::int64_t>(fs::file_size(gFiles.at(name)));
  s.JumpTo(static_cast<std::int64_t>(at * static_cast<double>(size - 1)));
  for (auto _ : state) {
    s.Turn(textkit::keys::kEnd);
    s.Turn(textkit::keys::kHome);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// PgDn from an offset on: every 36th one moves the buffer (write back, read).
void BM_PgDn(benchmark::State& state, const std::string& name, double at) {
  Session s(gFiles.at(name));
  const auto size = static_cast<std::int64_t>(fs::file_size(gFiles.at(name)));
  const auto start = static_cast<std::int64_t>(at * static_cast<double>(size - 1));
  s.JumpTo(start);
  std::int64_t count = 0;
  for (auto _ : state) {
    s.Turn(textkit::keys::kPgDn);
    if (++count % 2000 == 0) {
      state.PauseTiming();
      s.JumpTo(start);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

std::string Hex(std::uint8_t b) {
  char t[3];
  std::snprintf(t, sizeof t, "%02X", b);
  return t;
}

// The window's lines as shown against the offsets and bytes they must show.
int CheckWindow(const std::string& name, Session& s) {
  const auto& m = s.hc.console->Model();
  int wrong = 0;
  const auto& st = s.ed.state;
  for (int line = 0; line < 27; ++line) {
    const std::int64_t offset = st.windowTop + 16 * line;
    if (offset > st.lastOffset) break;
    const auto field = vantrel::LineOffsetText(offset, st.lastOffset);
    std::string shown;
    for (int c = field.column; c < field.column + static_cast<int>(field.text.size()); ++c)
      shown += static_cast<char>(m.At(0, line + 14, c).ch);
    std::string digits;
    for (char ch : shown)
      if (ch != ':') digits += ch;
    if (std::stoll(digits, nullptr, 16) != offset) ++wrong;
    for (int j = 0; j < 16 && offset + j <= st.lastOffset; ++j) {
      const int col = j < 8 ? 3 * j + 13 : 3 * j + 14;
      std::string pair{static_cast<char>(m.At(0, line + 14, col).ch),
                       static_cast<char>(m.At(0, line + 14, col + 1).ch)};
      if (pair != Hex(Expected(name, offset + j))) ++wrong;
    }
  }
  return wrong;
}

void ReportPast4GiB() {
  Session s(gFiles.at("5GiB"));
  int wrong = 0;
  int windows = 0;
  for (const std::int64_t at : {(std::int64_t{1} << 32) - 100, std::int64_t{1} << 32,
                                (std::int64_t{1} << 32) + 1000, kBig - 1}) {
    s.JumpTo(at);
    wrong += CheckWindow("5GiB", s);
    ++windows;
  }
  s.Turn(textkit::keys::kEnd);
  wrong += CheckWindow("5GiB", s);
  const auto& m = s.hc.console->Model();
  std::string status;
  for (int c = 1; c <= 80; ++c) status += static_cast<char>(m.At(0, 43, c).ch);
  std::printf("\nPast 4 GiB (5 GiB sparse file, %d windows): %d wrong offsets or bytes\n",
              windows + 1, wrong);
  std::printf("  status at the last byte: [%s]\n", status.c_str());
  std::string line;
  for (int c = 1; c <= 80; ++c) line += static_cast<char>(m.At(0, 40, c).ch);
  std::printf("  last window line:        [%s]\n",
              textkit::Cp437ToUtf8(line.substr(1, 78)).c_str());
}

// A figure of /proc/PID/status in KiB: the resident memory, or with "VmHWM:" its peak.
long RssKiB(pid_t pid, const std::string& field = "VmRSS:") {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == field) {
      long v = 0;
      in >> v;
      return v;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

// The editor's first screen is up: the status line and the first window line.
bool EditorScreenShown(const kvtest::VtSession& vt) {
  return vt.RowText(43).find("Position:") != std::string::npos &&
         vt.RowText(14).find(":0000 ") != std::string::npos;
}

// 200 of End, Home and PgDn, then End and a quiet screen: the resident memory
// after them.
long RssAfterPaging(kvtest::VtSession& vt) {
  for (int i = 0; i < 200; ++i) {
    vt.Key(i % 3 == 0 ? VTERM_KEY_END : i % 3 == 1 ? VTERM_KEY_HOME : VTERM_KEY_PAGEDOWN);
    vt.Pump(2);
  }
  vt.Key(VTERM_KEY_END);
  vt.WaitFor([&] { return vt.RowText(43).find("Position:") != std::string::npos; }, 2000);
  vt.Settle(100, 3000);
  return RssKiB(vt.Pid());
}

// The 5 GiB file's last line on the terminal against the bytes it must show;
// that line and the status line are printed as they came.
bool LastLineShownRight(const kvtest::VtSession& vt) {
  const std::int64_t lastLine = (kBig - 1) / 16 * 16;
  const std::string last = vt.RowText(40);
  std::string want = vantrel::LineOffsetText(lastLine, kBig - 1).text + " ";
  for (std::int64_t o = lastLine; o < kBig; ++o) {
    if (o - lastLine == 8) want += ' ';
    want += Hex(Expected("5GiB", o));
    want += ' ';
  }
  std::printf("  5GiB last line on the terminal: %s\n", last.c_str());
  std::printf("  5GiB status on the terminal:    %s\n", vt.RowText(43).c_str());
  return last.find(want) != std::string::npos;
}

// What 15 starts of the real program on one file show: the times to the
// first screen, and from the first start the memory and the last line.
struct RealStarts {
  std::vector<double> ms;
  long rssFirst = 0;
  long rssAfter = 0;
  bool shownRight = true;
};

RealStarts StartRepeatedly(const fs::path& exe, const std::string& name, const fs::path& bak) {
  RealStarts r;
  for (int run = 0; run < 15; ++run) {
    const auto t0 = Clock::now();
    kvtest::VtSession vt(exe.string(), {bak.string()}, kvtest::VtOptions{43, 80});
    // Pumped a millisecond at a time, for a fine reading of the moment.
    bool ok = false;
    while (!ok && Clock::now() - t0 < std::chrono::seconds(10)) {
      vt.Pump(1);
      ok = EditorScreenShown(vt);
    }
    const auto t1 = Clock::now();
    if (!ok) {
      std::printf("  %s: no first screen\n", name.c_str());
      break;
    }
    r.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (run == 0) {
      r.rssFirst = RssKiB(vt.Pid());
      r.rssAfter = RssAfterPaging(vt);
      if (name == "5GiB") r.shownRight = LastLineShownRight(vt);
    }
    vt.Key(VTERM_KEY_ESCAPE);
    vt.WaitExit(5000);
  }
  return r;
}

// The real program in a pseudo-terminal: time to the first screen, resident
// memory after paging about, the bytes shown past 4 GiB.
void ReportRealProgram() {
  const fs::path exe = VANTREL_EXE;
  if (!fs::exists(exe.parent_path() / "VANTREL.DAT")) {
    std::printf("\n(no VANTREL.DAT beside %s: real-program figures skipped)\n", exe.c_str());
    return;
  }
  std::printf(
      "\nReal program in a pty (43 x 80, libvterm), files named .BAK so that no backup is made:\n");
  for (const std::string name : {"1MiB", "1GiB", "5GiB"}) {
    const fs::path bak = gDir / (name + ".BAK");
    fs::create_hard_link(gFiles.at(name), bak);
    RealStarts r = StartRepeatedly(exe, name, bak);
    std::vector<double>& ms = r.ms;
    std::sort(ms.begin(), ms.end());
    if (!ms.empty())
      std::printf(
          "  %-5s first screen: median %.1f ms (min %.1f, max %.1f); RSS %ld KiB at the "
          "first screen, %ld KiB after 200 End/Home/PgDn%s\n",
          name.c_str(), ms[ms.size() / 2], ms.front(), ms.back(), r.rssFirst, r.rssAfter,
          name == "5GiB" ? (r.shownRight ? "; last line right" : "; LAST LINE WRONG") : "");
    fs::remove(bak);
  }
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// rounds runs of both, a first in the even rounds and b first in the odd ones.
void Alternate(int rounds, const std::function<void()>& a, const std::function<void()>& b) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2) {
      b();
      a();
    } else {
      a();
      b();
    }
  }
}

// One run of cp with the options, in seconds, started after the copy before
// is gone and the disk has caught up.
double CpSeconds(const fs::path& src, const fs::path& copy,
                 const std::vector<std::string>& options) {
  fs::remove(copy);
  sync();
  std::vector<std::string> words{"cp"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(src.string());
  words.push_back(copy.string());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return Seconds([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      execvp("cp", argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  });
}

void ReportBackupAgainstCp() {
  const fs::path src = gFiles.at("1GiB");
  const fs::path cpCopy = gDir / "cp-copy.bin";
  const fs::path backup = vantrel::BackupPath(src.string());
  std::vector<double> ours, theirs;
  const auto runCp = [&] { theirs.push_back(CpSeconds(src, cpCopy, {})); };
  const auto runOurs = [&] {
    fs::remove(backup);
    sync();
    ours.push_back(Seconds([&] {
      auto hc = textkit::MakeHeadless({}, 43);
      // Keys read during the copy find none (an ended script would answer
      // Escape and skip the backup).
      hc.device->idlePollsForSnap = std::numeric_limits<int>::max();
      hc.device->Snap();
      vantrel::Settings s;
      s.freeSpace = std::uint64_t{1} << 50;
      vantrel::Editor ed(*hc.console, s);
      vantrel::MakeBackup(ed, src.string());
    }));
  };
  // Alternating which goes first, each after the disk has caught up.
  Alternate(5, runCp, runOurs);
  const bool same =
      fs::file_size(backup) == fs::file_size(src) &&
      system(("cmp -s '" + src.string() + "' '" + backup.string() + "'").c_str()) == 0;
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  const double mib = static_cast<double>(kGiB) / static_cast<double>(kMiB);
  std::printf("\nBackup of the 1 GiB file, side by side with cp (5 runs each, alternating):\n");
  std::printf("  cp:     median %.3f s = %.0f MiB/s\n", theirs[2], mib / theirs[2]);
  std::printf("  backup: median %.3f s = %.0f MiB/s -> %.2f x the speed of cp; copy %s\n", ours[2],
              mib / ours[2], theirs[2] / ours[2], same ? "identical" : "DIFFERENT");
  fs::remove(cpCopy);
  fs::remove(backup);
}

// Time to a first screen of a program in a pseudo-terminal of 43 x 80, in ms
// (negative: none within 60 s); the program is then ended with quit. poke,
// when given, sees the screen after each read and may type.
double FirstScreenMs(const std::string& exe, const std::vector<std::string>& args,
                     const std::function<bool(const kvtest::VtSession&)>& shown,
                     const std::function<void(kvtest::VtSession&)>& quit,
                     const std::function<void(kvtest::VtSession&)>& poke = {}) {
  const auto t0 = Clock::now();
  kvtest::VtSession vt(exe, args, kvtest::VtOptions{43, 80});
  bool ok = false;
  while (!ok && Clock::now() - t0 < std::chrono::seconds(60)) {
    vt.Pump(1);
    ok = shown(vt);
    if (!ok && poke) poke(vt);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  quit(vt);
  if (!vt.WaitExit(10000)) vt.Signal(SIGKILL);
  return ok ? ms : -1;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

void QuitWithEscape(kvtest::VtSession& vt) { vt.Key(VTERM_KEY_ESCAPE); }

// A disk image of the start figures: dense with the known bytes, or one hole.
struct DiskImage {
  std::string name;
  std::int64_t size;
  bool dense;
};

void WriteImage(const fs::path& path, const DiskImage& image) {
  if (image.dense) {
    WriteDense(path, image.size);
    return;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, image.size) != 0) std::abort();
  close(fd);
}

// The editor's first screen with its backup, the backup before removed.
double StartWithBackupMs(const fs::path& exe, const fs::path& src, const fs::path& backup) {
  fs::remove(backup);
  sync();
  return FirstScreenMs(exe, {src.string()}, EditorScreenShown, QuitWithEscape);
}

// The editor's start without a copy: the notice that no backup is made
// waits for a key, typed at once.
double OwnStartMs(const fs::path& exe, const fs::path& noCopy) {
  bool typed = false;
  return FirstScreenMs(exe, {noCopy.string()}, EditorScreenShown, QuitWithEscape,
                       [&](kvtest::VtSession& vt) {
                         if (!typed && vt.RowText(12).find("kein Backup") != std::string::npos) {
                           vt.Char(U' ');
                           typed = true;
                         }
                       });
}

double HexeditMs(const std::string& hexedit, const fs::path& src) {
  return FirstScreenMs(
      hexedit, {src.string()},
      [](const kvtest::VtSession& vt) {
        return vt.RowText(1).find("00000000") != std::string::npos;
      },
      [](kvtest::VtSession& vt) { vt.Send("\x03"); });  // Ctrl+C: leave unsaved
}

// One line of the start figures: the medians in ms, the size of the backup
// on disk, the targets and whether the backup holds the image's bytes.
void PrintStartLine(const DiskImage& image, const fs::path& src, const fs::path& backup, double o,
                    double w, double c, double h) {
  struct stat st {};
  stat(backup.c_str(), &st);
  const bool same =
      fs::exists(backup) && fs::file_size(backup) == fs::file_size(src) &&
      system(("cmp -s '" + src.string() + "' '" + backup.string() + "'").c_str()) == 0;
  char targets[160];
  if (image.dense)
    std::snprintf(targets, sizeof targets, "copy at %.2f x cp's speed (>= 1.0)",
                  c / std::max(o - w, 0.001));
  else
    std::snprintf(targets, sizeof targets, "%.2f x (1.5 x cp + own start) (<= 1.0)",
                  o / (1.5 * c + w));
  std::printf(
      "  %-12s %7.1f ms %7.1f ms %7.1f ms %7.1f ms %6lld KiB  %s; own start %.2f x hexedit; "
      "backup %s\n",
      image.name.c_str(), o, w, c, h, static_cast<long long>(st.st_blocks) / 2, targets,
      h > 0 ? w / h : 0.0, same ? "cmp-equal" : "DIFFERENT");
}

// The four starts on one image in alternating rounds, and their line.
void StartOnImage(const fs::path& exe, const std::string& hexedit, const DiskImage& image,
                  int rounds) {
  const fs::path src = gDir / ("img-" + image.name + ".bin");
  WriteImage(src, image);
  const fs::path backup = vantrel::BackupPath(src.string());
  const fs::path noCopy = gDir / ("own-" + image.name + ".BAK");
  const fs::path cpCopy = gDir / ("cp-" + image.name + ".bin");
  fs::create_hard_link(src, noCopy);
  std::vector<double> ours, own, cp, peer;
  const std::vector<std::function<void()>> runs = {
      [&] { ours.push_back(StartWithBackupMs(exe, src, backup)); },
      [&] { cp.push_back(1000 * CpSeconds(src, cpCopy, {"--sparse=auto"})); },
      [&] { own.push_back(OwnStartMs(exe, noCopy)); },
      [&] {
        if (!hexedit.empty()) peer.push_back(HexeditMs(hexedit, src));
      }};
  // Each run starts on a quiet disk: what the one before wrote is on it.
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < runs.size(); ++i) {
      runs[round % 2 ? runs.size() - 1 - i : i]();
      sync();
    }
  PrintStartLine(image, src, backup, Median(ours), Median(own), Median(cp), Median(peer));
  for (const fs::path& p : {src, backup, noCopy, cpCopy}) fs::remove(p);
}

// The start a user feels on disk images: the editor's first screen with its
// backup, beside cp --sparse=auto of the same file, hexedit's first screen
// and the editor's own start without a copy (on a name ending in .BAK), in
// alternating rounds.
void ReportStartWithBackup(int rounds) {
  const fs::path exe = VANTREL_EXE;
  if (!fs::exists(exe.parent_path() / "VANTREL.DAT")) {
    std::printf("\n(no VANTREL.DAT beside %s: start figures skipped)\n", exe.c_str());
    return;
  }
  const std::string hexedit = fs::exists("/usr/bin/hexedit") ? "/usr/bin/hexedit" : "";
  const DiskImage images[] = {{"256KiB", 256 * 1024, true},
                              {"1GiB-dense", kGiB, true},
                              {"1GiB-sparse", kGiB, false},
                              {"5GiB-sparse", 5 * kGiB, false}};
  std::printf(
      "\nStart on disk images, real programs in a pty (43 x 80), %d alternating rounds, "
      "medians (page cache warm):\n",
      rounds);
  std::printf("  %-12s %10s %10s %10s %10s %10s  %s\n", "file", "vantrel", "own start", "cp",
              "hexedit", "backup", "targets");
  for (const DiskImage& image : images) StartOnImage(exe, hexedit, image, rounds);
}

long OwnRssKiB() { return RssKiB(getpid()); }

// One run of grep over the file; its count of matching lines.
std::string RunGrep(const fs::path& file, const std::string& pattern) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("LC_ALL", "C", 1);
    execlp("grep", "grep", "-c", "-F", "--", pattern.c_str(), file.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

constexpr std::int64_t kSearchSize = 2 * kGiB;

// Writes the pattern over the file's bytes from offset at (0-based).
void PutPattern(const fs::path& file, const std::string& pattern, std::int64_t at) {
  const int fd = open(file.c_str(), O_WRONLY);
  if (fd < 0 || pwrite(fd, pattern.data(), pattern.size(), at) != 8) std::abort();
  close(fd);
}

// A forward search from the start in chunks of the given size; rssDuring,
// when given, keeps the most resident memory seen once every 256 MiB.
std::int64_t SearchInChunks(vantrel::EditFile& ef, const std::string& pattern, std::size_t chunk,
                            std::vector<std::uint8_t>& scratch, long* rssDuring) {
  vantrel::InFileOptions opt;
  opt.chunk = chunk;
  opt.scratch = &scratch;
  if (rssDuring)
    opt.progress = [chunk, rssDuring](std::int64_t reached) {
      if ((reached & (256 * kMiB - 1)) < static_cast<std::int64_t>(chunk))
        *rssDuring = std::max(*rssDuring, OwnRssKiB());
      return true;
    };
  return vantrel::InFile(1, ef, pattern, opt);
}

// The editor's search beside grep -c -F on the same file and pattern,
// alternating which runs first; resident memory before and during the search.
void ReportForwardAgainstGrep(vantrel::EditFile& ef, std::vector<std::uint8_t>& scratch,
                              const fs::path& file, const std::string& pattern, std::int64_t at) {
  // Into the page cache, and the chunk's memory in use once.
  const std::int64_t warm = SearchInChunks(ef, pattern, vantrel::kSearchChunk, scratch, nullptr);
  const std::string grepCount = RunGrep(file, pattern);
  const long rssBefore = OwnRssKiB();
  long rssDuring = 0;
  std::vector<double> ours, theirs, small;
  bool right = warm == at + 1;
  const auto runOurs = [&] {
    std::int64_t hit = 0;
    ours.push_back(Seconds(
        [&] { hit = SearchInChunks(ef, pattern, vantrel::kSearchChunk, scratch, &rssDuring); }));
    right = right && hit == at + 1;
  };
  const auto runGrep = [&] { theirs.push_back(Seconds([&] { RunGrep(file, pattern); })); };
  Alternate(6, runGrep, runOurs);
  for (int round = 0; round < 3; ++round)
    small.push_back(Seconds([&] { SearchInChunks(ef, pattern, 8192, scratch, nullptr); }));
  const double mib = static_cast<double>(kSearchSize) / static_cast<double>(kMiB);
  std::printf(
      "\nSearch through a 2 GiB file in the page cache for 8 bytes %lld bytes before "
      "its end (6 rounds, alternating):\n",
      static_cast<long long>(kSearchSize - at));
  std::printf("  grep -c -F (LC_ALL=C): median %.3f s = %.0f MiB/s (count %s)\n", Median(theirs),
              mib / Median(theirs), grepCount.c_str());
  std::printf(
      "  InFile, %zu KiB chunks: median %.3f s = %.0f MiB/s -> %.2f x grep's throughput; "
      "hit %s\n",
      vantrel::kSearchChunk / 1024, Median(ours), mib / Median(ours), Median(theirs) / Median(ours),
      right ? "right" : "WRONG");
  std::printf("  InFile, 8 KiB chunks (3 rounds): median %.3f s -> %.2f x grep\n", Median(small),
              Median(theirs) / Median(small));
  std::printf("  resident memory: %ld KiB before, at most %ld KiB during the search (%+ld KiB)\n",
              rssBefore, rssDuring, rssDuring - rssBefore);
}

// Backward beside forward over the same span: a second copy of the pattern
// at early, forward from past it to the copy at at, backward from before
// that copy to the one at early.
void ReportBackwardAgainstForward(vantrel::EditFile& ef, std::vector<std::uint8_t>& scratch,
                                  const std::string& pattern, std::int64_t early, std::int64_t at) {
  std::vector<double> fwd, bwd;
  bool both = true;
  const auto runFwd = [&] {
    std::int64_t hit = 0;
    vantrel::InFileOptions opt;
    opt.scratch = &scratch;
    fwd.push_back(Seconds([&] { hit = vantrel::InFile(early + 2, ef, pattern, opt); }));
    both = both && hit == at + 1;
  };
  const auto runBwd = [&] {
    std::int64_t hit = 0;
    vantrel::InFileOptions opt;
    opt.scratch = &scratch;
    bwd.push_back(Seconds([&] { hit = vantrel::InFileBackward(at, ef, pattern, opt); }));
    both = both && hit == early + 1;
  };
  Alternate(6, runFwd, runBwd);
  const double mib = static_cast<double>(kSearchSize) / static_cast<double>(kMiB);
  std::printf(
      "  backward (Shift+F3) over the same span: median %.3f s = %.0f MiB/s; forward %.3f s "
      "-> backward at %.2f x forward's throughput; hits %s\n",
      Median(bwd), mib / Median(bwd), Median(fwd), Median(fwd) / Median(bwd),
      both ? "right" : "WRONG");
}

// A 2 GiB file in the page cache with the pattern near its end, searched
// forward against grep, then backward against forward.
void ReportSearchAgainstGrep() {
  const fs::path file = gDir / "search2GiB.bin";
  WriteDense(file, kSearchSize);
  const std::string pattern = "VanTrel!";
  const std::int64_t at = kSearchSize - 1000;  // 0-based
  PutPattern(file, pattern, at);
  vantrel::EditFile ef;
  ef.Open(file.string());
  std::vector<std::uint8_t> scratch;  // kept between searches, as the editor keeps it
  ReportForwardAgainstGrep(ef, scratch, file, pattern, at);
  const std::int64_t early = 1000;
  PutPattern(file, pattern, early);
  ReportBackwardAgainstForward(ef, scratch, pattern, early, at);
  ef.Close();
  fs::remove(file);
}

// One run of cmp over the two files (to their first difference), in seconds.
double CmpSeconds(const fs::path& a, const fs::path& b) {
  return Seconds([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execlp("cmp", "cmp", "--", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) std::abort();  // 1: they differ
  });
}

// The editor's scan from offset 0; rssDuring keeps the most resident memory
// seen once every 256 MiB.
std::int64_t ScanForChange(vantrel::EditFile& ef, int backup, std::vector<std::uint8_t>& scratch,
                           long* rssDuring) {
  vantrel::DiffScan scan;
  scan.file = &ef;
  scan.backup = backup;
  scan.scratch = &scratch;
  scan.progress = [rssDuring](std::int64_t reached) {
    if (rssDuring && (reached & (256 * kMiB - 1)) < static_cast<std::int64_t>(vantrel::kDiffChunk))
      *rssDuring = std::max(*rssDuring, OwnRssKiB());
    return true;
  };
  return vantrel::NextDifference(scan, 0);
}

// The real program on the file: a byte typed at its end, Home, then F8 over
// the whole file to it. The time from F8 to the cursor on it, and the peak
// resident memory of the run.
void ReportChangesInTheRealProgram(const fs::path& file) {
  const fs::path exe = VANTREL_EXE;
  if (!fs::exists(exe.parent_path() / "VANTREL.DAT")) return;
  kvtest::VtSession vt(exe.string(), {file.string()}, kvtest::VtOptions{43, 80});
  if (!vt.WaitFor([&] { return EditorScreenShown(vt); }, 120000)) {
    std::printf("  real program: no first screen\n");
    return;
  }
  vt.Key(VTERM_KEY_END);
  vt.Settle(100, 3000);
  const char digit = Hex(ByteAt(kSearchSize - 1))[0] == 'A' ? 'B' : 'A';
  vt.Char(static_cast<char32_t>(digit));
  vt.Settle(100, 3000);  // a key typed ahead of the next is dropped
  vt.Key(VTERM_KEY_HOME);
  if (!vt.WaitFor([&] { return vt.RowText(43).find("($0000)") != std::string::npos; }, 5000))
    std::printf("  real program: Home did not arrive\n");
  const auto t0 = Clock::now();
  vt.Key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(8)));
  const bool there =
      vt.WaitFor([&] { return vt.RowText(43).find("($7FFF)") != std::string::npos; }, 60000);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  const long rss = RssKiB(vt.Pid());
  const long peak = RssKiB(vt.Pid(), "VmHWM:");
  std::printf(
      "  real program, F8 from offset 0 to a byte typed at the end: %.3f s = %.0f MiB/s%s; "
      "resident %ld KiB after, peak %ld KiB for the whole run\n",
      s, static_cast<double>(kSearchSize) / static_cast<double>(kMiB) / s,
      there ? "" : " (NOT THERE)", rss, peak);
  vt.Key(VTERM_KEY_ESCAPE);
  vt.WaitExit(10000);
}

// The scan for changes (F8) over a 2 GiB file and its backup, both in the
// page cache, one byte changed 1000 bytes before the end: the editor's scan
// beside cmp, alternating which runs first; resident memory before and
// during; then the real program.
void ReportChangesAgainstCmp() {
  const fs::path file = gDir / "changes2GiB.bin";
  const fs::path backup = gDir / "changes2GiB.BAK";
  WriteDense(file, kSearchSize);
  WriteDense(backup, kSearchSize);
  const std::int64_t at = kSearchSize - 1000;
  PutPattern(file, "VanTrel!", at);
  std::int64_t want = at;  // the first byte of the pattern that differs
  while (static_cast<std::uint8_t>("VanTrel!"[want - at]) == ByteAt(want)) ++want;
  vantrel::EditFile ef;
  ef.Open(file.string());
  const int bak = open(backup.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<std::uint8_t> scratch;
  bool right = ScanForChange(ef, bak, scratch, nullptr) == want;  // warms both files
  CmpSeconds(file, backup);
  const long rssBefore = OwnRssKiB();
  long rssDuring = 0;
  std::vector<double> ours, theirs;
  Alternate(
      6, [&] { theirs.push_back(CmpSeconds(file, backup)); },
      [&] {
        std::int64_t hit = 0;
        ours.push_back(Seconds([&] { hit = ScanForChange(ef, bak, scratch, &rssDuring); }));
        right = right && hit == want;
      });
  const double mib = static_cast<double>(kSearchSize) / static_cast<double>(kMiB);
  std::printf(
      "\nChanges against the backup (F8) over a 2 GiB file and its backup in the page cache, "
      "the first difference %lld bytes before the end (6 rounds, alternating):\n",
      static_cast<long long>(kSearchSize - want));
  std::printf("  cmp: median %.3f s = %.0f MiB/s\n", Median(theirs), mib / Median(theirs));
  std::printf(
      "  NextDifference, %zu KiB chunks: median %.3f s = %.0f MiB/s -> %.2f x cmp's speed; "
      "hit %s\n",
      vantrel::kDiffChunk / 1024, Median(ours), mib / Median(ours), Median(theirs) / Median(ours),
      right ? "right" : "WRONG");
  std::printf("  resident memory: %ld KiB before, at most %ld KiB during the scan (%+ld KiB)\n",
              rssBefore, rssDuring, rssDuring - rssBefore);
  close(bak);
  ef.Close();
  fs::remove(backup);  // the real program makes its own
  ReportChangesInTheRealProgram(file);
  fs::remove(file);
  fs::remove(backup);
}

// Every in-process benchmark: the first screen, End/Home and PgDn from
// several offsets, on each file.
void RegisterEditorBenchmarks() {
  for (const std::string name : {"1MiB", "1GiB", "5GiB"}) {
    benchmark::RegisterBenchmark(("FirstScreen/" + name).c_str(), BM_FirstScreen, name)
        ->Unit(benchmark::kMicrosecond);
    for (const double at : {0.0, 0.5, 0.999})
      benchmark::RegisterBenchmark(
          ("EndHome/" + name + "/from" + std::to_string(at).substr(0, 5)).c_str(), BM_EndHome, name,
          at)
          ->Unit(benchmark::kMicrosecond);
    for (const double at : {0.0, 0.5, 0.9})
      benchmark::RegisterBenchmark(
          ("PgDn/" + name + "/from" + std::to_string(at).substr(0, 5)).c_str(), BM_PgDn, name, at)
          ->Unit(benchmark::kMicrosecond);
  }
}

// The bench's directory below base, with the program data for the
// in-process runs; false when it cannot be made.
bool MakeBenchDirectory(const std::string& base) {
  std::string tmpl = base + "/vantrel-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) return false;
  gDir = tmpl;
  gProg = gDir / "prog";
  fs::create_directory(gProg);
  kvdata::WriteFileAtomically((gProg / "VANTREL.DAT").string(),
                              kvdata::BuildResourceFile(kvdata::MinimalResourceSources()));
  return true;
}

void WriteEditorFiles() {
  gFiles = {
      {"1MiB", gDir / "f1MiB.bin"}, {"1GiB", gDir / "f1GiB.bin"}, {"5GiB", gDir / "f5GiB.bin"}};
  WriteDense(gFiles["1MiB"], kMiB);
  WriteDense(gFiles["1GiB"], kGiB);
  WriteSparse(gFiles["5GiB"], kBig);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = "/tmp";
  std::vector<char*> rest{argv[0]};
  bool searchOnly = false;
  bool startOnly = false;
  bool changesOnly = false;
  int startRounds = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0)
      base = a.substr(6);
    else if (a == "--only=search")
      searchOnly = true;
    else if (a == "--only=start")
      startOnly = true;
    else if (a == "--only=changes")
      changesOnly = true;
    else if (a.rfind("--rounds=", 0) == 0)
      startRounds = std::max(1, std::stoi(a.substr(9)));
    else
      rest.push_back(argv[i]);
  }
  if (!MakeBenchDirectory(base)) return 1;
  if (searchOnly || startOnly || changesOnly) {
    if (searchOnly) ReportSearchAgainstGrep();
    if (startOnly) ReportStartWithBackup(startRounds);
    if (changesOnly) ReportChangesAgainstCmp();
    fs::remove_all(gDir);
    return 0;
  }
  WriteEditorFiles();
  RegisterEditorBenchmarks();
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  ReportPast4GiB();
  ReportRealProgram();
  ReportBackupAgainstCp();
  ReportStartWithBackup(startRounds);
  ReportSearchAgainstGrep();
  ReportChangesAgainstCmp();
  fs::remove_all(gDir);
  return 0;
}
