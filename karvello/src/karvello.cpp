// karvello: the browser's start-up, key loop and shutdown, and the error
// screen that every failure ends on. Failures travel as textkit::Failure to
// the one handler in KarvelloMain; planned early ends are ProgramEnd.
#include "karvello.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <new>

#include "database.hpp"
#include "gamelist.hpp"
#include "index.hpp"
#include "screen.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/katpsp.hpp"
#include "textview.hpp"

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

constexpr const char* kDatName = "KARVELLO.DAT";
constexpr const char* kCfgName = "KARVELLO.CFG";
constexpr int kDrainLimit = 256;  // keys taken from the keyboard in one pass

bool ValidRows(int rows) { return rows == 25 || rows == 43 || rows == 50; }

void ShowUsage(textkit::Console& con) {
  con.PrintLine("Karvello V" + std::string(kVersion));
  con.PrintLine("");
  con.PrintLine(kMakerLine);
  con.PrintLine("");
  con.PrintLine("Usage: KARVELLO [-CGA] [-EGA]");
  con.PrintLine("");
  con.PrintLine("-CGA startet Karvello im CGA-Modus");
  con.PrintLine("-EGA startet Karvello im normalen Modus");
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
    if (dir.empty()) textkit::Fail(5, "no program directory in " + path);
  } else if (dir.back() != '/') {
    dir += '/';
  }
  b.paths.progDir = dir;
  b.paths.datPath = dir + kDatName;
  b.paths.cfgPath = dir + kCfgName;
}

// A configuration file shorter than two bytes counts as missing.
void LoadComputerMask(Browser& b) {
  b.run.computerMask = 255;
  if (!textkit::FileExists(b.paths.cfgPath)) return;
  const int fd = open(b.paths.cfgPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) textkit::FailFromErrno(errno, b.paths.cfgPath);
  unsigned char bytes[2] = {0, 0};
  ssize_t got = 0;
  do {
    got = pread(fd, bytes, 2, 0);
  } while (got < 0 && errno == EINTR);
  const int err = errno;
  close(fd);
  if (got < 0) textkit::FailFromErrno(err, b.paths.cfgPath);
  if (got == 2) b.run.computerMask = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The first two bytes of the configuration file; a longer file keeps the rest.
void SaveComputerMask(Browser& b) {
  const int fd = open(b.paths.cfgPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) textkit::FailFromErrno(errno, b.paths.cfgPath);
  const unsigned char bytes[2] = {static_cast<unsigned char>(b.run.computerMask & 0xFF),
                                  static_cast<unsigned char>(b.run.computerMask >> 8)};
  ssize_t put = 0;
  do {
    put = pwrite(fd, bytes, 2, 0);
  } while (put < 0 && errno == EINTR);
  const int err = errno;
  const bool closed = close(fd) == 0;
  if (put != 2) textkit::FailFromErrno(put < 0 ? err : EIO, b.paths.cfgPath);
  if (!closed) textkit::FailFromErrno(errno, b.paths.cfgPath);
}

// Sends the spool file to the printer line by line; a line the printer
// refuses is reported and skipped.
void PrintSpool(Browser& b) {
  const std::string& spool = b.settings.spoolFile;
  {
    std::ifstream in(spool, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      try {
        b.con.PrinterWriteLine(line);
      } catch (const textkit::Failure&) {
        ShowStatus(b, "Drucker-Fehler!");
      }
    }
  }
  try {
    b.con.PrinterFormFeed();
  } catch (const textkit::Failure&) {
    ShowStatus(b, "Drucker-Fehler!");
  }
  std::remove(spool.c_str());
  b.run.printPending = false;
}

// The loop's own commands. A row without an action does nothing yet.
struct LoopCommand {
  const textkit::Key& key;
  void (*action)(Browser&);
};
const LoopCommand kLoopCommands[] = {
    {textkit::keys::kF1, nullptr},      // help page focus + 1
    {textkit::keys::kF2, nullptr},      // computer selection
    {textkit::keys::kF5, nullptr},      // export
    {textkit::keys::kF7, nullptr},      // print
    {textkit::keys::kAltF12, nullptr},  // edit the source file
    {textkit::keys::kAltF11, nullptr},  // delete the source file after asking
};

}  // namespace

