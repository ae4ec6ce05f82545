// The browser's output files byte for byte (EXPORT.TXT, the spool file,
// KARVELLO.LST), files that cannot be written, the credits program and the
// maintenance commands, in whole runs on the headless console.
#include "karvello/output.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "karvello/credits.hpp"
#include "karvello/maintenance.hpp"
#include "karvello/sourcepath.hpp"
#include "karvello_support.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/sha256.hpp"

namespace {

using namespace textkit::literals;

using kvtest::Cells;
using kvtest::Cheat;
using kvtest::Sources;
using textkit::Key;
namespace keys = textkit::keys;
namespace db = karvello::dbfile;
namespace fs = std::filesystem;

// Line end of the files in the default run, which are written in code page 437. The tests that
// start the browser with --utf8 expect a bare "\n" and spell it out themselves.
const std::string kCrLf = "\r\n";

// The range constructor takes the whole vector, so NUL and high bytes survive and a comparison
// with the result covers the whole file.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Aladdin: types 1, 2, 7 and an author; Boulder Dash: types 3 and 5; Cannon
// Fodder: no author, one line with umlauts, only type 9.
kvdata::CheatDatabaseSources ThreeGames(const std::string& info) {
  auto cannon = Cheat("Cannon Fodder", {9}, 1, "");
  cannon.description = "Grün und schön"_cp;
  auto src = Sources({Cheat("Aladdin", {1, 2, 7}), Cheat("Boulder Dash", {3, 5}), cannon});
  src.info = info;
  return src;
}

// Builds the expected text of one game in an export or spool file. The name is padded to 50 here,
// but the author is taken as given, so callers pad it themselves. Neither title nor separator is
// included, because where they stand depends on the file. lines must hold at least one entry,
// since front() is read without a check.
std::string Block(const std::string& name, const std::string& author, const std::string& types,
                  const std::vector<std::string>& lines) {
  std::string s = "  Spielename: " + db::Pad(name, 50) + kCrLf;
  if (!author.empty()) s += "   Cheat von: " + author + kCrLf;
  s += "    Computer: " + types + kCrLf + kCrLf;
  s += "Beschreibung: " + lines.front() + kCrLf;
  // 14 blanks are the width of "Beschreibung: " (12 letters, colon, blank), so further lines start
  // below the first one.
  for (std::size_t i = 1; i < lines.size(); ++i) s += std::string(14, ' ') + lines[i] + kCrLf;
  return s;
}

// Has no line end of its own. The callers put CR LF before it and two after it, which gives a
// blank line on each side.
const std::string kSeparator = std::string(8, ' ') + std::string(60, '*');

std::string AladdinBlock() {
  return Block("Aladdin", db::Pad("Anna Autorin", 50), "PC, Amiga, Mac",
               {"Beschreibung Aladdin", "Zeile 2", "Zeile 3"});
}
std::string BoulderBlock() {
  return Block("Boulder Dash", db::Pad("Anna Autorin", 50), "CD32, Atari",
               {"Beschreibung Boulder Dash", "Zeile 2", "Zeile 3"});
}
std::string CannonBlock() {
  return Block("Cannon Fodder", "", "???", {std::string("Grün und schön"_cp)});
}

struct Ran {
  kvtest::ScratchDir dir;
  std::unique_ptr<kvtest::Run> run;
};

std::unique_ptr<Ran> RunOn(const std::vector<std::uint8_t>& database,
                           const std::function<void(textkit::HeadlessDevice&)>& script,
                           kvtest::RunOptions options = {}) {
  auto r = std::make_unique<Ran>();
  kvtest::WriteBytes(r->dir / "KARVELLO.DAT", database);
  r->run = kvtest::RunBrowser(r->dir.Slashed(), script, options);
  EXPECT_EQ(r->run->exitCode, 0);
  return r;
}

TEST(Export, TheFileByteForByteWithTheCentredTitleAndSeparators) {
  // 11 and 12 characters of DatabaseInfo: title lines of 48 and 49, both
  // preceded by 16 blanks (15.5 goes to the even 16).
  for (const std::string info : {"Cheats 1996", "Cheats 1996!"}) {
    SCOPED_TRACE(info);
    const auto r = RunOn(kvtest::Build(ThreeGames(info)), [](auto& d) {
      d.Keys({keys::kF5, keys::kDown, keys::kF5, keys::kDown, keys::kTab, keys::Char('e')});
      d.Snap();
      d.Keys({keys::Char('E')});
    });
    const std::string title = "***      Karvello V8.40 - [" + info + "]      ***";
    const std::string between = kCrLf + kSeparator + kCrLf + kCrLf;
    const std::string expected = std::string(16, ' ') + title + kCrLf + kCrLf + AladdinBlock() +
                                 between + BoulderBlock() + between + CannonBlock() + between +
                                 CannonBlock();
    EXPECT_EQ(Text(kvtest::ReadBytes(r->dir / "EXPORT.TXT")), expected);
    EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model), "Exportvorgang beendet!");
    EXPECT_EQ(r->run->dev().beeps, 8);  // two for each export
  }
}

TEST(Export, ShowfileWritesTheSourceFileAsTheAuthor) {
  const auto r = RunOn(kvtest::Build(ThreeGames("Info")), [](auto& d) {
    // The typed letters may move the selection in the list, so Home puts it back on Aladdin before
    // the export.
    d.Type("showfile\r");
    d.Keys({keys::kHome, keys::kF5});
  });
  const std::string text = Text(kvtest::ReadBytes(r->dir / "EXPORT.TXT"));
  // With showfile on, the author line carries the source file name padded to 12 characters and 25
  // more blanks, 37 in all instead of the author's 50. The CR LF on both sides makes the search
  // match the whole line only.
  EXPECT_NE(text.find(kCrLf + "   Cheat von: " + db::Pad("ALADDIN.TXT", 12) + std::string(25, ' ') +
                      kCrLf),
            std::string::npos)
      << text;
}

