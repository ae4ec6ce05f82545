// Choosing the file: the command-line candidate, the full path, the backup
// name, the backup box with its messages, and the copy.
#include "vantrel/fileselect.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "vantrel/backup.hpp"

namespace {

using namespace textkit::literals;

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using textkit::Key;

// The directories need not exist: the result comes from the two strings alone. An absolute name
// ignores cwd, "." and empty components drop out, and ".." removes the component before it, so
// "../data/x.bin" in /work/sub loses "sub" and becomes /work/data/x.bin.
TEST(FullPath, CompletedAgainstTheCurrentDirectoryFromTheText) {
  struct Case {
    std::string cwd, name, full;
  };
  const Case cases[] = {
      {"/work/sub", "x.bin", "/work/sub/x.bin"},
      {"/work/sub", "../data/x.bin", "/work/data/x.bin"},
      {"/work/sub", "/x.bin", "/x.bin"},
      {"/work/sub", "./a/./b", "/work/sub/a/b"},
      {"/work/sub", "a//b", "/work/sub/a/b"},
      {"/work/sub", "../../x", "/x"},
      {"/work/sub", "/a/../b", "/b"},
      {"/", "x", "/x"},
      {"/", "./x", "/x"},
      {"/work", "Mixed/Case.Dat", "/work/Mixed/Case.Dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::FullPath(c.name, c.cwd), c.full) << c.name;
  // No limit on the depth.
  std::string deep;
  // Builds /d0/d1/.../d39, forty components with nothing to simplify, so the expected path is
  // plain concatenation.
  for (int i = 0; i < 40; ++i) deep += "/d" + std::to_string(i);
  EXPECT_EQ(vantrel::FullPath("f", deep), deep + "/f");
}

TEST(FullPath, ClimbingAboveTheRootIsError253) {
  // In /work the first ".." of "../../x" removes "work" and the second finds nothing left to
  // remove. "/../x" is absolute, so the depth of cwd cannot help it.
  for (const auto& [cwd, name] :
       {std::pair{"/", "../x"}, std::pair{"/work", "../../x"}, std::pair{"/work", "/../x"}}) {
    try {
      vantrel::FullPath(name, cwd);
      // Reached only when FullPath returns instead of throwing.
      ADD_FAILURE() << name;
    } catch (const textkit::Failure& f) {
      EXPECT_EQ(f.code, 253);
    }
  }
}

// Only a dot in the last component counts, so /a.b/FILE gains .BAK instead of being cut at "a".
// The last dot decides (x.tar.gz gives x.tar.BAK), and a dot that starts the name is no extension.
// T.BAK maps to itself, the case in which a backup would land on the edited file.
TEST(BackupPath, ExtensionReplacedByBak) {
  struct Case {
    std::string full, backup;
  };
  const Case cases[] = {
      {"/work/TEST.DAT", "/work/TEST.BAK"},
      {"/work/README", "/work/README.BAK"},
      {"/a.b/FILE", "/a.b/FILE.BAK"},
      {"/w/x.tar.gz", "/w/x.tar.BAK"},
      {"/w/T.BAK", "/w/T.BAK"},
      {"/w/file.", "/w/file..BAK"},  // the last character is never looked at
      {"/w/.bashrc", "/w/.bashrc.BAK"},
      {"/w/.conf.d", "/w/.conf.BAK"},
      {"/w/data.bin", "/w/data.BAK"},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::BackupPath(c.full), c.backup) << c.full;
}

TEST(BackupMessage, SizesInKBytesAndTheNoSpaceText) {
  struct Case {
    std::uint64_t size, free;
    std::string text;
  };
  const Case cases[] = {
      {0, 5000, std::string("   ... 0 KBytes benötigt,  4 KBytes frei"_cp)},
      {1023, 1023, std::string("   ... 0 KBytes benötigt,  0 KBytes frei"_cp)},  // equal is enough
      {20000, 1u << 30, std::string("   ... 19 KBytes benötigt,  1048576 KBytes frei"_cp)},
      {1024, 1023, std::string(vantrel::kNoSpaceMessage)},
      // Figures that would run over the box's edge move to a larger unit.
      {std::uint64_t{1} << 30, std::uint64_t{500} << 30,
       std::string("   ... 1024 MBytes benötigt,  512000 MBytes frei"_cp)},
      {std::uint64_t{1} << 40, std::uint64_t{1} << 62,
       std::string("   ... 1024 GBytes benötigt,  4294967296 GBytes frei"_cp)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::BackupMessage(c.size, c.free), c.text) << c.size;
    EXPECT_LE(vantrel::BackupMessage(c.size, c.free).size(), 53u);
  }
}

TEST(CopyFileBlocks, ByteForByteFromTheCurrentPositions) {
  kvtest::ScratchDir dir;
  for (const std::size_t size : {0u, 1u, 9999u, 10000u, 20000u, 20001u, (3u << 20) + 7}) {
    for (const bool plain : {false, true}) {
      const auto bytes = vtest::Pattern(size, static_cast<std::uint32_t>(size));
      kvtest::WriteBytes(dir / "src", bytes);
      const int src = open((dir / "src").c_str(), O_RDONLY);
      const int dst = open((dir / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(src, 0);
      ASSERT_GE(dst, 0);
      if (plain)
        vantrel::CopyFileBlocksPlain(src, dst, static_cast<std::int64_t>(size));
      else
        vantrel::CopyFileBlocks(src, dst, static_cast<std::int64_t>(size));
      close(src);
      close(dst);
      EXPECT_EQ(kvtest::ReadBytes(dir / "dst"), bytes) << size << (plain ? " plain" : "");
    }
  }
  // A source that ends early is a failure, not a short copy passed as whole.
  kvtest::WriteBytes(dir / "src", vtest::Pattern(100));
  const int src = open((dir / "src").c_str(), O_RDONLY);
  const int dst = open((dir / "dst").c_str(), O_WRONLY | O_TRUNC);
  EXPECT_THROW(vantrel::CopyFileBlocks(src, dst, 200), textkit::Failure);
  close(src);
  close(dst);
}

// Arguments with a leading "@" standing for the fixture directory.
std::vector<std::string> InDir(std::vector<std::string> args, const std::string& dir) {
  // Only the "@" is cut off and the slash after it stays, so "@/README" becomes the directory
  // followed by "/README".
  for (auto& a : args)
    if (!a.empty() && a[0] == '@') a = dir + a.substr(1);
  return args;
}

// A start in a directory holding TEST.DAT, README and a subdirectory sub.
struct ChoiceRun {
  explicit ChoiceRun(std::vector<std::string> args) : session(InDir(std::move(args), dir.Path())) {
    kvtest::WriteBytes(dir / "TEST.DAT", vtest::Pattern(3000));
    kvtest::WriteBytes(dir / "README", vtest::Pattern(10));
    fs::create_directory(dir / "sub");
    kvtest::WriteBytes(dir / "sub/inner.bin", {1, 2});
    session.settings.afterFileChoice = [this](const std::string& p) {
      chosen = p;
      box = session.Con().Model();
    };
  }
  int Run() {
    kvtest::ChangeDir cd(dir.Path());
    session.Dev().Snap();
    return session.Run();
  }
  bool RequesterShown() const {
    const auto& snaps = session.hc.device->snapshots;
    return !snaps.empty() && kvtest::Cells(snaps[0], 3, 29, 22) == "Bitte das File wählen!"_cp;
  }
  std::string BoxRow(int row) const { return RowOf(box, row); }
  std::string BoxRowNow(int row) { return RowOf(session.Con().Model(), row); }
  static std::string RowOf(const textkit::ScreenModel& m, int row) {
    std::string out;
    for (int c = 10; c <= 68; ++c) out += static_cast<char>(m.At(0, row, c).ch);
    return out;
  }
  kvtest::ScratchDir dir;
  vtest::Session session;
  std::string chosen;
  textkit::ScreenModel box;  // the screen when the choice was made
};

// A missing name, a wildcard, a directory or "..." as the argument leads to the requester, not to
// an error. Arguments after the first are ignored. No keys are scripted, so where the requester
// shows, nothing gets chosen and r.chosen stays empty.
TEST(SelectEditFile, CommandLineCasesAndTheRequester) {
  struct Case {
    std::vector<std::string> args;
    std::string chosen;  // relative to the directory; "" = the requester shows
  };
  const Case cases[] = {
      {{}, ""},
      {{"NOFILE.TXT"}, ""},
      {{"*.DAT"}, ""},
      {{"TEST.?AT"}, ""},
      {{"sub"}, ""},
      {{"..."}, ""},
      {{"test.dat"}, ""},  // names keep their case: this is another file
      {{"TEST.DAT"}, "TEST.DAT"},
      {{"TEST.DAT", "OTHER"}, "TEST.DAT"},
      {{"sub/../TEST.DAT"}, "TEST.DAT"},
      {{"./sub/inner.bin"}, "sub/inner.bin"},
      {{"@/README"}, "README"},
      {{"@/sub/../sub/./inner.bin"}, "sub/inner.bin"},
  };
  for (const auto& c : cases) {
    ChoiceRun r(c.args);
    EXPECT_EQ(r.Run(), 0);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.RequesterShown(), c.chosen.empty()) << what;
    EXPECT_EQ(r.chosen, c.chosen.empty() ? "" : r.dir / c.chosen) << what;
  }
}

TEST(SelectEditFile, RelativeNameAboveTheRootEndsWithTheFileMessage) {
  vtest::Session s({"../../../../../../../../../../../../../../../../../../../../etc/hostname"});
  kvtest::ChangeDir cd("/tmp");
  if (!fs::exists("/etc/hostname")) GTEST_SKIP();
  EXPECT_EQ(s.Run(), 16);
  EXPECT_NE(s.Dev().plainOutput.find("Fehler beim Dateizugriff!"), std::string::npos);
}

TEST(SelectEditFile, SelectionScreenLayout) {
  ChoiceRun r({});
  ASSERT_EQ(r.Run(), 0);
  const auto& snap = r.session.Dev().snapshots.at(0);
  EXPECT_EQ(kvtest::Cells(snap, 1, 1, 80),
            " Vantrel V8.21" + std::string(53, ' ') + "Fileauswahl! ");
  EXPECT_EQ(snap.model.At(0, 1, 1).attr, 0x70);
  EXPECT_EQ(snap.model.At(0, 3, 29).attr, 0x0F);
  EXPECT_EQ(kvtest::Cells(snap, 5, 28, 24), "\xDA" + std::string(22, '\xC4') + "\xBF");
  EXPECT_EQ(kvtest::Cells(snap, 21, 28, 24), "\xC0" + std::string(22, '\xC4') + "\xD9");
  EXPECT_EQ(snap.model.At(0, 5, 28).attr, 0x19);
  // The list: ".", "..", sub, then the files; the bar on the first.
  EXPECT_EQ(kvtest::Cells(snap, 6, 30, 20), ".              <DIR>");
  EXPECT_EQ(snap.model.At(0, 6, 30).attr, 0x3F);
  EXPECT_EQ(kvtest::Cells(snap, 8, 30, 20), "sub            <DIR>");
  EXPECT_EQ(snap.model.At(0, 8, 30).attr, 0x1F);
  EXPECT_EQ(kvtest::Cells(snap, 9, 30, 20), "README              ");
  EXPECT_EQ(kvtest::Cells(snap, 10, 30, 20), "TEST.DAT            ");
  EXPECT_EQ(kvtest::Cells(snap, 11, 30, 20), std::string(20, ' '));
  EXPECT_EQ(snap.model.At(0, 6, 29).attr, 0x19);  // one blank column inside the frame
}

TEST(SelectEditFile, ChosenInTheRequesterAndEdited) {
  ChoiceRun r({});
  // The list is ".", "..", sub, README, TEST.DAT, so four steps down from the first entry reach
  // TEST.DAT.
  r.session.Dev().Keys({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(r.chosen, r.dir / "TEST.DAT");
  EXPECT_TRUE(fs::exists(r.dir / "TEST.BAK"));
}

TEST(Backup, BoxMessagesAndTheCopy) {
  ChoiceRun r({"TEST.DAT"});
  kvtest::WriteBytes(r.dir / "TEST.BAK", {9, 9, 9});  // an older backup
  r.session.settings.freeSpace = 123456789;
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(r.BoxRow(10), "\xC9" + std::string(57, '\xCD') + "\xBB");
  EXPECT_EQ(r.BoxRow(11), "\xBA  Creating Backup..." + std::string(37, ' ') + "\xBA");
  const std::string msg("   ... 2 KBytes benötigt,  120563 KBytes frei"_cp);
  EXPECT_EQ(r.BoxRow(12), "\xBA    " + msg + std::string(53 - msg.size(), ' ') + "\xBA");
  EXPECT_EQ(r.BoxRow(13), "\xC8" + std::string(57, '\xCD') + "\xBC");
  EXPECT_EQ(r.box.At(0, 12, 40).attr, 0x2F);
  EXPECT_EQ(kvtest::ReadBytes(r.dir / "TEST.BAK"), vtest::Pattern(3000));
}

TEST(Backup, CasesOfNamesAndSpace) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> free;
    bool olderBackup;
    std::string message;  // row 12 from column 15
    bool backupExpected;  // a copy of the file under the backup name afterwards
  };
  const Case cases[] = {
      {"no room: no new backup, the older one kept", "TEST.DAT", vtest::Pattern(3000), 2999, true,
       std::string(vantrel::kNoSpaceMessage), false},
      {"room equal to the size", "TEST.DAT", vtest::Pattern(3000), 3000, false,
       std::string("   ... 2 KBytes benötigt,  2 KBytes frei"_cp), true},
      {"no extension", "README", vtest::Pattern(10), std::nullopt, true, "   ... 0 KBytes", true},
      {"empty file",
       "EMPTY.X",
       {},
       1u << 20,
       false,
       std::string("   ... 0 KBytes benötigt,  1024 KBytes frei"_cp),
       true},
  };
  for (const auto& c : cases) {
    ChoiceRun r({c.file});
    kvtest::WriteBytes(r.dir / c.file, c.bytes);
    const std::string backup = vantrel::BackupPath(r.dir / c.file);
    if (c.olderBackup) kvtest::WriteBytes(backup, {7, 7});
    r.session.settings.freeSpace = c.free;
    ASSERT_EQ(r.Run(), 0) << c.what;
    std::string row;
    for (int col = 15; col < 15 + static_cast<int>(c.message.size()); ++col)
      row += static_cast<char>(r.box.At(0, 12, col).ch);
    EXPECT_EQ(row, c.message) << c.what;
    EXPECT_EQ(fs::exists(backup), c.backupExpected || c.olderBackup) << c.what;
    if (c.backupExpected) {
      EXPECT_EQ(kvtest::ReadBytes(backup), c.bytes) << c.what;
    } else if (c.olderBackup) {
      EXPECT_EQ(kvtest::ReadBytes(backup), (std::vector<std::uint8_t>{7, 7})) << c.what;
    }
    EXPECT_EQ(kvtest::ReadBytes(r.dir / c.file), c.bytes) << c.what;
  }
}

TEST(Backup, NeverDeletesTheEditedFile) {
  struct Case {
    const char* what;
    std::string arg;
  };
  const Case cases[] = {
      {"the file is a backup already", "OLD.BAK"},
      {"the name is a link to its own backup name", "LINKED.DAT"},
  };
  for (const auto& c : cases) {
    ChoiceRun r({c.arg});
    kvtest::WriteBytes(r.dir / "OLD.BAK", vtest::Pattern(500));
    kvtest::WriteBytes(r.dir / "LINKED.BAK", vtest::Pattern(500));
    fs::create_symlink("LINKED.BAK", r.dir / "LINKED.DAT");
    r.session.Dev().Keys({textkit::keys::Char('4'), textkit::keys::Char('2')});
    ASSERT_EQ(r.Run(), 0) << c.what;
    std::string row;
    const std::string msg(vantrel::kSelfBackupMessage);
    for (int col = 15; col < 15 + static_cast<int>(msg.size()); ++col)
      row += static_cast<char>(r.box.At(0, 12, col).ch);
    EXPECT_EQ(row, msg) << c.what;
    auto want = vtest::Pattern(500);
    want[0] = 0x42;
    EXPECT_EQ(kvtest::ReadBytes(r.dir / c.arg), want) << c.what;
  }
}

TEST(Backup, ALinkAtTheBackupNameIsReplacedNotFollowed) {
  ChoiceRun r({"TEST.DAT"});
  fs::create_symlink(r.dir / "elsewhere", r.dir / "TEST.BAK");
  ASSERT_EQ(r.Run(), 0);
  EXPECT_FALSE(fs::exists(r.dir / "elsewhere"));
  EXPECT_FALSE(fs::is_symlink(r.dir / "TEST.BAK"));
  EXPECT_EQ(kvtest::ReadBytes(r.dir / "TEST.BAK"), vtest::Pattern(3000));
}

TEST(Backup, FreeSpaceIsTheFileSystemsOwnFigure) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "f", {1});
  const std::uint64_t free = vantrel::FreeSpace(dir / "f");
  const auto info = fs::space(dir.Path());
  // Both read the same file system; allow for other writers in between.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(info.available), 64.0 * 1024 * 1024);
}

// A file of a given layout: pieces of data at offsets, holes between them
// and up to the length.
struct Piece {
  std::int64_t at;
  std::size_t size;
};
// Returns void because the ASSERT macros need that; a failed one leaves this helper but not the
// calling test.
void WriteLayout(const std::string& path, std::int64_t length, const std::vector<Piece>& data) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Setting the length first gives a file that is one hole, where the file system supports holes.
  // The writes below then fill in only the pieces, and the rest reads as zeros.
  ASSERT_EQ(ftruncate(fd, length), 0);
  for (const Piece& p : data) {
    // The second argument follows the offset, so a piece at 0 equals Pattern(size, 0), which the
    // long-copy test relies on when it checks BIG.DAT.
    const auto bytes = vtest::Pattern(p.size, static_cast<std::uint32_t>(p.at));
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), p.at), static_cast<ssize_t>(bytes.size()));
  }
  close(fd);
}

