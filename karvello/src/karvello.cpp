// karvello: the browser's start-up, key loop and shutdown, and the error
// screen that every failure ends on. Failures travel as textkit::Failure to
// the one handler in KarvelloMain; planned early ends are ProgramEnd.
#include "karvello/karvello.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#include "karvello/colours.hpp"
#include "karvello/computers.hpp"
#include "karvello/config.hpp"
#include "karvello/credits.hpp"
#include "karvello/database.hpp"
#include "karvello/filter.hpp"
#include "karvello/find.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/help.hpp"
#include "karvello/index.hpp"
#include "karvello/maintenance.hpp"
#include "karvello/output.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/options.hpp"
#include "textkit/text.hpp"

#ifndef KARVELLO_DEV_FALLBACK
#define KARVELLO_DEV_FALLBACK 0
#endif
#ifndef KARVELLO_DEV_EXE
#define KARVELLO_DEV_EXE ""
#endif
#ifndef KARVELLO_DEV_PATH
#define KARVELLO_DEV_PATH ""
#endif
#ifndef KARVELLO_CONTACT
#define KARVELLO_CONTACT ""
#endif

namespace karvello {
namespace {

using namespace textkit::literals;

constexpr const char* kDatName = "KARVELLO.DAT";
constexpr std::string_view kUtf8Option = "--UTF8";  // compared upper-cased, as the modes are
constexpr int kDrainLimit = textkit::kKeysAheadPerPass;

bool ValidRows(int rows) { return rows == 25 || rows == 43 || rows == 50; }

// The modes are found anywhere in the upper-cased command line, so any word
// that holds one counts as a mode option.
bool ModeOption(std::string_view word) {
  const std::string arg = textkit::UpperAscii(word);
  return arg.find("-CGA") != std::string::npos || arg.find("-EGA") != std::string::npos;
}

// "?" prints the short usage alone; --help adds the options and the keys to
// find, to filter and the mouse.
void ShowUsage(textkit::Console& con, bool withOptions) {
  con.PrintLine("Karvello V" + std::string(kVersion));
  con.PrintLine("");
  con.PrintLine(kMakerLine);
  con.PrintLine("");
  con.PrintLine("Usage: KARVELLO [-CGA] [-EGA]");
  con.PrintLine("");
  con.PrintLine("-CGA startet Karvello im CGA-Modus");
  con.PrintLine("-EGA startet Karvello im normalen Modus");
  con.PrintLine("");
  if (!withOptions) return;
  con.PrintLine("Optionen:");
  con.PrintLine("  --utf8     schreibt EXPORT.TXT, karvello.prt und KARVELLO.LST in UTF-8");
  con.PrintLine("  --help     diese Hilfe");
  con.PrintLine("  --version  Name und Version");
  con.PrintLine("");
  con.PrintLine("Tasten zum Suchen und Filtern, und die Maus (alle Tasten: F1):");
  con.PrintLine("  F3         im Cheat-Text suchen; F3 nächster Treffer"_cp);
  con.PrintLine("  Umschalt+F3  rückwärts suchen; Umschalt+F3 voriger Treffer"_cp);
  con.PrintLine("             im Suchfeld: Enter schließt, der Treffer bleibt markiert"_cp);
  con.PrintLine("             (F3 geht von ihm weiter), Esc schließt ohne Markierung"_cp);
  con.PrintLine("  F4         Filter: nur Spiele mit allen getippten Wörtern;"_cp);
  con.PrintLine("             Enter übernimmt ihn, Esc schaltet ihn aus"_cp);
  con.PrintLine("  Maus       Klick wählt Spiel oder Text, Rad: 3 Zeilen"_cp);
  con.PrintLine("");
  con.PrintLine("Suchen und Filter: groß wie klein, Akzente wie ohne (ä wie a); ä findet"_cp);
  con.PrintLine("auch ae, ae auch ä (ebenso ö, ü), ß auch ss, ss auch ß."_cp);
  con.PrintLine("");
}

void FindPaths(Browser& b) {
  std::string dir = b.settings.progDir;
  if (dir.empty()) {
    std::string path = textkit::OwnPath();
    if (b.settings.devFallback && !b.settings.devExeName.empty() &&
        path.ends_with(b.settings.devExeName))
      path = b.settings.devPath;
    dir = textkit::DirectoryOf(path);
    if (dir.empty())
      textkit::Fail(textkit::FailCode::kInvalidArgument, "no program directory in " + path);
    b.paths.installed = textkit::IsInstalledTree(dir);
    dir = textkit::DataDirOf(dir);
  } else {
    if (dir.back() != '/') dir += '/';
    b.paths.installed = textkit::IsInstalledTree(dir);
  }
  b.paths.progDir = dir;
  b.paths.datPath = dir + kDatName;
  b.paths.cfgPath = ConfigPath(dir, b.paths.installed, b.settings.xdgConfigHome, b.settings.home);
}

// The loop's own commands.
struct LoopCommand {
  const textkit::Key& key;
  void (*action)(Browser&);
};
const LoopCommand kLoopCommands[] = {
    {textkit::keys::kF1, [](Browser& b) { ShowHelp(b, b.scr.focus == FocusOn::kText ? 2 : 1); }},
    {textkit::keys::kF2, SelectComputers},
    {textkit::keys::kF3, [](Browser& b) { FindInCheat(b, false); }},
    {textkit::keys::kShiftF3, [](Browser& b) { FindInCheat(b, true); }},
    {textkit::keys::kF4, RunFilter},
    {textkit::keys::kF5, ExportCheat},
    {textkit::keys::kF7, PrintCheat},
    {textkit::keys::kAltF12, [](Browser& b) { RunMaintenanceCommand(b, kEditWord); }},
    {textkit::keys::kAltF11, [](Browser& b) { RunMaintenanceCommand(b, kDeleteWord); }},
};

}  // namespace

Settings DefaultSettings() {
  Settings s;
  s.devFallback = KARVELLO_DEV_FALLBACK != 0;
  s.devExeName = KARVELLO_DEV_EXE;
  s.devPath = KARVELLO_DEV_PATH;
  s.contact = KARVELLO_CONTACT;
  s.creditsDigests = BuiltInCreditsDigests();
  for (auto [name, field] : {std::pair{"XDG_CONFIG_HOME", &s.xdgConfigHome}, {"HOME", &s.home}})
    if (const char* value = std::getenv(name)) *field = value;
  return s;
}

bool DetectDisplay(textkit::Console& con) {
  const int mode = con.GetVideoMode();
  if (mode == 0 || mode == 1 || mode == 2 || mode == 5) return false;
  return con.CanShowRows(43);
}

std::string FailureMessage(int code) {
  using textkit::FailCode;
  switch (static_cast<FailCode>(code)) {
    case FailCode::kOutOfMemory:
    case FailCode::kOutOfStringSpace:
      return "Speicherplatzmangel";
    case FailCode::kDivisionByZero:
      return "Division durch Null!";
    case FailCode::kInternal:
      return "Interner Fehler!";
    case FailCode::kTypeMismatch:
      return "Festplatten/Disketten-Fehler: " + std::to_string(code);
    default:
      // Every file and device error shows its number.
      if (code >= static_cast<int>(FailCode::kBadFileNameOrNumber))
        return "Festplatten/Disketten-Fehler: " + std::to_string(code);
      return "Interner Fehler: " + std::to_string(code);
  }
}

void ShowErrorScreen(Browser& b, const std::string& message) {
  textkit::Console& con = b.con;
  // The mode switches clear in the current colours: black first, so that no
  // colour of the screen that failed is left behind.
  con.SetColour(colours::kErrorClear);
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(ValidRows(b.run.startRows) ? b.run.startRows : 25);
  con.SetColour(colours::kErrorMessage);
  con.PrintLine("Es ist ein Fehler aufgetreten.");
  con.PrintLine("Art des Fehlers: " + message);
  con.SetColour(colours::kErrorAdvice);
  con.PrintLine("");
  con.PrintLine("Bitte das Programm noch ein mal starten, und wenn der Fehler reproduzierbar");
  con.PrintLine("ist, dann bitte eine entsprechende Meldung an mich absetzen...");
  con.PrintLine("");
  con.PrintLine(std::string(40, ' ') + b.settings.contact);
  throw textkit::ProgramEnd{1};
}

void StartUp(Browser& b) {
  textkit::Console& con = b.con;
  RunState& r = b.run;
  r.startRows = con.GetTextRows();
  con.ShowCursor(false);
  const std::string line = con.CommandLine();
  if (line.find('?') != std::string::npos || textkit::HelpOption(con.Args())) {
    ShowUsage(con, textkit::HelpOption(con.Args()));
    throw textkit::ProgramEnd{0};
  }
  if (textkit::VersionOption(con.Args())) {
    con.PrintLine("Karvello " + std::string(kVersion));
    throw textkit::ProgramEnd{0};
  }
  // Other words are passed over; an option must be one of the two modes or
  // --utf8.
  for (const std::string& arg : con.Args()) {
    if (textkit::UpperAscii(arg) == kUtf8Option)
      r.utf8Files = true;
    else if (textkit::LooksLikeOption(arg) && !ModeOption(arg))
      textkit::RejectOption("karvello", arg);
  }
  con.RequireScreen();
  if (line.find("-CGA") != std::string::npos)
    r.egaMode = false;
  else if (line.find("-EGA") != std::string::npos)
    r.egaMode = true;
  else
    r.egaMode = DetectDisplay(con);

  FindPaths(b);
  const StoredMask stored = LoadComputerMask(b.paths.cfgPath);
  r.computerMask = stored.mask;
  if (stored.leftAlone != textkit::FileKind::kMissing)
    b.scr.heldStatus = ConfigNote(b.paths.cfgPath, stored.leftAlone, false);
  textkit::CheckFile(con, b.paths.datPath, textkit::kCheckReport);
  con.PrintLine("");
  con.Print("InitData... ");
  OpenDatabase(b);
  CheckHeader(b);
  PrepareScreen(b);
  DrawLayout(b);
  BuildIndex(b);
  FillCache(b);
  RefreshListSide(b);
  con.SetColour(colours::kAfterStart);
}

bool RunPass(Browser& b) {
  textkit::Console& con = b.con;
  RunState& r = b.run;
  // A pass that refreshes the screen acts on no key.
  const bool refresh = TakeRefresh(r);
  if (refresh) {
    r.currentKey.clear();
  } else if (!r.pendingKeys.empty()) {
    r.currentKey = TakePendingKey(r);
  } else {
    // A pass without a key finishes what the last key left to paint (the
    // text pane follows the selection one pass later); after one such pass
    // there is nothing to do, so the loop sleeps until the next key.
    r.currentKey = r.idle ? con.WaitKey() : con.ReadKeyNoWait();
  }
  // Typed characters are kept for later passes; of several extended keys
  // in one pass only the first counts. The drain is bounded so that an
  // endless key source (a huge paste) cannot hold up the pass; what is
  // left waits in the device for the next one.
  for (int n = 0; n < kDrainLimit; ++n) {
    const textkit::Key k = con.ReadKeyNoWait();
    if (k.empty()) break;
    if (textkit::IsCharKey(k))
      r.pendingKeys.push_back(k);
    else if (r.currentKey.empty() && !refresh)
      r.currentKey = k;
  }
  r.idle = !refresh && r.currentKey.empty() && r.pendingKeys.empty();
  if (refresh) {
    RefreshPaneSide(b);
    RefreshListSide(b);
  } else {
    TextKey(b, r.currentKey);
    ListKey(b, r.currentKey);
  }
  con.ShowCursor(b.scr.focus == FocusOn::kList);
  if (const LoopCommand* c = textkit::FindKeyRow(kLoopCommands, r.currentKey)) c->action(b);
  return r.currentKey != textkit::keys::kEscape;
}

void Shutdown(Browser& b) {
  textkit::Console& con = b.con;
  if (b.run.printPending) PrintSpool(b);
  // Saved while the main screen still stands, so that a thing at the file's
  // name can be named in its status line; the note waits for a key, since
  // the screen is cleared next.
  if (const textkit::FileKind left = SaveComputerMask(b.paths.cfgPath, b.run.computerMask);
      left != textkit::FileKind::kRegular) {
    ShowStatus(b, ConfigNote(b.paths.cfgPath, left, true));
    con.Beep();
    con.WaitKey();
  }
  con.SetColour(colours::kBlackout);
  con.Clear();
  try {
    con.ResetPalette();
  } catch (const textkit::Failure&) {
    // A display without a palette has nothing to reset.
  }
  if (b.run.startRows == 43 && b.run.egaMode) con.LoadRomFont8();
  con.SetTextRows(ValidRows(b.run.startRows) ? b.run.startRows : 25);
  con.SetColour(colours::kClosingText);
  con.Clear();
  const std::string closing = ReadBlock(b, b.db.header.closingPos, dbfile::kClosingSize);
  con.WriteCells(1, 1, reinterpret_cast<const std::uint8_t*>(closing.data()), 1840, 0);
  con.Locate(23, 1);
}

int KarvelloMain(textkit::Console& con, const Settings& settings) {
  Browser b(con, settings);
  int exitCode = 0;
  try {
    try {
      StartUp(b);
      for (bool more = true; more;) {
        more = RunPass(b);
        if (b.settings.afterPass) b.settings.afterPass(b);
      }
      Shutdown(b);
    } catch (const textkit::Failure& f) {
      ShowErrorScreen(b, FailureMessage(f.code));
    } catch (const std::bad_alloc&) {
      ShowErrorScreen(b, FailureMessage(static_cast<int>(textkit::FailCode::kOutOfMemory)));
    }
  } catch (const textkit::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  con.Finish();
  return exitCode;
}

}  // namespace karvello
