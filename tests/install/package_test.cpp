// The Debian package that `make package` built (dpkg-buildpackage), in the
// directory KV_PACKAGE_DIR names (build-package/ by default): unpacked with
// dpkg-deb into a private directory, its layout, control fields and
// documents, its Installed-Size, the hardening of its programs and their
// debug symbols, both programs run from there, and installed by dpkg into a
// scratch root, used and purged again. Run by `make package-check` and CI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "files.hpp"
#include "modes.hpp"
#include "tempdir.hpp"
#include "tmuxpane.hpp"

namespace {

namespace fs = std::filesystem;

std::string PackageDir() {
  const char* dir = std::getenv("KV_PACKAGE_DIR");
  return dir && *dir ? dir : KV_SOURCE_DIR "/build-package";
}

kvtest::Captured Command(const std::vector<std::string>& cmd) {
  kvtest::CaptureOptions options;
  options.stdinFromNull = true;
  return kvtest::CaptureOutput(cmd, options);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A field of the newest debian/changelog entry.
std::string ChangelogField(const std::string& name) {
  return Trimmed(
      Command({"dpkg-parsechangelog", "-l", KV_SOURCE_DIR "/debian/changelog", "-S", name}).out);
}

// The package's file of the given kind: "karvello" or "karvello-dbgsym".
std::string PackagePath(const std::string& name = "karvello") {
  const std::string prefix = name + "_" + ChangelogField("Version") + "_";
  if (fs::is_directory(PackageDir()))
    for (const auto& e : fs::directory_iterator(PackageDir()))
      if (e.path().extension() == ".deb" && e.path().filename().string().starts_with(prefix))
        return e.path().string();
  return {};
}

// The package unpacked once for each test.
struct Unpacked {
  kvtest::ScratchDir dir{"kvpackage"};
  std::string deb = PackagePath();
  std::string root = dir / "root";
  std::string lib = root + "/usr/lib/karvello";
  std::string share = root + "/usr/share/karvello";
  std::string doc = root + "/usr/share/doc/karvello/";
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
  ASSERT_TRUE(p.ok) << "no package of version " << ChangelogField("Version") << " in "
                    << PackageDir() << " (make package)";
  struct Case {
    const char* field;
    std::string value;
  };
  for (const Case& c :
       {Case{"Package", "karvello"}, Case{"Version", ChangelogField("Version")},
        Case{"Section", "utils"}, Case{"Priority", "optional"}, Case{"Multi-Arch", "foreign"},
        Case{"Suggests", "cups-bsd | cups-client, nano | editor"},
        Case{"Maintainer", ChangelogField("Maintainer")}})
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
  EXPECT_EQ(kvtest::NamesIn(p.lib),
            (std::vector<std::string>{"INSTALLED", "karvello", "kvbuild", "vantrel"}));
  for (const char* f : {"KARVELLO.DAT", "KARVELLO-KONSOLE.DAT", "VANTREL.DAT"})
    EXPECT_TRUE(fs::is_regular_file(p.share + "/" + f)) << f;
  EXPECT_TRUE(fs::is_directory(p.share + "/IMP/A"));
  for (const char* program : kPrograms) {
    const fs::path link = p.root + "/usr/bin/" + program;
    ASSERT_TRUE(fs::is_symlink(link)) << program;
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/karvello") / program);
    EXPECT_TRUE(fs::is_regular_file(p.root + "/usr/share/man/man1/" + program + ".1.gz"))
        << program;
  }
  // debhelper's documents, compressed; the generic install's LICENSE and
  // CHANGELOG replaced by copyright and changelog.gz.
  EXPECT_EQ(kvtest::NamesIn(p.doc), (std::vector<std::string>{"README.md.gz", "changelog.Debian.gz",
                                                              "changelog.gz", "copyright"}));
}

// Installed-Size as dpkg counts it, in KiB, against du on the unpacked tree.
TEST(Package, InstalledSizeIsWithinFivePercentOfWhatDuCounts) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  const double declared = std::stod(Field(p.deb, "Installed-Size"));
  const kvtest::Captured du = Command({"du", "-sk", "--apparent-size", p.root + "/usr"});
  ASSERT_EQ(du.exitCode, 0);
  const double counted = std::stod(du.out);
  std::cout << "Installed-Size " << declared << " KiB, du --apparent-size " << counted << " KiB\n";
  EXPECT_LT(std::abs(declared - counted), 0.05 * counted) << declared << " against " << counted;
}

// The copyright file is debian/copyright; the changelogs are those of this
// version, compressed without a time stamp (gzip -n).
TEST(Package, CopyrightAndChangelogsMatchTheSources) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(kvtest::ReadText(p.doc + "copyright"),
            kvtest::ReadText(KV_SOURCE_DIR "/debian/copyright"));
  struct Case {
    const char* file;
    std::string source;
  };
  for (const Case& c : {Case{"changelog.Debian.gz", KV_SOURCE_DIR "/debian/changelog"},
                        Case{"changelog.gz", KV_SOURCE_DIR "/CHANGELOG"},
                        Case{"README.md.gz", KV_SOURCE_DIR "/README.md"}}) {
    SCOPED_TRACE(c.file);
    const std::string gz = kvtest::ReadText(p.doc + c.file);
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));  // no modification time
    const kvtest::Captured plain = Command({"gzip", "-dc", p.doc + c.file});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, kvtest::ReadText(c.source));
  }
}

// What lintian's hardening checks look at, read with readelf: lazy binding
// off, fortified calls and the stack protector in every program, and the
// shared C++ runtime; the programs stripped, their debug information in the
// debug-symbols package under their build ids.
TEST(Package, ProgramsAreHardenedStrippedAndHaveTheirDebugSymbolsApart) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  const std::string dbgsym = PackagePath("karvello-dbgsym");
  ASSERT_FALSE(dbgsym.empty()) << "no debug-symbols package in " << PackageDir();
  const std::string dbgRoot = p.dir / "dbgsym";
  ASSERT_EQ(Command({"dpkg-deb", "-x", dbgsym, dbgRoot}).exitCode, 0);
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

    const kvtest::Captured sections = Command({"readelf", "--wide", "--sections", exe});
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos);
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos);
    const kvtest::Captured notes = Command({"readelf", "--wide", "--notes", exe});
    const std::size_t at = notes.out.find("Build ID: ");
    ASSERT_NE(at, std::string::npos) << notes.out;
    const std::string id = notes.out.substr(at + 10, notes.out.find('\n', at) - at - 10);
    const std::string debug =
        dbgRoot + "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug";
    ASSERT_TRUE(fs::is_regular_file(debug)) << debug;
    const kvtest::Captured debugSections = Command({"readelf", "--wide", "--sections", debug});
    EXPECT_NE(debugSections.out.find(".debug_info"), std::string::npos) << debugSections.out;
  }
}

// The package's build tree (make package builds in <dir>/karvello-<version>)
// is named in no installed file.
TEST(Package, NoInstalledFileNamesTheBuildDirectory) {
  Unpacked p;
  ASSERT_TRUE(p.ok);
  const std::string version = ChangelogField("Version");
  const std::string upstream = version.substr(0, version.find('-'));
  const std::string built = fs::canonical(PackageDir()).string() + "/karvello-" + upstream;
  for (const auto& e : fs::recursive_directory_iterator(p.root)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    EXPECT_EQ(kvtest::ReadText(e.path().string()).find(built), std::string::npos) << e.path();
  }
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
