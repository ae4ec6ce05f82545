// Compiling sources into the two data files and reading them back.
#include "kvdata/images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/font8.hpp"
#include "textkit/text.hpp"
#include "vantrel/resfile.hpp"

namespace kvdata {
namespace db = karvello::dbfile;

namespace {

// p must not point into out, because the resize may move the buffer before the copy.
void Append(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  std::copy_n(p, n, out.begin() + static_cast<std::ptrdiff_t>(at));
}

void AppendText(std::vector<std::uint8_t>& out, const std::string& s, std::size_t n) {
  const std::string padded = db::Pad(s, n);
  Append(out, reinterpret_cast<const std::uint8_t*>(padded.data()), n);
}

// File positions count from 1, so an empty buffer gives 1. Call it before appending the block that
// the position is to name.
std::int32_t PositionOf(const std::vector<std::uint8_t>& out) {
  return static_cast<std::int32_t>(out.size() + 1);
}

void RequireSize(const std::vector<std::uint8_t>& block, std::size_t n, const char* what) {
  if (block.size() != n)
    textkit::Fail(textkit::FailCode::kInvalidArgument,
                  std::string(what) + ": " + std::to_string(block.size()) + " bytes, " +
                      std::to_string(n) + " expected");
}

[[noreturn]] void Bad(const CheatSource& c, const std::string& why) {
  textkit::Fail(textkit::FailCode::kInvalidArgument, c.file + ": " + why);
}

// Checks the cheat before joining it, so a text that breaks a limit ends in a failure naming the
// source file and is not compressed. The description becomes the first line, which is where
// ReadCheatDatabase looks for it.
std::string ExpandedText(const CheatSource& c) {
  if (const auto p = CheckCheat(c))
    Bad(c, (p->place == CheatProblem::Place::kLine ? "Zeile " + std::to_string(p->line) + ": "
                                                   : std::string()) +
               p->reason);
  std::vector<std::string> lines{c.description};
  const auto rest = StorableLines(c);
  lines.insert(lines.end(), rest.begin(), rest.end());
  return db::JoinLines(lines);
}

// What the file format cannot hold, refused before anything is laid out.
void RequireStorable(const CheatDatabaseSources& src) {
  if (src.cheats.size() > db::kMaxRecords)
    textkit::Fail(textkit::FailCode::kInvalidArgument, "mehr als 32767 Cheats");
  if (src.info.size() > 255)
    textkit::Fail(textkit::FailCode::kInvalidArgument, "Info-Text länger als 255 Zeichen");
  RequireSize(src.title, db::kTitleSize, "title");
  RequireSize(src.closing, db::kClosingSize, "closing screen");
  for (const auto& h : src.help)
    if (h.size() != db::kHelpPageSize)
      textkit::Fail(textkit::FailCode::kInvalidArgument, "help page size");
}

// The records' order in the file: by folded name, equal names as given.
std::vector<const CheatSource*> SortedByName(const std::vector<CheatSource>& cheats) {
  std::vector<const CheatSource*> order;
  for (const auto& c : cheats) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const CheatSource* a, const CheatSource* b) {
    return db::Fold(a->name) < db::Fold(b->name);  // byte order on unsigned codes
  });
  return order;
}

// The blocks between the header and the records: font, title, closing
// screen, help pages, info text and credits program, each position noted in h.
void AppendScreensAndTexts(const CheatDatabaseSources& src, db::Header& h,
                           std::vector<std::uint8_t>& out) {
  h.shapesPos = PositionOf(out);
  Append(out, src.font.data(), src.font.size());
  h.titlePos = PositionOf(out);
  Append(out, src.title.data(), src.title.size());
  h.closingPos = PositionOf(out);
  Append(out, src.closing.data(), src.closing.size());
  h.helpPos = PositionOf(out);
  for (const auto& page : src.help) AppendText(out, page, db::kHelpPageSize);
  h.infoPos = PositionOf(out);
  out.push_back(static_cast<std::uint8_t>(src.info.size()));
  AppendText(out, src.info, src.info.size());
  h.creditsPos = src.credits.empty() ? 0 : PositionOf(out);
  h.creditsLen = static_cast<std::int32_t>(src.credits.size());
  Append(out, src.credits.data(), src.credits.size());
}