TEST(Print, TheSpoolFileHoldsTheTitleOnceAndGoesToThePrinterAtTheEnd) {
  struct Case {
    const char* what;
    std::string leftOver;  // spool file of an earlier run
    bool printerFails;
  };
  const std::vector<Case> cases = {
      {"printed and deleted", "", false},
      {"left over, appended to and printed whole", "Alter Auftrag" + kCrLf, false},
      {"kept after a printer failure", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::RunOptions options;
    options.setup = [&](textkit::HeadlessDevice& d) { d.failPrinter = c.printerFails; };
    auto r = std::make_unique<Ran>();
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", kvtest::Build(ThreeGames("Info 12 Zch")));
    if (!c.leftOver.empty())
      kvtest::WriteBytes(r->dir / "karvello.prt",
                         std::vector<std::uint8_t>(c.leftOver.begin(), c.leftOver.end()));
    r->run = kvtest::RunBrowser(
        r->dir.Slashed(),
        [](auto& d) {
          d.Keys({keys::kF7, keys::kDown, keys::kDown, keys::kTab, keys::Char('d')});
          d.Snap();
        },
        options);
    EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model), "Ausgabe bei Programmende...");
    const std::string spool = c.leftOver + "***      Karvello V8.40 - [Info 12 Zch]      ***" +
                              kCrLf + kCrLf + AladdinBlock() + kCrLf + kSeparator + kCrLf + kCrLf +
                              CannonBlock();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < spool.size();) {
      const std::size_t end = spool.find(kCrLf, at);
      lines.push_back(spool.substr(at, end - at));
      at = end + 2;
    }
    if (c.printerFails) {
      EXPECT_EQ(Text(kvtest::ReadBytes(r->dir / "karvello.prt")), spool);
      EXPECT_TRUE(r->run->dev().printerLines.empty());
    } else {
      EXPECT_FALSE(fs::exists(r->dir / "karvello.prt"));
      EXPECT_EQ(r->run->dev().printerLines, lines);
      EXPECT_EQ(r->run->dev().formFeeds, 1);
    }
  }
}

TEST(Print, NothingPrintedLeavesThePrinterAlone) {
  const auto r = RunOn(kvtest::Build(ThreeGames("Info")), [](auto& d) { d.Keys({keys::kDown}); });
  EXPECT_TRUE(r->run->dev().printerLines.empty());
  EXPECT_EQ(r->run->dev().formFeeds, 0);
}

TEST(Output, TheComputerListInItsFixedOrder) {
  struct Case {
    std::uint16_t flags;
    const char* list;
  };
  const std::vector<Case> cases = {
      {0x0001 | 0x0002 | 0x0040, "PC, Amiga, Mac"},
      {0x0004 | 0x0010, "CD32, Atari"},
      {0x00FF, "PC, Amiga, CD32, Atari, Jaguar, C64, Mac, PSX"},
      {0x0100 | 0x2000, "???"},
      {0, "???"},
  };
  for (const Case& c : cases) EXPECT_EQ(karvello::ComputerList(c.flags), c.list) << c.flags;
}

TEST(GameList, MakelistWritesEveryGameOfTheIndexWhileTheStatusRunsThroughThem) {
  std::vector<std::string> shown;
  kvtest::RunOptions options;
  options.settings = [](karvello::Settings& s) { s.progressRefreshMs = 0; };
  options.setup = [&](textkit::HeadlessDevice& d) {
    d.onPresent = [&](const textkit::ScreenModel& m) { shown.push_back(kvtest::StatusText(m)); };
  };
  auto r = std::make_unique<Ran>();
  kvtest::WriteBytes(r->dir / "KARVELLO.DAT", kvtest::Build(Sources(kvtest::NumberedCheats(1234))));
  const std::string old(100000, 'x');  // a longer list of before is replaced whole
  kvtest::WriteBytes(r->dir / "KARVELLO.LST", std::vector<std::uint8_t>(old.begin(), old.end()));
  r->run = kvtest::RunBrowser(
      r->dir.Slashed(),
      [](auto& d) {
        d.Type("makelist\r");
        d.Snap();
      },
      options);
  const std::string list = Text(kvtest::ReadBytes(r->dir / "KARVELLO.LST"));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find(kCrLf, at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 1237u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Karvello - Liste der Spiele:           (Stand: 10-15-1996)");
  EXPECT_EQ(lines[2], "");
  for (int i = 1; i <= 1234; ++i)
    ASSERT_EQ(lines[static_cast<std::size_t>(i + 2)], db::Pad(kvtest::NumberedName(i), 50)) << i;
  ASSERT_EQ(shown.size(), 1234u);
  for (int i = 1; i <= 1234; ++i)
    ASSERT_EQ(shown[static_cast<std::size_t>(i - 1)], kvtest::NumberedName(i)) << i;
  // Then the field shows the selected game again and the status its counter.
  const auto& m = r->run->snap(0).model;
  EXPECT_EQ(kvtest::StatusText(m).rfind("Cheat ", 0), 0u);
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 13, 58, 21)).rfind("Spiel ", 0), 0u);
  for (const auto& e : fs::directory_iterator(r->dir.Path()))
    EXPECT_TRUE(e.path().filename() == "KARVELLO.DAT" || e.path().filename() == "KARVELLO.LST" ||
                e.path().filename() == "KARVELLO.CFG")
        << e.path();
}