// The data of a file, as the kernel reports it: [from, to) ranges.
std::vector<std::pair<off_t, off_t>> DataRanges(int fd, off_t length) {
  std::vector<std::pair<off_t, off_t>> out;
  for (off_t at = 0; at < length;) {
    const off_t from = lseek(fd, at, SEEK_DATA);
    if (from < 0) break;
    const off_t to = std::min(lseek(fd, from, SEEK_HOLE), length);
    out.emplace_back(from, to);
    at = to;
  }
  return out;
}

// cmp, for files of a few hundred MiB; for larger ones the ranges that hold
// data in either file are compared byte for byte and the rest, holes in
// both, reads as zeros in both.
bool SameBytes(const std::string& a, const std::string& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  const auto length = static_cast<off_t>(fs::file_size(a));
  if (length <= 256 * (off_t{1} << 20))
    return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
  const int fa = open(a.c_str(), O_RDONLY);
  const int fb = open(b.c_str(), O_RDONLY);
  auto ranges = DataRanges(fa, length);
  const auto more = DataRanges(fb, length);
  // The ranges of both files are needed: data present only in the copy, where the original has a
  // hole, would otherwise go unnoticed. Overlapping ranges are merely compared twice.
  ranges.insert(ranges.end(), more.begin(), more.end());
  bool same = true;
  std::vector<char> x(1 << 20), y(1 << 20);
  for (const auto& [from, to] : ranges)
    for (off_t at = from; same && at < to;) {
      const auto n = static_cast<std::size_t>(std::min<off_t>(to - at, 1 << 20));
      same = pread(fa, x.data(), n, at) == static_cast<ssize_t>(n) &&
             pread(fb, y.data(), n, at) == static_cast<ssize_t>(n) &&
             std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin());
      at += static_cast<off_t>(n);
    }
  close(fa);
  close(fb);
  return same;
}