// A cheat's record; its text, stored bytes long, starts at textPos.
db::Record RecordOf(const CheatSource& c, std::int32_t textPos, std::size_t stored) {
  db::Record r;
  r.gameName = c.name;
  r.author = c.author;
  r.sourceFile = c.file;
  r.textPos = textPos;
  // CheckCheat has passed: the types are 1-13 and the text, never longer
  // stored than expanded, holds at most 32767 bytes.
  r.textLen = static_cast<std::int32_t>(stored);
  for (int t : c.types) r.flags = static_cast<std::uint16_t>(r.flags | (1u << (t - 1)));
  if (c.ok) r.flags = static_cast<std::uint16_t>(r.flags | db::kOkFlag);
  return r;
}

// Record 0 (the version), a record per cheat in the given order, then the
// compressed texts they point at.
void AppendRecordsAndTexts(const CheatDatabaseSources& src,
                           const std::vector<const CheatSource*>& order, db::Header& h,
                           std::vector<std::uint8_t>& out) {
  h.recordBase = PositionOf(out);
  h.recordCount = static_cast<std::int16_t>(order.size());
  std::vector<std::uint8_t> record0(db::kRecordSize, ' ');
  db::EncodeVersion(src.versionMajor, src.versionMinor, record0.data());
  Append(out, record0.data(), record0.size());
  const std::size_t recordsAt = out.size();
  out.resize(out.size() + db::kRecordSize * order.size());

  h.textBase = PositionOf(out);
  std::size_t k = 0;
  for (const CheatSource* c : order) {
    const std::string stored = db::CompressText(ExpandedText(*c));
    const auto textPos =
        static_cast<std::int32_t>(out.size() - static_cast<std::size_t>(h.textBase - 1) + 1);
    db::EncodeRecord(RecordOf(*c, textPos, stored.size()),
                     out.data() + recordsAt + db::kRecordSize * k++);
    Append(out, reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
  }
}

}  // namespace

// Drops empty lines at the end only: "a", "", "b", "" becomes "a", "", "b". CheckCheat and
// ExpandedText both use it, so the limits are tested on the very lines that are stored.
std::vector<std::string> StorableLines(const CheatSource& c) {
  std::vector<std::string> lines = c.lines;
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<CheatProblem> CheckCheat(const CheatSource& c) {
  using Place = CheatProblem::Place;
  const auto problem = [](Place place, std::size_t line, std::string why) {
    return std::optional<CheatProblem>(CheatProblem{place, line, std::move(why)});
  };
  const auto tooLong = [](const char* what, std::size_t n, int most) {
    return std::string(what) + " hat " + std::to_string(n) + " Zeichen, erlaubt sind höchstens " +
           std::to_string(most);
  };
  if (c.file.empty() || c.file.size() > db::kSourceFileSize)
    return problem(Place::kFile, 0, "„" + c.file + "“ ist kein Dateiname im Format 8.3");
  if (c.name.size() > db::kNameSize)
    return problem(Place::kName, 0, tooLong("der Spielname", c.name.size(), 50));
  if (c.author.size() > db::kAuthorSize)
    return problem(Place::kAuthor, 0, tooLong("der Autor", c.author.size(), 50));
  for (int t : c.types)
    if (t < 1 || t > 13)
      return problem(Place::kTypes, 0, "Typ " + std::to_string(t) + " gibt es nicht");

  const auto lines = StorableLines(c);
  std::size_t expanded = 0;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    const std::string& l = i == 0 ? c.description : lines[i - 1];
    const Place place = i == 0 ? Place::kDescription : Place::kLine;
    if (i == db::kMaxLines)
      return problem(place, i,
                     "mehr als 2048 Zeilen (die Beschreibung zählt mit); der Text muss kürzer "
                     "werden");
    const char* what = i == 0 ? "die Beschreibung" : "die Zeile";
    if (l.size() > 255) return problem(place, i, tooLong(what, l.size(), 255));
    // The run mark cannot stand in a text, neither as a character nor as a length byte.
    if (l.size() == db::kRunMark)
      return problem(place, i,
                     std::string(what) +
                         " hat genau 242 Zeichen; diese Länge kann das Format nicht speichern "
                         "(ein Zeichen mehr oder weniger geht)");
    if (const auto at = l.find(static_cast<char>(db::kRunMark)); at != std::string::npos)
      return problem(
          place, i,
          "Spalte " + std::to_string(at + 1) + ": das Zeichen ≥ kann das Format nicht speichern");
    expanded += 1 + l.size();
    if (expanded > db::kMaxExpanded)
      return problem(place, i, "der Text wird hier länger als 32767 Bytes");
  }
  return std::nullopt;
}

