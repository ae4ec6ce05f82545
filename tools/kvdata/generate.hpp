// Synthetic cheat databases of any size, for benchmarks and tests; made at
// run time, never committed.
#pragma once

#include "kvdata/images.hpp"

namespace kvdata {

// `records` cheats (at most 32767) with realistic name, author and text
// sizes, reproducible from the seed; the other blocks as MinimalCheatSources().
CheatDatabaseSources GenerateCheatSources(int records, unsigned seed);

}  // namespace kvdata
