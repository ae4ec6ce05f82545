// The Debian package as a user gets it: unpacked with dpkg-deb into a
// private directory, its layout and control fields, both programs run from
// there, and the browser in tmux with its directory read-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "modes.hpp"
#include "tempdir.hpp"
#include "tmuxpane.hpp"

namespace {

namespace fs = std::filesystem;

std::string PackagePath() {
  for (const auto& e : fs::directory_iterator(KV_PACKAGE_DIR))
    if (e.path().extension() == ".deb") return e.path().string();
  return {};
}

// The package unpacked once for each test.
struct Unpacked {
  kvtest::ScratchDir dir{"kvpackage"};
  std::string deb = PackagePath();
  std::string root = dir / "root";
  std::string lib = root + "/usr/lib/karvello";
  bool ok = false;
  Unpacked() {
    if (deb.empty()) return;
    ok = kvtest::CaptureOutput({"dpkg-deb", "-x", deb, root}).exitCode == 0;
  }
  kvtest::Captured Run(const std::string& program, const std::vector<std::string>& args) const {
    std::vector<std::string> cmd = {root + "/usr/bin/" + program};
    cmd.insert(cmd.end(), args.begin(), args.end());
    kvtest::CaptureOptions options;
    options.stdinFromNull = true;
    return kvtest::CaptureOutput(cmd, options);
  }
};

std::string Field(const std::string& deb, const std::string& name) {
  std::string out = kvtest::CaptureOutput({"dpkg-deb", "-f", deb, name}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Package, ControlFieldsAndLayoutUnderUsr) {
  Unpacked p;
  ASSERT_TRUE(p.ok) << "no package in " << KV_PACKAGE_DIR;
  EXPECT_EQ(Field(p.deb, "Package"), "karvello");
  EXPECT_EQ(Field(p.deb, "Version"), KV_VERSION);
  EXPECT_FALSE(Field(p.deb, "Description").empty());
  const std::string depends = Field(p.deb, "Depends");
  // The programs link only what they use (the PNG writer is the tests'), and
  // carry the C++ runtime; kvbuild still needs the shared one.
  for (const char* lib : {"libc6", "libncursesw6", "libstdc++6"})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  for (const char* f :
       {"karvello", "vantrel", "kvbuild", "KARVELLO.DAT", "KARVELLO-KONSOLE.DAT", "VANTREL.DAT"})
    EXPECT_TRUE(fs::is_regular_file(p.lib + "/" + f)) << f;
  EXPECT_TRUE(fs::is_directory(p.lib + "/IMP/A"));
  for (const char* program : {"karvello", "vantrel", "kvbuild"}) {
    const fs::path link = p.root + "/usr/bin/" + program;
    ASSERT_TRUE(fs::is_symlink(link)) << program;
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/karvello") / program);
    EXPECT_TRUE(fs::exists(p.root + "/usr/share/man/man1/" + program + ".1.gz")) << program;
  }
  EXPECT_TRUE(fs::is_regular_file(p.root + "/usr/share/doc/karvello/README.md"));
}

TEST(Package, BothProgramsRunFromTheUnpackedTree) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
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
    const kvtest::Captured run = p.Run(c.program, c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(c.contains), std::string::npos) << run.out;
  }
}

// Installed where the user cannot write: the first screen, Escape, the
// closing screen without the error screen, the selection in the user's
// directory.
TEST(Package, TheBrowserRunsFromAReadOnlyDirectory) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  const std::string xdg = p.dir / "xdg";
  kvtest::ReadOnlyDir readOnly(p.lib);
  kvtest::TmuxPane pane({.socketPrefix = "kvpackage",
                         .session = "pkg",
                         .dir = {},
                         .conf = {"set -g history-limit 2000"}});
  std::vector<std::string> cmd = kvtest::ModesBindPrefix();
  cmd.insert(cmd.end(), {"env", "XDG_CONFIG_HOME=" + xdg, p.root + "/usr/bin/karvello"});
  ASSERT_TRUE(pane.Start(80, 43, "tmux-256color", cmd, true));
  ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
  pane.Send({"Escape"});
  EXPECT_EQ(pane.WaitExit(), "0");
  const std::string shown = pane.Capture(false, 500);
  EXPECT_EQ(shown.find("Es ist ein Fehler aufgetreten."), std::string::npos) << shown;
  std::ifstream cfg(xdg + "/karvello/KARVELLO.CFG", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\xFF\x00", 2));
  EXPECT_FALSE(fs::exists(p.lib + "/KARVELLO.CFG"));
}

}  // namespace
