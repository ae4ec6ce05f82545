// Whole runs of the browser on the headless console: the usage text, the
// layout choice, both main screens after start, the missing database, the
// closing screen with the saved selection, and failures in the key loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include "karvello/screen.hpp"
#include "karvello_support.hpp"
#include "textkit/katpsp.hpp"

namespace {

using kvtest::AttrAt;
using kvtest::Cells;
using kvtest::CharAt;
using kvtest::Cheat;
using kvtest::Sources;
using textkit::MakeAttr;
namespace db = karvello::dbfile;

// "?" prints the old usage text line for line and nothing else; --help
// (or -h, also beside a "?") adds the options and the keys to it.
TEST(Usage, AQuestionMarkAnywhereShowsTheUsageAndEnds) {
  const std::string usage = std::string("Karvello V8.40\n\n")
                                .append(karvello::kMakerLine)
                                .append(
                                    "\n\nUsage: KARVELLO [-CGA] [-EGA]\n\n"
                                    "-CGA startet Karvello im CGA-Modus\n"
                                    "-EGA startet Karvello im normalen Modus\n\n");
  struct Case {
    std::vector<std::string> args;
    bool more;  // the options and keys after the usage
  };
  for (const Case& c : {Case{{"?"}, false}, Case{{"x?y"}, false}, Case{{"-CGA", "/?"}, false},
                        Case{{"--help"}, true}, Case{{"-h"}, true}, Case{{"?", "--help"}, true}}) {
    SCOPED_TRACE(c.args.back());
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
    const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr, kvtest::WithArgs(c.args));
    EXPECT_EQ(run->exitCode, 0);
    const std::string& out = run->dev().plainOutput;
    if (!c.more) {
      EXPECT_EQ(out, usage);
    } else {
      EXPECT_EQ(out.substr(0, usage.size()), usage);
      for (const char* line : {"\n  --utf8     schreibt EXPORT.TXT", "\n  F3         ",
                               "\n  Umschalt+F3  ", "\n  F4         ", "\n  Maus       "})
        EXPECT_NE(out.find(line, usage.size()), std::string::npos) << line;
    }
    EXPECT_FALSE(run->dev().started);  // never left the plain output: works in a pipe
    EXPECT_FALSE(std::filesystem::exists(dir / "KARVELLO.CFG"));
  }
}

TEST(Layout, OptionsAndTheDisplayCheckChooseTheLayout) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int terminalRows;
    bool canShowTall;
    bool colour;
    int rows;
  };
  const std::vector<Case> cases = {
      {"-CGA", {"-CGA"}, 50, true, true, 25},
      {"lower case", {"-cga"}, 50, true, true, 25},
      {"-EGA on a small terminal", {"-EGA"}, 25, false, true, 43},
      {"both: CGA wins", {"-EGA", "-CGA"}, 50, true, true, 25},
      {"display check: too small", {}, 30, false, true, 25},
      {"display check: tall enough", {}, 43, false, true, 43},
      {"display check: after a resize", {}, 24, true, true, 43},
      {"monochrome", {}, 50, true, false, 43},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
    kvtest::RunOptions options = kvtest::WithArgs(c.args);
    options.terminalRows = c.terminalRows;
    options.setup = [&](textkit::HeadlessDevice& d) {
      d.canShowTallRows = c.canShowTall;
      d.colour = c.colour;
    };
    const auto run = kvtest::RunBrowser(
        dir.Slashed(), [](auto& d) { d.Snap(); }, options);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(run->snap(0).model.rows, c.rows);
  }
}

