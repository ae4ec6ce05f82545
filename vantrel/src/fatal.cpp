// fatal: message table and the fatal end.
#include "vantrel/fatal.hpp"

#include "textkit/failure.hpp"
#include "vantrel/sheight.hpp"

namespace vantrel {

std::string FailureMessage(int code) {
  switch (code) {
    case 7:
      return "Speicherkapaziz\x84t reicht nicht aus!";
    case 11:
      return "Division durch Null!";
    case 13:
      return "Fehler beim Dateizugriff!";
    case 14:
      return "Platz f\x81r Zeichenkette nicht ausreichend!";
    case 16:
      return "Zeichenkettenformel zu kompliziert!";
    case 24:
      return "Laufzeitger\x84t and er Hardware!";
    case 25:
      return "Hardwarefehler!";
    case 27:
      return "Druckerfehler!";
    case 51:
      return "Interner Fehler!";
    case 52:
      return "Fehler beim Dateizugriff!";
    case 53:
      return "Datei nicht gefunden!";
    default:
      return code >= 54 ? "Fehler beim Dateizugriff!" : "Programmfehler";
  }
}

void FatalExit(Editor& ed, const std::string& message) {
  textkit::Console& con = ed.con;
  con.SetBeforeSuspend({});  // nothing is written back, not at a suspend either
  ed.file.Abandon();         // closed unflushed
  if (!con.Model().fullScreen) {
    // Still on the normal terminal: the message is a plain line, like the banner.
    con.SetColour(15, 0);
    con.PrintLine(message);
    throw textkit::ProgramEnd{kFatalExitCode};
  }
  // Graphics and back to text drops the program font.
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(SelectableRows(ed.startRows));
  con.SetColour(15, 0);
  con.Clear();
  con.Locate(1, 1);
  con.Print(message);
  throw textkit::ProgramEnd{kFatalExitCode};
}

}  // namespace vantrel