std::vector<std::uint8_t> BuildCheatDatabase(const CheatDatabaseSources& src) {
  RequireStorable(src);
  db::Header h;
  h.magic =
      std::string(src.edition == db::Edition::kConsole ? db::kConsoleMagic : db::kComputerMagic);
  std::vector<std::uint8_t> out(db::kHeaderSize, 0);
  AppendScreensAndTexts(src, h, out);
  AppendRecordsAndTexts(src, SortedByName(src.cheats), h, out);
  db::EncodeHeader(h, out.data());
  return out;
}

CheatDatabaseSources ReadCheatDatabase(const std::vector<std::uint8_t>& bytes) {
  const auto need = [&](std::int64_t pos, std::int64_t n, const char* what) {
    if (pos < 1 || n < 0 || pos - 1 + n > static_cast<std::int64_t>(bytes.size()))
      textkit::Fail(textkit::FailCode::kInputPastEnd,
                    std::string("database block outside the file: ") + what);
    return bytes.data() + (pos - 1);
  };
  if (bytes.size() < db::kHeaderSize)
    textkit::Fail(textkit::FailCode::kInputPastEnd, "database header");
  const db::Header h = db::DecodeHeader(bytes.data());
  CheatDatabaseSources src;
  src.edition = db::EditionOf(h.magic);
  std::copy_n(need(h.shapesPos, 2048, "font"), 2048, src.font.begin());
  const auto* t = need(h.titlePos, db::kTitleSize, "title");
  src.title.assign(t, t + db::kTitleSize);
  const auto* cl = need(h.closingPos, db::kClosingSize, "closing");
  src.closing.assign(cl, cl + db::kClosingSize);
  for (int p = 0; p < 3; ++p) {
    const auto* hp = need(h.helpPos + p * 1280, 1280, "help");
    src.help[static_cast<std::size_t>(p)].assign(reinterpret_cast<const char*>(hp), 1280);
  }
  const auto* info = need(h.infoPos, 1, "info");
  src.info.assign(reinterpret_cast<const char*>(need(h.infoPos + 1, info[0], "info")), info[0]);
  if (h.creditsLen > 0) {
    const auto* cr = need(h.creditsPos, h.creditsLen, "credits");
    src.credits.assign(cr, cr + h.creditsLen);
  }
  int major = 0, minor = 0;
  db::DecodeVersion(need(h.recordBase, db::kRecordSize, "record 0"), major, minor);
  src.versionMajor = major;
  src.versionMinor = minor;
  for (int k = 1; k <= h.recordCount; ++k) {
    const db::Record r = db::DecodeRecord(need(h.recordBase + 128 * k, 128, "record"));
    const auto* stored =
        need(static_cast<std::int64_t>(h.textBase) + r.textPos - 1, r.textLen, "text");
    const std::string text = db::ExpandText(std::string_view(reinterpret_cast<const char*>(stored),
                                                             static_cast<std::size_t>(r.textLen)));
    CheatSource c;
    c.file = textkit::TrimRight(r.sourceFile);
    c.name = textkit::TrimRight(r.gameName);
    c.author = textkit::TrimRight(r.author);
    for (int b = 0; b < 13; ++b)
      if (r.flags & (1u << b)) c.types.push_back(b + 1);
    c.ok = (r.flags & db::kOkFlag) != 0;
    const auto spans = db::SplitLines(text);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      std::string line = text.substr(spans[i].start, spans[i].length);
      if (i == 0)
        c.description = line;
      else
        c.lines.push_back(line);
    }
    src.cheats.push_back(std::move(c));
  }
  return src;
}

