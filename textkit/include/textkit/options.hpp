// The Linux conventions beside each program's own arguments: --help and
// --version, and a clear end for an option that means nothing.
#pragma once

#include <string>
#include <vector>

namespace textkit {

// "--help" or "-h" among the arguments (as given, not upper-cased).
bool HelpOption(const std::vector<std::string>& args);
// "--version" among the arguments.
bool VersionOption(const std::vector<std::string>& args);

// A word that looks like an option: "-" or "--" and at least one more
// character ("-" and "--" alone do not count).
bool LooksLikeOption(const std::string& arg);

// Ends the program: one German line on standard error naming the option
// and the help, then ProgramEnd with kExitBadOption.
[[noreturn]] void RejectOption(const std::string& program, const std::string& option);

}  // namespace textkit