TEST(MainScreen, The43RowLayoutAfterStart) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
  const auto run = kvtest::RunBrowser(dir.Slashed(), [](auto& d) { d.Snap(); });
  const textkit::ScreenModel& m = run->snap(0).model;
  ASSERT_EQ(m.rows, 43);
  EXPECT_FALSE(m.romFont);  // the database's font
  EXPECT_EQ(m.substitutes.full.count(194), 1u);
  EXPECT_EQ(m.palette[2], 6);

  // Title area.
  EXPECT_EQ(Cells(m, 8, 75, 5), "V8.40");
  EXPECT_EQ(Cells(m, 8, 2, 10), "F1 - Hilfe");
  EXPECT_EQ(AttrAt(m, 8, 75), MakeAttr(8, 7));
  EXPECT_EQ(Cells(m, 9, 28, static_cast<int>(karvello::kMakerLine.size())), karvello::kMakerLine);

  // Panels and bevels in the font's glyphs.
  EXPECT_EQ(Cells(m, 11, 1, 3), "\xB7\xB8\xB8");
  EXPECT_EQ(CharAt(m, 11, 54), 186);
  EXPECT_EQ(CharAt(m, 13, 2), 185);
  EXPECT_EQ(AttrAt(m, 11, 1), MakeAttr(8, 7));
  EXPECT_EQ(AttrAt(m, 11, 2), MakeAttr(15, 2));
  EXPECT_EQ(AttrAt(m, 13, 2), MakeAttr(8, 2));
  EXPECT_EQ(AttrAt(m, 11, 54), MakeAttr(15, 7));
  EXPECT_EQ(Cells(m, 10, 55, 2), "\xCA\xB5");  // sunken frame: corner and top
  EXPECT_EQ(AttrAt(m, 10, 55), MakeAttr(8, 7));
  EXPECT_EQ(AttrAt(m, 10, 56), MakeAttr(15, 7));
  EXPECT_EQ(CharAt(m, 34, 80), 205);
  EXPECT_EQ(Cells(m, 16, 56, 2), "\xCA\xB5");  // raised list box on cyan
  EXPECT_EQ(AttrAt(m, 16, 56), MakeAttr(15, 3));
  EXPECT_EQ(AttrAt(m, 16, 57), MakeAttr(8, 3));
  EXPECT_EQ(CharAt(m, 33, 79), 205);
  EXPECT_EQ(AttrAt(m, 35, 55), MakeAttr(15, 7));  // computer box

  // Game header: name, author, OK, types at their places.
  EXPECT_EQ(Cells(m, 12, 3, 50), db::Pad("Aladdin", 50));
  EXPECT_EQ(AttrAt(m, 12, 3), MakeAttr(0, 2));
  EXPECT_EQ(Cells(m, 15, 3, 40), db::Pad("Anna Autorin", 40));
  EXPECT_EQ(Cells(m, 15, 49, 2), "OK");
  EXPECT_EQ(Cells(m, 37, 57, 11), "IBM-Machine");
  EXPECT_EQ(Cells(m, 38, 57, 5), "Amiga");
  EXPECT_EQ(Cells(m, 37, 76, 3), "Mac");  // ends in column 78
  EXPECT_EQ(AttrAt(m, 37, 57), MakeAttr(0, 7));

  // Search field and list; rows below the last game are blank.
  EXPECT_EQ(Cells(m, 13, 58, 21), db::Pad("Aladdin", 21));
  EXPECT_EQ(AttrAt(m, 13, 58), MakeAttr(15, 3));
  EXPECT_TRUE(m.cursorVisible);
  EXPECT_EQ(m.cursorRow, 13);
  EXPECT_EQ(m.cursorCol, 65);
  EXPECT_EQ(Cells(m, 18, 58, 17), db::Pad("Aladdin", 17));
  EXPECT_EQ(AttrAt(m, 18, 58), MakeAttr(15, 3));
  EXPECT_EQ(Cells(m, 19, 58, 17), "Alone in the Dark");
  EXPECT_EQ(AttrAt(m, 19, 58), MakeAttr(0, 3));
  for (int row = 24; row <= 31; ++row) EXPECT_EQ(Cells(m, row, 58, 17), std::string(17, ' '));

  // Scroll bar: the thumb at the top.
  EXPECT_EQ(CharAt(m, 17, 78), 194);
  EXPECT_EQ(AttrAt(m, 17, 78), MakeAttr(7, 0));
  for (int row = 18; row <= 32; ++row) EXPECT_EQ(CharAt(m, row, 78), 32);

  // Cheat text and the status line with its mark for more text below.
  EXPECT_EQ(Cells(m, 18, 3, 50), db::Pad("Beschreibung Aladdin", 50));
  EXPECT_EQ(Cells(m, 40, 3, 50), db::Pad("Zeile 23", 50));
  EXPECT_EQ(AttrAt(m, 18, 3), MakeAttr(0, 2));
  EXPECT_EQ(Cells(m, 43, 33, 13), "Cheat 1 von 6");  // 13 characters start at column 33
  EXPECT_EQ(AttrAt(m, 43, 33), MakeAttr(14, 0));
  EXPECT_EQ(Cells(m, 43, 1, 3), std::string(" ") + " \xD2");
}

