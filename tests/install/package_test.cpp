// The Debian package as a user gets it: unpacked with dpkg-deb into a
// private directory, its layout, control fields and documents, the
// hardening of its programs, both programs run from there, the browser in
// tmux with its directory read-only and as root in a scratch root that
// dpkg installs into and purges again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "files.hpp"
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

kvtest::Captured Command(const std::vector<std::string>& cmd) {
  kvtest::CaptureOptions options;
  options.stdinFromNull = true;
  return kvtest::CaptureOutput(cmd, options);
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
    ok = Command({"dpkg-deb", "-x", deb, root}).exitCode == 0;
  }
  kvtest::Captured Run(const std::string& program, const std::vector<std::string>& args) const {
    std::vector<std::string> cmd = {root + "/usr/bin/" + program};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return Command(cmd);
  }
};

std::string Field(const std::string& deb, const std::string& name) {
  std::string out = kvtest::CaptureOutput({"dpkg-deb", "-f", deb, name}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Every path below root, relative to it, directories included.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root))
    paths.insert((fs::path("/") / fs::relative(e.path(), root)).string());
  return paths;
}

const char* const kPrograms[] = {"karvello", "vantrel", "kvbuild"};

TEST(Package, ControlFieldsAndLayoutUnderUsr) {
  Unpacked p;
  ASSERT_TRUE(p.ok) << "no package in " << KV_PACKAGE_DIR;
  struct Case {
    const char* field;
    std::string value;
  };
  for (const Case& c :
       {Case{"Package", "karvello"}, Case{"Version", KV_DEB_VERSION}, Case{"Section", "utils"},
        Case{"Priority", "optional"}, Case{"Suggests", "cups-bsd | cups-client, nano | editor"},
        Case{"Maintainer", KV_MAINTAINER}})
    EXPECT_EQ(Field(p.deb, c.field), c.value) << c.field;
  // English first, the German text after it.
  const std::string description = Field(p.deb, "Description");
  EXPECT_EQ(description.substr(0, description.find('\n')),
            "German text-mode game cheat browser and hex editor");
  EXPECT_LT(description.find("Karvello browses"), description.find("Karvello durchsucht"));
  EXPECT_NE(description.find("Karvello durchsucht"), std::string::npos);
  // The programs take the system's C++ runtime, so its fixes reach them.
  const std::string depends = Field(p.deb, "Depends");
  for (const char* lib : {"libc6", "libmd0", "libncursesw6", "libstdc++6"})
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  for (const char* f : {"karvello", "vantrel", "kvbuild", "KARVELLO.DAT", "KARVELLO-KONSOLE.DAT",
                        "VANTREL.DAT", KV_INSTALLED_MARKER})
    EXPECT_TRUE(fs::is_regular_file(p.lib + "/" + f)) << f;
  EXPECT_TRUE(fs::is_directory(p.lib + "/IMP/A"));
  for (const char* program : kPrograms) {
    const fs::path link = p.root + "/usr/bin/" + program;
    ASSERT_TRUE(fs::is_symlink(link)) << program;
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/karvello") / program);
    EXPECT_TRUE(fs::exists(p.root + "/usr/share/man/man1/" + program + ".1.gz")) << program;
  }
  EXPECT_TRUE(fs::is_regular_file(p.root + "/usr/share/doc/karvello/README.md"));
}

// The licence in the machine-readable format and the changelog of this
// very version, compressed without a time stamp (gzip -n).
TEST(Package, CopyrightAndChangelogMatchTheLicenceAndTheVersion) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  const std::string doc = p.root + "/usr/share/doc/karvello/";
  const std::string copyright = kvtest::ReadText(doc + "copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;
  for (const char* line : {"\nFiles: *\n", "\nLicense: Expat\n",
                           "\n Permission is hereby granted, free of charge,", "\n .\n"})
    EXPECT_NE(copyright.find(line), std::string::npos) << line;
  const std::string licence = kvtest::ReadText(KV_SOURCE_DIR "/LICENSE");
  const std::size_t holder = licence.find("Copyright (c) ");
  ASSERT_NE(holder, std::string::npos);
  const std::string year_holder =
      licence.substr(holder + 14, licence.find('\n', holder) - holder - 14);
  EXPECT_NE(copyright.find("\nCopyright: " + year_holder + "\n"), std::string::npos) << copyright;

  const std::string gz = kvtest::ReadText(doc + "changelog.Debian.gz");
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));  // no modification time
  const kvtest::Captured changelog = Command({"gzip", "-dc", doc + "changelog.Debian.gz"});
  ASSERT_EQ(changelog.exitCode, 0);
  EXPECT_TRUE(changelog.out.starts_with("karvello (" KV_DEB_VERSION ") unstable; urgency="))
      << changelog.out;
  EXPECT_NE(changelog.out.find("\n -- " KV_MAINTAINER "  "), std::string::npos) << changelog.out;
}