// The word struct is required in the return type because the function stat hides the type of the
// same name.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// MakeBackup on its own, on a headless console.
struct BackupRun {
  BackupRun() {
    settings.freeSpace = std::uint64_t{1} << 50;
    settings.backupNoticeHold = std::chrono::milliseconds(0);
    // No key comes during the copy, however long a loaded machine takes.
    hc.device->quietAfterScript = true;
  }
  vantrel::BackupResult Run(const std::string& path) {
    vantrel::Editor ed(*hc.console, settings);
    return vantrel::MakeBackup(ed, path);
  }
  std::string BoxRow(int row) const {
    std::string out;
    for (int c = 10; c <= 68; ++c) out += static_cast<char>(hc.console->Model().At(0, row, c).ch);
    return out;
  }
  textkit::HeadlessConsole hc = textkit::MakeHeadless({}, 43);
  vantrel::Settings settings;
};

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

TEST(Backup, KeepsTheHolesTheBytesAndTheLength) {
  struct Case {
    const char* what;
    std::int64_t length;
    std::vector<Piece> data;
  };
  const Case cases[] = {
      {"dense", 3 * kMiB + 5, {{0, 3 * kMiB + 5}}},
      {"a hole at the start", 8 * kMiB, {{6 * kMiB, 2 * kMiB}}},
      {"a hole in the middle", 9 * kMiB + 1, {{0, 4096}, {8 * kMiB, kMiB + 1}}},
      {"a hole at the end", 64 * kMiB, {{0, 100}, {kMiB, 5000}}},
      {"nothing but a hole", std::int64_t{1} << 34, {}},
      {"data past 4 GiB", (std::int64_t{1} << 32) + 70000, {{std::int64_t{1} << 32, 70000}}},
      {"empty", 0, {}},
  };
  for (const Case& c : cases) {
    kvtest::ScratchDir dir;
    const std::string file = dir / "image.img";
    WriteLayout(file, c.length, c.data);
    BackupRun run;
    const vantrel::BackupResult r = run.Run(file);
    const std::string backup = dir / "image.BAK";
    ASSERT_TRUE(fs::exists(backup)) << c.what;
    EXPECT_NE(r.way, vantrel::CopyWay::kNone) << c.what;
    EXPECT_EQ(fs::file_size(backup), static_cast<std::uintmax_t>(c.length)) << c.what;
    EXPECT_TRUE(SameBytes(file, backup)) << c.what;
    // At most one block more than the original takes.
    EXPECT_LE(StatOf(backup).st_blocks, StatOf(file).st_blocks + StatOf(file).st_blksize / 512)
        << c.what;
    if (r.way != vantrel::CopyWay::kClone) {
      std::uint64_t data = 0;
      for (const Piece& p : c.data) data += p.size;
      // Counted over the data (whole blocks of it), not the length.
      EXPECT_GE(r.copied, data) << c.what;
      EXPECT_LE(r.copied, data + c.data.size() * 2 * 4096) << c.what;
    }
  }
}

