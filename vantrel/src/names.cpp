// names: display form of file names.
#include "vantrel/names.hpp"

#include "textkit/cp437.hpp"

namespace vantrel {

// Decodes the name as UTF-8 and builds one CP437 character per code point, with ? for control
// characters and those without a CP437 code.
std::string DisplayName(const std::string& name) {
  std::string out;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t ch = textkit::DecodeUtf8(name, pos);
    const int code = ch < 32 || ch == 127 ? -1 : textkit::UnicodeToCp437(ch);
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

}  // namespace vantrel
