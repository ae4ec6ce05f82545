// The browser's text files in the current directory: the selected cheat
// appended to EXPORT.TXT (F5, "E") or to the printer spool karvello.prt (F7,
// "D"), printed when the program ends, and the list of all games of the
// index in KARVELLO.LST (MAKELIST). Code page 437, CR LF line ends, or
// UTF-8 with LF under --utf8; control bytes of the database never go out raw.
// Only a regular file (or nothing) at those names is written or read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "karvello/state.hpp"

namespace karvello {

// "***      Karvello V8.40 - [<DatabaseInfo>]      ***"
std::string TitleLine(const Browser& b);
// The title line preceded by (80 - its length) / 2 blanks, a half to even.
std::string CentredTitle(const Browser& b);
// The cheat block of the selected game in the output files' encoding.
std::string CheatBlock(Browser& b);
// The computer list of a game's flags, in the fixed order; "???" for none.
std::string ComputerList(std::uint16_t flags);

void ExportCheat(Browser& b);
void PrintCheat(Browser& b);
void WriteGameList(Browser& b);

// At the end of the run: the spool file to the printer, then deleted. After
// a printer failure the file is kept for the next run and the status line
// says so; a link, FIFO or device at its name is neither read nor removed.
void PrintSpool(Browser& b);

// The lines of a spool file as the printer gets them: split at line feeds,
// one carriage return ending a line dropped; a last line without a line
// feed counts.
std::vector<std::string> SpoolLines(std::string_view bytes);

}  // namespace karvello