TEST(Backup, RoomIsCountedOverTheDataNotTheLength) {
  kvtest::ScratchDir dir;
  const std::string file = dir / "disk.img";
  WriteLayout(file, std::int64_t{1} << 36, {{kMiB, 4096}});  // 64 GiB, 4 KiB of data
  BackupRun run;
  run.settings.freeSpace = std::uint64_t{1} << 20;
  const vantrel::BackupResult r = run.Run(file);
  ASSERT_TRUE(fs::exists(dir / "disk.BAK"));
  const std::string need("   ... 4 KBytes benötigt,  1024 KBytes frei"_cp);
  if (r.way != vantrel::CopyWay::kClone) {
    EXPECT_EQ(run.BoxRow(12).substr(5, need.size()), need);
  }
  // A dense file still needs its whole length.
  WriteLayout(dir / "dense.bin", 3 * kMiB, {{0, 3 * kMiB}});
  BackupRun small;
  small.settings.freeSpace = 3 * kMiB - 1;
  if (small.Run(dir / "dense.bin").way == vantrel::CopyWay::kClone) return;
  EXPECT_FALSE(fs::exists(dir / "dense.BAK"));
  EXPECT_EQ(small.BoxRow(12).substr(5, std::string(vantrel::kNoSpaceMessage).size()),
            vantrel::kNoSpaceMessage);
}

