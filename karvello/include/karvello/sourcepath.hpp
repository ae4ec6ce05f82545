// Where a cheat's source file lies beside the database: IMP/<initial>/<name>,
// the initial being the name's first letter A-Z, else "_". The browser's
// maintenance commands look there and the builder reads and writes there, so
// the rule is kept here once.
#pragma once

#include <string>
#include <string_view>

namespace karvello {

// The folder under IMP/ of a source file: its first character when that is
// A-Z, else '_'.
char InitialFolder(std::string_view name);

// A plain 8.3 name: 1 to 8 letters, digits, "_" or "-" (not first), then
// optionally "." and 1 to 3 more; so neither a path nor an option.
// Lower case is plain too: the name is looked up exactly as stored, and
// only a path or an option could make that unsafe.
bool IsPlain83Name(std::string_view name);

// A plain 8.3 name without lower-case letters, as the builder's source files
// are named: a lower-case name would land in "_" instead of its letter's
// folder, and on a case-blind file system could meet another record's file.
bool IsUpperCase83Name(std::string_view name);

// "IMP/<initial>/<name>", relative to the database's directory.
std::string SourcePath(std::string_view name);

}  // namespace karvello
