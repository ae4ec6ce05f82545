// Where the computer selection is kept: beside the executable where that
// directory is writable, else in the user's configuration directory; the
// save replaces the file whole, links included; a directory or FIFO at its
// name is named in the status line and left alone.
#include "karvello/config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "karvello_support.hpp"
#include "modes.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/katpsp.hpp"

namespace {

using namespace textkit::literals;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

kvdata::CheatDatabaseSources TwoGames() {
  return kvtest::Sources({kvtest::Cheat("Aladdin", {1}), kvtest::Cheat("Zak McKracken", {2})});
}

// A program directory with the database, and a home directory beside it.
struct Install {
  kvtest::ScratchDir root;
  std::string prog = root / "prog/";
  std::string home = root / "home";
  Install() {
    fs::create_directories(prog);
    fs::create_directories(home);
    kvtest::WriteBytes(prog + "KARVELLO.DAT", kvtest::Build(TwoGames()));
  }
  std::unique_ptr<kvtest::Run> Run(
      const std::string& xdg, const std::function<void(textkit::HeadlessDevice&)>& script = nullptr,
      const std::function<void(karvello::Browser&)>& afterPass = nullptr) const {
    kvtest::RunOptions o;
    o.settings = [&](karvello::Settings& s) {
      s.xdgConfigHome = xdg;
      s.home = home;
      s.afterPass = afterPass;
    };
    return kvtest::RunBrowser(prog, script, o);
  }
};

TEST(UserConfigDir, XdgConfigHomeWhenAbsoluteElseDotConfigInHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* dir;
  };
  for (const Case c : {Case{"/x/cfg", "/home/a", "/x/cfg/karvello/"},
                       Case{"/x/cfg/", "/home/a", "/x/cfg/karvello/"},
                       Case{"", "/home/a", "/home/a/.config/karvello/"},
                       Case{"relativ/cfg", "/home/a/", "/home/a/.config/karvello/"}}) {
    SCOPED_TRACE(c.xdg);
    EXPECT_EQ(karvello::UserConfigDir(c.xdg, c.home), c.dir);
  }
}

TEST(ConfigPlace, AWritableProgramDirectoryKeepsTheSelectionBesideTheProgram) {
  Install in;
  const auto run = in.Run(in.root / "xdg");
  EXPECT_EQ(run->exitCode, 0);
  EXPECT_EQ(kvtest::ReadBytes(in.prog + "KARVELLO.CFG"), (Bytes{255, 0}));
  EXPECT_FALSE(fs::exists(in.root / "xdg"));
  EXPECT_FALSE(fs::exists(in.home + "/.config"));
}