// The title line and bottom edge of the box at each piece of a slow copy,
// and Escape during it.
TEST(Backup, ALongCopyShowsItsProgressAndEscapeSkipsIt) {
  ChoiceRun r({"BIG.DAT"});
  WriteLayout(r.dir / "BIG.DAT", 32 * kMiB, {{0, 32 * kMiB}});
  vantrel::Settings& s = r.session.settings;
  s.copyProgressAfter = std::chrono::milliseconds(0);
  s.backupNoticeHold = std::chrono::hours(1);
  std::vector<std::string> titles;
  std::vector<std::uint64_t> copied;
  s.afterCopyPiece = [&](std::uint64_t n) {
    copied.push_back(n);
    titles.push_back(r.BoxRowNow(11));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  // A snapshot once the copy has looked at the keys a few times; then Escape
  // stops it, "1" ends the held notice (else it would be typed into the
  // file), and the editor shows the file.
  r.session.Dev().Snap();
  r.session.Dev().Keys({keys::kEscape, keys::Char('1')});
  r.session.Dev().Snap();
  ASSERT_EQ(r.Run(), 0);
  ASSERT_EQ(r.session.Dev().snapshots.size(), 3u);
  EXPECT_LT(copied.back(), static_cast<std::uint64_t>(32 * kMiB)) << "the copy ran to its end";
  // Before the first piece no time is told: there is no speed to tell it by.
  EXPECT_EQ(titles.at(0), "\xBA  Creating Backup..." + std::string(37, ' ') + "\xBA");
  // During the copy: per cent of the bytes copied, the rate, the time left,
  // and the key that skips it.
  const std::string t = r.session.Row(0, 11).substr(9, 59);
  const auto at = t.find("... ");
  const int percent = std::stoi(t.substr(at + 4));
  EXPECT_TRUE(std::any_of(copied.begin(), copied.end(), [&](std::uint64_t n) {
    return n * 100 / (32 * kMiB) == static_cast<std::uint64_t>(percent);
  })) << t;
  EXPECT_NE(t.find(" %  "), std::string::npos) << t;
  EXPECT_NE(t.find("Bytes/s  noch "), std::string::npos) << t;
  EXPECT_EQ(kvtest::Cells(r.session.Dev().snapshots[0], 13, 10, 29),
            "\xC8\xCD\xCD Esc: ohne Backup weiter \xCD");

  // No backup, nothing left of it, the message held, the file unchanged and open.
  EXPECT_FALSE(fs::exists(r.dir / "BIG.BAK"));
  for (const auto& e : fs::directory_iterator(r.dir.Path()))
    EXPECT_TRUE(e.path().filename() == "BIG.DAT" || e.path().filename() == "TEST.DAT" ||
                e.path().filename() == "README" || e.path().filename() == "sub")
        << e.path();
  EXPECT_EQ(r.BoxRow(12).substr(5, std::string(vantrel::kCopyStoppedMessage).size()),
            vantrel::kCopyStoppedMessage);
  EXPECT_EQ(r.BoxRow(13), "\xC8" + std::string(57, '\xCD') + "\xBC");
  EXPECT_EQ(r.chosen, r.dir / "BIG.DAT");
  EXPECT_NE(r.session.Row(1, 43).find("Position:"), std::string::npos);
  const auto want = vtest::Pattern(32 * kMiB, 0);
  EXPECT_EQ(kvtest::ReadBytes(r.dir / "BIG.DAT"), want);
}

TEST(Backup, ProgressTextsFromTheSpeedSoFar) {
  struct Case {
    std::uint64_t copied, total;
    double seconds;
    std::string text;
  };
  const Case cases[] = {
      {0, 100, 0.0, " 0 %"},
      {50 * kMiB, 100 * kMiB, 0.5, " 50 %  100 MBytes/s  noch 1 s"},
      {1, 3, 1.0, " 33 %  1 Bytes/s  noch 2 s"},
      {std::uint64_t{1} << 30, std::uint64_t{1} << 40, 1.0, " 0 %  1024 MBytes/s  noch 18 min"},
      {std::uint64_t{3} << 40, std::uint64_t{3} << 40, 0.25, " 100 %  12 TBytes/s"},
      {0, 0, 0.0, " 100 %"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vantrel::CopyProgressText(c.copied, c.total, c.seconds), c.text) << c.text;
    EXPECT_LE(vantrel::CopyProgressText(c.copied, c.total, c.seconds).size(), 37u);
  }
}

// Shared extents where the test's file system has them (TMPDIR may name one).
TEST(Backup, ACloneWhereTheFileSystemHasOne) {
  kvtest::ScratchDir dir;
  {
    WriteLayout(dir / "a", 4096, {{0, 4096}});
    const int a = open((dir / "a").c_str(), O_RDONLY);
    const int b = open((dir / "b").c_str(), O_WRONLY | O_CREAT, 0600);
    const bool clones = vantrel::CloneFile(a, b);
    close(a);
    close(b);
    if (!clones) {
      struct statfs sf {};
      statfs(dir.Path().c_str(), &sf);
      GTEST_SKIP() << "no clones on the file system of " << dir.Path() << " (type 0x" << std::hex
                   << sf.f_type << "); set TMPDIR to a btrfs or XFS directory to run this";
    }
  }
  const std::string file = dir / "disk.img";
  WriteLayout(file, 64 * kMiB, {{0, 16 * kMiB}, {40 * kMiB, kMiB}});
  BackupRun run;
  run.settings.freeSpace = 0;  // a clone takes no room
  const vantrel::BackupResult r = run.Run(file);
  EXPECT_EQ(r.way, vantrel::CopyWay::kClone);
  EXPECT_EQ(r.copied, 0u);
  EXPECT_TRUE(SameBytes(file, dir / "disk.BAK"));
  EXPECT_EQ(run.BoxRow(12).substr(5, 20), "   ... 0 KBytes benö"_cp);
  // The backup's first extent is shared with the file.
  const int fd = open((dir / "disk.BAK").c_str(), O_RDONLY);
  alignas(fiemap) unsigned char space[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
  auto* map = reinterpret_cast<fiemap*>(space);
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = 1;
  ASSERT_EQ(ioctl(fd, FS_IOC_FIEMAP, map), 0);
  close(fd);
  ASSERT_EQ(map->fm_mapped_extents, 1u);
  EXPECT_TRUE(map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
}

TEST(Backup, ANoSpaceNoticeIsHeldUntilAKey) {
  // Without room for a backup the message stays until a key (or the pause
  // ends); that key is not handed to the editor.
  ChoiceRun held({"TEST.DAT"});
  held.session.settings.freeSpace = 10;
  held.session.settings.backupNoticeHold = std::chrono::hours(1);
  held.session.Dev().Keys({keys::Char('1')});
  ASSERT_EQ(held.Run(), 0);
  const std::string noSpace(vantrel::kNoSpaceMessage);
  EXPECT_EQ(held.BoxRow(12).substr(5, noSpace.size()), noSpace);
  EXPECT_EQ(kvtest::ReadBytes(held.dir / "TEST.DAT"), vtest::Pattern(3000));
}

}  // namespace

namespace {

std::string BoxText(const textkit::ScreenModel& m, int row, std::size_t n) {
  std::string out;
  for (int c = 15; c < 15 + static_cast<int>(n); ++c) out += static_cast<char>(m.At(0, row, c).ch);
  return out;
}

// The backup never costs another file: a file at the backup name that a
// program holds locked (another editor's file, another editor's backup, a
// flock) or a directory there is left alone with a note, and editing goes
// on without a backup.
TEST(Backup, NeverCostsAnotherFile) {
  struct Case {
    const char* what;
    std::function<std::function<void()>(const std::string& dir)> hold;  // gives the release
    std::string line1, line2;
  };
  const std::string locked1 = "   ...kein Backup: TEST.BAK ist gesperrt,";
  const std::string locked2 = "   ein anderes Programm (etwa Vantrel) hat es offen";
  const Case cases[] = {
      {"another editor edits TEST.BAK",
       [](const std::string& dir) {
         auto other = std::make_shared<vantrel::EditFile>();
         EXPECT_EQ(other->OpenForEditing(dir + "/TEST.BAK"), vantrel::WriteAccess::kGranted);
         return [other] { other->Close(); };
       },
       locked1, locked2},
      {"TEST.BAK is the backup of TEST.TXT, open in another editor",
       [](const std::string& dir) {
         kvtest::WriteBytes(dir + "/TEST.TXT", vtest::Pattern(77, 3));
         fs::remove(dir + "/TEST.BAK");
         auto hc = std::make_shared<textkit::HeadlessConsole>(textkit::MakeHeadless({}, 43));
         vantrel::Settings s;
         s.freeSpace = std::uint64_t{1} << 40;
         s.backupNoticeHold = std::chrono::milliseconds(0);
         auto other = std::make_shared<vantrel::Editor>(*hc->console, s);
         vantrel::MakeBackup(*other, dir + "/TEST.TXT");
         EXPECT_EQ(kvtest::ReadBytes(dir + "/TEST.BAK"), vtest::Pattern(77, 3));
         return [hc, other] {};
       },
       locked1, locked2},
      {"a flock(2) on TEST.BAK",
       [](const std::string& dir) {
         const int fd = open((dir + "/TEST.BAK").c_str(), O_RDONLY);
         EXPECT_EQ(flock(fd, LOCK_SH), 0);
         return [fd] { close(fd); };
       },
       locked1, locked2},
      {"a directory at TEST.BAK",
       [](const std::string& dir) {
         fs::remove(dir + "/TEST.BAK");
         fs::create_directory(dir + "/TEST.BAK");
         return [] {};
       },
       "   ...kein Backup: an der Stelle von TEST.BAK", "   steht ein Ordner, keine Datei"},
  };
  for (const Case& c : cases) {
    ChoiceRun r({"TEST.DAT"});
    kvtest::WriteBytes(r.dir / "TEST.BAK", vtest::Pattern(99, 9));
    const auto release = c.hold(r.dir.Path());
    const auto before = fs::is_directory(r.dir / "TEST.BAK")
                            ? std::vector<std::uint8_t>{}
                            : kvtest::ReadBytes(r.dir / "TEST.BAK");
    r.session.Dev().Keys({textkit::keys::Char('4'), textkit::keys::Char('2')});
    ASSERT_EQ(r.Run(), 0) << c.what;
    EXPECT_EQ(BoxText(r.box, 12, c.line1.size()), c.line1) << c.what;
    EXPECT_EQ(BoxText(r.box, 13, c.line2.size()), c.line2) << c.what;
    if (!before.empty()) {
      EXPECT_EQ(kvtest::ReadBytes(r.dir / "TEST.BAK"), before) << c.what;
    } else {
      EXPECT_TRUE(fs::is_directory(r.dir / "TEST.BAK")) << c.what;
    }
    auto want = vtest::Pattern(3000);
    want[0] = 0x42;
    EXPECT_EQ(kvtest::ReadBytes(r.dir / "TEST.DAT"), want) << c.what;
    release();
  }
  // Once nothing holds it, the name takes a new backup again.
  ChoiceRun r({"TEST.DAT"});
  kvtest::WriteBytes(r.dir / "TEST.BAK", vtest::Pattern(99, 9));
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(kvtest::ReadBytes(r.dir / "TEST.BAK"), vtest::Pattern(3000));
}

// An older backup is as it was after a copy skipped with Escape or cut off
// by SIGKILL, and nothing else is left in the directory; a whole copy
// replaces it.
TEST(Backup, TheOldBackupStaysUntilTheNewOneIsWhole) {
  kvtest::ScratchDir dir;
  const std::string file = dir / "BIG.DAT";
  WriteLayout(file, 32 * kMiB, {{0, 32 * kMiB}});
  const auto old = vtest::Pattern(1234, 5);
  kvtest::WriteBytes(dir / "BIG.BAK", old);
  const auto names = kvtest::NamesIn(dir.Path());
  const auto slowly = [](std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };

  {
    BackupRun run;
    run.settings.cloneBackup = false;
    run.settings.afterCopyPiece = slowly;
    run.hc.device->quietAfterScript = false;  // the script's end is Escape
    const vantrel::BackupResult r = run.Run(file);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(run.BoxRow(12).substr(5, std::string(vantrel::kCopyStoppedOldKeptMessage).size()),
              vantrel::kCopyStoppedOldKeptMessage);
    EXPECT_EQ(kvtest::ReadBytes(dir / "BIG.BAK"), old);
    EXPECT_EQ(kvtest::NamesIn(dir.Path()), names);
  }
  {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      BackupRun run;
      run.settings.cloneBackup = false;
      bool told = false;
      run.settings.afterCopyPiece = [&](std::uint64_t n) {
        if (!told && n >= 4 * kMiB) {
          told = write(ready[1], "x", 1) == 1;
          pause();  // killed here, in the middle of the copy
        }
      };
      run.Run(file);
      _exit(3);
    }
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(kvtest::ReadBytes(dir / "BIG.BAK"), old);
    EXPECT_EQ(kvtest::NamesIn(dir.Path()), names);
  }
  BackupRun run;
  run.settings.cloneBackup = false;
  EXPECT_NE(run.Run(file).way, vantrel::CopyWay::kNone);
  EXPECT_TRUE(SameBytes(file, dir / "BIG.BAK"));
  EXPECT_EQ(kvtest::NamesIn(dir.Path()), names);
}

// A backup that cannot be made is a note in the box, and the file is edited
// all the same: a directory the user may not write (run as a normal user),
// a backup name too long for the file system.
TEST(Backup, ABackupThatCannotBeMadeIsANote) {
  // A file writable by its user in a directory that is not.
  kvtest::ScratchDir top;
  const std::string dir = top / "ro";
  fs::create_directory(dir);
  const std::string file = dir + "/f.bin";
  kvtest::WriteBytes(file, vtest::Pattern(500));
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  vtest::Session s({file});
  if (root) {
    // The user nobody owns the file only; the program's files must be readable.
    ASSERT_EQ(chown(file.c_str(), nobody, nobody), 0);
    for (const std::string& d : {top.Path(), s.prog.Path(), dir})
      ASSERT_EQ(chmod(d.c_str(), 0755), 0);
  } else {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  }
  kvtest::ChangeDir cd(top.Path());
  VTEST_CHILD_RESULT(vtest::InChild([&]() -> std::string {
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) return "skip: cannot become nobody";
    textkit::ScreenModel box;
    s.settings.afterFileChoice = [&](const std::string&) { box = s.Con().Model(); };
    s.Dev().Keys({textkit::keys::Char('4'), textkit::keys::Char('2')});
    VTEST_CHECK(s.Run() == 0);
    VTEST_CHECK(BoxText(box, 12, 48) == "   ...kein Backup: in das Verzeichnis darf nicht");
    VTEST_CHECK(BoxText(box, 13, 21) == "   geschrieben werden");
    VTEST_CHECK(kvtest::ReadBytes(file).at(0) == 0x42);
    VTEST_CHECK(kvtest::NamesIn(dir) == std::vector<std::string>{"f.bin"});
    return {};
  }));
  chmod(dir.c_str(), 0755);

  // 253 characters and ".BAK": longer than a name may be.
  kvtest::ScratchDir d2;
  const std::string longName = d2 / std::string(253, 'n');
  kvtest::WriteBytes(longName, vtest::Pattern(10));
  ChoiceRun r({longName});
  r.session.Dev().Keys({textkit::keys::Char('4'), textkit::keys::Char('2')});
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(BoxText(r.box, 12, 51), "   ...kein Backup: der Name des Backups ist zu lang");
  EXPECT_EQ(kvtest::ReadBytes(longName).at(0), 0x42);
}

}  // namespace
