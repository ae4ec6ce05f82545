// kvbuild: compiles the text sources under data/ into KARVELLO.DAT and
// VANTREL.DAT, dumps either file back into sources, makes large synthetic
// databases and prints a database's credits digest. Every fault ends with one line "file:line:
// reason" on standard error and exit status 1; an output file is either complete or not there at
// all.
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "karvello/dbfile.hpp"
#include "kvdata/generate.hpp"
#include "kvdata/images.hpp"
#include "kvdata/sources.hpp"
#include "textkit/failure.hpp"
#include "textkit/sha256.hpp"

namespace {

using Args = std::vector<std::string>;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  const std::string s = kvdata::ReadWholeFile(path);
  return {s.begin(), s.end()};
}

// What a failure code means, for failures that carry only a path.
std::string CodeText(int code) {
  switch (code) {
    case 53:
      return "Datei oder Ordner nicht gefunden";
    case 61:
      return "Datenträger voll";
    case 62:
      return "Datei zu kurz oder beschädigt";
    case 64:
      return "ungültiger Dateiname";
    case 70:
      return "keine Berechtigung";
    case 75:
      return "Zugriff auf Pfad oder Datei nicht möglich";
    case 76:
      return "Ordner nicht gefunden";
    default:
      return "Fehler " + std::to_string(code);
  }
}

// The detail of a failure without the "failure N: " that Failure puts first.
std::string Reason(const textkit::Failure& f) {
  const std::string what = f.what();
  const std::string prefix = "failure " + std::to_string(f.code) + ": ";
  if (what.rfind(prefix, 0) != 0) return CodeText(f.code);
  const std::string detail = what.substr(prefix.size());
  return detail.find(": ") == std::string::npos ? detail + ": " + CodeText(f.code) : detail;
}

int BuildKarvello(const Args& args, const std::string& font) {
  kvdata::WriteFileAtomically(
      args[1], kvdata::BuildCheatDatabase(kvdata::ReadCheatSourceTree(args[0], font)));
  return 0;
}

int BuildVantrel(const Args& args, const std::string& font) {
  kvdata::WriteFileAtomically(
      args[1], kvdata::BuildResourceFile(kvdata::ReadResourceSourceTree(args[0], font)));
  return 0;
}

// A data file read back and written out as sources; what names the kind of
// file when it cannot be read.
template <typename Sources>
int Dump(const Args& args, Sources (*read)(const std::vector<std::uint8_t>&),
         void (*write)(const Sources&, const std::string&), const char* what) {
  const auto bytes = ReadBytes(args[0]);
  Sources src;
  try {
    src = read(bytes);
  } catch (const textkit::Failure& f) {
    textkit::Fail(f.Kind(), args[0] + ": keine lesbare " + what + " (" + Reason(f) + ")");
  }
  write(src, args[1]);
  return 0;
}

int DumpKarvello(const Args& args, const std::string&) {
  return Dump(args, kvdata::ReadCheatDatabase, kvdata::WriteCheatSourceTree, "Cheat-Datenbank");
}

int DumpVantrel(const Args& args, const std::string&) {
  return Dump(args, kvdata::ReadResourceFile, kvdata::WriteResourceSourceTree, "Ressourcendatei");
}

// ANZAHL and STARTWERT, whole numbers; records is -1 when either is not one.
void ReadGenerateNumbers(const Args& args, int& records, unsigned long& seed) {
  try {
    std::size_t used = 0;
    records = std::stoi(args[0], &used);
    if (used != args[0].size()) records = -1;
    seed = std::stoul(args[1], &used);
    if (used != args[1].size()) records = -1;
  } catch (const std::exception&) {
    records = -1;
  }
}

int Generate(const Args& args, const std::string&) {
  int records = -1;
  unsigned long seed = 0;
  ReadGenerateNumbers(args, records, seed);
  if (records < 0 || records > 32767) {
    std::fputs("kvbuild: ANZAHL muss 0 bis 32767 sein, STARTWERT eine Zahl\n", stderr);
    return 2;
  }
  kvdata::WriteFileAtomically(args[2], kvdata::BuildCheatDatabase(kvdata::GenerateCheatSources(
                                           records, static_cast<unsigned>(seed))));
  return 0;
}

