// Choosing the file: the command-line candidate, the full path, the backup
// name, the backup box with its messages, and the copy.
#include "vantrel/fileselect.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"

namespace {

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using textkit::Key;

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
  for (int i = 0; i < 40; ++i) deep += "/d" + std::to_string(i);
  EXPECT_EQ(vantrel::FullPath("f", deep), deep + "/f");
}

TEST(FullPath, ClimbingAboveTheRootIsError253) {
  for (const auto& [cwd, name] :
       {std::pair{"/", "../x"}, std::pair{"/work", "../../x"}, std::pair{"/work", "/../x"}}) {
    try {
      vantrel::FullPath(name, cwd);
      ADD_FAILURE() << name;
    } catch (const textkit::Failure& f) {
      EXPECT_EQ(f.code, 253);
    }
  }
}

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
      {0, 5000, "   ... 0 KBytes ben\x94tigt,  4 KBytes frei"},
      {1023, 1023, "   ... 0 KBytes ben\x94tigt,  0 KBytes frei"},  // equal is enough
      {20000, 1u << 30, "   ... 19 KBytes ben\x94tigt,  1048576 KBytes frei"},
      {1024, 1023, vantrel::kNoSpaceMessage},
      // Figures that would run over the box's edge move to a larger unit.
      {std::uint64_t{1} << 30, std::uint64_t{500} << 30,
       "   ... 1024 MBytes ben\x94tigt,  512000 MBytes frei"},
      {std::uint64_t{1} << 40, std::uint64_t{1} << 62,
       "   ... 1024 GBytes ben\x94tigt,  4294967296 GBytes frei"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::BackupMessage(c.size, c.free), c.text) << c.size;
    EXPECT_LE(vantrel::BackupMessage(c.size, c.free).size(), 53u);
  }
}

TEST(CopyFileBlocks, ByteForByteFromTheCurrentPositions) {
  vtest::TempDir dir;
  for (const std::size_t size : {0u, 1u, 9999u, 10000u, 20000u, 20001u, (3u << 20) + 7}) {
    for (const bool plain : {false, true}) {
      const auto bytes = vtest::Pattern(size, static_cast<std::uint32_t>(size));
      vtest::WriteBytes(dir / "src", bytes);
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
      EXPECT_EQ(vtest::ReadBytes(dir / "dst"), bytes) << size << (plain ? " plain" : "");
    }
  }
  // A source that ends early is a failure, not a short copy passed as whole.
  vtest::WriteBytes(dir / "src", vtest::Pattern(100));
  const int src = open((dir / "src").c_str(), O_RDONLY);
  const int dst = open((dir / "dst").c_str(), O_WRONLY | O_TRUNC);
  EXPECT_THROW(vantrel::CopyFileBlocks(src, dst, 200), textkit::Failure);
  close(src);
  close(dst);
}

// Arguments with a leading "@" standing for the fixture directory.
std::vector<std::string> InDir(std::vector<std::string> args, const std::string& dir) {
  for (auto& a : args)
    if (!a.empty() && a[0] == '@') a = dir + a.substr(1);
  return args;
}

// A start in a directory holding TEST.DAT, README and a subdirectory sub.
struct ChoiceRun {
  explicit ChoiceRun(std::vector<std::string> args) : session(InDir(std::move(args), dir.Path())) {
    vtest::WriteBytes(dir / "TEST.DAT", vtest::Pattern(3000));
    vtest::WriteBytes(dir / "README", vtest::Pattern(10));
    fs::create_directory(dir / "sub");
    vtest::WriteBytes(dir / "sub/inner.bin", {1, 2});
    session.settings.afterFileChoice = [this](const std::string& p) {
      chosen = p;
      box = session.Con().Model();
    };
  }
  int Run() {
    vtest::ChangeDir cd(dir.Path());
    session.Dev().Snap();
    return session.Run();
  }
  bool RequesterShown() const {
    const auto& snaps = session.hc.device->snapshots;
    return !snaps.empty() && vtest::CellText(snaps[0], 3, 29, 22) == "Bitte das File w\x84hlen!";
  }
  std::string BoxRow(int row) const {
    std::string out;
    for (int c = 10; c <= 68; ++c) out += static_cast<char>(box.At(0, row, c).ch);
    return out;
  }
  vtest::TempDir dir;
  vtest::Session session;
  std::string chosen;
  textkit::ScreenModel box;  // the screen when the choice was made
};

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
  vtest::ChangeDir cd("/tmp");
  if (!fs::exists("/etc/hostname")) GTEST_SKIP();
  EXPECT_EQ(s.Run(), 16);
  EXPECT_NE(s.Dev().plainOutput.find("Fehler beim Dateizugriff!"), std::string::npos);
}

