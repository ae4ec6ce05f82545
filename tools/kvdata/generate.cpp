// Synthetic cheat databases: names, authors and texts shaped like the real
// ones (short tips, code tables with dotted runs, a few long solutions), so
// that benchmarks see realistic record, text and compression sizes.
#include "kvdata/generate.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/text.hpp"

namespace kvdata {

using namespace textkit::literals;
namespace {

// Words in CP437 (0x81 is ü, 0x84 ä, 0x94 ö, 0xE1 ß).
constexpr std::array<std::string_view, 64> kWords = {
    "Dungeon",    "Master",    "Turbo",       "Space",    "Quest",  "Racer",   "Kingdom",
    "Blade",      "Lemming",   "Pinball",     "Fantasy",  "Soccer", "Manager", "Knight",
    "Castle",     "Star",      "Wing",        "Command",  "Island", "Monkey",  "Dragon",
    "Lotus",      "Jet",       "Strike",      "Tank",     "Golf",   "Liga",    "Chaos",
    "Engine",     "Pirate",    "Elite",       "Frontier", "Alien",  "Breed",   "City",
    "Cannon",     "Worm",      "Speed",       "Xenon",    "Shadow", "Beast",   "Rally",
    "Formula",    "Grand",     "Prix",        "Winter",   "Games",  "Crypt",   "Hero",
    "Lost",       "Viking",    "Stunt",       "Car",      "Ninja",  "Robo",    "Galaxy",
    "Fußball"_cp, "Rätsel"_cp, "Überfall"_cp, "König"_cp, "Burg",   "Drache",  "Zauber",
    "Welt"};
constexpr std::array<std::string_view, 6> kSuffixes = {" 2",   " II",     " 3",
                                                       " '96", " Deluxe", " Special Edition"};
constexpr std::array<std::string_view, 16> kFirst = {
    "Jens",  "Anja",   "Thomas", "Sabine", "Michael",   "Petra", "Stefan", "Claudia",
    "Frank", "Nicole", "Markus", "Silke",  "Jürgen"_cp, "Ute",   "Holger", "Kerstin"};
constexpr std::array<std::string_view, 12> kLast = {
    "Beispiel", "Meier", "Schulz",  "Becker", "Hoffmann", "Krämer"_cp,
    "Wagner",   "Koch",  "Richter", "Klein",  "Wolf",     "Schröder"_cp};
constexpr std::array<std::string_view, 10> kDescriptions = {"Levelcodes für alle Level"_cp,
                                                            "Unendlich Leben",
                                                            "Cheat-Modus",
                                                            "Trainer-Tasten",
                                                            "Komplettlösung"_cp,
                                                            "Passwörter"_cp,
                                                            "Tipps und Tricks",
                                                            "Geheime Räume"_cp,
                                                            "Mehr Geld",
                                                            "Levelauswahl"};
constexpr std::array<std::string_view, 12> kPhrases = {"Im Titelbild ",
                                                       "während des Spiels "_cp,
                                                       "die Taste ",
                                                       "gleichzeitig drücken "_cp,
                                                       "dann erscheint ",
                                                       "ein neues Menü "_cp,
                                                       "mit unendlich Energie ",
                                                       "im zweiten Level ",
                                                       "hinter dem Wasserfall ",
                                                       "den Schlüssel nehmen "_cp,
                                                       "und sofort speichern. ",
                                                       "Funktioniert nur in der Vollversion. "};

// One generator is passed by reference through the helpers, so an added or removed Pick or Chance
// shifts the later draws and changes the rest of the database for the same seed.
struct Rng {
  std::mt19937 engine;
  // Gives an index from 0 to n - 1; n must not be zero. The plain remainder does not depend on the
  // standard library, while the results of std::uniform_int_distribution may differ from one to
  // another.
  std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(engine() % n); }
  // The remainder is 0 to 99, so Chance(25) holds for 0 to 24, about a quarter of the draws.
  bool Chance(unsigned percent) { return engine() % 100 < percent; }
};

std::string Name(Rng& r) {
  std::string name;
  const std::size_t words = 1 + r.Pick(3);
  for (std::size_t i = 0; i < words; ++i) {
    if (!name.empty()) name += ' ';
    name += kWords[r.Pick(kWords.size())];
  }
  if (r.Chance(25)) name += kSuffixes[r.Pick(kSuffixes.size())];
  if (r.Chance(10)) name = "the " + name;  // lower case, sorted by its folded form
  // CheckCheat accepts at most 50 characters. With the present tables the longest name has 46:
  // "the " (4), three words of 8 with two blanks (26) and " Special Edition" (16), so the cut
  // matters only once longer words are added.
  return name.substr(0, 50);
}

std::string Code(Rng& r, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + r.Pick(26));
  return s;
}

