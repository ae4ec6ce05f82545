// In-memory sources of the two data files, and the compilers that turn them
// into file bytes. The text-source reader and the dump mode of the builder,
// the tests' fixtures and the large-database generator all go through here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "karvello/dbfile.hpp"
#include "vantrel/resfile.hpp"

namespace kvdata {

// One cheat, every text in CP437.
struct CheatSource {
  std::string file;                // 8.3 source file name, becomes SourceFile
  std::string name;                // at most 50
  std::string author;              // at most 50, may be empty
  std::vector<int> types;          // type numbers 1-13
  bool ok = false;                 // the "OK" mark
  std::string description;         // line 1 of the text
  std::vector<std::string> lines;  // the cheat lines, at most 255 characters each
};

struct CheatDatabaseSources {
  karvello::dbfile::Edition edition = karvello::dbfile::Edition::kComputer;
  std::string info;  // DatabaseInfo, at most 255 characters
  std::vector<CheatSource> cheats;
  std::array<std::uint8_t, 2048> font{};  // 256 glyphs x 8 rows
  std::vector<std::uint8_t> title;        // 1280 bytes: 640 cells
  std::vector<std::uint8_t> closing;      // 3680 bytes: 1840 cells
  std::array<std::string, 3> help;        // 20 x 64 characters each
  std::vector<std::uint8_t> credits;      // the embedded credits program
  int versionMajor = 8;
  int versionMinor = 40;
};

// Where a cheat breaks a rule of the stored format, and why (German). The
// source-file reader maps the place onto a line of its file.
struct CheatProblem {
  enum class Place { kFile, kName, kAuthor, kTypes, kDescription, kLine };
  Place place = Place::kFile;
  std::size_t line = 0;  // kLine: 1-based number among the cheat lines
  std::string reason;
};

// The rules of the stored format: name and author at most 50, the file name
// 1-12 characters, types 1-13, every line at most 255 characters and never
// exactly 242 (that length byte would read as the run mark), no character
// 242, at most 2048 lines with the description, at most 32767 bytes expanded.
// Trailing empty cheat lines are not counted: the format cannot keep them.
std::optional<CheatProblem> CheckCheat(const CheatSource& c);

// The cheat lines without the empty lines at their end. A text that ends
// with a length byte of 0 ends before it (the browser drops that line), so
// the builder never stores one.
std::vector<std::string> StorableLines(const CheatSource& c);

// Sorts the records by folded name, compresses the texts and lays out the
// file. A source that breaks a rule of the format fails with code 5 and a
// message naming the cheat's file and the reason.
std::vector<std::uint8_t> BuildCheatDatabase(const CheatDatabaseSources& src);

// Reads a database back into sources (the records in file order).
CheatDatabaseSources ReadCheatDatabase(const std::vector<std::uint8_t>& bytes);

struct ResourceSources {
  std::array<std::uint8_t, 2048> font{};
  std::vector<std::uint8_t> header;                            // 1280 bytes: 8 rows of cells
  std::vector<std::uint8_t> exit;                              // 3680 bytes: 23 rows of cells
  std::array<std::string, vantrel::resfile::kHelpPages> help;  // 20 x 64 characters each
};

std::vector<std::uint8_t> BuildResourceFile(const ResourceSources& src);
ResourceSources ReadResourceFile(const std::vector<std::uint8_t>& bytes);

// Sources with every block present: the standard font, blank images in
// light grey on black, empty help pages; no cheats. For tests.
CheatDatabaseSources MinimalCheatSources();
ResourceSources MinimalResourceSources();

// Writes bytes to path through a temporary file and a rename, so that no
// half-written file is ever left behind. Fails with the errno code.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kvdata