TEST(SelectEditFile, SelectionScreenLayout) {
  ChoiceRun r({});
  ASSERT_EQ(r.Run(), 0);
  const auto& snap = r.session.Dev().snapshots.at(0);
  EXPECT_EQ(vtest::CellText(snap, 1, 1, 80),
            " Vantrel V8.21" + std::string(53, ' ') + "Fileauswahl! ");
  EXPECT_EQ(snap.model.At(0, 1, 1).attr, 0x70);
  EXPECT_EQ(snap.model.At(0, 3, 29).attr, 0x0F);
  EXPECT_EQ(vtest::CellText(snap, 5, 28, 24), "\xDA" + std::string(22, '\xC4') + "\xBF");
  EXPECT_EQ(vtest::CellText(snap, 21, 28, 24), "\xC0" + std::string(22, '\xC4') + "\xD9");
  EXPECT_EQ(snap.model.At(0, 5, 28).attr, 0x19);
  // The list: ".", "..", sub, then the files; the bar on the first.
  EXPECT_EQ(vtest::CellText(snap, 6, 30, 20), ".              <DIR>");
  EXPECT_EQ(snap.model.At(0, 6, 30).attr, 0x3F);
  EXPECT_EQ(vtest::CellText(snap, 8, 30, 20), "sub            <DIR>");
  EXPECT_EQ(snap.model.At(0, 8, 30).attr, 0x1F);
  EXPECT_EQ(vtest::CellText(snap, 9, 30, 20), "README              ");
  EXPECT_EQ(vtest::CellText(snap, 10, 30, 20), "TEST.DAT            ");
  EXPECT_EQ(vtest::CellText(snap, 11, 30, 20), std::string(20, ' '));
  EXPECT_EQ(snap.model.At(0, 6, 29).attr, 0x19);  // one blank column inside the frame
}

