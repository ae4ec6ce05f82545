// Fuzz target: the cheat database as the browser opens and reads it. The
// input is the whole KARVELLO.DAT. The browser runs on the headless console
// through a fixed walk: down the list and to its end, into the text and to
// its end, back to the first game, the SHOWFILE command, and out with Escape. After every pass of
// its key loop the loaded record and text must be sound; at the end the program must have closed
// normally or on its error screen with the message for a damaged file.
#include "karvello/database.hpp"

#include <cstdio>
#include <set>

#include "fuzz_support.hpp"
#include "karvello/karvello.hpp"
#include "karvello/state.hpp"
#include "textkit/headless.hpp"

namespace {

namespace k = textkit::keys;
namespace db = karvello::dbfile;

// What the error screen may say for a file that is damaged or made up.
const std::set<std::string> kDamagedFileMessages = {
    "Art des Fehlers: Falsche Daten-Version",
    "Art des Fehlers: Festplatten/Disketten-Fehler: 62",
};

std::string Trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void CheckPass(karvello::Browser& b) {
  const int count = karvello::IndexCount(b);
  const int records = b.db.header.recordCount;
  KV_REQUIRE(count <= records, "index larger than the record count");
  int previous = 0;
  for (const int r : b.idx.index) {
    KV_REQUIRE(r > previous && r <= records, "index entry " + std::to_string(r));
    previous = r;
  }
  const karvello::ScreenState& s = b.scr;
  if (count > 0) {
    KV_REQUIRE(s.selected >= 1 && s.selected <= count, "selected " + std::to_string(s.selected));
    KV_REQUIRE(s.listTop >= 1 && s.listTop <= s.selected, "list top " + std::to_string(s.listTop));
  }
  KV_REQUIRE(s.searchField.size() == 21, "search field of " + std::to_string(s.searchField.size()));

  // The loaded text: expanded within its limit, lines inside it, each line
  // no longer than a length byte can say.
  const std::string& text = b.db.cheatText;
  KV_REQUIRE(text.size() <= static_cast<std::size_t>(db::kMaxExpanded),
             "expanded text of " + std::to_string(text.size()));
  KV_REQUIRE(b.db.lines.size() <= static_cast<std::size_t>(db::kMaxLines),
             std::to_string(b.db.lines.size()) + " lines");
  for (const db::LineSpan& l : b.db.lines)
    KV_REQUIRE(l.length <= 255 && l.start <= text.size() && l.length <= text.size() - l.start,
               "line at " + std::to_string(l.start) + " of " + std::to_string(l.length));
  for (int n = 1; n <= karvello::LineCount(b); ++n)
    KV_REQUIRE(karvello::CheatLine(b, n).size() <= 255, "line " + std::to_string(n));
  KV_REQUIRE(s.topLine >= 1, "top line " + std::to_string(s.topLine));

  // The fields as the screens ask for them.
  if (count > 0) {
    KV_REQUIRE(karvello::GameName(b, s.selected).size() == db::kNameSize, "game name");
    const std::size_t author = karvello::CheatAuthor(b, s.selected).size();
    KV_REQUIRE(author == (b.db.showFileName ? 37u : 50u), "author of " + std::to_string(author));
  }
  KV_REQUIRE(kvfuzz::PrintableScreen(b.con.Model()), "a control character on the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = kvfuzz::Scratch();
  kvfuzz::WriteFile(dir + "/KARVELLO.DAT", data, size);
  std::remove((dir + "/KARVELLO.CFG").c_str());  // each input starts with every type listed

  auto hc = textkit::MakeHeadless({}, 50);
  textkit::HeadlessDevice& dev = *hc.device;
  dev.Keys({k::kDown, k::kEnd, k::kTab, k::kEnd, k::kTab, k::kHome});
  dev.Type("SHOWFILE");
  dev.Keys({k::kEnter});
  // The browser drains up to 256 waiting keys a pass: Escapes enough for
  // every screen on the way out.
  dev.escapesAfterScript = 4096;

  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = dir + "/";
  settings.devFallback = false;
  settings.spoolFile = dir + "/karvello.prt";
  settings.afterPass = CheckPass;
  const int exitCode = karvello::KarvelloMain(*hc.console, settings);

  KV_REQUIRE(exitCode == 0 || exitCode == 1, "exit code " + std::to_string(exitCode));
  KV_REQUIRE(kvfuzz::PlainText(dev.plainOutput), "a control character in the plain output");
  for (const std::string& row : dev.picture)
    KV_REQUIRE(kvfuzz::PlainText(row), "a control character in the picture left behind");
  if (exitCode == 1) {
    KV_REQUIRE(dev.picture.size() >= 2 &&
                   Trimmed(dev.picture[0]) == "Es ist ein Fehler aufgetreten." &&
                   kDamagedFileMessages.count(Trimmed(dev.picture[1])) == 1,
               dev.picture.size() >= 2 ? Trimmed(dev.picture[1]) : "no error screen");
  }
  return 0;
}
