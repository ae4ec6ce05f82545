// resource: index and screens of the editor's resource file.
#include "vantrel/resource.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/mprint.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/glyphs.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/resfile.hpp"

namespace vantrel {
namespace {

// Reads up to size bytes at offset; returns how many the file had.
std::vector<std::uint8_t> ReadAtMost(const std::string& path, std::int64_t offset,
                                     std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) textkit::FailFromErrno(errno, path);
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    // pread may deliver less than asked, so each round goes on after the bytes already read.
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may change errno.
      const int err = errno;
      ::close(fd);
      textkit::FailFromErrno(err, path);
    }
    // End of file: the result is cut to what was read, and callers judge by its size.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string ExecutablePath(const Settings& s) {
  std::string own = textkit::OwnPath();
  // devPath steps in only when devFallback is set and the program's own path is unknown.
  if (s.devFallback && own == textkit::kNoPath && !s.devPath.empty()) own = s.devPath;
  return own;
}

}  // namespace

std::vector<std::uint8_t> ReadResourceBlock(const Editor& ed, std::int64_t position,
                                            std::size_t size) {
  if (position <= 0)
    textkit::Fail(textkit::FailCode::kBadRecordNumber,
                  "resource position " + std::to_string(position));
  auto bytes = ReadAtMost(ed.res.dataFilePath, position - 1, size);
  if (bytes.size() != size)
    textkit::Fail(textkit::FailCode::kInputPastEnd, "resource block past the end of the file");
  return bytes;
}

void LoadResourceIndex(Editor& ed) {
  std::string dir = ed.settings.progDir;
  if (dir.empty()) {
    dir = textkit::DirectoryOf(ExecutablePath(ed.settings));
    if (dir.empty()) textkit::Fail(textkit::FailCode::kInvalidArgument, "no program directory");
    dir = textkit::DataDirOf(dir);
  } else if (dir.back() != '/') {
    dir += '/';
  }
  ed.res.dataFilePath = dir + kDataFileName;
  textkit::CheckFile(ed.con, ed.res.dataFilePath, textkit::kCheckReport);
  ed.con.PrintLine("InitData...");
  namespace rf = resfile;
  const auto head = ReadAtMost(ed.res.dataFilePath, 0, rf::kHeaderSize);
  if (head.size() < rf::kMagic.size() ||
      std::string_view(reinterpret_cast<const char*>(head.data()), rf::kMagic.size()) != rf::kMagic)
    FatalExit(ed, "Falsches Datenfile!");
  if (head.size() < rf::kHeaderSize)
    textkit::Fail(textkit::FailCode::kInputPastEnd, "resource header cut short");
  const rf::Header h = rf::DecodeHeader(head.data());
  ed.res.fontPosition = h.fontPosition;
  ed.res.headerPosition = h.headerPosition;
  ed.res.exitPosition = h.exitPosition;
  ed.res.helpPosition = h.helpPosition;
  for (const std::int32_t p : {h.fontPosition, h.headerPosition, h.exitPosition, h.helpPosition})
    if (p <= 0)
      textkit::Fail(textkit::FailCode::kBadRecordNumber, "resource position " + std::to_string(p));
}

void SetupScreen(Editor& ed) {
  const auto font = ReadResourceBlock(ed, ed.res.fontPosition, resfile::kFontSize);
  ed.con.SetTextRows(43);
  // Glyph 255 stays the display's own.
  ed.con.LoadCharShapes(font.data(), 0, 255, 8);
  ed.con.SetGlyphSubstitutes(EditorGlyphSubstitutes());
  ed.con.SetColour(colours::kMainBackdrop);
  ed.con.SetBorder(7);
  ed.con.Clear();
}

void DrawEditorHeader(Editor& ed) {
  const auto cells = ReadResourceBlock(ed, ed.res.headerPosition, resfile::kHeaderImageSize);
  ed.con.WriteCells(1, 1, cells.data(), static_cast<int>(cells.size() / 2), 0);
  ed.con.ShowCursor(false);
  const std::string version = kVersion;
  textkit::PrintAt(ed.con, 2, 79 - static_cast<int>(version.size()), colours::kHeaderNote,
                   "V" + version);
  textkit::PrintAt(ed.con, 2, 1, colours::kHeaderNote, " F1 - Hilfe");
  textkit::PrintAt(ed.con, 3, 1, colours::kHeaderNote, " F2 - Suchen");
  textkit::PrintAt(ed.con, 4, 1, colours::kHeaderNote, " F3 - Weiter");
}

void ShowExitScreen(Editor& ed) {
  const auto cells = ReadResourceBlock(ed, ed.res.exitPosition, resfile::kExitImageSize);
  ed.con.WriteCells(1, 1, cells.data(), static_cast<int>(cells.size() / 2), 0);
}

void ShowEditorHelp(Editor& ed, int page) {
  constexpr int kLines = 20;
  constexpr int kWidth = 64;
  const auto text =
      ReadResourceBlock(ed, std::int64_t{ed.res.helpPosition} + std::int64_t{page - 1} * 1280,
                        resfile::kHelpPageSize);
  const auto lineText = [&](int i) {  // 1-based
    return std::string(reinterpret_cast<const char*>(text.data()) + (i - 1) * kWidth, kWidth);
  };
  int last = 0;
  for (int i = 1; i <= kLines; ++i)
    if (lineText(i).find_first_not_of(std::string(" \0", 2)) != std::string::npos) last = i;
  const int top = 25 - last / 2;
  const int bottom = last + top + 1;
  PanelBox(ed.con, top, 6, bottom, 73, colours::kHelpText.bg, colours::kWindowBg);
  for (int i = 1; i <= last; ++i)
    textkit::PrintAt(ed.con, top + i, 8, colours::kHelpText, lineText(i));
  ed.con.WaitKey();
  for (int row = top; row <= bottom; ++row)
    textkit::PrintAt(ed.con, row, 6, colours::kWindow, std::string(68, ' '));
  DrawWindow(ed);
}

}  // namespace vantrel
