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

namespace {

// Back to the start rows with the standard font, the screen cleared.
void StandardScreen(Editor& ed) {
  textkit::Console& con = ed.con;
  // Graphics and back to text drops the program font.
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(SelectableRows(ed.startRows));
  con.SetColour(15, 0);
  con.Clear();
}

std::string Bytes(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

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
  StandardScreen(ed);
  con.Locate(1, 1);
  con.Print(message);
  throw textkit::ProgramEnd{kFatalExitCode};
}

std::vector<std::string> LengthChangedLines(const LengthChange& c) {
  std::vector<std::string> lines = {
      "Ein anderes Programm hat die L\x84nge der Datei ge\x84ndert:",
      "vorher " + Bytes(c.before, " Byte", " Bytes") + ", jetzt " +
          Bytes(c.now, " Byte", " Bytes") + ".",
      Bytes(c.written, " getipptes Byte wurde", " getippte Bytes wurden") +
          " noch in die Datei geschrieben.",
  };
  if (c.notWritten > 0)
    lines.push_back(Bytes(c.notWritten, " getipptes Byte lag", " getippte Bytes lagen") +
                    " hinter dem neuen Dateiende und wurde" + (c.notWritten == 1 ? "" : "n") +
                    " nicht geschrieben.");
  else
    lines.emplace_back("Kein getipptes Byte ging verloren.");
  return lines;
}

void LengthChangedExit(Editor& ed) {
  textkit::Console& con = ed.con;
  std::string closeFailure;
  try {
    ed.file.Close();
  } catch (const textkit::Failure& f) {
    closeFailure = FailureMessage(f.code);  // the writes may not have arrived
  }
  StandardScreen(ed);
  int row = 1;
  for (const std::string& line : LengthChangedLines(ed.lengthChange)) {
    con.Locate(row++, 1);
    con.Print(line);
  }
  if (!closeFailure.empty()) {
    con.Locate(row, 1);
    con.Print(closeFailure);
  }
  throw textkit::ProgramEnd{kLengthChangedExitCode};
}

}  // namespace vantrel
