// output: export, the printer spool and the game list. Each file is written
// from a block built in memory, with one write, so that a full disk or an
// unwritable directory leaves the file as it was and the browser goes on
// with a message.
#include "karvello/output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "karvello/database.hpp"
#include "karvello/screen.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/regularfile.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

std::string Separator() { return std::string(8, ' ') + std::string(60, '*'); }

// Lines of an output file: code page 437 with CR LF, or UTF-8 with LF under
// --utf8. A database may hold any byte, and no control byte of it goes out
// raw: in UTF-8 each code is its screen glyph (0 a blank); code page 437 has
// no other code for the glyphs of 1-31 and 127, so there they become a '.',
// and 0, whose glyph is empty, a blank.
struct FileText {
  bool utf8 = false;
  std::string bytes;
};

FileText TextFor(const Browser& b) { return FileText{b.run.utf8Files, {}}; }

void PutLine(FileText& out, std::string_view cp437) {
  if (out.utf8) {
    out.bytes += textkit::Cp437ToUtf8(cp437);
    out.bytes += '\n';
    return;
  }
  for (const char ch : cp437) {
    const auto c = static_cast<std::uint8_t>(ch);
    out.bytes.push_back(c == 0 ? ' ' : c < 32 || c == 127 ? '.' : ch);
  }
  out.bytes += "\r\n";
}

void PutLine(FileText& out, std::string_view head, std::string_view text) {
  std::string line(head);
  line.append(text);
  PutLine(out, line);
}

bool AllBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The file's name as the user knows it: the last part of the path.
std::string ShownName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that is no regular file of its own (a link, a FIFO, a device, a
// directory, a file with further names) is left alone and said to be so: in
// a shared directory anyone could have put it there. kind is what the
// refused open saw; kMissing or kRegular for any other failure.
std::string CannotWrite(const std::string& path, textkit::FileKind kind) {
  using textkit::FileKind;
  if (kind == FileKind::kHardLink)
    return "Fehler: " + ShownName(path) + " hat weitere Namen (harter Link) - nichts geschrieben.";
  if (kind != FileKind::kMissing && kind != FileKind::kRegular)
    return "Fehler: " + ShownName(path) + " ist " + textkit::KindName(kind) +
           ", keine Datei - nichts geschrieben.";
  return "Fehler: " + ShownName(path) + " kann nicht geschrieben werden!";
}

void WriteFailed(Browser& b, const std::string& path, textkit::FileKind kind) {
  ShowStatus(b, CannotWrite(path, kind));
  b.con.Beep();
}

// A text file opened for appending; created tells whether this run made it,
// refused what was at the name when it was left alone.
struct Appending {
  textkit::UniqueFd fd;
  bool created = false;
  off_t oldSize = 0;
  textkit::FileKind refused = textkit::FileKind::kMissing;
};

bool OpenAppending(const std::string& path, Appending& f) {
  textkit::RegularFile r = textkit::OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0644);
  f.created = static_cast<bool>(r.fd);
  if (!r.fd && r.err == EEXIST) r = textkit::OpenRegular(path, O_WRONLY | O_APPEND);
  if (!r.fd) {
    if (r.Refused()) f.refused = r.kind;
    return false;
  }
  f.fd = std::move(r.fd);
  struct stat st {};
  if (fstat(f.fd.get(), &st) == 0) f.oldSize = st.st_size;
  return true;
}

// Appends the block; on a failure the file is cut back to its old length,
// or removed when it was made for this block.
bool FinishAppending(const std::string& path, Appending& f, std::string_view block) {
  bool ok = textkit::WriteFully(f.fd.get(), block) == 0;
  if (!ok) {
    if (f.created)
      unlink(path.c_str());
    else if (ftruncate(f.fd.get(), f.oldSize) != 0) {
      // A device or a file that cannot be cut keeps what was written.
    }
  }
  if (f.fd.Close() != 0) ok = false;
  return ok;
}

