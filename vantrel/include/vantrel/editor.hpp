// editor: the hex editor's entry. Start-up (banner, usage text, tables,
// resource file, file choice, screen), the key loop, and the exit that
// writes the buffer back and leaves the exit image.
#pragma once

#include <string>
#include <vector>

#include "vantrel/state.hpp"

namespace vantrel {

// Runs the editor on the console and finishes the console (the picture left
// behind); returns the exit code (0, or 16 after FatalExit).
int VantrelMain(textkit::Console& con, const Settings& settings);

// The start-up sequence up to the first pass of the key loop; ends the program
// (textkit::ProgramEnd) for the usage text and a cancelled file choice.
void StartUp(Editor& ed);
// One pass of the key loop: draw, wait for one key, drop keys typed ahead, apply
// it, clamp, status line, follow. Returns false once the key was Escape.
bool RunPass(Editor& ed);
// Applies one key (the table of the loop) and clamps the cursor.
void ApplyKey(Editor& ed, textkit::Key key);
// Writes the buffer back, closes the file, restores the display, exit image.
void Shutdown(Editor& ed);

void DrawMainScreen(Editor& ed);
// Rows 1-8: the header image with its texts and the maker line.
void DrawHeaderRows(Editor& ed);

// True for " ? ", " /? " or " -? " among the start arguments.
bool HelpRequested(const std::string& commandLine);

// The first argument that is an option the editor does not know: a long
// option other than --help, --version and --nur-lesen anywhere, or a word
// with a dash after the file name (-r excepted); nullptr when there is none.
const std::string* UnknownOption(const std::vector<std::string>& args);

// The file name as the name panel shows it (CP437): "..." and the last 70
// characters when it has 73 or more.
std::string ShownFileName(const std::string& fileName);

}  // namespace vantrel
