// Fuzz target: the data builder's source reader, with its UTF-8 to code
// page 437 conversion. The first byte picks the kind of source (a cheat of
// either edition, edition.txt, an image of 8 or 23 rows, a help page, a
// font); the rest is the file. A source is either refused with failure 5
// and a message that names the file, or read; what is read must survive
// being written back as a source and read again, and a cheat built into a
// database must come back the same through the browser's own reader.
#include "kvdata/sources.hpp"

#include <cstdio>

#include "fuzz_support.hpp"
#include "karvello/database.hpp"
#include "karvello/index.hpp"
#include "karvello/screen.hpp"
#include "karvello/state.hpp"
#include "kvdata/images.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"

namespace {

namespace db = karvello::dbfile;

const std::string kPath = "IMP/A/A.TXT";

bool SameCheat(const kvdata::CheatSource& a, const kvdata::CheatSource& b) {
  return a.file == b.file && a.name == b.name && a.author == b.author && a.types == b.types &&
         a.ok == b.ok && a.description == b.description && a.lines == b.lines;
}

// The cheat in a database of its own, read back by the browser.
void ThroughTheBrowser(const kvdata::CheatSource& c, db::Edition edition) {
  kvdata::CheatDatabaseSources src = kvdata::MinimalCheatSources();
  src.edition = edition;
  src.cheats = {c};
  const std::vector<std::uint8_t> bytes = kvdata::BuildCheatDatabase(src);
  const kvdata::CheatDatabaseSources back = kvdata::ReadCheatDatabase(bytes);
  KV_REQUIRE(back.cheats.size() == 1 && SameCheat(back.cheats[0], c), "the builder's read-back");

  const std::string path = kvfuzz::Scratch() + "/KARVELLO.DAT";
  kvfuzz::WriteFile(path, bytes.data(), bytes.size());
  auto hc = textkit::MakeHeadless({}, 50);
  hc.device->keepPicture = false;  // nobody reads the last screen here
  karvello::Browser b(*hc.console, karvello::DefaultSettings());
  b.paths.datPath = path;
  karvello::OpenDatabase(b);
  karvello::CheckHeader(b);
  b.con.SetTextRows(43);  // the index shows its message in the status line
  karvello::BuildIndex(b);
  karvello::FillCache(b);
  KV_REQUIRE(karvello::IndexCount(b) == 1, "the index of one cheat");
  KV_REQUIRE(karvello::GameName(b, 1) == db::Pad(c.name, db::kNameSize), "game name");
  KV_REQUIRE(karvello::CheatAuthor(b, 1) == db::Pad(c.author, db::kAuthorSize), "author");
  KV_REQUIRE(karvello::SourceFileName(b, 1) == db::Pad(c.file, db::kSourceFileSize), "file");
  std::uint16_t flags = c.ok ? db::kOkFlag : 0;
  for (const int t : c.types) flags = static_cast<std::uint16_t>(flags | 1u << (t - 1));
  KV_REQUIRE(karvello::GameFlags(b, 1) == flags, "flags");
  karvello::LoadCheatText(b, 1);
  std::vector<std::string> want{c.description};
  want.insert(want.end(), c.lines.begin(), c.lines.end());
  std::vector<std::string> got;
  for (int n = 1; n <= karvello::LineCount(b); ++n) got.emplace_back(karvello::CheatLine(b, n));
  KV_REQUIRE(got == want, std::to_string(got.size()) + " lines read, " +
                              std::to_string(want.size()) + " written");
}

void Cheat(std::string_view text, db::Edition edition) {
  const kvdata::CheatSource c = kvdata::ParseCheatSource(text, kPath, edition);
  const std::string again = kvdata::FormatCheatSource(c, edition);
  KV_REQUIRE(SameCheat(kvdata::ParseCheatSource(again, kPath, edition), c), "cheat source");
  ThroughTheBrowser(c, edition);
}

void Edition(std::string_view text) {
  const kvdata::EditionSource e = kvdata::ParseEdition(text, kPath);
  const kvdata::EditionSource back = kvdata::ParseEdition(kvdata::FormatEdition(e), kPath);
  KV_REQUIRE(back.edition == e.edition && back.info == e.info, "edition source");
}

void Image(std::string_view text, int rows) {
  const std::vector<std::uint8_t> cells = kvdata::ParseImage(text, rows, kPath);
  KV_REQUIRE(cells.size() == static_cast<std::size_t>(rows) * 160, "image size");
  KV_REQUIRE(kvdata::ParseImage(kvdata::FormatImage(cells, rows), rows, kPath) == cells, "image");
}

void HelpPage(std::string_view text) {
  const std::string page = kvdata::ParseHelpPage(text, kPath);
  KV_REQUIRE(page.size() == db::kHelpPageSize, "help page size");
  KV_REQUIRE(kvdata::ParseHelpPage(kvdata::FormatHelpPage(page), kPath) == page, "help page");
}

void Font(std::string_view text) {
  const auto font = kvdata::ParseFont(text, kPath);
  KV_REQUIRE(kvdata::ParseFont(kvdata::FormatFont(font), kPath) == font, "font");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 7) {
      case 0:
        Cheat(text, db::Edition::kComputer);
        break;
      case 1:
        Cheat(text, db::Edition::kConsole);
        break;
      case 2:
        Edition(text);
        break;
      case 3:
        Image(text, 8);
        break;
      case 4:
        Image(text, 23);
        break;
      case 5:
        HelpPage(text);
        break;
      default:
        Font(text);
        break;
    }
  } catch (const textkit::Failure& f) {
    // Refused: failure 5 with "file:line: reason", as the builder prints it.
    KV_REQUIRE(f.code == 5 && std::string_view(f.what()).starts_with("failure 5: " + kPath + ":"),
               f.what());
  }
  return 0;
}
