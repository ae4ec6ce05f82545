// What `cmake --install` puts under a prefix, as a user gets it: the layout
// (programs in lib/karvello, data in share/karvello, no Debian-only file),
// both programs run from there, the browser from a read-only tree, and the
// maintenance keys, which leave an installed tree's cheat sources alone
// whoever runs the browser (root in CI).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "files.hpp"
#include "modes.hpp"
#include "tempdir.hpp"
#include "tmuxpane.hpp"

namespace {

namespace fs = std::filesystem;

kvtest::Captured Command(const std::vector<std::string>& cmd) {
  kvtest::CaptureOptions options;
  options.stdinFromNull = true;
  return kvtest::CaptureOutput(cmd, options);
}

// A private copy of the staged install (KV_STAGE_DIR, made by the fixture
// Install.Stage with the prefix /usr), so that no test sees another's changes.
struct Installed {
  kvtest::ScratchDir dir{"kvinstall"};
  std::string root = dir / "root";
  std::string usr = root + "/usr";
  std::string lib = usr + "/lib/karvello";
  std::string share = usr + "/share/karvello";
  Installed() {
    fs::create_directories(root);
    fs::copy(KV_STAGE_DIR "/usr", usr,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
};

// Every path below root, relative to it, with the file's bytes ("" for
// directories and links).
std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    out[rel] = e.is_regular_file() && !e.is_symlink() ? kvtest::ReadText(e.path().string()) : "";
  }
  return out;
}

const char* const kPrograms[] = {"karvello", "vantrel", "kvbuild"};

TEST(Install, ProgramsInLibDataInShareAndNoDebianOnlyFile) {
  Installed in;
  // lib/karvello holds the programs and the marker, nothing else.
  EXPECT_EQ(kvtest::NamesIn(in.lib),
            (std::vector<std::string>{KV_INSTALLED_MARKER, "karvello", "kvbuild", "vantrel"}));
  for (const char* f : {"KARVELLO.DAT", "KARVELLO-KONSOLE.DAT", "VANTREL.DAT"})
    EXPECT_TRUE(fs::is_regular_file(in.share + "/" + f)) << f;
  EXPECT_TRUE(fs::is_directory(in.share + "/IMP/A"));
  for (const char* program : kPrograms) {
    const fs::path link = in.usr + "/bin/" + program;
    ASSERT_TRUE(fs::is_symlink(link)) << program;
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/karvello") / program);
    EXPECT_TRUE(fs::is_regular_file(in.usr + "/share/man/man1/" + program + ".1")) << program;
  }
  // The documents of any install; the package's own (copyright,
  // changelog.Debian.gz, lintian overrides) come from debian/ alone.
  EXPECT_EQ(kvtest::NamesIn(in.usr + "/share/doc/karvello"),
            (std::vector<std::string>{"CHANGELOG", "LICENSE", "README.md"}));
  EXPECT_EQ(kvtest::NamesIn(in.usr + "/share"),
            (std::vector<std::string>{"doc", "karvello", "man"}));
  EXPECT_EQ(kvtest::NamesIn(in.usr), (std::vector<std::string>{"bin", "lib", "share"}));
}

TEST(Install, BothProgramsRunFromTheInstalledTree) {
  Installed in;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string contains;
  };
  const std::vector<Case> cases = {
      {"karvello", {"--version"}, "Karvello 8.40"},
      {"karvello", {"?"}, "Usage: KARVELLO [-CGA] [-EGA]"},
      {"vantrel", {"--version"}, "Vantrel 8.21"},
      {"vantrel", {"/?"}, "USAGE: VANTREL <Filename>"},
      {"kvbuild", {"--version"}, "kvbuild " KV_VERSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    std::vector<std::string> cmd = {in.usr + "/bin/" + c.program};
    cmd.insert(cmd.end(), c.args.begin(), c.args.end());
    const kvtest::Captured run = Command(cmd);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(c.contains), std::string::npos) << run.out;
  }
}

