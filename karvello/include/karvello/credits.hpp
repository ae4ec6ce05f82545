// The CREDITS command: the program stored in the database, written to a
// new private temporary file, run in graphics mode and deleted again. Only
// a program whose SHA-256 the build knows is run; any other is not, and a
// text block is shown in the text pane instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "karvello/state.hpp"

namespace karvello {

void RunCredits(Browser& b);

// The digests (64 lower-case hex digits) of the credits programs of the
// databases this build made from its sources, and of those the build was
// told of.
std::vector<std::string> BuiltInCreditsDigests();

// The lines of a credits block that is text (no control bytes but tabs,
// line ends and form feeds), in CP437 as the text pane shows them: UTF-8 is
// converted, tabs are expanded, each line is cut to what a line may hold
// and the whole to what the pane may hold. None for any other block.
std::optional<std::vector<std::string>> CreditsTextLines(std::string_view block);

}  // namespace karvello