// Appends head (chosen by whether the file is new) and the cheat block; a
// failure is reported in the status line.
template <typename HeadOf>
bool AppendCheat(Browser& b, const std::string& path, HeadOf headOf) {
  Appending f;
  bool ok = OpenAppending(path, f);
  if (ok) {
    FileText text = TextFor(b);
    headOf(text, f.created);
    const std::string block = text.bytes + CheatBlock(b);
    ok = FinishAppending(path, f, block);
  }
  if (!ok) WriteFailed(b, path, f.refused);
  return ok;
}

// An empty list (a saved selection that matches no game) has no cheat to write.
bool NoGame(Browser& b) {
  if (IndexCount(b) > 0) return false;
  ShowStatus(b, "Kein Spiel ausgewählt."_cp);
  b.con.Beep();
  return true;
}

// A line of the spool file as the printer takes it: code page 437. Under
// --utf8 the spool holds UTF-8; a line that is not (left over from a run
// without the option) is code page 437 already.
std::string SpoolLine(const Browser& b, const std::string& line) {
  if (!b.run.utf8Files) return line;
  std::size_t bad = 0;
  std::string cp437 = textkit::Utf8ToCp437(line, &bad);
  return bad == std::string::npos ? cp437 : line;
}

}  // namespace

std::string TitleLine(const Browser& b) {
  return "***      Karvello V" + std::string(kVersion) + " - [" + b.db.info + "]      ***";
}

std::string CentredTitle(const Browser& b) {
  const std::string title = TitleLine(b);
  const int room = 80 - static_cast<int>(title.size());
  int k = room / 2;
  if (room % 2 != 0 && k % 2 != 0) ++k;  // x.5 goes to the even neighbour
  return std::string(static_cast<std::size_t>(k > 0 ? k : 0), ' ') + title;
}

std::string ComputerList(std::uint16_t flags) {
  struct Named {
    int bit;
    const char* name;
  };
  // The output files name the types in this order, whatever the edition.
  static constexpr Named kOrder[] = {{0, "PC"},     {1, "Amiga"}, {4, "CD32"}, {2, "Atari"},
                                     {5, "Jaguar"}, {3, "C64"},   {6, "Mac"},  {7, "PSX"}};
  std::string list;
  for (const Named& n : kOrder) {
    if ((flags & (1u << n.bit)) == 0) continue;
    if (!list.empty()) list += ", ";
    list += n.name;
  }
  return list.empty() ? "???" : list;
}

std::string CheatBlock(Browser& b) {
  const int sel = b.scr.selected;
  // The pane may show a credits text: the cheat goes out, and the pane shows it again.
  if (b.db.creditsShown) {
    b.db.loadedTextPosition = 0;
    b.scr.fullRedraw = true;
  }
  LoadCheatText(b, sel);
  FileText out = TextFor(b);
  PutLine(out, "  Spielename: ", GameName(b, sel));
  const std::string author = CheatAuthor(b, sel);
  if (!AllBlank(author)) PutLine(out, "   Cheat von: ", author);
  PutLine(out, "    Computer: ", ComputerList(GameFlags(b, sel)));
  PutLine(out, "");
  PutLine(out, "Beschreibung: ", LineCount(b) >= 1 ? CheatLine(b, 1) : std::string_view());
  for (int n = 2; n <= LineCount(b); ++n) PutLine(out, std::string(14, ' '), CheatLine(b, n));
  return out.bytes;
}

void ExportCheat(Browser& b) {
  if (NoGame(b)) return;
  ShowStatus(b, "Exportiere Text...");
  b.con.Beep();
  const std::string& path = b.settings.exportFile;
  const bool ok = AppendCheat(b, path, [&b](FileText& head, bool created) {
    if (created) {
      PutLine(head, CentredTitle(b));
    } else {
      PutLine(head, "");
      PutLine(head, Separator());
    }
    PutLine(head, "");
  });
  if (!ok) return;
  ShowStatus(b, "Exportvorgang beendet!");
  b.con.Beep();
}