// Installed where the user cannot write: the first screen (the database
// found in share/karvello), Escape, the closing screen without the error
// screen, the selection in the user's directory; then the editor finds its
// data file there too, opens a file and leaves it.
TEST(Install, BothProgramsRunFromAReadOnlyTreeAndTakeTheirDataFromShare) {
  Installed in;
  const std::string xdg = in.dir / "xdg";
  const std::string edited = in.dir / "work/data.bin";
  kvtest::WriteTextMakingDirs(edited, "Inhalt\n");
  {
    kvtest::ReadOnlyDir lib(in.lib);
    kvtest::ReadOnlyDir share(in.share);
    kvtest::TmuxPane pane({.socketPrefix = "kvinstall", .session = "inst", .dir = {}, .conf = {}});
    std::vector<std::string> cmd = kvtest::ModesBindPrefix();
    cmd.insert(cmd.end(), {"env", "XDG_CONFIG_HOME=" + xdg, in.usr + "/bin/karvello"});
    ASSERT_TRUE(pane.Start(80, 43, "tmux-256color", cmd, true));
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
    pane.Send({"Escape"});
    EXPECT_EQ(pane.WaitExit(), "0");
    const std::string shown = pane.Capture(false, 500);
    EXPECT_EQ(shown.find("Es ist ein Fehler aufgetreten."), std::string::npos) << shown;
  }
  EXPECT_EQ(kvtest::ReadText(xdg + "/karvello/KARVELLO.CFG"), std::string("\xFF\x00", 2));
  EXPECT_FALSE(fs::exists(in.lib + "/KARVELLO.CFG"));
  EXPECT_FALSE(fs::exists(in.share + "/KARVELLO.CFG"));

  kvtest::TmuxPane pane({.socketPrefix = "kvinstall", .session = "ed", .dir = {}, .conf = {}});
  ASSERT_TRUE(pane.Start(80, 43, "tmux-256color", {in.usr + "/bin/vantrel", edited}, true));
  ASSERT_TRUE(pane.WaitRow(11, edited)) << pane.Capture();
  ASSERT_TRUE(pane.WaitRow(43, "Position:")) << pane.Capture();
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0") << pane.Capture();
  EXPECT_EQ(kvtest::ReadText(edited), "Inhalt\n");
}

// Alt+F12 and Alt+F11 in the installed tree: the note, nothing started
// (the editor of VISUAL and EDITOR would leave a mark), no file of the tree
// changed, and the browser ends normally. Run with the caller's rights:
// root may write anywhere, so only the browser's refusal keeps the files.
TEST(Install, TheMaintenanceKeysLeaveTheInstalledCheatSourcesAlone) {
  Installed in;
  const std::string mark = in.dir / "ran";
  const std::string recorder = in.dir / "recorder";
  kvtest::WriteText(recorder, "#!/bin/sh\necho \"$@\" >> '" + mark + "'\n");
  fs::permissions(recorder, fs::perms::owner_all);
  const auto before = Contents(in.root);
  kvtest::TmuxPane pane({.socketPrefix = "kvinstall", .session = "maint", .dir = {}, .conf = {}});
  ASSERT_TRUE(pane.Start(80, 43, "tmux-256color",
                         {"env", "XDG_CONFIG_HOME=" + (in.dir / "xdg"), "VISUAL=" + recorder,
                          "EDITOR=" + recorder, in.usr + "/bin/karvello"},
                         true));
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
  const std::string note = "Die installierten Cheat-Quellen gehören zum Paket: nichts geändert.";
  for (const char* key : {"M-F12", "M-F11"}) {
    SCOPED_TRACE(key);
    pane.Send({key});
    EXPECT_TRUE(pane.WaitRow(43, note)) << pane.Capture();
    pane.Send({"Down"});
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 2 von")) << pane.Capture();
    pane.Send({"Up"});
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
  }
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  EXPECT_FALSE(fs::exists(mark)) << kvtest::ReadText(mark);
  EXPECT_TRUE(Contents(in.root) == before);
}

#if KV_RELEASE_PATHS
// A release build names neither its source nor its build directory in any
// installed file, so that trees in two places give the same bytes.
TEST(Install, NoInstalledFileNamesTheBuildMachinesDirectories) {
  Installed in;
  for (const auto& [path, bytes] : Contents(in.root))
    for (const char* dir : {KV_SOURCE_DIR, KV_BINARY_DIR})
      EXPECT_EQ(bytes.find(dir), std::string::npos) << path << " names " << dir;
}
#endif

}  // namespace