// A file that cannot be written: a message and a beep, and the browser goes on.
TEST(Output, AFileThatCannotBeWrittenIsReportedAndTheBrowserGoesOn) {
  struct Case {
    const char* what;
    std::function<void(karvello::Settings&, const std::string&)> place;
    std::vector<Key> keys;
    std::string message;
    bool diskFull = false;  // the files may grow by no more than a few bytes
  };
  const std::vector<Case> cases = {
      {"export into a missing directory",
       [](auto& s, const std::string& dir) { s.exportFile = dir + "fehlt/EXPORT.TXT"; },
       {keys::kF5},
       "Fehler: EXPORT.TXT kann nicht geschrieben werden!"},
      {"export onto a full disk",
       [](auto&, const std::string&) {},
       {keys::kTab, keys::Char('e')},
       "Fehler: EXPORT.TXT kann nicht geschrieben werden!",
       true},
      {"print onto a full disk",
       [](auto&, const std::string&) {},
       {keys::kF7},
       "Fehler: karvello.prt kann nicht geschrieben werden!",
       true},
      {"export onto a device",
       [](auto& s, const std::string&) { s.exportFile = "/dev/full"; },
       {keys::kF5},
       std::string("Fehler: full ist ein Gerät, keine Datei - nichts geschrieben."_cp)},
      {"list into a missing directory",
       [](auto& s, const std::string& dir) { s.listFile = dir + "fehlt/KARVELLO.LST"; },
       {keys::Char('M'), keys::Char('A'), keys::Char('K'), keys::Char('E'), keys::Char('L'),
        keys::Char('I'), keys::Char('S'), keys::Char('T'), keys::kEnter},
       "Fehler: KARVELLO.LST kann nicht geschrieben werden!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = std::make_unique<Ran>();
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", kvtest::Build(ThreeGames("Info")));
    kvtest::RunOptions options;
    const std::string dir = r->dir.Slashed();
    options.settings = [&](karvello::Settings& s) { c.place(s, dir); };
    std::optional<kvtest::FileSizeLimit> full;
    if (c.diskFull) full.emplace(16);
    r->run = kvtest::RunBrowser(
        dir,
        [&](auto& d) {
          d.Keys(c.keys);
          d.Snap();
          // Back to the list (the pane's Tab when the keys were there), then on.
          if (c.keys.front() == keys::kTab) d.Keys({keys::kTab});
          d.Keys({keys::kHome, keys::kDown});
          d.Snap();
        },
        options);
    full.reset();
    EXPECT_EQ(r->run->exitCode, 0);
    // A file made for the block that could not be written whole is gone.
    EXPECT_FALSE(fs::exists(r->dir / "EXPORT.TXT"));
    EXPECT_FALSE(fs::exists(r->dir / "karvello.prt"));
    EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model), c.message);
    EXPECT_GE(r->run->dev().beeps, 1);
    EXPECT_EQ(kvtest::StatusText(r->run->snap(1).model), "Cheat 2 von 3");
    EXPECT_FALSE(fs::exists(r->dir / "fehlt"));
    EXPECT_FALSE(r->run->dev().printerLines.size() > 0);
  }
}

// Stops the test program (a failure, not a hang) when a run takes longer.
class Watchdog {
 public:
  // alarm() sends SIGALRM when the time is up, which ends the process by default. There is one
  // alarm per process, so a second Watchdog would replace the first one's time, and the destructor
  // of either would cancel it. For the same reason the class cannot be copied.
  explicit Watchdog(unsigned seconds) { alarm(seconds); }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

// What someone else may have put at an output file's name in a shared
// directory; each is left as it was and named in the status line.
struct Planted {
  const char* what;
  std::string written;  // what the status line says of it when nothing is written
  std::string printed;  // ... when the spool is not printed
  std::function<void(const std::string& name, const std::string& outside)> plant;
  // It is still there as planted.
  std::function<bool(const struct stat& st, const std::string& name, const std::string& outside)>
      still;
};
const std::vector<Planted>& PlantedThings() {
  const auto isLink = [](const struct stat& st, const std::string&, const std::string&) {
    return S_ISLNK(st.st_mode);
  };
  static const std::vector<Planted> things = {
      {"a link to another file", "ist ein Verweis, keine Datei", "ist ein Verweis",
       [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0);
       },
       isLink},
      {"a link to nothing", "ist ein Verweis, keine Datei", "ist ein Verweis",
       [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(symlink((outside + ".neu").c_str(), name.c_str()), 0);
       },
       isLink},
      {"a hard link to another file", "hat weitere Namen (harter Link)", "hat weitere Namen",
       [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(link(outside.c_str(), name.c_str()), 0);
       },
       [](const struct stat& st, const std::string&, const std::string& outside) {
         struct stat other {};
         return S_ISREG(st.st_mode) && st.st_nlink == 2 && stat(outside.c_str(), &other) == 0 &&
                other.st_ino == st.st_ino && other.st_dev == st.st_dev;
       }},
      {"a FIFO", "ist eine Pipe (FIFO), keine Datei", "ist eine Pipe (FIFO)",
       [](const std::string& name, const std::string&) {
         ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
       },
       [](const struct stat& st, const std::string&, const std::string&) {
         return S_ISFIFO(st.st_mode);
       }},
      {"a directory", "ist ein Ordner, keine Datei", "ist ein Ordner",
       [](const std::string& name, const std::string&) { ASSERT_EQ(mkdir(name.c_str(), 0700), 0); },
       [](const struct stat& st, const std::string& name, const std::string&) {
         return S_ISDIR(st.st_mode) && fs::is_empty(name);
       }},
      {"a link to a device", "ist ein Verweis, keine Datei", "ist ein Verweis",
       [](const std::string& name, const std::string&) {
         ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
       },
       isLink},
  };
  return things;
}