// The very bytes the browser would run: the block the header names.
int CreditsDigest(const Args& args, const std::string&) {
  const auto bytes = ReadBytes(args[0]);
  if (bytes.size() < karvello::dbfile::kHeaderSize)
    textkit::Fail(textkit::FailCode::kInputPastEnd,
                  args[0] + ": keine lesbare Cheat-Datenbank (Datei zu kurz)");
  const karvello::dbfile::Header h = karvello::dbfile::DecodeHeader(bytes.data());
  if (h.magic != karvello::dbfile::kComputerMagic && h.magic != karvello::dbfile::kConsoleMagic)
    textkit::Fail(textkit::FailCode::kInputPastEnd, args[0] + ": keine Cheat-Datenbank");
  const karvello::dbfile::Block block =
      karvello::dbfile::CreditsBlock(h, static_cast<std::int64_t>(bytes.size()));
  if (block.length == 0)
    textkit::Fail(textkit::FailCode::kInputPastEnd,
                  args[0] + ": kein Credits-Programm in der Datenbank");
  const auto* first = reinterpret_cast<const char*>(bytes.data()) + block.offset;
  std::puts(
      textkit::Sha256Hex(std::string_view(first, static_cast<std::size_t>(block.length))).c_str());
  return 0;
}

// One command: its name, the number of paths or numbers after it (and after
// --font), what its usage line shows after the name, and what it does.
struct Command {
  std::string_view name;
  std::size_t argCount;
  std::string_view synopsis;
  bool takesFont;    // karvello and vantrel: "--font DATEI" may come first
  bool takesDashes;  // generate: a word with a dash is a number it refuses itself
  int (*run)(const Args& args, const std::string& font);
};

// In the order of the usage lines.
constexpr std::array<Command, 6> kCommands = {{
    {"karvello", 2, "[--font DATEI] QUELLORDNER AUSGABE.DAT", true, false, BuildKarvello},
    {"vantrel", 2, "[--font DATEI] QUELLORDNER AUSGABE.DAT", true, false, BuildVantrel},
    {"dump-karvello", 2, "EINGABE.DAT ZIELORDNER", false, false, DumpKarvello},
    {"dump-vantrel", 2, "EINGABE.DAT ZIELORDNER", false, false, DumpVantrel},
    {"generate", 3, "ANZAHL STARTWERT AUSGABE.DAT", false, true, Generate},
    {"credits-digest", 1, "EINGABE.DAT", false, false, CreditsDigest},
}};

constexpr std::string_view kUsageNotes =
    "karvello/vantrel bauen die Datendatei aus dem Quellordner (Zeichensatz aus\n"
    "--font, sonst karvello.font bzw. vantrel.font im Quellordner); dump-* schreiben\n"
    "eine Datendatei zurück in Quelldateien; generate erzeugt eine Cheat-Datenbank\n"
    "mit ANZAHL (0-32767) erfundenen Cheats; credits-digest gibt den SHA-256 des\n"
    "Credits-Programms einer Cheat-Datenbank aus (für KARVELLO_EXTRA_CREDITS_SHA256).\n";

// Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an
// overlapping copy.
std::string UsageText() {
  std::string text = "Aufruf:\n";
  for (const Command& c : kCommands) {
    text += "  kvbuild ";
    text += c.name;
    text += ' ';
    text += c.synopsis;
    text += '\n';
  }
  text += '\n';
  text += kUsageNotes;
  return text;
}

const Command* FindCommand(const std::string& word) {
  for (const Command& c : kCommands)
    if (word == c.name) return &c;
  return nullptr;
}

int Usage() {
  std::fputs(UsageText().c_str(), stderr);
  return 2;
}

// A word that is no command or option of kvbuild: named, with the way to
// the help.
int Unknown(const char* what, const std::string& word) {
  std::string shown;
  // Control characters are not sent to the terminal.
  for (const char c : word) shown.push_back((c >= 0 && c < 32) || c == 127 ? '?' : c);
  std::fprintf(stderr, "kvbuild: %s \"%s\" (Hilfe: kvbuild --help)\n", what, shown.c_str());
  return 2;
}

// The words after the command: "--font DATEI" first where the command takes
// it, then the paths or numbers; a wrong count shows the usage.
int RunCommand(const Command& command, Args args) {
  std::string font;
  if (command.takesFont && args.size() >= 2 && args[0] == "--font") {
    font = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  // A word with a dash where a path is expected is an option kvbuild does
  // not know; a path that starts with a dash is given as ./-name.
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-' && !command.takesDashes) return Unknown("unbekannte Option", a);
  if (args.size() != command.argCount) return Usage();
  return command.run(args, font);
}

int Run(std::vector<std::string> args) {
  if (args.empty()) return Usage();
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::puts("kvbuild " KV_VERSION);
    return 0;
  }
  const Command* command = FindCommand(args[0]);
  if (command == nullptr)
    return Unknown(
        args[0].size() > 1 && args[0][0] == '-' ? "unbekannte Option" : "unbekannter Befehl",
        args[0]);
  return RunCommand(*command, Args(args.begin() + 1, args.end()));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const textkit::Failure& f) {
    std::fprintf(stderr, "%s\n", Reason(f).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvbuild: %s\n", e.what());
  }
  return 1;
}