TEST(MainScreen, The25RowLayoutAfterStart) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
  const auto run = kvtest::RunBrowser(
      dir.Slashed(), [](auto& d) { d.Snap(); }, kvtest::WithArgs({"-CGA"}));
  const textkit::ScreenModel& m = run->snap(0).model;
  ASSERT_EQ(m.rows, 25);
  EXPECT_TRUE(m.romFont);
  EXPECT_EQ(Cells(m, 1, 1, 80), db::Pad(" Karvello V8.40", 65) + "    F1 - Hilfe ");
  EXPECT_EQ(AttrAt(m, 1, 1), MakeAttr(0, 7));
  EXPECT_EQ(AttrAt(m, 2, 1), MakeAttr(15, 1));

  // Double frames, joined.
  EXPECT_EQ(Cells(m, 3, 1, 2), "\xC9\xCD");
  EXPECT_EQ(CharAt(m, 3, 44), 0xD1);
  EXPECT_EQ(CharAt(m, 3, 54), 0xBB);
  EXPECT_EQ(Cells(m, 5, 1, 54),
            "\xC7" + std::string(42, '\xC4') + "\xC1" + std::string(9, '\xC4') + "\xB6");
  EXPECT_EQ(AttrAt(m, 5, 1), MakeAttr(10, 2));
  EXPECT_EQ(Cells(m, 23, 1, 2), "\xC8\xCD");
  EXPECT_EQ(Cells(m, 3, 56, 2), "\xC9\xCD");
  EXPECT_EQ(Cells(m, 5, 56, 24), "\xC7" + std::string(22, '\xC4') + "\xB6");
  EXPECT_EQ(AttrAt(m, 5, 56), MakeAttr(11, 3));
  EXPECT_EQ(CharAt(m, 18, 79), 0xBC);

  // The name runs over the divider; no author row in this layout.
  EXPECT_EQ(Cells(m, 4, 3, 45), db::Pad("Aladdin", 45));
  EXPECT_EQ(Cells(m, 4, 48, 2), "OK");
  EXPECT_EQ(Cells(m, 20, 57, 11), "IBM-Machine");
  EXPECT_EQ(AttrAt(m, 20, 57), MakeAttr(15, 1));
  EXPECT_EQ(Cells(m, 4, 58, 21), db::Pad("Aladdin", 21));
  EXPECT_EQ(Cells(m, 6, 58, 20), db::Pad("Aladdin", 20));
  EXPECT_EQ(AttrAt(m, 6, 58), MakeAttr(15, 3));
  EXPECT_EQ(Cells(m, 11, 58, 20), db::Pad("Zak McKracken", 20));
  EXPECT_EQ(Cells(m, 12, 58, 20), std::string(20, ' '));
  EXPECT_EQ(Cells(m, 6, 3, 50), db::Pad("Beschreibung Aladdin", 50));
  EXPECT_EQ(Cells(m, 22, 3, 50), db::Pad("Zeile 17", 50));
  EXPECT_EQ(AttrAt(m, 6, 3), MakeAttr(15, 2));
  EXPECT_EQ(kvtest::StatusText(m), "Cheat 1 von 6");
  EXPECT_EQ(AttrAt(m, 25, 40), MakeAttr(0, 7));
  EXPECT_EQ(Cells(m, 25, 2, 2), " \x19");  // more text below
  EXPECT_EQ(m.cursorRow, 4);
  EXPECT_EQ(m.cursorCol, 65);
}

