// The terminal substitutes for the codes that the browser's font redefines
// (bevels, panels, scroll thumb, marks); generated from the table beside the
// font source.
#pragma once

#include "textkit/console.hpp"

namespace karvello {

textkit::GlyphSubstitutes BrowserGlyphSubstitutes();

}  // namespace karvello
