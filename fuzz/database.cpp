// Fuzz target: the cheat database as the browser opens and reads it. The
// input is the whole KARVELLO.DAT. The browser runs on the headless console
// through a fixed walk: down the list and to its end, into the text and to
// its end, back to the first game, the SHOWFILE command, export (F5 and "e")
// and print (F7 and "d"), MAKELIST, CREDITS and a scroll through what the
// pane then shows, and out with Escape, which prints the spool file. The
// output files go to a private directory. After every pass of its key loop
// the loaded record and text must be sound; a credits program runs only
// when the build knows it; at the end the program must have closed normally
// or on its error screen with the message for a damaged file.
#include "karvello/database.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "fuzz_support.hpp"
#include "karvello/karvello.hpp"
#include "karvello/state.hpp"
#include "textkit/headless.hpp"
#include "textkit/sha256.hpp"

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
  // Each input starts with every type listed and no output file of before.
  for (const char* name : {"/KARVELLO.CFG", "/EXPORT.TXT", "/karvello.prt", "/KARVELLO.LST"})
    std::remove((dir + name).c_str());

  auto hc = textkit::MakeHeadless({}, 50);
  textkit::HeadlessDevice& dev = *hc.device;
  dev.Keys({k::kDown, k::kEnd, k::kTab, k::kEnd, k::kTab, k::kHome});
  dev.Type("SHOWFILE");
  dev.Keys({k::kEnter, k::kF5, k::kF7, k::kTab, k::Char('e'), k::Char('d'), k::kTab});
  dev.Type("MAKELIST");
  dev.Keys({k::kEnter});
  dev.Type("CREDITS");
  dev.Keys({k::kEnter, k::kTab, k::kPgDn, k::kEnd, k::kTab, k::kF5});
  bool ran = false;  // the headless console runs nothing; this notes the attempt
  dev.onCommand = [&ran](const textkit::CommandRun&) {
    ran = true;
    return 0;
  };
  // The browser drains up to 256 waiting keys a pass: Escapes enough for
  // every screen on the way out.
  dev.escapesAfterScript = 4096;

  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = dir + "/";
  settings.devFallback = false;
  settings.spoolFile = dir + "/karvello.prt";
  settings.exportFile = dir + "/EXPORT.TXT";
  settings.listFile = dir + "/KARVELLO.LST";
  settings.afterPass = CheckPass;
  const int exitCode = karvello::KarvelloMain(*hc.console, settings);
  if (ran) {
    // Only a program the build knows may have been started.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const db::Header h = db::DecodeHeader(data);
    const db::Block block = db::CreditsBlock(h, static_cast<std::int64_t>(size));
    const std::string digest = textkit::Sha256Hex(std::string_view(bytes).substr(
        static_cast<std::size_t>(block.offset), static_cast<std::size_t>(block.length)));
    const auto& known = settings.creditsDigests;
    KV_REQUIRE(std::find(known.begin(), known.end(), digest) != known.end(),
               "a credits program the build does not know was started");
  }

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