// A run directory with the three games, and a file elsewhere that a planted
// link may point to.
struct Scene {
  std::unique_ptr<Ran> r = std::make_unique<Ran>();
  kvtest::ScratchDir elsewhere;
  const std::string outside = elsewhere / "wichtig.txt";
  const std::string outsideBytes = "Nicht anfassen" + kCrLf;
  Scene() {
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", kvtest::Build(ThreeGames("Info")));
    kvtest::WriteBytes(outside,
                       std::vector<std::uint8_t>(outsideBytes.begin(), outsideBytes.end()));
  }
  // The planted thing is still there as it was, and the file it points to
  // (or is another name of) byte for byte too.
  void ExpectUntouched(const Planted& p, const std::string& name) const {
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0) << p.what;
    EXPECT_TRUE(p.still(st, name, outside)) << p.what;
    EXPECT_EQ(Text(kvtest::ReadBytes(outside)), outsideBytes);
    EXPECT_FALSE(fs::exists(outside + ".neu"));
  }
};

TEST(Output, ALinkFifoDirectoryOrHardLinkAtAnOutputNameIsLeftAloneAndTheBrowserGoesOn) {
  struct Output {
    const char* name;
    std::vector<Key> keys;
  };
  const std::vector<Output> outputs = {
      {"EXPORT.TXT", {keys::kF5}},
      {"EXPORT.TXT", {keys::kTab, keys::Char('e')}},
      {"karvello.prt", {keys::kF7}},
      {"KARVELLO.LST",
       {keys::Char('M'), keys::Char('A'), keys::Char('K'), keys::Char('E'), keys::Char('L'),
        keys::Char('I'), keys::Char('S'), keys::Char('T'), keys::kEnter}},
  };
  for (const Output& o : outputs) {
    for (const Planted& p : PlantedThings()) {
      SCOPED_TRACE(std::string(o.name) + " is " + p.what);
      Scene sc;
      auto& r = sc.r;
      const std::string name = r->dir / o.name;
      p.plant(name, sc.outside);
      const Watchdog watchdog(20);
      r->run = kvtest::RunBrowser(r->dir.Slashed(), [&](auto& d) {
        d.Keys(o.keys);
        d.Snap();
        if (o.keys.front() == keys::kTab) d.Keys({keys::kTab});  // back to the list
        d.Keys({keys::kHome, keys::kDown});
        d.Snap();
      });
      EXPECT_EQ(r->run->exitCode, 0);
      EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model),
                "Fehler: " + std::string(o.name) + " " + p.written + " - nichts geschrieben.");
      EXPECT_EQ(kvtest::StatusText(r->run->snap(1).model), "Cheat 2 von 3");
      EXPECT_TRUE(r->run->dev().printerLines.empty());
      sc.ExpectUntouched(p, name);
      for (const auto& e : fs::directory_iterator(r->dir.Path()))
        EXPECT_TRUE(e.path().filename() == "KARVELLO.DAT" ||
                    e.path().filename() == "KARVELLO.CFG" || e.path().filename() == o.name)
            << e.path();
    }
  }
}

// The spool file is replaced by something else while the browser runs: at
// the end it is neither read nor removed, the message waits for a key.
TEST(Print, AThingPutAtTheSpoolNameDuringTheRunIsNotPrinted) {
  for (const Planted& p : PlantedThings()) {
    SCOPED_TRACE(p.what);
    Scene sc;
    auto& r = sc.r;
    const std::string spool = r->dir / "karvello.prt";
    kvtest::RunOptions options;
    options.settings = [&](karvello::Settings& s) {
      s.afterPass = [&, planted = false](karvello::Browser& b) mutable {
        if (planted || !b.run.printPending) return;
        planted = true;
        ASSERT_EQ(unlink(spool.c_str()), 0);
        p.plant(spool, sc.outside);
      };
    };
    const Watchdog watchdog(20);
    r->run = kvtest::RunBrowser(
        r->dir.Slashed(),
        [](auto& d) {
          d.Keys({keys::kF7, keys::kDown, keys::kEscape});
          d.Snap();  // the key the message waits for
        },
        options);
    EXPECT_EQ(r->run->exitCode, 0);
    EXPECT_TRUE(r->run->dev().printerLines.empty());
    EXPECT_EQ(r->run->dev().formFeeds, 0);
    ASSERT_EQ(r->run->dev().snapshots.size(), 1u);
    EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model),
              "karvello.prt " + p.printed + ": nicht gedruckt. Weiter mit einer Taste.");
    sc.ExpectUntouched(p, spool);
  }
}

