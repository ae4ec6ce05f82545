// The editable text sources of the two data files: the files a maintainer
// writes under data/, and the same files written back by the dump mode.
// Every source is UTF-8 text; it is converted to code page 437 here. A
// reader stops at the first fault with textkit::Failure code 5 and the
// detail "file:line: reason" (in German), so the builder can print it as is.
//
// The layouts (each file explains its own format in its header comment):
//   cheat file   IMP/<initial>/<8.3 name>: five header lines, "---", the cheat
//   edition.txt  "Ausgabe: Computer|Konsole" and "Info: <DatabaseInfo>"
//   images       [Zeichen] rows framed by "|", [Vordergrund] rows of 0-F,
//                [Hintergrund] rows of 0-7, 80 columns each
//   help pages   up to 20 rows of 64 characters framed by "|"
//   fonts        "Zeichen <code>" and 8 rows of 8 pixels ("X" set, "." clear);
//                glyphs not listed are those of the standard set
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "karvello/dbfile.hpp"
#include "kvdata/images.hpp"

namespace kvdata {

// The fixed text of each canonical source file's header comment; the dump
// writes these, so a source that starts with them survives a round trip.
std::string_view EditionComment();
std::string_view ImageComment();
std::string_view HelpComment();
std::string_view FontComment();

// One cheat source file. The file name (the last part of path) becomes
// `file`; the type names are those of the edition.
CheatSource ParseCheatSource(std::string_view utf8, const std::string& path,
                             karvello::dbfile::Edition edition);
std::string FormatCheatSource(const CheatSource& c, karvello::dbfile::Edition edition);

struct EditionSource {
  karvello::dbfile::Edition edition = karvello::dbfile::Edition::kComputer;
  std::string info;  // CP437, at most 255 characters
};
EditionSource ParseEdition(std::string_view utf8, const std::string& path);
std::string FormatEdition(const EditionSource& e);

// A screen image of rows x 80 cells (character, attribute).
std::vector<std::uint8_t> ParseImage(std::string_view utf8, int rows, const std::string& path);
std::string FormatImage(const std::vector<std::uint8_t>& cells, int rows);

// A help page: 20 lines of 64 characters, blank-filled (1280 bytes CP437).
std::string ParseHelpPage(std::string_view utf8, const std::string& path);
std::string FormatHelpPage(std::string_view page);

// A font of 256 glyphs; the source lists only the glyphs that differ from
// the standard set, and the dump writes only those.
std::array<std::uint8_t, 2048> ParseFont(std::string_view utf8, const std::string& path);
std::string FormatFont(const std::array<std::uint8_t, 2048>& font);

// Whole source trees. A cheat database tree holds edition.txt, title.txt
// (8 rows), closing.txt (23 rows), help1.txt-help3.txt, optionally credits.sh
// (stored byte for byte) and IMP/<initial>/<file> (karvello/sourcepath.hpp); a resource tree holds
// header.txt (8 rows), exit.txt (23 rows), help1.txt-help3.txt. The font
// is read from fontPath, or from karvello.font / vantrel.font in the tree
// when fontPath is empty.
CheatDatabaseSources ReadCheatSourceTree(const std::string& dir, const std::string& fontPath = {});
ResourceSources ReadResourceSourceTree(const std::string& dir, const std::string& fontPath = {});

// The dump: writes the tree that reads back into the same sources (directories
// created as needed, existing files replaced). Fails with code 5 for a record
// whose SourceFile is no valid 8.3 name, before anything is written.
void WriteCheatSourceTree(const CheatDatabaseSources& src, const std::string& dir);
void WriteResourceSourceTree(const ResourceSources& src, const std::string& dir);

// Whole files as bytes; failures carry the errno code and the path.
std::string ReadWholeFile(const std::string& path);

}  // namespace kvdata
