// resource: VANTREL.DAT beside the executable, its index, and the screens it
// holds (font, header image, exit image, help pages). The file is opened,
// read and closed for every piece; it is never written.
#pragma once

#include <cstdint>
#include <vector>

#include "vantrel/state.hpp"

namespace vantrel {

inline constexpr const char* kDataFileName = "VANTREL.DAT";

// Finds and checks the file and reads the positions of its pieces. A missing
// file ends the program with CheckFile's message, a foreign one through
// FatalExit with "Falsches Datenfile!".
void LoadResourceIndex(Editor& ed);

// 43 rows, the program font and its terminal substitutes, 15 on 7, cleared.
void SetupScreen(Editor& ed);
// The 8-row header image with the version and the key texts over it.
void DrawEditorHeader(Editor& ed);
// The 23-row exit image on rows 1-23.
void ShowExitScreen(Editor& ed);
// Help page (1 main screen, 2 search dialog) in a box over the window until a key.
void ShowEditorHelp(Editor& ed, int page);

// size bytes from the 1-based position; a position of 0 or less fails with
// code 63, a block that the file does not hold whole with code 62.
std::vector<std::uint8_t> ReadResourceBlock(const Editor& ed, std::int64_t position,
                                            std::size_t size);

}  // namespace vantrel