TEST(Print, TheSpoolLinesAsThePrinterGetsThem) {
  using Lines = std::vector<std::string>;
  // LF ends a line, and one CR right before it belongs to the line end: "\r\r\n" keeps its first
  // CR as text. A last line without an end still counts, and a lone CR at the very end is dropped.
  // "\n\r" therefore gives two empty lines. The case with a NUL needs its length given, or the
  // literal would end at the NUL.
  const std::vector<std::pair<std::string, Lines>> cases = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\r\n\n", {"a", "", ""}},
      {"\r\r\n", {"\r"}},
      {"a\r\nb\xED\r", {"a", "b\xED"}},  // the end of a CR LF cut off
      {"\n\r", {"", ""}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(karvello::SpoolLines(bytes), lines) << bytes;
}

// Sets an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  // A null value removes the variable for the test. The old value is copied at once, because the
  // pointer from getenv may no longer hold after setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    // Tells a variable that was not set from one that was set but empty, so the destructor
    // restores the right one of the two.
    had_ = old != nullptr;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// ThreeGames with program as its credits block. The iterators copy all bytes, also the NULs of a
// binary program, and an empty string gives a database without a credits program.
std::vector<std::uint8_t> WithCredits(const std::string& program) {
  auto src = ThreeGames("Info");
  src.credits.assign(program.begin(), program.end());
  return kvtest::Build(src);
}

TEST(Credits, TheProgramRunsFromAPrivateFileThatIsGoneAfterwards) {
  for (const int exitCode : {0, 3, 127}) {
    SCOPED_TRACE(exitCode);
    auto r = std::make_unique<Ran>();
    kvtest::ScratchDir tmp;
    ScopedEnv env("TMPDIR", tmp.Path().c_str());
    const std::string program = "#!/bin/sh\necho Abspann\n";
    std::string ran;
    bool privateAndWhole = false;
    kvtest::RunOptions options;
    options.settings = [&](karvello::Settings& s) {
      s.creditsDigests.push_back(textkit::Sha256Hex(program));
    };
    options.setup = [&](textkit::HeadlessDevice& d) {
      d.onCommand = [&](const textkit::CommandRun& c) {
        ran = c.program;
        struct stat file {
        }, dir{};
        privateAndWhole = c.args.empty() && stat(c.program.c_str(), &file) == 0 &&
                          (file.st_mode & 0777) == 0700 &&
                          stat(fs::path(c.program).parent_path().c_str(), &dir) == 0 &&
                          (dir.st_mode & 0777) == 0700 &&
                          fs::path(c.program).parent_path().parent_path() == tmp.Path() &&
                          Text(kvtest::ReadBytesIfAny(c.program)) == program;
        return exitCode;
      };
    };
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", WithCredits(program));
    r->run = kvtest::RunBrowser(
        r->dir.Slashed(),
        [](auto& d) {
          d.Type("credits");
          d.Snap();
          d.Keys({keys::kEnter});
          d.Snap();
        },
        options);
    EXPECT_TRUE(privateAndWhole) << ran;
    EXPECT_FALSE(ran.empty() || fs::exists(fs::path(ran).parent_path()));
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
    // The whole screen is back, the text pane included; only the search
    // field shows the game's name again instead of the typed command.
    const auto& before = r->run->snap(0).model;
    const auto& after = r->run->snap(1).model;
    ASSERT_EQ(after.rows, 43);
    for (int row = 1; row < 43; ++row)
      if (row != 13) {
        EXPECT_EQ(Cells(after, row, 1, 80), Cells(before, row, 1, 80)) << row;
      }
    EXPECT_EQ(kvtest::StatusText(after), exitCode == 127
                                             ? "Das Credits-Programm läßt sich nicht starten."_cp
                                             : kvtest::StatusText(before));
  }
}

TEST(Credits, ADatabaseWithoutAProgramRunsNothing) {
  auto none = WithCredits("");
  auto outside = WithCredits("#!/bin/sh\n");
  kvtest::Put32(outside, 99, static_cast<std::int32_t>(outside.size()));  // block past the end
  for (const auto* file : {&none, &outside}) {
    const auto r = RunOn(*file, [](auto& d) {
      d.Type("CREDITS\r");
      d.Snap();
    });
    EXPECT_TRUE(r->run->dev().commands.empty());
    EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model),
              "Diese Datenbank enthält kein Credits-Programm."_cp);
  }
}

// The digest must be one of the known ones exactly: one that differs only
// in its last hex digit does not do, and with no digest known nothing runs.
TEST(Credits, OnlyADigestTheBuildKnowsExactlyRunsTheProgram) {
  const std::string program = "#!/bin/sh\necho Abspann\n";
  const std::string digest = textkit::Sha256Hex(program);
  std::string lastDigitOff = digest;
  lastDigitOff.back() = lastDigitOff.back() == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::vector<std::string> known;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"its own digest among others", {lastDigitOff, digest}, true},
      {"the last hex digit differs", {lastDigitOff}, false},
      {"no digest known", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = std::make_unique<Ran>();
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", WithCredits(program));
    kvtest::ScratchDir tmp;
    ScopedEnv env("TMPDIR", tmp.Path().c_str());
    kvtest::RunOptions options;
    options.settings = [&](karvello::Settings& s) { s.creditsDigests = c.known; };
    r->run = kvtest::RunBrowser(
        r->dir.Slashed(),
        [](auto& d) {
          d.Type("CREDITS\r");
          d.Snap();
        },
        options);
    EXPECT_EQ(r->run->exitCode, 0);
    EXPECT_EQ(r->run->dev().commands.size(), c.runs ? 1u : 0u);
    if (!c.runs) {
      EXPECT_EQ(kvtest::StatusText(r->run->snap(0).model),
                "Fremdes Credits-Programm nicht ausgeführt; sein Text steht im Textfenster."_cp);
    }
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
  }
}

