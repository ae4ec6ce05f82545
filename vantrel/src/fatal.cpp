// fatal: message table and the fatal end.
#include "vantrel/fatal.hpp"

#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/names.hpp"
#include "vantrel/rescue.hpp"
#include "vantrel/sheight.hpp"
#include "vantrel/writeback.hpp"

namespace vantrel {

using namespace textkit::literals;

std::string FailureMessage(int code) {
  using textkit::FailCode;
  switch (static_cast<FailCode>(code)) {
    case FailCode::kOutOfMemory:
      return std::string("Speicherkapazizät reicht nicht aus!"_cp);  // sic: the message users know
    case FailCode::kDivisionByZero:
      return "Division durch Null!";
    case FailCode::kTypeMismatch:
      return "Fehler beim Dateizugriff!";
    case FailCode::kOutOfStringSpace:
      return std::string("Platz für Zeichenkette nicht ausreichend!"_cp);
    case FailCode::kExpressionTooComplex:
      return "Zeichenkettenformel zu kompliziert!";
    case FailCode::kDeviceTimeout:
      return std::string("Laufzeitgerät and er Hardware!"_cp);  // sic: the message users know
    case FailCode::kDeviceFault:
      return "Hardwarefehler!";
    case FailCode::kPrinterOutOfPaper:
      return "Druckerfehler!";
    case FailCode::kInternal:
      return "Interner Fehler!";
    case FailCode::kBadFileNameOrNumber:
      return "Fehler beim Dateizugriff!";
    case FailCode::kFileNotFound:
      return "Datei nicht gefunden!";
    default:
      // Every other file or device error, the editor's own codes included.
      return code >= static_cast<int>(FailCode::kBadFileMode) ? "Fehler beim Dateizugriff!"
                                                              : "Programmfehler";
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
  con.SetColour(colours::kFatalScreen);
  con.Clear();
}

std::string Bytes(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// A name as the shell takes it back.
std::string ShellWord(const std::string& name) {
  if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789._/+-") == std::string::npos)
    return name;
  std::string out = "'";
  for (const char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The lines on a cleared standard screen, each from column 1.
void ShowLines(Editor& ed, const std::vector<std::string>& lines) {
  StandardScreen(ed);
  for (const std::string& line : lines) ed.con.PrintLine(line);
}

}  // namespace

std::vector<std::string> KeepInRescueList(const Editor& ed, const std::string& reason) {
  const HeldBytes bytes = UnwrittenBytes(ed);
  if (bytes.empty()) return {};
  const std::vector<RescueRange> ranges = RangesOf(bytes, kRescueRangeBytes);
  const std::string list =
      WriteRescueList(ed.state.fileName, FormatRescueList(ranges, ed.state.fileName, reason));
  const auto count = static_cast<std::int64_t>(bytes.size());
  std::vector<std::string> lines;
  if (list.empty()) {
    lines.push_back(
        Bytes(count, " getipptes Byte ist", " getippte Bytes sind") +
        std::string(" nicht in der Datei, und keine Rettungsliste ließ sich schreiben:"_cp));
    for (const RescueRange& r : ranges) lines.push_back("  " + RescueLine(r));
    return lines;
  }
  lines.push_back(Bytes(count, " getipptes Byte ist", " getippte Bytes sind") +
                  " nicht in der Datei; die Rettungsliste");
  lines.push_back("  " + DisplayName(list));
  lines.emplace_back("hält sie. Einspielen, wo noch die alten Bytes stehen:"_cp);
  lines.push_back("  vantrel --anwenden " + DisplayName(ShellWord(list)) + " " +
                  DisplayName(ShellWord(ed.state.fileName)));
  return lines;
}

void FatalExit(Editor& ed, const std::string& message) {
  textkit::Console& con = ed.con;
  con.SetBeforeSuspend({});  // nothing is written back, not at a suspend either
  ed.file.Abandon();         // closed unflushed
  // Typed bytes are not written into a file that just failed, but kept.
  if (const std::vector<std::string> kept = KeepInRescueList(ed, message); !kept.empty()) {
    std::vector<std::string> lines{message, ""};
    lines.insert(lines.end(), kept.begin(), kept.end());
    ShowLines(ed, lines);
    throw textkit::ProgramEnd{kFatalExitCode};
  }
  if (!con.Model().fullScreen) {
    // Still on the normal terminal: the message is a plain line, like the banner.
    con.SetColour(colours::kFatalScreen);
    con.PrintLine(message);
    throw textkit::ProgramEnd{kFatalExitCode};
  }
  StandardScreen(ed);
  con.Locate(1, 1);
  con.Print(message);
  throw textkit::ProgramEnd{kFatalExitCode};
}

std::vector<std::string> LengthChangedLines(const LengthChange& c) {
  constexpr std::string_view kChanged = "Ein anderes Programm hat die Länge der Datei geändert:"_cp;
  std::vector<std::string> lines = {
      std::string(kChanged),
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

// Closes the file after the last writes; the message when the close fails
// (the writes may not have arrived), else "".
std::string CloseAfterWrites(Editor& ed) {
  try {
    ed.file.Close();
  } catch (const textkit::Failure& f) {
    return FailureMessage(f.code);
  }
  return {};
}

void LengthChangedExit(Editor& ed) {
  const std::string closeFailure = CloseAfterWrites(ed);
  std::vector<std::string> lines = LengthChangedLines(ed.lengthChange);
  if (!closeFailure.empty()) lines.push_back(closeFailure);
  const std::vector<std::string> more =
      KeepInRescueList(ed, std::string("Die Länge der Datei hat sich geändert."_cp));
  if (!more.empty()) lines.emplace_back("");
  lines.insert(lines.end(), more.begin(), more.end());
  ShowLines(ed, lines);
  throw textkit::ProgramEnd{kLengthChangedExitCode};
}

void RescueExit(Editor& ed) {
  ed.con.SetBeforeSuspend({});
  const std::string closeFailure = CloseAfterWrites(ed);
  const std::string reason = WriteTroubleText(ed.writeFailure);
  std::vector<std::string> lines{"Getippte Bytes konnten nicht in die Datei geschrieben werden.",
                                 reason, ""};
  const std::vector<std::string> more = KeepInRescueList(ed, reason);
  lines.insert(lines.end(), more.begin(), more.end());
  if (!closeFailure.empty()) lines.push_back(closeFailure);
  ShowLines(ed, lines);
  throw textkit::ProgramEnd{kRescueExitCode};
}

}  // namespace vantrel