void PrintCheat(Browser& b) {
  if (NoGame(b)) return;
  ShowStatus(b, "Drucke Text...");
  b.con.Beep();
  const std::string& path = b.settings.spoolFile;
  const bool pending = b.run.printPending;
  const bool ok = AppendCheat(b, path, [&b, pending](FileText& head, bool) {
    if (pending) {
      PutLine(head, "");
      PutLine(head, Separator());
    } else {
      PutLine(head, TitleLine(b));
    }
    PutLine(head, "");
  });
  if (!ok) return;
  b.run.printPending = true;
  ShowStatus(b, "Ausgabe bei Programmende...");
  b.con.Beep();
}

void WriteGameList(Browser& b) {
  // A link, FIFO, directory or file with further names at the list's name
  // is left alone, as at the other output names. The list replaces the
  // name whole (a rename), so a thing put there after this look is
  // replaced, never written through.
  const std::string& path = b.settings.listFile;
  const textkit::FileKind kind = textkit::KindAt(path);
  if (kind != textkit::FileKind::kMissing && kind != textkit::FileKind::kRegular) {
    b.scr.heldStatus = CannotWrite(path, kind);
    b.con.Beep();
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto every = std::chrono::milliseconds(b.settings.progressRefreshMs);
  FileText out = TextFor(b);
  PutLine(out, "");
  PutLine(out, "Karvello - Liste der Spiele:           (Stand: " + b.con.Today() + ")");
  PutLine(out, "");
  auto shown = Clock::now();
  for (int p = 1; p <= IndexCount(b); ++p) {
    const std::string name = GameName(b, p);
    PutLine(out, name);
    ShowStatus(b, name);
    // The terminal is shown the name now and then, not at every one: it
    // could not show them all as fast as they go by.
    const auto now = Clock::now();
    if (now - shown >= every) {
      shown = now;
      b.con.Present();
    }
  }
  // The list file is replaced only once the new one is complete.
  if (textkit::ReplaceFile(path, out.bytes).err != 0) {
    b.scr.heldStatus = CannotWrite(path, textkit::KindAt(path));
    b.con.Beep();
  }
}

std::vector<std::string> SpoolLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

void PrintSpool(Browser& b) {
  const std::string& spool = b.settings.spoolFile;
  b.run.printPending = false;
  // Read through a descriptor that is the spool file itself: no link
  // followed, no wait on a FIFO put at its name, and not a file with further
  // names, which would print (and lose the name of) a file known elsewhere.
  textkit::RegularFile f = textkit::OpenRegular(spool, O_RDONLY);
  std::string bytes;
  bool readable = !f.Refused();
  if (f.fd) {
    char buf[65536];
    for (;;) {
      const ssize_t n = read(f.fd.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readable = n == 0;
        break;
      }
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  if (!readable) {
    // Whatever is at the name stays as it is; the message waits for a key,
    // since the screen is cleared next.
    const std::string why = !f.Refused() ? " unlesbar"
                            : f.kind == textkit::FileKind::kHardLink
                                ? " hat weitere Namen"
                                : " ist " + textkit::KindName(f.kind);
    ShowStatus(b, ShownName(spool) + why + ": nicht gedruckt. Weiter mit einer Taste.");
    b.con.Beep();
    b.con.WaitKey();
    return;
  }
  bool failed = false;
  try {
    for (const std::string& line : SpoolLines(bytes)) b.con.PrinterWriteLine(SpoolLine(b, line));
    b.con.PrinterFormFeed();
  } catch (const textkit::Failure&) {
    failed = true;
  }
  if (!failed) {
    // Only the file that was printed is removed, not one put at its name since.
    if (f.fd && textkit::StillNames(spool, f.fd.get())) unlink(spool.c_str());
    return;
  }
  // The job stays whole in the spool file: the next run appends to it and
  // prints all of it. The message waits for a key, since the screen is
  // cleared next.
  ShowStatus(b,
             "Drucker-Fehler! Auftrag bleibt in " + ShownName(spool) + ". Weiter mit einer Taste.");
  b.con.Beep();
  b.con.WaitKey();
}

}  // namespace karvello