std::vector<std::uint8_t> BuildResourceFile(const ResourceSources& src) {
  namespace rf = vantrel::resfile;
  RequireSize(src.header, rf::kHeaderImageSize, "header image");
  RequireSize(src.exit, rf::kExitImageSize, "exit image");
  for (const auto& p : src.help)
    if (p.size() != rf::kHelpPageSize)
      textkit::Fail(textkit::FailCode::kInvalidArgument, "help page size");
  std::vector<std::uint8_t> out(rf::kHeaderSize, 0);
  rf::Header h;
  h.fontPosition = PositionOf(out);
  Append(out, src.font.data(), src.font.size());
  h.headerPosition = PositionOf(out);
  Append(out, src.header.data(), src.header.size());
  h.exitPosition = PositionOf(out);
  Append(out, src.exit.data(), src.exit.size());
  h.helpPosition = PositionOf(out);
  for (const auto& p : src.help) AppendText(out, p, rf::kHelpPageSize);
  rf::EncodeHeader(h, out.data());
  return out;
}

ResourceSources ReadResourceFile(const std::vector<std::uint8_t>& bytes) {
  namespace rf = vantrel::resfile;
  if (bytes.size() < rf::kHeaderSize)
    textkit::Fail(textkit::FailCode::kInputPastEnd, "resource header");
  const rf::Header h = rf::DecodeHeader(bytes.data());
  if (!h.magicOk) textkit::Fail(textkit::FailCode::kInvalidArgument, "not a resource file");
  const auto need = [&](std::int64_t pos, std::int64_t n) {
    if (pos < 1 || pos - 1 + n > static_cast<std::int64_t>(bytes.size()))
      textkit::Fail(textkit::FailCode::kInputPastEnd, "resource block outside the file");
    return bytes.data() + (pos - 1);
  };
  ResourceSources src;
  std::copy_n(need(h.fontPosition, 2048), 2048, src.font.begin());
  const auto* hd = need(h.headerPosition, rf::kHeaderImageSize);
  src.header.assign(hd, hd + rf::kHeaderImageSize);
  const auto* ex = need(h.exitPosition, rf::kExitImageSize);
  src.exit.assign(ex, ex + rf::kExitImageSize);
  for (int p = 0; p < rf::kHelpPages; ++p) {
    const auto* hp = need(h.helpPosition + p * 1280, 1280);
    src.help[static_cast<std::size_t>(p)].assign(reinterpret_cast<const char*>(hp), 1280);
  }
  return src;
}

namespace {
// A cell takes two bytes, a blank and 0x07, so 640 cells give 1280 bytes.
std::vector<std::uint8_t> BlankCells(std::size_t cells) {
  std::vector<std::uint8_t> v;
  for (std::size_t i = 0; i < cells; ++i) {
    v.push_back(' ');
    v.push_back(0x07);
  }
  return v;
}
}  // namespace

// The smallest sources that pass the size checks of BuildCheatDatabase, with no credits and no
// cheats. The cell counts and page size are written out here, so they must change together with
// the block sizes in the format.
CheatDatabaseSources MinimalCheatSources() {
  CheatDatabaseSources s;
  s.font = textkit::RomFont8();
  s.title = BlankCells(640);
  s.closing = BlankCells(1840);
  for (auto& p : s.help) p.assign(1280, ' ');
  s.info = "Testdaten";
  return s;
}

ResourceSources MinimalResourceSources() {
  ResourceSources s;
  s.font = textkit::RomFont8();
  s.header = BlankCells(640);
  s.exit = BlankCells(1840);
  for (auto& p : s.help) p.assign(1280, ' ');
  return s;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // A view of the vector's bytes without a copy; bytes must stay unchanged until ReplaceFile
  // returns.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const textkit::ReplaceResult r = textkit::ReplaceFile(path, text, 0644); r.err != 0)
    textkit::FailFromErrno(r.err, path);
}

}  // namespace kvdata
