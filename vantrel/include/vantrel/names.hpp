// names: file-system names (bytes, normally UTF-8) shown in code page 437.
#pragma once

#include <string>

namespace vantrel {

// The name in CP437 for the screen: a character that code page 437 lacks, a
// control character or a malformed byte shows as "?". The name itself is
// never changed; files are opened by their real names.
std::string DisplayName(const std::string& name);

}  // namespace vantrel