TEST(SelectEditFile, ChosenInTheRequesterAndEdited) {
  ChoiceRun r({});
  r.session.Dev().Keys({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(r.chosen, r.dir / "TEST.DAT");
  EXPECT_TRUE(fs::exists(r.dir / "TEST.BAK"));
}

TEST(Backup, BoxMessagesAndTheCopy) {
  ChoiceRun r({"TEST.DAT"});
  vtest::WriteBytes(r.dir / "TEST.BAK", {9, 9, 9});  // an older backup
  r.session.settings.freeSpace = 123456789;
  ASSERT_EQ(r.Run(), 0);
  EXPECT_EQ(r.BoxRow(10), "\xC9" + std::string(57, '\xCD') + "\xBB");
  EXPECT_EQ(r.BoxRow(11), "\xBA  Creating Backup..." + std::string(37, ' ') + "\xBA");
  const std::string msg = "   ... 2 KBytes ben\x94tigt,  120563 KBytes frei";
  EXPECT_EQ(r.BoxRow(12), "\xBA    " + msg + std::string(53 - msg.size(), ' ') + "\xBA");
  EXPECT_EQ(r.BoxRow(13), "\xC8" + std::string(57, '\xCD') + "\xBC");
  EXPECT_EQ(r.box.At(0, 12, 40).attr, 0x2F);
  EXPECT_EQ(vtest::ReadBytes(r.dir / "TEST.BAK"), vtest::Pattern(3000));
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
      {"no room: no backup, the older one gone", "TEST.DAT", vtest::Pattern(3000), 2999, true,
       vantrel::kNoSpaceMessage, false},
      {"room equal to the size", "TEST.DAT", vtest::Pattern(3000), 3000, false,
       "   ... 2 KBytes ben\x94tigt,  2 KBytes frei", true},
      {"no extension", "README", vtest::Pattern(10), std::nullopt, true, "   ... 0 KBytes", true},
      {"empty file",
       "EMPTY.X",
       {},
       1u << 20,
       false,
       "   ... 0 KBytes ben\x94tigt,  1024 KBytes frei",
       true},
  };
  for (const auto& c : cases) {
    ChoiceRun r({c.file});
    vtest::WriteBytes(r.dir / c.file, c.bytes);
    const std::string backup = vantrel::BackupPath(r.dir / c.file);
    if (c.olderBackup) vtest::WriteBytes(backup, {7, 7});
    r.session.settings.freeSpace = c.free;
    ASSERT_EQ(r.Run(), 0) << c.what;
    std::string row;
    for (int col = 15; col < 15 + static_cast<int>(c.message.size()); ++col)
      row += static_cast<char>(r.box.At(0, 12, col).ch);
    EXPECT_EQ(row, c.message) << c.what;
    EXPECT_EQ(fs::exists(backup), c.backupExpected) << c.what;
    if (c.backupExpected) {
      EXPECT_EQ(vtest::ReadBytes(backup), c.bytes) << c.what;
    }
    EXPECT_EQ(vtest::ReadBytes(r.dir / c.file), c.bytes) << c.what;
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
    vtest::WriteBytes(r.dir / "OLD.BAK", vtest::Pattern(500));
    vtest::WriteBytes(r.dir / "LINKED.BAK", vtest::Pattern(500));
    fs::create_symlink("LINKED.BAK", r.dir / "LINKED.DAT");
    r.session.Dev().Keys({"4", "2"});
    ASSERT_EQ(r.Run(), 0) << c.what;
    std::string row;
    const std::string msg = vantrel::kSelfBackupMessage;
    for (int col = 15; col < 15 + static_cast<int>(msg.size()); ++col)
      row += static_cast<char>(r.box.At(0, 12, col).ch);
    EXPECT_EQ(row, msg) << c.what;
    auto want = vtest::Pattern(500);
    want[0] = 0x42;
    EXPECT_EQ(vtest::ReadBytes(r.dir / c.arg), want) << c.what;
  }
}

TEST(Backup, ALinkAtTheBackupNameIsReplacedNotFollowed) {
  ChoiceRun r({"TEST.DAT"});
  fs::create_symlink(r.dir / "elsewhere", r.dir / "TEST.BAK");
  ASSERT_EQ(r.Run(), 0);
  EXPECT_FALSE(fs::exists(r.dir / "elsewhere"));
  EXPECT_FALSE(fs::is_symlink(r.dir / "TEST.BAK"));
  EXPECT_EQ(vtest::ReadBytes(r.dir / "TEST.BAK"), vtest::Pattern(3000));
}

TEST(Backup, FreeSpaceIsTheFileSystemsOwnFigure) {
  vtest::TempDir dir;
  vtest::WriteBytes(dir / "f", {1});
  const std::uint64_t free = vantrel::FreeSpace(dir / "f");
  const auto info = fs::space(dir.Path());
  // Both read the same file system; allow for other writers in between.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(info.available), 64.0 * 1024 * 1024);
}

TEST(Backup, ALongCopyShowsHowFarItGotAndNoBackupHoldsItsMessage) {
  ChoiceRun r({"BIG.DAT"});
  vtest::WriteBytes(r.dir / "BIG.DAT", {9});
  ASSERT_EQ(::truncate((r.dir / "BIG.DAT").c_str(), std::int64_t{96} << 20), 0);
  r.session.settings.copyProgressAfter = std::chrono::milliseconds(0);
  ASSERT_EQ(r.Run(), 0);
  const std::string row = r.BoxRow(11);
  const auto at = row.find("Creating Backup... ");
  ASSERT_NE(at, std::string::npos) << row;
  const int percent = std::stoi(row.substr(at + 19));
  EXPECT_GT(percent, 0);
  EXPECT_LE(percent, 100);
  EXPECT_EQ(row.substr(row.find(' ', at + 19), 2), " %") << row;

  // Without room for a backup the message stays until a key (or the pause
  // ends); that key is not handed to the editor.
  ChoiceRun held({"TEST.DAT"});
  held.session.settings.freeSpace = 10;
  held.session.settings.backupNoticeHold = std::chrono::hours(1);
  held.session.Dev().Keys({Key("1")});
  ASSERT_EQ(held.Run(), 0);
  const std::string noSpace = vantrel::kNoSpaceMessage;
  EXPECT_EQ(held.BoxRow(12).substr(5, noSpace.size()), noSpace);
  EXPECT_EQ(vtest::ReadBytes(held.dir / "TEST.DAT"), vtest::Pattern(3000));
}

}  // namespace
