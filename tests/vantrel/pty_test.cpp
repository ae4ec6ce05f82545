// The real editor in a pseudo-terminal read by libvterm: what the terminal
// itself is told about the cursor, which a tmux pane does not report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "vtsession.hpp"

namespace {

namespace fs = std::filesystem;
using kvtest::VtSession;

const VTermKey kF2 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(2));

// The editor beside a fixture VANTREL.DAT, on a 43-row xterm.
struct Editor {
  Editor() {
    fs::copy_file(VANTREL_EXE, dir / "vantrel");
    vtest::WriteResourceFile(dir.Path());
    kvtest::WriteBytes(dir / "data.bin", vtest::Pattern(2000));
    Start();
  }
  // The editor on a file of its directory, not started yet.
  explicit Editor(const std::string& file) : name(file) {
    fs::copy_file(VANTREL_EXE, dir / "vantrel");
    vtest::WriteResourceFile(dir.Path());
  }
  void Start() {
    vt = std::make_unique<VtSession>(dir / "vantrel", std::vector<std::string>{dir / name},
                                     kvtest::VtOptions{43, 80, "xterm-256color"});
  }
  bool Shows(const std::string& text) {
    return vt->WaitFor([&] { return OnView(text); });
  }
  bool OnView(const std::string& text) const {
    for (int r = 1; r <= vt->Rows(); ++r)
      if (vt->RowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The key, then the cursor style its frame sends (-1: none came).
  int StyleAfter(VTermKey key) {
    const std::size_t from = vt->Output().size();
    vt->Key(key);
    vt->WaitFor([&] { return kvtest::LastCursorStyle(vt->Output().substr(from)) != -1; });
    vt->Settle(50);
    return kvtest::LastCursorStyle(vt->Output().substr(from));
  }
  // A key that moves the text cursor (type, a character): once it has moved,
  // the cursor style sent since (-1: none).
  int StyleAfterMove(const std::function<void()>& type) {
    const std::size_t from = vt->Output().size();
    const auto cursor = vt->Cursor();
    type();
    vt->WaitFor([&] { return vt->Cursor() != cursor; });
    vt->Settle(50);
    return kvtest::LastCursorStyle(vt->Output().substr(from));
  }

  kvtest::ScratchDir dir;
  std::string name = "data.bin";
  std::unique_ptr<VtSession> vt;
};

// Overwrite is the editor's first mode in a field: a steady underline under
// the character typed over; Insert makes it a steady block and back. The hex
// window and the shell after the end have the terminal's own cursor.
TEST(Pty, SearchFieldCursorIsAnUnderlineForOverwriteAndABlockForInsert) {
  Editor e;
  ASSERT_TRUE(e.Shows("Position:     0"));
  e.vt->Settle(100);
  EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), -1) << "the hex window got a style";

  EXPECT_EQ(e.StyleAfter(kF2), 4);
  ASSERT_TRUE(e.Shows(" HEX-Nummer:"));
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(e.vt->CursorBlinks());
  EXPECT_TRUE(e.vt->CursorVisible());

  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_FALSE(e.vt->CursorBlinks());
  // Typing and moving keep the shape and send no style again.
  EXPECT_EQ(e.StyleAfterMove([&] { e.vt->Char(U'7'); }), -1);
  for (const VTermKey key : {VTERM_KEY_LEFT, VTERM_KEY_RIGHT, VTERM_KEY_HOME})
    EXPECT_EQ(e.StyleAfterMove([&] { e.vt->Key(key); }), -1) << key;
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 4);
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);

  // Escape closes the dialog: the hex window's cursor is the terminal's own.
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_ESCAPE), 0);
  ASSERT_TRUE(e.Shows("Position:     0"));
  // The dialog again: its field starts in overwrite once more.
  EXPECT_EQ(e.StyleAfter(kF2), 4);
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e.vt->WaitFor([&] { return !e.OnView(" HEX-Nummer:"); }));
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(e.vt->WaitExit(), 0);
  EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), 0);
  EXPECT_FALSE(e.vt->AltScreen());
}

// A termination signal while the block is on in the field: the editor ends
// and the shell gets the terminal's own cursor style.
TEST(Pty, TheTerminalsOwnCursorComesBackWhenASignalEndsTheEditorInAField) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Editor e;
    ASSERT_TRUE(e.Shows("Position:     0"));
    e.vt->Key(kF2);
    ASSERT_TRUE(e.Shows(" HEX-Nummer:"));
    EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
    e.vt->Signal(sig);
    ASSERT_TRUE(e.vt->WaitExit().has_value());
    EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), 0);
    EXPECT_FALSE(e.vt->AltScreen());
  }
}

