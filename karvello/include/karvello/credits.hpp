// The CREDITS command: the program stored in the database, written to a
// new private temporary file, run in graphics mode and deleted again.
#pragma once

#include "karvello/state.hpp"

namespace karvello {

void RunCredits(Browser& b);

}  // namespace karvello