// A database passed on by someone else: its credits program is not the one
// the build knows, so nothing of it is written out or run. A text block is
// shown in the text pane instead, a binary one only named.
TEST(Credits, AForeignProgramIsNotRunAndItsTextIsShownInThePane) {
  kvtest::ScratchDir work;
  const std::string marker = work / "angriff";
  const std::string script = "#!/bin/sh\ntouch " + marker + "\n\techo fertig\r\n";
  const std::string binary = std::string(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0touch",
      15);
  for (const std::string* program : {&script, &binary}) {
    SCOPED_TRACE(program == &script ? "script" : "binary");
    auto r = std::make_unique<Ran>();
    kvtest::WriteBytes(r->dir / "KARVELLO.DAT", WithCredits(*program));
    kvtest::ScratchDir tmp;
    ScopedEnv env("TMPDIR", tmp.Path().c_str());
    r->run = kvtest::RunBrowser(r->dir.Slashed(), [](auto& d) {
      d.Type("credits");
      d.Snap();
      d.Keys({keys::kEnter});
      d.Snap();
      d.Keys({keys::kF5});  // the cheat is exported, not the text in the pane
      d.Snap();
    });
    EXPECT_TRUE(r->run->dev().commands.empty());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
    const auto& before = r->run->snap(0).model;
    const auto& after = r->run->snap(1).model;
    const auto& exported = r->run->snap(2).model;
    if (program == &script) {
      EXPECT_EQ(kvtest::StatusText(after),
                "Fremdes Credits-Programm nicht ausgeführt; sein Text steht im Textfenster."_cp);
      EXPECT_EQ(kvtest::Trimmed(Cells(after, 18, 3, 50)), "#!/bin/sh");
      EXPECT_EQ(kvtest::Trimmed(Cells(after, 19, 3, 50)), "touch " + marker);
      EXPECT_EQ(Cells(after, 20, 3, 50), db::Pad(std::string(8, ' ') + "echo fertig", 50));
      EXPECT_EQ(kvtest::Trimmed(Cells(after, 21, 3, 50)), "");
    } else {
      EXPECT_EQ(kvtest::StatusText(after), "Fremdes Credits-Programm: nicht ausgeführt."_cp);
      EXPECT_EQ(Cells(after, 18, 3, 50), Cells(before, 18, 3, 50));
    }
    EXPECT_GE(r->run->dev().beeps, 1);
    // Export brings the cheat back, into the file and into the pane.
    const std::string text = Text(kvtest::ReadBytes(r->dir / "EXPORT.TXT"));
    EXPECT_NE(text.find(CannonBlock()), std::string::npos) << text;
    EXPECT_EQ(text.find("touch"), std::string::npos) << text;
    EXPECT_EQ(Cells(exported, 18, 3, 50), Cells(before, 18, 3, 50));
  }
}

TEST(Credits, TheTextOfACreditsBlockAsThePaneShowsIt) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string block;
    std::optional<Lines> lines;
  };
  const std::vector<Case> cases = {
      {"UTF-8 to CP437, CR and form feed dropped", "Grüße\r\n\fEnde\n\n",
       Lines{std::string("Grüße"_cp), "Ende"}},
      {"CP437 that is no UTF-8 stays", std::string("schön"_cp), Lines{std::string("schön"_cp)}},
      {"a character CP437 lacks", "5 €", Lines{"5 ?"}},
      {"tabs to the next multiple of 8", "a\tb\t\tc", Lines{"a       b               c"}},
      {"a line cut to 255", std::string(300, 'x') + "\ny", Lines{std::string(255, 'x'), "y"}},
      {"a control byte: no text", "echo \x1b[2J", std::nullopt},
      {"a NUL: no text", std::string("ab\0", 3), std::nullopt},
      {"empty", "", Lines{""}},
  };
  for (const Case& c : cases) EXPECT_EQ(karvello::CreditsTextLines(c.block), c.lines) << c.what;
  // However long the block, the pane gets no more than a cheat may have.
  std::string lines5000;
  for (int i = 0; i < 5000; ++i) lines5000 += "x\n";
  const auto many = karvello::CreditsTextLines(lines5000);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->size(), static_cast<std::size_t>(db::kMaxLines));
  const auto wide =
      karvello::CreditsTextLines(std::string(200, 'y') + "\n" + std::string(40000, '\t'));
  ASSERT_TRUE(wide);
  std::size_t expanded = 0;
  for (const auto& l : *wide) expanded += l.size() + 1;
  EXPECT_LE(expanded, static_cast<std::size_t>(db::kMaxExpanded));
}

// The shipped databases' programs are the ones the build knows, digest
// taken over the very bytes the browser would run.
TEST(Credits, TheBuildKnowsTheProgramsOfTheDatabasesItMade) {
  const auto known = karvello::DefaultSettings().creditsDigests;
  for (const char* name : {"KARVELLO.DAT", "KARVELLO-KONSOLE.DAT"}) {
    SCOPED_TRACE(name);
    const auto file = kvtest::ReadBytes(std::string(KV_DATA_DIR) + "/" + name);
    // DecodeHeader gets only a pointer, so the file must hold a whole header before it is called.
    ASSERT_GE(file.size(), db::kHeaderSize);
    const db::Block block =
        db::CreditsBlock(db::DecodeHeader(file.data()), static_cast<std::int64_t>(file.size()));
    // An empty block would yield the digest of nothing and not that of a program, so it has to
    // fail here.
    ASSERT_GT(block.length, 0);
    const std::string program(file.begin() + block.offset,
                              file.begin() + block.offset + block.length);
    EXPECT_NE(std::find(known.begin(), known.end(), textkit::Sha256Hex(program)), known.end());
  }
  // The cross-check: a script that belongs to no shipped database must not be in the list.
  EXPECT_EQ(std::find(known.begin(), known.end(), textkit::Sha256Hex("#!/bin/sh\n")), known.end());
}

TEST(Maintenance, SafeSourceNames) {
  // Up to eight characters, then at most one dot with one to three more. A hyphen is allowed
  // inside the name but not in front, where a program would take it for an option. Path
  // separators, blanks, wildcards, shell signs, control bytes and letters beyond ASCII are
  // refused.
  for (const char* good : {"ALADDIN.TXT", "A", "1942.TXT", "X_Y-Z.A", "ABCDEFGH.IJK", "abc.txt"})
    EXPECT_TRUE(karvello::IsPlain83Name(good)) << good;
  for (const char* bad : {"", "../../x", "-rf", "A;RM", "A B", "$(X)", "A/B", "ABCDEFGHI", "A.TEXT",
                          "A.", ".A", "A.B.C", "A\x01", "A*", "..", "\xE4"})
    EXPECT_FALSE(karvello::IsPlain83Name(bad)) << bad;
  // Looked up as stored: a lower-case or digit initial goes to "_".
  for (const auto& [name, path] :
       std::vector<std::pair<std::string, std::string>>{{"ALADDIN.TXT", "IMP/A/ALADDIN.TXT"},
                                                        {"1942.TXT", "IMP/_/1942.TXT"},
                                                        {"abc.txt", "IMP/_/abc.txt"},
                                                        {"_X", "IMP/_/_X"}})
    EXPECT_EQ(karvello::SourcePath(name), path);
}