// An installed tree (the install step's marker beside the program) is the
// package manager's even where this user, root say, could write to it: the
// selection goes to the user's directory. Only a regular file marks it.
TEST(ConfigPlace, AnInstalledTreeKeepsTheSelectionInTheUsersDirectoryWhereverItMayWrite) {
  struct Case {
    const char* what;
    void (*make)(const std::string& marker);
    bool perUser;
  };
  const std::vector<Case> cases = {
      {"marker file", [](const std::string& m) { kvtest::WriteBytes(m, {}); }, true},
      {"no marker", [](const std::string&) {}, false},
      {"a directory of that name", [](const std::string& m) { fs::create_directory(m); }, false},
      {"a link of that name", [](const std::string& m) { fs::create_symlink("KARVELLO.DAT", m); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install in;
    c.make(in.prog + textkit::kInstalledMarker);
    EXPECT_EQ(textkit::IsInstalledTree(in.prog), c.perUser);
    const auto run = in.Run(in.root / "xdg");
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(fs::exists(in.root / "xdg/karvello/KARVELLO.CFG"), c.perUser);
    EXPECT_EQ(fs::exists(in.prog + "KARVELLO.CFG"), !c.perUser);
  }
}

// Installed where the user cannot write: the run ends normally and the
// selection goes to the user's directory, made for it.
TEST(ConfigPlace, AReadOnlyProgramDirectoryKeepsTheSelectionInTheUsersDirectory) {
  struct Case {
    const char* what;
    std::string xdg;    // relative to the root; "" = unset; "!" + text = that text
    std::string saved;  // relative to the root
  };
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME set", "xdg", "xdg/karvello/KARVELLO.CFG"},
      {"XDG_CONFIG_HOME unset", "", "home/.config/karvello/KARVELLO.CFG"},
      {"XDG_CONFIG_HOME relative", "!relativ", "home/.config/karvello/KARVELLO.CFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install in;
    const std::string xdg = c.xdg.empty()          ? ""
                            : c.xdg.front() == '!' ? c.xdg.substr(1)
                                                   : in.root / c.xdg;
    {
      kvtest::ReadOnlyDir ro(in.prog);
      const auto run = in.Run(xdg);
      EXPECT_EQ(run->exitCode, 0);
      ASSERT_FALSE(run->dev().picture.empty());
      EXPECT_EQ(run->dev().picture[0].substr(0, 16), "Auf Wiedersehen!");
    }
    EXPECT_EQ(kvtest::ReadBytes(in.root / c.saved), (Bytes{255, 0}));
    EXPECT_EQ(kvtest::NamesIn(fs::path(in.root / c.saved).parent_path().string()),
              std::vector<std::string>{"KARVELLO.CFG"});
    EXPECT_EQ(kvtest::NamesIn(in.prog), std::vector<std::string>{"KARVELLO.DAT"});
    struct stat st {};
    ASSERT_EQ(stat(fs::path(in.root / c.saved).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(ConfigPlace, TheUsersSelectionIsReadBackAndSavedAgain) {
  Install in;
  const std::string file = in.root / "xdg/karvello/KARVELLO.CFG";
  fs::create_directories(in.root / "xdg/karvello");
  kvtest::WriteBytes(file, {0x06, 0x00, 0xAA});
  // One beside the program is not the one of this run.
  kvtest::WriteBytes(in.prog + "KARVELLO.CFG", {0x01, 0x00});
  kvtest::ReadOnlyDir ro(in.prog);
  auto hc = textkit::MakeHeadless();
  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = in.prog;
  settings.xdgConfigHome = in.root / "xdg";
  karvello::Browser b(*hc.console, settings);
  karvello::StartUp(b);
  EXPECT_EQ(b.paths.cfgPath, file);
  EXPECT_EQ(b.run.computerMask, 6);
  b.run.computerMask = 0x0102;
  karvello::Shutdown(b);
  EXPECT_EQ(kvtest::ReadBytes(file), (Bytes{0x02, 0x01, 0xAA}));
  EXPECT_EQ(kvtest::ReadBytes(in.prog + "KARVELLO.CFG"), (Bytes{0x01, 0x00}));
}

// The directory cannot be made: the error screen, as for any file that
// cannot be written.
TEST(ConfigPlace, AUserDirectoryThatCannotBeMadeEndsOnTheErrorScreen) {
  Install in;
  kvtest::WriteBytes(in.root / "plain-file", {1});
  kvtest::ReadOnlyDir ro(in.prog);
  const auto run = in.Run(in.root / "plain-file");
  EXPECT_EQ(run->exitCode, 1);
  ASSERT_GE(run->dev().picture.size(), 2u);
  EXPECT_EQ(kvtest::Trimmed(run->dev().picture[0]), "Es ist ein Fehler aufgetreten.");
  EXPECT_EQ(kvtest::Trimmed(run->dev().picture[1]),
            "Art des Fehlers: Festplatten/Disketten-Fehler: 76");
}

// A link named KARVELLO.CFG is replaced by the browser's own file; what it
// pointed at stays as it was, and a missing target is not created.
TEST(ConfigSave, ALinkIsReplacedAndItsTargetLeftAlone) {
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists);
    Install in;
    const std::string target = in.root / "target";
    if (targetExists) kvtest::WriteBytes(target, {0x07, 0x00, 0x33});
    fs::create_symlink(target, in.prog + "KARVELLO.CFG");
    const auto run = in.Run("");
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_FALSE(fs::is_symlink(in.prog + "KARVELLO.CFG"));
    EXPECT_EQ(kvtest::ReadBytes(in.prog + "KARVELLO.CFG"), (Bytes{255, 0}));
    if (targetExists)
      EXPECT_EQ(kvtest::ReadBytes(target), (Bytes{0x07, 0x00, 0x33}));
    else
      EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(kvtest::NamesIn(in.prog), (std::vector<std::string>{"KARVELLO.CFG", "KARVELLO.DAT"}));
  }
}

// A directory or a FIFO at KARVELLO.CFG, there at the start or made during
// the run: the status line names it (at the start, and at the end until a
// key), it stays as it is, and the browser ends normally on its closing
// screen.
TEST(ConfigSave, ADirectoryOrFifoAtTheNameIsNamedAndLeftAlone) {
  struct Case {
    const char* what;
    const char* kind;
    bool atStart;  // else made after the last key
    int (*make)(const char* path);
    bool (*still)(mode_t mode);
  };
  const auto makeDir = [](const char* path) { return mkdir(path, 0700); };
  const auto isDir = [](mode_t mode) { return S_ISDIR(mode); };
  const std::vector<Case> cases = {
      {"a directory", "ein Ordner", true, makeDir, isDir},
      {"a FIFO", "eine Pipe (FIFO)", true, [](const char* path) { return mkfifo(path, 0600); },
       [](mode_t mode) { return S_ISFIFO(mode); }},
      {"a directory made during the run", "ein Ordner", false, makeDir, isDir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install in;
    const std::string cfg = in.prog + "KARVELLO.CFG";
    if (c.atStart) {
      ASSERT_EQ(c.make(cfg.c_str()), 0);
    }
    const auto run = in.Run(
        "",
        [](textkit::HeadlessDevice& d) {
          d.Snap();
          d.Keys({textkit::keys::kEscape});
          d.Snap();  // the key the note at the end waits for
        },
        [&](karvello::Browser& b) {
          if (!c.atStart && b.run.currentKey == textkit::keys::kEscape) {
            ASSERT_EQ(c.make(cfg.c_str()), 0);
          }
        });
    EXPECT_EQ(run->exitCode, 0);
    ASSERT_EQ(run->dev().snapshots.size(), 2u);
    EXPECT_EQ(kvtest::StatusText(run->snap(0).model),
              c.atStart ? "KARVELLO.CFG ist " + std::string(c.kind) +
                              std::string(": nicht gelesen, alle Typen gewählt."_cp)
                        : std::string("Cheat 1 von 2"));
    EXPECT_EQ(
        kvtest::StatusText(run->snap(1).model),
        "KARVELLO.CFG ist " + std::string(c.kind) + ": nicht gespeichert. Weiter mit einer Taste.");
    EXPECT_GE(run->dev().beeps, 1);
    ASSERT_FALSE(run->dev().picture.empty());
    EXPECT_EQ(run->dev().picture[0].substr(0, 16), "Auf Wiedersehen!");
    struct stat st {};
    ASSERT_EQ(lstat(cfg.c_str(), &st), 0);
    EXPECT_TRUE(c.still(st.st_mode));
    if (S_ISDIR(st.st_mode)) {
      EXPECT_TRUE(fs::is_empty(cfg));
    }
    EXPECT_EQ(kvtest::NamesIn(in.prog), (std::vector<std::string>{"KARVELLO.CFG", "KARVELLO.DAT"}));
  }
}

// A KARVELLO.CFG that has a further name is the selection all the same:
// it is read, and the save replaces only this name; the other keeps its
// bytes.
TEST(ConfigSave, AFileWithAFurtherNameIsReadAndOnlyThisNameReplaced) {
  Install in;
  const std::string cfg = in.prog + "KARVELLO.CFG";
  const std::string other = in.root / "andere";
  kvtest::WriteBytes(other, {0x02, 0x00, 0x77});
  ASSERT_EQ(link(other.c_str(), cfg.c_str()), 0);
  auto hc = textkit::MakeHeadless();
  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = in.prog;
  karvello::Browser b(*hc.console, settings);
  karvello::StartUp(b);
  EXPECT_EQ(b.run.computerMask, 2);
  b.run.computerMask = 0x0105;
  karvello::Shutdown(b);
  EXPECT_EQ(kvtest::ReadBytes(cfg), (Bytes{0x05, 0x01, 0x77}));
  EXPECT_EQ(kvtest::ReadBytes(other), (Bytes{0x02, 0x00, 0x77}));
  struct stat st {};
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

// The save writes a new file and renames it: a reader of the old file (or
// a crash before the rename) sees the old selection whole.
TEST(ConfigSave, TheOldFileIsReplacedNotRewritten) {
  kvtest::ScratchDir dir;
  const std::string file = dir / "KARVELLO.CFG";
  kvtest::WriteBytes(file, {0x05, 0x00});
  chmod(file.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  karvello::SaveComputerMask(file, 0x0009);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(kvtest::ReadBytes(file), (Bytes{0x09, 0x00}));
  EXPECT_EQ(kvtest::NamesIn(dir.Path()), std::vector<std::string>{"KARVELLO.CFG"});
}

}  // namespace
