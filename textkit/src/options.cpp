// Options every Linux program is expected to know.
#include "textkit/options.hpp"

#include <algorithm>
#include <cstdio>

#include "textkit/failure.hpp"

namespace textkit {

bool HelpOption(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

bool VersionOption(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--version") != args.end();
}

bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && arg != "--";
}

void RejectOption(const std::string& program, const std::string& option) {
  std::string line = program;
  line += ": unbekannte Option \"";
  // Control characters are not sent to the terminal.
  for (const char c : option) line.push_back((c >= 0 && c < 32) || c == 127 ? '?' : c);
  line += "\" (Hilfe: ";
  line += program;
  line += " --help)\n";
  std::fputs(line.c_str(), stderr);
  throw ProgramEnd{kExitBadOption};
}

}  // namespace textkit