TEST(Maintenance, TheEditorComesFromVisualThenEditorThenTheSystem) {
  using Words = std::vector<std::vector<std::string>>;
  // The candidates are in the order they will be tried, each split into program and arguments at
  // runs of blanks. A variable holding only blanks counts as not set, and "editor" and "vi" always
  // close the list.
  EXPECT_EQ(karvello::EditorCandidates(nullptr, nullptr), (Words{{"editor"}, {"vi"}}));
  EXPECT_EQ(karvello::EditorCandidates("  ", ""), (Words{{"editor"}, {"vi"}}));
  EXPECT_EQ(karvello::EditorCandidates(nullptr, "nano"), (Words{{"nano"}, {"editor"}, {"vi"}}));
  EXPECT_EQ(karvello::EditorCandidates("code  --wait -n", "nano"),
            (Words{{"code", "--wait", "-n"}, {"nano"}, {"editor"}, {"vi"}}));
}

// Three games with their source files under IMP/ (Cannon Fodder's missing).
std::unique_ptr<Ran> MaintenanceRun(const std::vector<Key>& keys,
                                    std::function<int(const textkit::CommandRun&)> onCommand = {},
                                    const std::vector<std::uint8_t>& database = {}) {
  auto r = std::make_unique<Ran>();
  kvtest::WriteBytes(r->dir / "KARVELLO.DAT",
                     database.empty() ? kvtest::Build(ThreeGames("Info")) : database);
  fs::create_directories(r->dir / "IMP/A");
  fs::create_directories(r->dir / "IMP/B");
  kvtest::WriteBytes(r->dir / "IMP/A/ALADDIN.TXT", {'x'});
  kvtest::WriteBytes(r->dir / "IMP/B/BOULDERD.TXT", {'x'});
  kvtest::RunOptions options;
  options.setup = [&](textkit::HeadlessDevice& d) { d.onCommand = onCommand; };
  r->run = kvtest::RunBrowser(
      r->dir.Slashed(),
      [&](auto& d) {
        d.Snap();
        d.Keys(keys);
        d.Snap();
      },
      options);
  EXPECT_EQ(r->run->exitCode, 0);
  return r;
}

TEST(Maintenance, TheCommandsRunOnTheSourceFileAndTheScreenComesBackWhole) {
  ScopedEnv visual("VISUAL", nullptr);
  ScopedEnv editor("EDITOR", "myed -w");
  const auto r = MaintenanceRun({keys::kAltF12, keys::kDown, keys::kUp, keys::kAltF11});
  const std::string path = r->dir.Slashed() + "IMP/A/ALADDIN.TXT";
  const auto& runs = r->run->dev().commands;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "myed");
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"-w", path}));
  EXPECT_EQ(runs[1].program, "rm");
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{"-i", "--", path}));
  EXPECT_EQ(r->run->snap(1).model.pages[0], r->run->snap(0).model.pages[0]);
}

TEST(Maintenance, AnEditorThatCannotBeStartedGivesWayToTheNext) {
  ScopedEnv visual("VISUAL", nullptr);
  ScopedEnv editor("EDITOR", "fehlt");
  // The exit code 127 makes the browser try the next candidate. vi returns 0 and ends the search,
  // so exactly three commands are recorded.
  const auto r = MaintenanceRun(
      {keys::kAltF12}, [](const textkit::CommandRun& c) { return c.program == "vi" ? 0 : 127; });
  std::vector<std::string> tried;
  for (const auto& c : r->run->dev().commands) tried.push_back(c.program);
  EXPECT_EQ(tried, (std::vector<std::string>{"fehlt", "editor", "vi"}));
}

TEST(Maintenance, FromTheTextPaneTheListAndThePaneComeBackToo) {
  const auto r = MaintenanceRun({keys::kDown, keys::kTab, keys::kDown, keys::kAltF12});
  const auto& m = r->run->snap(1).model;
  EXPECT_EQ(r->run->dev().commands.size(), 1u);
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 18, 58, 17)), "Aladdin");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 19, 58, 17)), "Boulder Dash");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 12, 3, 50)), "Boulder Dash");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 18, 3, 50)), "Beschreibung Boulder Dash");
  EXPECT_EQ(kvtest::StatusText(m).rfind("Zeilen 1 bis 3 von 3", 0), 0u);
}

TEST(Maintenance, UnsafeOrMissingSourceFilesRunNothing) {
  struct Case {
    std::string sourceFile;  // of Aladdin, "" = as built
    std::vector<Key> keys;
    std::string_view message;  // a literal
  };
  const std::vector<Case> cases = {
      {"../../x", {keys::kAltF12}, "Ungültiger Name der Quelldatei: nichts ausgeführt."_cp},
      {"-rf", {keys::kAltF11}, "Ungültiger Name der Quelldatei: nichts ausgeführt."_cp},
      {"A;rm -rf ~", {keys::kAltF11}, "Ungültiger Name der Quelldatei: nichts ausgeführt."_cp},
      {"$(reboot)", {keys::kAltF12}, "Ungültiger Name der Quelldatei: nichts ausgeführt."_cp},
      {"", {keys::kAltF12}, "Zu diesem Spiel gibt es keine Quelldatei."},
      {"ALADDIN.TXT",
       {keys::kDown, keys::kDown, keys::kAltF12},
       "Quelldatei IMP/C/CANNONFO.TXT nicht gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceFile);
    auto file = kvtest::Build(ThreeGames("Info"));
    const std::string field = db::Pad(c.sourceFile, 12);
    std::copy(field.begin(), field.end(),
              file.begin() + static_cast<std::ptrdiff_t>(kvtest::RecordOffset(file, 1) + 100));
    const auto r = MaintenanceRun(c.keys, {}, file);
    EXPECT_TRUE(r->run->dev().commands.empty());
    EXPECT_EQ(kvtest::StatusText(r->run->snap(1).model), c.message);
  }
}

}  // namespace