// One cheat line: prose, a dotted code-table row, a separator or empty.
std::string Line(Rng& r, std::size_t number) {
  // One draw out of 20 picks the kind: 0-1 an empty line, 2-3 a separator of 20 to 59 characters,
  // 4-9 a table row, 10 an indented code and 11-19 prose.
  const std::size_t kind = r.Pick(20);
  if (kind < 2) return {};
  if (kind < 4) return std::string(20 + r.Pick(40), kind == 2 ? '-' : '=');
  if (kind < 10) {
    std::string label = "Level " + std::to_string(number);
    // Label and dots together fill 24 characters, so the codes line up: "Level 7" takes 17 dots
    // and "Level 120" takes 15. The label must not be longer than 24, or the unsigned subtraction
    // wraps round; the line numbers passed in reach at most 1999.
    return label + " " + std::string(24 - label.size(), '.') + " " + Code(r, 4 + r.Pick(6));
  }
  if (kind == 10) return std::string(r.Pick(30), ' ') + Code(r, 8);  // indented
  std::string s;
  const std::size_t parts = 1 + r.Pick(4);
  for (std::size_t i = 0; i < parts; ++i) s += kPhrases[r.Pick(kPhrases.size())];
  if (r.Chance(3)) s += std::string(150, ' ') + "Ende";  // the rare wide line
  // Three times the longest phrase is 111 characters, and 265 with the wide ending, more than a
  // line may have. The cut at 255 then falls among the 150 blanks, "Ende" is lost and the trim
  // below leaves just the phrases.
  if (s.size() > 255) s.resize(255);
  s.resize(textkit::TrimRight(s).size());
  // CheckCheat refuses a line of exactly 242 characters, so a full stop makes it 243. The length
  // can come up when 88 characters of phrases get the wide ending: 88 + 150 + 4.
  return s.size() == 242 ? s + "." : s;
}

}  // namespace

CheatDatabaseSources GenerateCheatSources(int records, unsigned seed) {
  if (records < 0 || records > 32767)
    textkit::Fail(textkit::FailCode::kInvalidArgument, "records: 0 to 32767");
  Rng r{std::mt19937(seed)};
  CheatDatabaseSources src = MinimalCheatSources();
  src.info = "Erzeugte Testdaten";
  constexpr std::array<int, 6> kTypes = {1, 2, 3, 4, 6, 7};  // the named computer types
  for (int k = 0; k < records; ++k) {
    CheatSource c;
    c.name = Name(r);
    std::string prefix;
    for (char ch : c.name)
      if (prefix.size() < 3 && ch >= 'A' && ch <= 'Z') prefix += ch;
    const std::string digits = std::to_string(100000 + k).substr(1);
    c.file = (prefix.empty() ? "_" : prefix) + digits + ".TXT";
    if (!r.Chance(20))
      c.author = std::string(kFirst[r.Pick(kFirst.size())]) + " " +
                 std::string(kLast[r.Pick(kLast.size())]);
    c.types.push_back(kTypes[r.Pick(kTypes.size())]);
    if (r.Chance(30)) c.types.push_back(kTypes[r.Pick(kTypes.size())]);
    if (c.types.size() == 2 && c.types[0] == c.types[1]) c.types.pop_back();
    if (c.types.size() == 2 && c.types[0] > c.types[1]) std::swap(c.types[0], c.types[1]);
    c.ok = r.Chance(70);
    c.description = kDescriptions[r.Pick(kDescriptions.size())];
    // Mostly short tips, some long lists, now and then a whole solution.
    std::size_t lines = 1 + r.Pick(25);
    if (r.Chance(8)) lines = 60 + r.Pick(300);
    if (r.Chance(1)) lines = 800 + r.Pick(1200);
    std::size_t bytes = 1 + c.description.size();
    for (std::size_t i = 0; i < lines; ++i) {
      std::string l = Line(r, i + 1);
      if (bytes + 1 + l.size() > 32767) break;
      bytes += 1 + l.size();
      c.lines.push_back(std::move(l));
    }
    while (!c.lines.empty() && c.lines.back().empty()) c.lines.pop_back();
    src.cheats.push_back(std::move(c));
  }
  return src;
}

}  // namespace kvdata
