// support: scratch directory, files and checks of the fuzz targets.
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "textkit/termmap.hpp"

namespace kvfuzz {
namespace {

// Removes the scratch directory when the process ends normally; libFuzzer
// leaves through exit() after a run with -runs or -max_total_time.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    const bool shm = std::filesystem::is_directory("/dev/shm");
    std::string tmpl =
        (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
        "/kvfuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) Broken("mkdtemp", tmpl);
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

bool Control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

const std::string& Scratch() {
  // The harness's one piece of process state: libFuzzer calls the target
  // millions of times in one process, and the directory serves them all.
  static const ScratchDir dir;
  return dir.path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Broken("open for writing", path);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) Broken("write", path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void Broken(const char* rule, const std::string& detail) {
  std::fprintf(stderr, "\n==kvfuzz== rule broken: %s\n==kvfuzz== %s\n", rule, detail.c_str());
  std::abort();
}

bool PlainText(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
      return false;
  }
  return true;
}

bool PrintableScreen(const textkit::ScreenModel& m) {
  // The codes in use first: the glyph tables are looked up once per code,
  // not once per cell (this runs after every key).
  std::array<bool, 256> used{};
  for (const textkit::Cell& c : m.pages[static_cast<std::size_t>(m.shownPage)]) used[c.ch] = true;
  for (const bool linuxConsole : {false, true}) {
    const textkit::GlyphTable glyphs = textkit::MakeGlyphTable(m, linuxConsole);
    for (std::size_t code = 0; code < 256; ++code)
      if (used[code] && Control(glyphs.glyph[code])) return false;
  }
  return true;
}

}  // namespace kvfuzz