// A game with umlauts in its name and control bytes in its text, as a
// database may hold them: SOH, ETX, TAB, DEL and NUL.
kvdata::CheatDatabaseSources ControlBytes() {
  auto c = Cheat(std::string("Überfall"_cp), {2}, 1, std::string("Jürgen"_cp));
  c.description = "Herz \x03 Gesicht \x01";
  c.lines = {"Tab\tEnde\x7f", std::string("Null\0!", 6), std::string("ß½"_cp)};
  return Sources({c, Cheat("Zak", {2})});
}

// Export, spool (kept by a failing printer) and game list of one run.
struct Files {
  // The contents are copied out, because the run's directory is removed when WriteAllThree
  // returns. spool stays empty if the file was printed and deleted.
  std::string exported, spool, list;
  std::vector<std::string> printed;
};
Files WriteAllThree(std::vector<std::string> args, bool printerFails) {
  kvtest::RunOptions options = kvtest::WithArgs(std::move(args));
  options.setup = [&](textkit::HeadlessDevice& d) { d.failPrinter = printerFails; };
  const auto r = RunOn(
      kvtest::Build(ControlBytes()),
      [](auto& d) {
        // makelist is typed into the search field, so Home selects the first game again before it
        // is exported and printed.
        d.Type("makelist\r");
        d.Keys({keys::kHome, keys::kF5, keys::kF7});
      },
      options);
  Files f;
  f.exported = Text(kvtest::ReadBytes(r->dir / "EXPORT.TXT"));
  if (fs::exists(r->dir / "karvello.prt"))
    f.spool = Text(kvtest::ReadBytes(r->dir / "karvello.prt"));
  f.list = Text(kvtest::ReadBytes(r->dir / "KARVELLO.LST"));
  f.printed = r->run->dev().printerLines;
  return f;
}

TEST(Output, Utf8FilesByteForByteWithControlBytesAsTheirGlyphs) {
  const Files f = WriteAllThree({"--utf8"}, true);
  const std::string title = "***      Karvello V8.40 - [Testdaten]      ***";
  const std::string block = "  Spielename: Überfall" + std::string(42, ' ') + "\n" +
                            "   Cheat von: Jürgen" + std::string(44, ' ') + "\n" +
                            "    Computer: Amiga\n\n"
                            "Beschreibung: Herz ♥ Gesicht ☺\n" +
                            std::string(14, ' ') + "Tab○Ende⌂\n" + std::string(14, ' ') +
                            "Null !\n" + std::string(14, ' ') + "ß½\n";
  EXPECT_EQ(f.exported, std::string(17, ' ') + title + "\n\n" + block);
  EXPECT_EQ(f.spool, title + "\n\n" + block);
  EXPECT_EQ(f.list,
            "\nKarvello - Liste der Spiele:           (Stand: 10-15-1996)\n\n"
            "Überfall" +
                std::string(42, ' ') + "\nZak" + std::string(47, ' ') + "\n");
  for (const std::string& file : {f.exported, f.spool, f.list})
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST(Output, Cp437FilesShowControlBytesAsDotsAndKeepCrLf) {
  const Files f = WriteAllThree({}, false);
  const std::string text = "Beschreibung: Herz . Gesicht ." + kCrLf + std::string(14, ' ') +
                           "Tab.Ende." + kCrLf + std::string(14, ' ') + "Null !" + kCrLf +
                           std::string(14, ' ') + std::string("ß½"_cp) + kCrLf;
  EXPECT_NE(f.exported.find(kCrLf + kCrLf + text), std::string::npos) << f.exported;
  EXPECT_TRUE(f.exported.ends_with(text));
  EXPECT_NE(f.exported.find("  Spielename: Überfall"_cp), std::string::npos);
  for (char c = 0; c < 32; ++c) {
    if (c == '\r' || c == '\n') continue;
    EXPECT_EQ(f.exported.find(c), std::string::npos) << int(c);
  }
  EXPECT_EQ(f.exported.find('\x7f'), std::string::npos);
  EXPECT_TRUE(f.list.starts_with(kCrLf + "Karvello - Liste der Spiele:"));
  // The printer takes the spool's code page 437 lines as they are.
  ASSERT_GE(f.printed.size(), 5u);
  EXPECT_EQ(f.printed.back(), std::string(14, ' ') + std::string("ß½"_cp));
}

TEST(Output, AUtf8SpoolReachesThePrinterAsCodePage437) {
  const Files f = WriteAllThree({"--utf8"}, false);
  ASSERT_GE(f.printed.size(), 5u);
  const std::vector<std::string> tail(f.printed.end() - 4, f.printed.end());
  // The glyphs go back to their codes; the printer device shows them as glyphs.
  EXPECT_EQ(tail,
            (std::vector<std::string>{
                "Beschreibung: Herz \x03 Gesicht \x01", std::string(14, ' ') + "Tab\tEnde\x7f",
                std::string(14, ' ') + "Null !", std::string(14, ' ') + std::string("ß½"_cp)}));
}