// Started as the development environment's executable, the browser takes
// its files beside the fixed development path.
TEST(Start, TheDevelopmentFallbackPathIsUsedForItsExecutableName) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
  auto hc = textkit::MakeHeadless();
  karvello::Settings settings;
  settings.devFallback = true;
  settings.devExeName = std::filesystem::path(textkit::OwnPath()).filename().string();
  settings.devPath = dir / "karvello";
  EXPECT_EQ(karvello::KarvelloMain(*hc.console, settings), 0);
  EXPECT_EQ(kvtest::ReadBytes(dir / "KARVELLO.CFG"), (std::vector<std::uint8_t>{255, 0}));
}

TEST(Start, AMissingDatabaseEndsWithItsMessage) {
  kvtest::ScratchDir dir;
  const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr);
  EXPECT_EQ(run->exitCode, 1);
  ASSERT_FALSE(run->dev().picture.empty());
  EXPECT_EQ(kvtest::Trimmed(run->dev().picture[0]),
            "File " + dir.Slashed() + "KARVELLO.DAT not found!");
  EXPECT_EQ(AttrAt(run->model(), 1, 1), MakeAttr(12, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "KARVELLO.CFG"));
}

TEST(Shutdown, LeavesTheClosingScreenAndSavesTheSelection) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> cfgBefore;  // empty: no file
    int terminalRows;
    std::vector<std::uint8_t> cfgAfter;
    int rowsAfter;
  };
  const std::vector<Case> cases = {
      {"no configuration file", {}, 50, {255, 0}, 50},
      {"a longer file keeps its other bytes", {3, 0, 0xAA, 0xBB}, 43, {3, 0, 0xAA, 0xBB}, 43},
      {"an odd start height ends with 25 rows", {0x02, 0x01}, 28, {0x02, 0x01}, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
    if (!c.cfgBefore.empty()) kvtest::WriteBytes(dir / "KARVELLO.CFG", c.cfgBefore);
    const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr, kvtest::WithRows(c.terminalRows));
    EXPECT_EQ(run->exitCode, 0);
    const textkit::ScreenModel& m = run->model();
    EXPECT_EQ(m.rows, c.rowsAfter);
    EXPECT_TRUE(m.romFont);
    EXPECT_EQ(m.palette, textkit::kDefaultPalette);
    EXPECT_EQ(Cells(m, 1, 1, 16), "Auf Wiedersehen!");
    EXPECT_EQ(AttrAt(m, 1, 1), 0x0E);
    EXPECT_EQ(m.cursorRow, 23);
    EXPECT_EQ(m.cursorCol, 1);
    ASSERT_FALSE(run->dev().picture.empty());
    EXPECT_EQ(run->dev().picture[0].substr(0, 16), "Auf Wiedersehen!");
    EXPECT_EQ(kvtest::ReadBytes(dir / "KARVELLO.CFG"), c.cfgAfter);
  }
}

// A working printer gets every line and a form feed, and the spool file
// goes; after a printer failure the job stays whole in the spool file and
// the status line says so until a key is pressed.
TEST(Shutdown, PrintsThePendingSpoolFileOrKeepsItAfterAPrinterFailure) {
  for (const bool printerFails : {false, true}) {
    SCOPED_TRACE(printerFails);
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(kvtest::SixGamesFirstOkInThreeTypes()));
    const auto s = kvtest::StartBrowser(dir.Slashed());
    const std::string spool = "Zeile eins\r\nZeile zwei\r\n";
    kvtest::WriteBytes(dir / "karvello.prt", std::vector<std::uint8_t>(spool.begin(), spool.end()));
    s->hc.device->failPrinter = printerFails;
    s->hc.device->Snap();
    s->b().run.printPending = true;
    karvello::Shutdown(s->b());  // a printer failure does not end the program
    const std::vector<std::string> printed = {"Zeile eins", "Zeile zwei"};
    EXPECT_EQ(s->hc.device->printerLines, printerFails ? std::vector<std::string>() : printed);
    EXPECT_EQ(s->hc.device->formFeeds, printerFails ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(dir / "karvello.prt"), printerFails);
    if (printerFails) {
      EXPECT_EQ(kvtest::ReadBytes(dir / "karvello.prt"),
                std::vector<std::uint8_t>(spool.begin(), spool.end()));
      ASSERT_EQ(s->hc.device->snapshots.size(), 1u);
      EXPECT_EQ(kvtest::StatusText(s->hc.device->snapshots[0].model),
                "Drucker-Fehler! Auftrag bleibt in karvello.prt. Weiter mit einer Taste.");
    }
    EXPECT_EQ(Cells(s->hc.console->Model(), 1, 1, 16), "Auf Wiedersehen!");
  }
}