Settings DefaultSettings() {
  Settings s;
  s.devFallback = KARVELLO_DEV_FALLBACK != 0;
  s.devExeName = KARVELLO_DEV_EXE;
  s.devPath = KARVELLO_DEV_PATH;
  s.contact = KARVELLO_CONTACT;
  return s;
}

bool DetectDisplay(textkit::Console& con) {
  const int mode = con.GetVideoMode();
  if (mode == 0 || mode == 1 || mode == 2 || mode == 5) return false;
  return con.CanShowRows(43);
}

std::string FailureMessage(int code) {
  if (code == 7 || code == 14) return "Speicherplatzmangel";
  if (code == 11) return "Division durch Null!";
  if (code == 13 || code >= 52) return "Festplatten/Disketten-Fehler: " + std::to_string(code);
  if (code == 51) return "Interner Fehler!";
  return "Interner Fehler: " + std::to_string(code);
}

void ShowErrorScreen(Browser& b, const std::string& message) {
  textkit::Console& con = b.con;
  // The mode switches clear in the current colours: black first, so that no
  // colour of the screen that failed is left behind.
  con.SetColour(7, 0);
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(ValidRows(b.run.startRows) ? b.run.startRows : 25);
  con.SetColour(12, 0);
  con.PrintLine("Es ist ein Fehler aufgetreten.");
  con.PrintLine("Art des Fehlers: " + message);
  con.SetColour(15, 0);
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
  if (line.find('?') != std::string::npos) {
    ShowUsage(con);
    throw textkit::ProgramEnd{0};
  }
  if (line.find("-CGA") != std::string::npos)
    r.egaMode = false;
  else if (line.find("-EGA") != std::string::npos)
    r.egaMode = true;
  else
    r.egaMode = DetectDisplay(con);
  b.scr.pageRows = r.egaMode ? 22 : 16;

  FindPaths(b);
  LoadComputerMask(b);
  textkit::CheckFile(con, b.paths.datPath, textkit::kCheckReport);
  con.PrintLine("");
  con.Print("InitData... ");
  OpenDatabase(b);
  CheckHeader(b);
  PrepareScreen(b);
  DrawLayout(b);
  BuildIndex(b);
  FillCache(b);
  textkit::Key init = "INIT";
  ListKey(b, init);
  con.SetColour(0, 7);
}

bool RunPass(Browser& b) {
  textkit::Console& con = b.con;
  RunState& r = b.run;
  if (!r.pendingKeys.empty()) {
    r.currentKey = textkit::Key(1, r.pendingKeys.front());
    r.pendingKeys.erase(0, 1);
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
    if (k.size() == 1)
      r.pendingKeys += k;
    else if (r.currentKey.empty())
      r.currentKey = k;
  }
  r.idle = r.currentKey.empty() && r.pendingKeys.empty();
  TextKey(b, r.currentKey);
  ListKey(b, r.currentKey);
  con.ShowCursor(b.scr.focus == 0);
  for (const LoopCommand& c : kLoopCommands)
    if (c.action != nullptr && r.currentKey == c.key) c.action(b);
  return r.currentKey != textkit::keys::kEscape;
}

void Shutdown(Browser& b) {
  textkit::Console& con = b.con;
  if (b.run.printPending) PrintSpool(b);
  con.SetColour(0, 0);
  con.Clear();
  try {
    con.ResetPalette();
  } catch (const textkit::Failure&) {
    // A display without a palette has nothing to reset.
  }
  if (b.run.startRows == 43 && b.run.egaMode) con.LoadRomFont8();
  con.SetTextRows(ValidRows(b.run.startRows) ? b.run.startRows : 25);
  con.SetColour(7, 0);
  con.Clear();
  const std::string closing = ReadBlock(b, b.db.header.closingPos, dbfile::kClosingSize);
  con.WriteCells(1, 1, reinterpret_cast<const std::uint8_t*>(closing.data()), 1840, 0);
  con.Locate(23, 1);
  SaveComputerMask(b);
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
      ShowErrorScreen(b, FailureMessage(7));
    }
  } catch (const textkit::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  con.Finish();
  return exitCode;
}

}  // namespace karvello
