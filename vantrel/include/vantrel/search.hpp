// search: F3's search from the byte after the cursor. A hit moves the cursor
// to it, centres its line in the window and marks it; a miss shows a box. A
// search that runs long shows how far it got and stops on Escape.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "vantrel/state.hpp"

namespace vantrel {

inline constexpr const char* kNotFoundText = "Suchstring nicht gefunden.";
inline constexpr const char* kCancelledNote =
    " Suche abgebrochen: Cursor und Fenster sind, wo sie waren.";

// One search for pattern from the byte after the cursor. The buffer is
// written back first, so the search sees the bytes the window shows. Leaves
// RepaintPending to the caller.
void SearchNext(Editor& ed, const std::string& pattern);

// The same towards the start: the last match that begins before the cursor.
void SearchPrevious(Editor& ed, const std::string& pattern);

// The status line during a long search: how far it got through the rest of
// the file.
std::string SearchProgressText(int percent);

// A run through the file that may take long (a search, the scan for
// changes). Quick ones look as if nothing were shown; one that has run for
// settings.searchProgressAfter shows how far it got, a few times a second,
// and listens for Escape.
struct LongRun {
  std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown{};
  bool showing = false;  // the status line shows the progress: drawn again after the run
};
// Between two chunks, done of total bytes: false when the run is to stop
// (Escape, or a termination signal). text gives the status line for the
// per cent.
bool LongRunGoesOn(Editor& ed, LongRun& run, std::int64_t done, std::int64_t total,
                   const std::function<std::string(int percent)>& text);

}  // namespace vantrel