// A device whose database shrinks under the running browser: the next read
// fails inside the key loop.
class ShrinkingDevice : public textkit::HeadlessDevice {
 public:
  explicit ShrinkingDevice(std::string path) : HeadlessDevice(50), path_(std::move(path)) {}
  textkit::Key ReadKey(const textkit::ScreenModel& m, bool wait) override {
    // The cut happens at the first request for a key, after the reads at the start have succeeded
    // on the whole file. The flag is set only when truncate succeeds, so a failed attempt is
    // repeated at the next key.
    if (!shrunk_ && truncate(path_.c_str(), 4096) == 0) shrunk_ = true;
    return HeadlessDevice::ReadKey(m, wait);
  }

 private:
  std::string path_;
  bool shrunk_ = false;
};

TEST(KeyLoop, AFailureInTheLoopEndsOnACleanErrorScreen) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources(kvtest::NumberedCheats(300))));
  auto device = std::make_unique<ShrinkingDevice>(dir / "KARVELLO.DAT");
  ShrinkingDevice* dev = device.get();
  textkit::Console con(std::move(device), {});
  dev->Keys({textkit::keys::kEnd});
  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = dir.Slashed();
  settings.contact = "kontakt@example.org";
  EXPECT_EQ(karvello::KarvelloMain(con, settings), 1);
  const auto& pic = dev->picture;
  ASSERT_EQ(pic.size(), 7u);
  EXPECT_EQ(kvtest::Trimmed(pic[0]), "Es ist ein Fehler aufgetreten.");
  EXPECT_EQ(kvtest::Trimmed(pic[1]), "Art des Fehlers: Festplatten/Disketten-Fehler: 62");
  EXPECT_EQ(kvtest::Trimmed(pic[3]),
            "Bitte das Programm noch ein mal starten, und wenn der Fehler reproduzierbar");
  EXPECT_EQ(pic[6].substr(0, 59), std::string(40, ' ') + "kontakt@example.org");
  EXPECT_EQ(AttrAt(con.Model(), 1, 1), MakeAttr(12, 0));
  EXPECT_EQ(AttrAt(con.Model(), 4, 1), MakeAttr(15, 0));
  EXPECT_EQ(con.Model().rows, 50);
  EXPECT_TRUE(con.Model().romFont);
  EXPECT_FALSE(std::filesystem::exists(dir / "KARVELLO.CFG"));
}

TEST(ErrorScreen, MessagesByFailureCode) {
  struct Case {
    int code;
    const char* message;
  };
  // Codes 7 and 14 share one text, and 13, 52 and 62 count as disk errors and carry their number.
  // Code 51 has a text without a number, while 5 and 6 stand for codes without a text of their
  // own, which are reported by number.
  for (const Case c :
       {Case{7, "Speicherplatzmangel"}, Case{14, "Speicherplatzmangel"},
        Case{11, "Division durch Null!"}, Case{13, "Festplatten/Disketten-Fehler: 13"},
        Case{52, "Festplatten/Disketten-Fehler: 52"}, Case{62, "Festplatten/Disketten-Fehler: 62"},
        Case{51, "Interner Fehler!"}, Case{5, "Interner Fehler: 5"}, Case{6, "Interner Fehler: 6"}})
    EXPECT_EQ(karvello::FailureMessage(c.code), c.message) << c.code;
}

}  // namespace
