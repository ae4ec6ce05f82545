// sourcepath: the cheat source file's place under IMP/ and its 8.3 name.
#include "karvello/sourcepath.hpp"

#include <algorithm>

namespace karvello {
namespace {

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool NamePart(std::string_view s, std::size_t most) {
  return !s.empty() && s.size() <= most && std::all_of(s.begin(), s.end(), NameChar);
}

}  // namespace

char InitialFolder(std::string_view name) {
  return !name.empty() && name[0] >= 'A' && name[0] <= 'Z' ? name[0] : '_';
}

bool IsPlain83Name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return NamePart(name, 8);
  return NamePart(name.substr(0, dot), 8) && NamePart(name.substr(dot + 1), 3);
}

bool IsUpperCase83Name(std::string_view name) {
  return IsPlain83Name(name) &&
         std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string SourcePath(std::string_view name) {
  return std::string("IMP/") + InitialFolder(name) + "/" + std::string(name);
}

}  // namespace karvello