// What lintian's hardening checks look at, read with readelf: lazy binding
// off, fortified calls and the stack protector in every program, and the
// shared C++ runtime.
TEST(Package, ProgramsAreHardenedAndLinkTheSharedRuntime) {
  if (!KV_HARDENED) GTEST_SKIP() << "this build tree does not use dpkg-buildflags";
  Unpacked p;
  ASSERT_TRUE(p.ok);
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string exe = p.lib + "/" + program;
    const kvtest::Captured dynamic = Command({"readelf", "--wide", "--dynamic", exe});
    ASSERT_EQ(dynamic.exitCode, 0);
    EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
    EXPECT_NE(dynamic.out.find("Shared library: [libstdc++.so.6]"), std::string::npos)
        << dynamic.out;
    const kvtest::Captured headers = Command({"readelf", "--wide", "--program-headers", exe});
    EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos) << headers.out;
    const kvtest::Captured symbols = Command({"readelf", "--wide", "--dyn-syms", exe});
    ASSERT_EQ(symbols.exitCode, 0);
    EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos);
    std::size_t fortified = 0;
    for (const std::string& line : kvtest::SplitLines(symbols.out))
      if (line.find("_chk@") != std::string::npos && line.find("__stack_chk") == std::string::npos)
        ++fortified;
    EXPECT_GT(fortified, 0u) << symbols.out;
  }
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
  EXPECT_EQ(kvtest::ReadText(xdg + "/karvello/KARVELLO.CFG"), std::string("\xFF\x00", 2));
  EXPECT_FALSE(fs::exists(p.lib + "/KARVELLO.CFG"));
}

// A scratch root with an empty dpkg database: dpkg installs the package
// there (no maintainer scripts; the libraries are the machine's), the
// browser runs from it with all of the caller's rights (root in CI, where
// it could write anywhere), the selection is changed, and afterwards the
// tree is exactly what dpkg -L lists; a purge leaves nothing.
TEST(Package, InstalledWithDpkgTheBrowserKeepsTheSelectionPerUserAndPurgeLeavesNothing) {
  kvtest::ScratchDir dir("kvdpkg");
  const std::string deb = PackagePath();
  ASSERT_FALSE(deb.empty());
  const std::string root = dir / "root";
  fs::create_directories(root + "/var/lib/dpkg/info");
  fs::create_directories(root + "/var/lib/dpkg/updates");
  std::ofstream(root + "/var/lib/dpkg/status").flush();
  const std::vector<std::string> dpkg = {"dpkg", "--root=" + root, "--log=/dev/null",
                                         "--force-depends", "--force-not-root"};
  auto Dpkg = [&](std::vector<std::string> args) {
    std::vector<std::string> cmd = dpkg;
    cmd.insert(cmd.end(), args.begin(), args.end());
    return Command(cmd);
  };
  ASSERT_EQ(Dpkg({"--install", deb}).exitCode, 0);
  const std::string usr = root + "/usr";

  for (const char* program : {"karvello", "vantrel"}) {
    const kvtest::Captured version = Command({usr + "/bin/" + program, "--version"});
    EXPECT_EQ(version.exitCode, 0) << program;
    EXPECT_NE(version.out.find(" 8."), std::string::npos) << version.out;
  }

  SCOPED_TRACE(geteuid() == 0 ? "as root" : "as the tree's owner");
  const std::string xdg = dir / "xdg";
  {
    kvtest::TmuxPane pane({.socketPrefix = "kvdpkg", .session = "dpkg", .dir = {}, .conf = {}});
    ASSERT_TRUE(pane.Start(80, 43, "tmux-256color",
                           {"env", "XDG_CONFIG_HOME=" + xdg, usr + "/bin/karvello"}, true));
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
    // Type 7 out of the selection: Up from type 1 wraps to it.
    pane.Send({"F2"});
    ASSERT_TRUE(pane.WaitRow(43, "SPACE: An/Abw")) << pane.Capture();
    ASSERT_TRUE(pane.KeyChangesScreen("Up"));
    ASSERT_TRUE(pane.KeyChangesScreen("Space"));
    pane.Send({"Enter"});
    ASSERT_TRUE(pane.WaitRow(43, "Cheat 1 von")) << pane.Capture();
    pane.Send({"Escape"});
    EXPECT_EQ(pane.WaitExit(), "0");
  }
  EXPECT_EQ(kvtest::ReadText(xdg + "/karvello/KARVELLO.CFG"), std::string("\xBF\x00", 2));

  // Nothing in the installed tree that dpkg does not know of.
  const kvtest::Captured listed = Dpkg({"--listfiles", "karvello"});
  ASSERT_EQ(listed.exitCode, 0);
  std::set<std::string> known;
  for (const std::string& line : kvtest::SplitLines(listed.out))
    if (line.starts_with("/usr")) known.insert(line);
  std::set<std::string> found;
  for (const std::string& path : Tree(usr)) found.insert("/usr" + path);
  found.insert("/usr");
  std::vector<std::string> unknown;
  std::set_difference(found.begin(), found.end(), known.begin(), known.end(),
                      std::back_inserter(unknown));
  EXPECT_TRUE(unknown.empty()) << "not from the package: " << unknown.front();
  EXPECT_GT(known.size(), 200u);

  ASSERT_EQ(Dpkg({"--purge", "karvello"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(usr)) << "left behind: " << Tree(usr).size() << " paths under /usr";
}

}  // namespace
