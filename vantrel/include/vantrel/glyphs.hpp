// The terminal substitutes for the codes that the editor's font redefines
// (panel edges, the maker mark); generated from the table beside the font
// source.
#pragma once

#include "textkit/console.hpp"

namespace vantrel {

textkit::GlyphSubstitutes EditorGlyphSubstitutes();

}  // namespace vantrel
