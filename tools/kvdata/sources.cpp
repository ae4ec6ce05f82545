// Reading and writing the text sources of the data files.
#include "kvdata/sources.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "karvello/sourcepath.hpp"
#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/font8.hpp"
#include "textkit/text.hpp"

namespace kvdata {
namespace db = karvello::dbfile;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kColumns = 80;

[[noreturn]] void Bad(const std::string& path, std::size_t line, const std::string& why) {
  textkit::Fail(textkit::FailCode::kInvalidArgument,
                path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + why);
}

// The lines of a text: LF or CR LF ends, a leading byte order mark dropped;
// a final line end does not start another line.
std::vector<std::string_view> TextLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::size_t CharCount(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++n) textkit::DecodeUtf8(utf8, pos);
  return n;
}

std::string Hex4(char32_t ch) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

// UTF-8 to code page 437, stopping at the first character without a CP437
// form; column0 is the number of characters on the line before utf8.
std::string ToCp437(std::string_view utf8, const std::string& path, std::size_t line,
                    std::size_t column0) {
  std::string out;
  std::size_t column = column0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t ch = textkit::DecodeUtf8(utf8, pos);
    ++column;
    const std::string where = "Spalte " + std::to_string(column) + ": ";
    if (ch == U'\uFFFD' && utf8.substr(start, pos - start) != "\xEF\xBF\xBD")
      Bad(path, line, where + "keine gültige UTF-8-Bytefolge");
    if (ch == U'\t') Bad(path, line, where + "Tabulatorzeichen; bitte Leerzeichen verwenden");
    const int code = textkit::UnicodeToCp437(ch);
    if (code < 0) {
      std::string shown;
      if (ch >= 0x20 && ch != 0x7F) textkit::AppendUtf8(shown, ch);
      Bad(path, line,
          where + "das Zeichen " + (shown.empty() ? "" : "„" + shown + "“ ") + "(" + Hex4(ch) +
              ") gibt es in Codepage 437 nicht");
    }
    out.push_back(static_cast<char>(code));
  }
  return out;
}

std::string ToUtf8(std::string_view cp437) { return textkit::Cp437ToUtf8(cp437); }

// Comment lines begin with "#"; they and empty lines carry no data in the
// formats that allow them.
bool IsFiller(std::string_view line) { return line.empty() || line.front() == '#'; }

// The lines of a file that carry data, with their 1-based line numbers.
struct NumberedLine {
  std::size_t number;
  std::string_view text;
};
std::vector<NumberedLine> DataLines(std::string_view text) {
  std::vector<NumberedLine> out;
  const auto lines = TextLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!IsFiller(textkit::TrimRight(lines[i]))) out.push_back({i + 1, lines[i]});
  return out;
}

// The characters between the two bars of a framed row "|...|", exactly width.
std::string FramedRow(const NumberedLine& l, std::size_t width, const std::string& path) {
  const std::string_view s = textkit::TrimRight(l.text);
  if (s.size() < 2 || s.front() != '|' || s.back() != '|')
    Bad(path, l.number,
        "die Zeile muss mit „|“ beginnen und enden (" + std::to_string(width) +
            " Zeichen dazwischen)");
  const std::string_view inner = s.substr(1, s.size() - 2);
  const std::size_t n = CharCount(inner);
  if (n != width)
    Bad(path, l.number,
        std::to_string(n) + " Zeichen zwischen den Strichen, " + std::to_string(width) +
            " erwartet");
  return ToCp437(inner, path, l.number, 1);
}

const std::array<std::string_view, 5> kCheatKeys = {"Name", "Autor", "Typen", "OK", "Beschreibung"};