// A file of 256 MiB, written to the disk and out of the page cache before
// each run, so that its backup copy runs about a second.
struct ColdFile {
  explicit ColdFile(const std::string& where) : path(where) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto block = vtest::Pattern(1 << 20, 5);
    for (int i = 0; i < 256; ++i)
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) ok = false;
    ok = ok && fsync(fd) == 0;
    close(fd);
    Settle();
  }
  void Settle() {
    struct stat st {};
    stat(path.c_str(), &st);
    mtime = st.st_mtim;
  }
  void DropCache() const {
    const int fd = open(path.c_str(), O_RDONLY);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  // Bytes and modification time as written.
  bool Untouched() const {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size != 256 << 20) return false;
    if (st.st_mtim.tv_sec != mtime.tv_sec || st.st_mtim.tv_nsec != mtime.tv_nsec) return false;
    const auto block = vtest::Pattern(1 << 20, 5);
    std::vector<std::uint8_t> got(block.size());
    const int fd = open(path.c_str(), O_RDONLY);
    bool same = true;
    for (int i = 0; same && i < 256; ++i)
      same = read(fd, got.data(), got.size()) == static_cast<ssize_t>(got.size()) && got == block;
    close(fd);
    return same;
  }
  std::string path;
  bool ok = true;
  timespec mtime{};
};

// Where the file system clones, the copy takes no time and there is nothing
// to stop.
bool CopiesTakeTime(const std::string& dir) {
  kvtest::WriteBytes(dir + "/clone-probe", {1});
  const int a = open((dir + "/clone-probe").c_str(), O_RDONLY);
  const int b = open((dir + "/clone-probe2").c_str(), O_WRONLY | O_CREAT, 0600);
  const bool clones = ioctl(b, FICLONE, a) == 0;
  close(a);
  close(b);
  fs::remove(dir + "/clone-probe");
  fs::remove(dir + "/clone-probe2");
  return !clones;
}

// Escape during the copy: no backup, the message held on view, then the
// editor on the file. Each termination signal during the copy: the program
// ends within 0.2 s, no part of a backup is left, the file is untouched and
// the terminal is the shell's again.
TEST(Pty, EscapeOrASignalDuringTheBackupCopyStopsIt) {
  Editor e("disk.img");
  if (!CopiesTakeTime(e.dir.Path())) GTEST_SKIP() << "the file system clones: no copy to stop";
  ColdFile file(e.dir / "disk.img");
  ASSERT_TRUE(file.ok);
  const auto before = kvtest::NamesIn(e.dir.Path());

  file.DropCache();
  e.Start();
  ASSERT_TRUE(e.Shows("Esc: ohne Backup weiter"));
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e.Shows("Backup abgebrochen: kein Backup angelegt"));
  e.vt->Pump(300);  // held on view, the editor not yet there
  EXPECT_TRUE(e.OnView("Backup abgebrochen: kein Backup angelegt"));
  EXPECT_FALSE(e.OnView("Position:"));
  ASSERT_TRUE(e.Shows("Position:     0"));
  EXPECT_EQ(kvtest::NamesIn(e.dir.Path()), before);
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(e.vt->WaitExit(), 0);
  file.Settle();  // the editor's own end may have written its buffer back

  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    file.DropCache();
    e.Start();
    ASSERT_TRUE(e.Shows("Esc: ohne Backup weiter"));
    const auto sent = std::chrono::steady_clock::now();
    e.vt->Signal(sig);
    const std::optional<int> code = e.vt->WaitExit(200);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(code.has_value()) << "still running after " << ms << " ms";
    EXPECT_LT(ms, 200.0);
    EXPECT_LT(*code, 128) << "killed by the signal, not ended by the program";
    EXPECT_EQ(kvtest::NamesIn(e.dir.Path()), before);
    EXPECT_TRUE(file.Untouched());
    EXPECT_FALSE(e.vt->AltScreen());
    EXPECT_TRUE(e.vt->CursorVisible());
    const termios now = e.vt->Modes();
    const termios was = e.vt->InitialModes();
    EXPECT_EQ(now.c_lflag, was.c_lflag);
    EXPECT_EQ(now.c_iflag, was.c_iflag);
  }
}

}  // namespace

