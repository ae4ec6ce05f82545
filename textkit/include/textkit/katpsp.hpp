// The running executable's own path, and where its data files are.
#pragma once

#include <string>

namespace textkit {

inline constexpr const char* kNoPath = "<Command Shell>";

// Full path of the executable, from the system; kNoPath when none is known.
std::string OwnPath();

// The directory part of a path, ending in "/"; empty when it has none.
std::string DirectoryOf(const std::string& path);

// The file that the install step puts beside the installed programs (and a
// build tree or a copy of one lacks); its name comes from the build.
inline constexpr const char* kInstalledMarker = KV_INSTALLED_MARKER;

// Whether dir (ending in "/") holds the install marker (a regular file, not
// a link).
bool IsInstalledTree(const std::string& dir);

// The directory of the data files of a program in exeDir (ending in "/"):
// exeDir itself in a build tree; in an installed tree the shared data
// directory, found from exeDir (so any install prefix works). Ends in "/".
std::string DataDirOf(const std::string& exeDir);

}  // namespace textkit
