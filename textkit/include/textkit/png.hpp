// PNG snapshots of a page: 8 x 8 pixels a cell, drawn with the loaded
// character shapes and the current palette. A library of its own,
// textkit_png, for the screenshot tools and the tests: the programs do not
// link libpng.
#pragma once

#include <string>

#include "textkit/console.hpp"
#include "textkit/egacolour.hpp"

namespace textkit {

// Writes page (0 or 1) of the model as a 640 x (8 x rows) PNG file; Fail(FailCode::kPathFileAccess)
// when the file cannot be written.
void WritePng(const ScreenModel& m, int page, const std::string& path);

}  // namespace textkit