namespace {

// The editor on a file of dir, started in its own pseudo-terminal.
std::unique_ptr<VtSession> StartOn(const kvtest::ScratchDir& dir, const std::string& name) {
  return std::make_unique<VtSession>(dir / "vantrel", std::vector<std::string>{dir / name},
                                     kvtest::VtOptions{43, 80, "xterm-256color"});
}

bool OnScreen(const VtSession& vt, const std::string& text) {
  for (int r = 1; r <= vt.Rows(); ++r)
    if (vt.RowText(r).find(text) != std::string::npos) return true;
  return false;
}

// Keys that arrive in one read, as over a slow link or from a terminal
// without bracketed paste, each type their digit.
TEST(Pty, KeysInOneReadTypeEveryDigit) {
  Editor e;
  ASSERT_TRUE(e.Shows("Position:     0"));
  e.vt->Send("AA5");
  auto want = vtest::Pattern(2000);
  want[0] = 0xAA;
  want[1] = static_cast<std::uint8_t>(0x50 | (want[1] & 0x0F));
  char pairs[8];
  std::snprintf(pairs, sizeof pairs, "AA %02X", want[1]);
  ASSERT_TRUE(e.vt->WaitFor([&] { return OnScreen(*e.vt, pairs); }));
  ASSERT_TRUE(e.Shows("Position:     1 ($0001)"));
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(e.vt->WaitExit(), 0);
  EXPECT_EQ(kvtest::ReadBytes(e.dir / "data.bin"), want);
}

// Two real editors: the second one's backup step leaves the first one's
// file (x.BAK, which gets no backup of its own) and the first one's backup
// (TEST.BAK of TEST.DAT, when the second edits TEST.TXT) alone, says why,
// and both edit their files.
TEST(Pty, ASecondEditorsBackupLeavesTheFirstOnesFilesAlone) {
  struct Case {
    const char* first;
    const char* second;
    const char* shared;  // the name both would use
  };
  const Case cases[] = {
      {"x.BAK", "x.bin", "x.BAK"},
      {"TEST.DAT", "TEST.TXT", "TEST.BAK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    Editor e("unused");
    kvtest::WriteBytes(e.dir / c.first, vtest::Pattern(3000, 1));
    kvtest::WriteBytes(e.dir / c.second, vtest::Pattern(3000, 2));
    auto a = StartOn(e.dir, c.first);
    ASSERT_TRUE(a->WaitFor([&] { return OnScreen(*a, "Position:     0"); }));
    const auto shared = kvtest::ReadBytes(e.dir / c.shared);
    auto b = StartOn(e.dir, c.second);
    ASSERT_TRUE(b->WaitFor([&] { return OnScreen(*b, "ist gesperrt,"); }));
    EXPECT_TRUE(OnScreen(*b, "ein anderes Programm (etwa Vantrel) hat es offen"));
    ASSERT_TRUE(b->WaitFor([&] { return OnScreen(*b, "Position:     0"); }));
    EXPECT_EQ(kvtest::ReadBytes(e.dir / c.shared), shared);
    a->Send("11");
    ASSERT_TRUE(a->WaitFor([&] { return OnScreen(*a, "Position:     1"); }));
    b->Send("22");
    ASSERT_TRUE(b->WaitFor([&] { return OnScreen(*b, "Position:     1"); }));
    a->Key(VTERM_KEY_ESCAPE);
    b->Key(VTERM_KEY_ESCAPE);
    ASSERT_EQ(a->WaitExit(), 0);
    ASSERT_EQ(b->WaitExit(), 0);
    EXPECT_EQ(kvtest::ReadBytes(e.dir / c.first).at(0), 0x11);
    EXPECT_EQ(kvtest::ReadBytes(e.dir / c.second).at(0), 0x22);
  }
}

// An older backup survives a copy skipped with Escape or ended by any
// signal, SIGKILL included, and nothing else is left in the directory.
TEST(Pty, TheOldBackupSurvivesASkippedOrKilledCopy) {
  Editor e("disk.img");
  if (!CopiesTakeTime(e.dir.Path())) GTEST_SKIP() << "the file system clones: no copy to stop";
  ColdFile file(e.dir / "disk.img");
  ASSERT_TRUE(file.ok);
  const auto old = vtest::Pattern(4321, 7);
  kvtest::WriteBytes(e.dir / "disk.BAK", old);
  const auto before = kvtest::NamesIn(e.dir.Path());

  file.DropCache();
  e.Start();
  ASSERT_TRUE(e.Shows("Esc: ohne Backup weiter"));
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e.Shows("Backup abgebrochen: das alte Backup bleibt"));
  ASSERT_TRUE(e.Shows("Position:     0"));
  EXPECT_EQ(kvtest::ReadBytes(e.dir / "disk.BAK"), old);
  EXPECT_EQ(kvtest::NamesIn(e.dir.Path()), before);
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(e.vt->WaitExit(), 0);

  for (const int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig);
    file.DropCache();
    e.Start();
    ASSERT_TRUE(e.Shows("Esc: ohne Backup weiter"));
    e.vt->Signal(sig);
    ASSERT_TRUE(e.vt->WaitExit(2000).has_value());
    EXPECT_EQ(kvtest::ReadBytes(e.dir / "disk.BAK"), old);
    EXPECT_EQ(kvtest::NamesIn(e.dir.Path()), before);
  }
}

}  // namespace
