// The maintenance commands on the selected game's source file beside the
// executable, IMP/<initial>/<SourceFile> (sourcepath.hpp): Alt+F12 edits it
// ("q"), Alt+F11 deletes it after asking ("del /p", here rm -i). The program
// runs directly with the path as one argument, never through a shell, and
// only for a SourceFile that is a plain 8.3 name (IsPlain83Name): a crafted
// database can neither reach outside IMP/ nor pass an option. In an
// installed tree (Paths::installed) the sources are the package's: both
// keys only say so, whoever runs the browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "karvello/state.hpp"

namespace karvello {

inline constexpr std::string_view kEditWord = "q";
inline constexpr std::string_view kDeleteWord = "del /p";

void RunMaintenanceCommand(Browser& b, std::string_view word);

// The editors to try in turn: $VISUAL, then $EDITOR (each split into words
// at blanks; an unset or blank one is left out), then "editor", then "vi".
// A null pointer stands for a variable that is not set.
std::vector<std::vector<std::string>> EditorCandidates(const char* visual, const char* editor);

// Repaints the whole screen after another program had the terminal: frames,
// title, list, header and text pane; the next pass refreshes the status line.
void RepaintAfterCommand(Browser& b);

}  // namespace karvello
