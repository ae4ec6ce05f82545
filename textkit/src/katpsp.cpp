// katpsp: the executable's own path, from the system, and its data files.
#include "textkit/katpsp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace textkit {

std::string OwnPath() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return kNoPath;
    if (static_cast<std::size_t>(n) < buf.size())
      return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsInstalledTree(const std::string& dir) {
  struct stat st {};
  return lstat((dir + kInstalledMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DataDirOf(const std::string& exeDir) {
  if (!IsInstalledTree(exeDir)) return exeDir;
  // exeDir comes from /proc/self/exe, free of links, so ".." may be taken
  // from the text; the shorter path reads better in messages.
  std::string dir = std::filesystem::path(exeDir + KV_INSTALLED_DATA_DIR).lexically_normal();
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

}  // namespace textkit