std::string AllowedTypes(db::Edition edition) {
  std::string out;
  for (const auto& n : db::ComputerNames(edition))
    if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::size_t ProblemLine(const CheatProblem& p) {
  switch (p.place) {
    case CheatProblem::Place::kFile:
      return 0;
    case CheatProblem::Place::kName:
      return 1;
    case CheatProblem::Place::kAuthor:
      return 2;
    case CheatProblem::Place::kTypes:
      return 3;
    case CheatProblem::Place::kDescription:
      return 5;
    case CheatProblem::Place::kLine:
      break;
  }
  return 6 + p.line;
}

// A line where the header field k should be: what it is instead.
[[noreturn]] void MisplacedCheatField(std::string_view l, std::size_t k, const std::string& path) {
  const std::size_t number = k + 1;
  const std::string want = "„" + std::string(kCheatKeys[k]) + ":“";
  const std::size_t colon = l.find(':');
  const std::string_view key = colon == std::string_view::npos ? l : l.substr(0, colon);
  const auto it = std::find(kCheatKeys.begin(), kCheatKeys.end(), key);
  if (textkit::TrimRight(l) == "---") Bad(path, number, "das Feld " + want + " fehlt vor „---“");
  if (colon != std::string_view::npos && it != kCheatKeys.end()) {
    if (static_cast<std::size_t>(it - kCheatKeys.begin()) < k)
      Bad(path, number, "das Feld „" + std::string(key) + ":“ steht doppelt da");
    Bad(path, number,
        "das Feld " + want +
            " fehlt; die Felder stehen in der Reihenfolge Name, Autor, Typen, OK, "
            "Beschreibung");
  }
  Bad(path, number, "hier muss das Feld " + want + " stehen");
}

// The values of the five header fields of a cheat file, in CP437, each on
// its own line in the order of kCheatKeys.
std::array<std::string, 5> CheatFields(const std::vector<std::string_view>& lines,
                                       const std::string& path) {
  std::array<std::string, 5> values;
  for (std::size_t k = 0; k < kCheatKeys.size(); ++k) {
    const std::size_t number = k + 1;
    if (k >= lines.size())
      Bad(path, number,
          "das Feld „" + std::string(kCheatKeys[k]) + ":“ fehlt; die Datei endet vorher");
    const std::string_view l = lines[k];
    const std::size_t colon = l.find(':');
    if (colon == std::string_view::npos || l.substr(0, colon) != kCheatKeys[k])
      MisplacedCheatField(l, k, path);
    std::string_view value = l.substr(colon + 1);
    std::size_t before = colon + 1;
    if (!value.empty() && value.front() == ' ') {
      value.remove_prefix(1);
      ++before;
    }
    values[k] = ToCp437(textkit::TrimRight(value), path, number, CharCount(l.substr(0, before)));
  }
  return values;
}

// "Typen:": names of the edition's computer types, comma-separated; sorted,
// each once.
std::vector<int> CheatTypes(std::string_view types, const std::string& path, db::Edition edition) {
  std::vector<int> out;
  const auto& names = db::ComputerNames(edition);
  while (true) {
    const std::size_t comma = types.find(',');
    const std::string_view item = textkit::Trim(types.substr(0, comma));
    if (item.empty())
      Bad(path, 3,
          out.empty() && comma == std::string_view::npos
              ? "keine Typen angegeben; erlaubt sind " + AllowedTypes(edition)
              : "leerer Eintrag in der Liste der Typen");
    const auto it = std::find(names.begin() + 1, names.end(), item);
    if (it == names.end())
      Bad(path, 3, "unbekannter Typ „" + ToUtf8(item) + "“; erlaubt sind " + AllowedTypes(edition));
    const int t = static_cast<int>(it - names.begin());
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    if (comma == std::string_view::npos) break;
    types.remove_prefix(comma + 1);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool CheatOk(const std::string& value, const std::string& path) {
  if (value == "ja") return true;
  if (value != "nein") Bad(path, 4, "„OK:“ muss „ja“ oder „nein“ sein");
  return false;
}

// The text after the separator line "---" that follows the header.
std::vector<std::string> CheatBody(const std::vector<std::string_view>& lines,
                                   const std::string& path) {
  if (lines.size() < 6) Bad(path, 6, "die Trennzeile „---“ fehlt; die Datei endet vorher");
  if (textkit::TrimRight(lines[5]) != "---")
    Bad(path, 6, "hier muss die Trennzeile „---“ stehen (nach „Beschreibung:“)");
  std::vector<std::string> body;
  for (std::size_t i = 6; i < lines.size(); ++i) body.push_back(ToCp437(lines[i], path, i + 1, 0));
  return body;
}

std::string GlyphRole(int code) {
  static const std::map<int, std::string> roles = {
      {169, "Zeichen vor der Herstellerzeile"},  {179, "3D-Rahmen: linke Kante"},
      {180, "3D-Rahmen: untere Kante"},          {181, "3D-Rahmen: obere Kante"},
      {182, "3D-Rahmen: rechte Kante"},          {183, "Schattenfeld: linke Kante"},
      {184, "Schattenfeld: obere Kante"},        {185, "Schattenfeld: untere Kante"},
      {186, "Schattenfeld: rechte Kante"},       {202, "3D-Rahmen: Ecke oben links"},
      {203, "3D-Rahmen: Ecke oben rechts"},      {204, "3D-Rahmen: Ecke unten links"},
      {205, "3D-Rahmen: Ecke unten rechts"},     {209, "Statuszeile: weiterer Text oben"},
      {210, "Statuszeile: weiterer Text unten"}, {244, "Computerauswahl: nicht gewählt"},
      {245, "Computerauswahl: gewählt"},
  };
  if (const auto it = roles.find(code); it != roles.end()) return it->second;
  if (code >= 187 && code <= 194)
    return "Rollbalken, erste Zelle: untere " + std::to_string(code - 186) + " Achtel gefüllt";
  if (code >= 195 && code <= 201)
    return "Rollbalken, zweite Zelle: obere " + std::to_string(202 - code) + " Achtel gefüllt";
  return {};
}

void WriteText(const std::string& path, std::string_view text) {
  WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string Join(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

std::vector<fs::directory_entry> SortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> v;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    v.push_back(*it);
  if (ec) textkit::FailFromErrno(ec.value(), dir.string());
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return v;
}

}  // namespace

std::string_view EditionComment() {
  return "# Kopf der Cheat-Datenbank.\n"
         "# Ausgabe: Computer oder Konsole (bestimmt die Namen der Typen).\n"
         "# Info: der Info-Text der Datenbank, höchstens 255 Zeichen; er steht beim\n"
         "# Start und in den Überschriften von Export und Druck.\n";
}

std::string_view ImageComment() {
  return "# Bildschirmbild, 80 Spalten. Unter [Zeichen] stehen die Zeichen jeder Zeile\n"
         "# zwischen zwei Strichen |...|, unter [Vordergrund] je Zeile 80 Farben 0-F,\n"
         "# unter [Hintergrund] je Zeile 80 Farben 0-7, Spalte für Spalte.\n"
         "# Farben: 0 schwarz, 1 blau, 2 grün, 3 türkis, 4 rot, 5 violett, 6 braun,\n"
         "# 7 hellgrau, 8 dunkelgrau, 9-F die hellen Formen von 1-7, F weiß.\n";
}

std::string_view HelpComment() {
  return "# Hilfeseite: bis zu 20 Zeilen, je 64 Zeichen zwischen zwei Strichen |...|.\n"
         "# Die Hilfe zeigt die Zeilen bis zur letzten, die nicht leer ist.\n";
}

std::string_view FontComment() {
  return "# Zeichensatz, 8 x 8 Punkte je Zeichen. Aufgeführt sind nur die Zeichen, die\n"
         "# vom Standardzeichensatz abweichen: „Zeichen <Code>“ und 8 Zeilen zu 8\n"
         "# Punkten, X gesetzt, . frei, oberste Zeile zuerst. Zeichen 255 wird nie\n"
         "# geladen. Die Ersatzzeichen für das Terminal stehen in der Datei\n"
         "# *-substitutes.txt daneben und müssen zu den Formen hier passen.\n";
}

CheatSource ParseCheatSource(std::string_view utf8, const std::string& path, db::Edition edition) {
  const auto lines = TextLines(utf8);
  CheatSource c;
  c.file = fs::path(path).filename().string();
  const std::array<std::string, 5> values = CheatFields(lines, path);
  c.name = values[0];
  if (c.name.empty()) Bad(path, 1, "der Spielname ist leer");
  c.author = values[1];
  c.types = CheatTypes(values[2], path, edition);
  c.ok = CheatOk(values[3], path);
  c.description = values[4];
  c.lines = CheatBody(lines, path);
  c.lines = StorableLines(c);
  if (const auto p = CheckCheat(c)) Bad(path, ProblemLine(*p), p->reason);
  return c;
}

std::string FormatCheatSource(const CheatSource& c, db::Edition edition) {
  const auto field = [](std::string_view key, const std::string& value) {
    return std::string(key) + ":" + (value.empty() ? "" : " " + value) + "\n";
  };
  std::string types;
  const auto& names = db::ComputerNames(edition);
  for (int t : c.types) {
    if (t < 1 || t > 13 || names[static_cast<std::size_t>(t)].empty())
      textkit::Fail(textkit::FailCode::kInvalidArgument,
                    c.file + ": Typ " + std::to_string(t) + " hat in dieser Ausgabe keinen Namen");
    types += (types.empty() ? "" : ", ") + names[static_cast<std::size_t>(t)];
  }
  std::string out = field("Name", ToUtf8(c.name)) + field("Autor", ToUtf8(c.author)) +
                    field("Typen", types) + field("OK", c.ok ? "ja" : "nein") +
                    field("Beschreibung", ToUtf8(c.description)) + "---\n";
  for (const auto& l : c.lines) out += ToUtf8(l) + "\n";
  return out;
}

EditionSource ParseEdition(std::string_view utf8, const std::string& path) {
  const auto lines = DataLines(utf8);
  EditionSource e;
  const auto value = [&](std::size_t i, std::string_view key) -> std::string_view {
    const std::size_t number = i < lines.size() ? lines[i].number : TextLines(utf8).size() + 1;
    const std::string want = "„" + std::string(key) + ":“";
    if (i >= lines.size()) Bad(path, number, "die Zeile " + want + " fehlt");
    const std::string_view l = lines[i].text;
    if (l.substr(0, key.size() + 1) != std::string(key) + ":")
      Bad(path, number, "hier muss die Zeile " + want + " stehen");
    std::string_view v = l.substr(key.size() + 1);
    if (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return textkit::TrimRight(v);
  };
  const std::string_view kind = value(0, "Ausgabe");
  if (kind == "Computer")
    e.edition = db::Edition::kComputer;
  else if (kind == "Konsole")
    e.edition = db::Edition::kConsole;
  else
    Bad(path, lines[0].number, "„Ausgabe:“ muss „Computer“ oder „Konsole“ sein");
  const std::string_view info = value(1, "Info");
  e.info = ToCp437(info, path, lines[1].number, 6);
  if (e.info.size() > 255)
    Bad(path, lines[1].number,
        "der Info-Text hat " + std::to_string(e.info.size()) +
            " Zeichen, erlaubt sind höchstens 255");
  if (lines.size() > 2) Bad(path, lines[2].number, "unerwartete Zeile nach „Info:“");
  return e;
}

std::string FormatEdition(const EditionSource& e) {
  return std::string(EditionComment()) +
         "Ausgabe: " + (e.edition == db::Edition::kConsole ? "Konsole" : "Computer") + "\n" +
         (e.info.empty() ? "Info:" : "Info: " + ToUtf8(e.info)) + "\n";
}

std::vector<std::uint8_t> ParseImage(std::string_view utf8, int rows, const std::string& path) {
  const auto lines = DataLines(utf8);
  const auto n = static_cast<std::size_t>(rows);
  std::vector<std::uint8_t> cells(n * kColumns * 2, 0);
  const std::size_t endLine = TextLines(utf8).size() + 1;
  std::size_t at = 0;
  const auto section = [&](std::string_view name) {
    const std::string want = "[" + std::string(name) + "]";
    if (at >= lines.size()) Bad(path, endLine, "der Abschnitt " + want + " fehlt");
    if (textkit::TrimRight(lines[at].text) != want)
      Bad(path, lines[at].number,
          "hier muss " + want + " stehen; davor gehören " + std::to_string(rows) +
              " Zeilen zum vorigen Abschnitt");
    ++at;
  };
  const auto row = [&](std::size_t r, std::string_view name) -> const NumberedLine& {
    if (at >= lines.size() || lines[at].text.front() == '[')
      Bad(path, at < lines.size() ? lines[at].number : endLine,
          "der Abschnitt [" + std::string(name) + "] hat nur " + std::to_string(r) + " von " +
              std::to_string(rows) + " Zeilen");
    return lines[at++];
  };
  section("Zeichen");
  for (std::size_t r = 0; r < n; ++r) {
    const std::string chars = FramedRow(row(r, "Zeichen"), kColumns, path);
    for (std::size_t c = 0; c < kColumns; ++c)
      cells[(r * kColumns + c) * 2] = static_cast<std::uint8_t>(chars[c]);
  }
  for (const bool back : {false, true}) {
    const std::string_view name = back ? "Hintergrund" : "Vordergrund";
    section(name);
    for (std::size_t r = 0; r < n; ++r) {
      const NumberedLine& l = row(r, name);
      const std::string_view digits = textkit::TrimRight(l.text);
      if (digits.size() != kColumns)
        Bad(path, l.number,
            std::to_string(CharCount(digits)) + " Farbziffern, " + std::to_string(kColumns) +
                " erwartet");
      for (std::size_t c = 0; c < kColumns; ++c) {
        const char d = digits[c];
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        if (d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (d >= 'a' && d <= 'f') v = d - 'a' + 10;
        if (v < 0 || (back && v > 7))
          Bad(path, l.number,
              "Spalte " + std::to_string(c + 1) + ": „" + std::string(1, d) + "“ ist keine " +
                  (back ? "Hintergrundfarbe 0-7" : "Farbe 0-F"));
        std::uint8_t& attr = cells[(r * kColumns + c) * 2 + 1];
        attr = static_cast<std::uint8_t>(back ? (attr & 0x0F) | (v << 4) : (attr & 0xF0) | v);
      }
    }
  }
  if (at < lines.size()) Bad(path, lines[at].number, "unerwartete Zeile nach dem Bild");
  return cells;
}

std::string FormatImage(const std::vector<std::uint8_t>& cells, int rows) {
  const auto n = static_cast<std::size_t>(rows);
  if (cells.size() != n * kColumns * 2)
    textkit::Fail(textkit::FailCode::kInvalidArgument, "image size");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(ImageComment());
  out += "[Zeichen]\n";
  for (std::size_t r = 0; r < n; ++r) {
    out += "|";
    for (std::size_t c = 0; c < kColumns; ++c)
      textkit::AppendUtf8(out, textkit::Cp437ToUnicode(cells[(r * kColumns + c) * 2]));
    out += "|\n";
  }
  for (const int shift : {0, 4}) {
    out += shift == 0 ? "[Vordergrund]\n" : "[Hintergrund]\n";
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t c = 0; c < kColumns; ++c)
        out += kHex[(cells[(r * kColumns + c) * 2 + 1] >> shift) & 0x0F];
      out += "\n";
    }
  }
  return out;
}

std::string ParseHelpPage(std::string_view utf8, const std::string& path) {
  const auto lines = DataLines(utf8);
  const auto width = static_cast<std::size_t>(db::kHelpWidth);
  if (lines.size() > static_cast<std::size_t>(db::kHelpLines))
    Bad(path, lines[static_cast<std::size_t>(db::kHelpLines)].number,
        "eine Hilfeseite hat höchstens 20 Zeilen");
  std::string page;
  for (const auto& l : lines) page += FramedRow(l, width, path);
  page.resize(db::kHelpPageSize, ' ');
  return page;
}

std::string FormatHelpPage(std::string_view page) {
  const auto width = static_cast<std::size_t>(db::kHelpWidth);
  std::string out(HelpComment());
  for (std::size_t i = 0; i < static_cast<std::size_t>(db::kHelpLines); ++i) {
    out += '|';
    out += ToUtf8(db::Pad(page.substr(std::min(page.size(), i * width), width), width));
    out += "|\n";
  }
  return out;
}

std::array<std::uint8_t, 2048> ParseFont(std::string_view utf8, const std::string& path) {
  std::array<std::uint8_t, 2048> font = textkit::RomFont8();
  const auto lines = TextLines(utf8);
  std::set<int> seen;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view l = textkit::TrimRight(lines[i]);
    const std::size_t number = i + 1;
    ++i;
    if (IsFiller(l)) continue;
    int code = -1;
    if (l.substr(0, 8) == "Zeichen ") {
      const std::string digits(l.substr(8));
      if (!digits.empty() && digits.size() <= 3 &&
          std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
        code = std::stoi(digits);
    }
    if (code < 0 || code > 255) Bad(path, number, "hier muss „Zeichen <Code 0-255>“ stehen");
    if (!seen.insert(code).second)
      Bad(path, number, "Zeichen " + std::to_string(code) + " steht doppelt da");
    for (std::size_t r = 0; r < 8; ++r, ++i) {
      if (i >= lines.size())
        Bad(path, i + 1,
            "Zeichen " + std::to_string(code) + " hat nur " + std::to_string(r) +
                " von 8 Punktzeilen");
      const std::string_view px = textkit::TrimRight(lines[i]);
      if (px.size() != 8 || px.find_first_not_of("X.") != std::string_view::npos)
        Bad(path, i + 1, "eine Punktzeile besteht aus genau 8 Zeichen X oder .");
      std::uint8_t bits = 0;
      for (std::size_t b = 0; b < 8; ++b)
        if (px[b] == 'X') bits = static_cast<std::uint8_t>(bits | (0x80 >> b));
      font[static_cast<std::size_t>(code) * 8 + r] = bits;
    }
  }
  return font;
}

std::string FormatFont(const std::array<std::uint8_t, 2048>& font) {
  const auto& rom = textkit::RomFont8();
  std::string out(FontComment());
  for (std::size_t code = 0; code < 256; ++code) {
    if (std::equal(font.begin() + static_cast<long>(code * 8),
                   font.begin() + static_cast<long>(code * 8 + 8),
                   rom.begin() + static_cast<long>(code * 8)))
      continue;
    out += "\n";
    const std::string role = GlyphRole(static_cast<int>(code));
    if (!role.empty()) out += "# " + role + "\n";
    out += "Zeichen " + std::to_string(code) + "\n";
    for (std::size_t r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) out += (font[code * 8 + r] & (0x80 >> b)) ? 'X' : '.';
      out += "\n";
    }
  }
  return out;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  if (fs::is_directory(path, ec))
    textkit::Fail(textkit::FailCode::kPathFileAccess, path + ": ist ein Ordner, keine Datei");
  if (!in) {
    const int err = errno;
    textkit::Fail(textkit::CodeOfErrno(err),
                  path + ": " +
                      (err == ENOENT   ? std::string("Datei nicht gefunden")
                       : err == EACCES ? std::string("keine Leserechte")
                                       : std::string(std::strerror(err))));
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CheatDatabaseSources ReadCheatSourceTree(const std::string& dir, const std::string& fontPath) {
  CheatDatabaseSources src;
  const auto read = [&](const std::string& name) { return ReadWholeFile(Join(dir, name)); };
  const std::string editionPath = Join(dir, "edition.txt");
  const EditionSource e = ParseEdition(read("edition.txt"), editionPath);
  src.edition = e.edition;
  src.info = e.info;
  const std::string font = fontPath.empty() ? Join(dir, "karvello.font") : fontPath;
  src.font = ParseFont(ReadWholeFile(font), font);
  src.title = ParseImage(read("title.txt"), 8, Join(dir, "title.txt"));
  src.closing = ParseImage(read("closing.txt"), 23, Join(dir, "closing.txt"));
  for (std::size_t p = 0; p < 3; ++p) {
    const std::string name = "help" + std::to_string(p + 1) + ".txt";
    src.help[p] = ParseHelpPage(read(name), Join(dir, name));
  }
  std::error_code ec;
  if (fs::exists(Join(dir, "credits.sh"), ec)) {
    const std::string credits = read("credits.sh");
    src.credits.assign(credits.begin(), credits.end());
  }
  const fs::path imp = fs::path(dir) / "IMP";
  if (!fs::exists(imp, ec)) return src;
  for (const auto& folder : SortedEntries(imp)) {
    const std::string fname = folder.path().filename().string();
    if (fname.front() == '.') continue;
    if (!folder.is_directory() ||
        !(fname.size() == 1 && karvello::InitialFolder(fname) == fname[0]))
      Bad(folder.path().string(), 0,
          "in IMP/ gehören nur die Ordner A bis Z und _ (je nach Anfang des Dateinamens)");
    for (const auto& file : SortedEntries(folder.path())) {
      const std::string name = file.path().filename().string();
      const std::string path = file.path().string();
      if (name.front() == '.') continue;  // editors' hidden scratch files
      if (!file.is_regular_file()) Bad(path, 0, "ist keine gewöhnliche Datei");
      if (!karvello::IsUpperCase83Name(name))
        Bad(path, 0,
            "der Dateiname ist kein 8.3-Name in Großbuchstaben (A-Z, 0-9, _ und -, höchstens 8 "
            "Zeichen, dann . und höchstens 3)");
      if (karvello::InitialFolder(name) != fname[0])
        Bad(path, 0,
            std::string("die Datei gehört in den Ordner IMP/") + karvello::InitialFolder(name));
      src.cheats.push_back(ParseCheatSource(ReadWholeFile(path), path, src.edition));
    }
  }
  return src;
}

ResourceSources ReadResourceSourceTree(const std::string& dir, const std::string& fontPath) {
  ResourceSources src;
  const auto read = [&](const std::string& name) { return ReadWholeFile(Join(dir, name)); };
  const std::string font = fontPath.empty() ? Join(dir, "vantrel.font") : fontPath;
  src.font = ParseFont(ReadWholeFile(font), font);
  src.header = ParseImage(read("header.txt"), 8, Join(dir, "header.txt"));
  src.exit = ParseImage(read("exit.txt"), 23, Join(dir, "exit.txt"));
  for (std::size_t p = 0; p < src.help.size(); ++p) {
    const std::string name = "help" + std::to_string(p + 1) + ".txt";
    src.help[p] = ParseHelpPage(read(name), Join(dir, name));
  }
  return src;
}

void WriteCheatSourceTree(const CheatDatabaseSources& src, const std::string& dir) {
  // Every name is checked before the first file is written: a record's file
  // name becomes a path, so it must not climb out of IMP/ or collide.
  std::set<std::string> names;
  std::vector<std::string> texts;
  for (const auto& c : src.cheats) {
    if (!karvello::IsUpperCase83Name(c.file))
      textkit::Fail(textkit::FailCode::kInvalidArgument,
                    "Datensatz „" + ToUtf8(c.name) + "“: Quelldatei „" + ToUtf8(c.file) +
                        "“ ist kein 8.3-Name in Großbuchstaben");
    if (!names.insert(c.file).second)
      textkit::Fail(textkit::FailCode::kInvalidArgument,
                    "zwei Datensätze haben die Quelldatei „" + c.file + "“");
    texts.push_back(FormatCheatSource(c, src.edition));
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) textkit::FailFromErrno(ec.value(), dir);
  WriteText(Join(dir, "edition.txt"), FormatEdition({src.edition, src.info}));
  WriteText(Join(dir, "karvello.font"), FormatFont(src.font));
  WriteText(Join(dir, "title.txt"), FormatImage(src.title, 8));
  WriteText(Join(dir, "closing.txt"), FormatImage(src.closing, 23));
  for (std::size_t p = 0; p < 3; ++p)
    WriteText(Join(dir, "help" + std::to_string(p + 1) + ".txt"), FormatHelpPage(src.help[p]));
  if (!src.credits.empty()) WriteFileAtomically(Join(dir, "credits.sh"), src.credits);
  for (std::size_t i = 0; i < src.cheats.size(); ++i) {
    const fs::path file = fs::path(dir) / karvello::SourcePath(src.cheats[i].file);
    fs::create_directories(file.parent_path(), ec);
    if (ec) textkit::FailFromErrno(ec.value(), file.parent_path().string());
    WriteText(file.string(), texts[i]);
  }
}

void WriteResourceSourceTree(const ResourceSources& src, const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) textkit::FailFromErrno(ec.value(), dir);
  WriteText(Join(dir, "vantrel.font"), FormatFont(src.font));
  WriteText(Join(dir, "header.txt"), FormatImage(src.header, 8));
  WriteText(Join(dir, "exit.txt"), FormatImage(src.exit, 23));
  for (std::size_t p = 0; p < src.help.size(); ++p)
    WriteText(Join(dir, "help" + std::to_string(p + 1) + ".txt"), FormatHelpPage(src.help[p]));
}

}  // namespace kvdata
