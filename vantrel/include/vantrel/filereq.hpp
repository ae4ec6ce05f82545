// filereq: pick one file from the subdirectories and files of a directory
// with the cursor keys, entering subdirectories on the way. Draws only the
// list rows; the caller draws the frame around them. The listing is read from
// the file system directly; the process's current directory never changes.
#pragma once

#include <string>
#include <vector>

#include "textkit/console.hpp"

namespace vantrel {

struct RequestEntry {
  std::string name;  // the entry's name, whole and in its case
  bool directory = false;
};

// Subdirectories first ("." and ".." leading, "/" has no ".."), then regular
// files, each group in byte order. Names beginning with "." other than "."
// and ".." are hidden, as a listing here shows them. An unreadable directory
// is a failure.
std::vector<RequestEntry> ListDirectory(const std::string& dir);

// The 20 characters (CP437) of a list row: a directory padded to 15 and
// "<DIR>", a file padded to 20; longer names shortened and ended with "»".
std::string EntryText(const RequestEntry& e);

// The absolute path of the chosen file, or "" after Escape. startDir "." or
// "" starts in the current directory. Attributes are fg + 16 x bg.
std::string FileRequest(textkit::Console& con, const std::string& startDir, int topRow, int column,
                        int rows, int normalAttr, int cursorAttr);

}  // namespace vantrel
