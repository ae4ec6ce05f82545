// credits: the credits program of the database. A database can come from
// anyone, so the program runs only when its SHA-256 is one the build knows.
// It is written into a directory of its own made for this run (never to a
// fixed name in a shared place, where a planted link could redirect it), run
// without a shell while the browser waits, and removed with its directory
// however it ended.
#include "karvello/credits.hpp"

#include <algorithm>
#include <memory>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/privdir.hpp"
#include "textkit/sha256.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

constexpr int kCannotRun = 126;  // exit status: found but not executable
constexpr int kNotFound = 127;
constexpr std::size_t kTabWidth = 8;
constexpr std::size_t kLineMax = 255;  // what a line's length byte can say

bool TextByte(unsigned char c) {
  return (c >= 32 && c != 127) || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The pane shows the text instead of the cheat of the selected game, from
// its first line; the next game chosen, or an export, brings the cheat back.
void ShowInPane(Browser& b, const std::vector<std::string>& lines) {
  Database& db = b.db;
  db.cheatText = dbfile::JoinLines(lines);
  db.lines = dbfile::SplitLines(db.cheatText);
  db.loadedTextPosition = b.scr.selected;
  db.creditsShown = true;
  b.scr.topLine = 1;
  b.scr.fullRedraw = true;
  DrawText(b);
}

bool Known(const Browser& b, std::string_view program) {
  const std::string digest = textkit::Sha256Hex(program);
  const auto& known = b.settings.creditsDigests;
  return std::find(known.begin(), known.end(), digest) != known.end();
}

}  // namespace

std::optional<std::vector<std::string>> CreditsTextLines(std::string_view block) {
  if (!std::all_of(block.begin(), block.end(),
                   [](char c) { return TextByte(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // Text that is no UTF-8 is taken as CP437 already.
  bool utf8 = true;
  for (std::size_t at = 0; at < block.size() && utf8;)
    utf8 = textkit::DecodeUtf8(block, at) != U'\uFFFD';
  std::vector<std::string> lines(1);
  std::size_t total = 1;  // the expanded form: a length byte and the characters of each line
  for (std::size_t at = 0; at < block.size();) {
    char32_t ch = static_cast<unsigned char>(block[at]);
    if (utf8)
      ch = textkit::DecodeUtf8(block, at);
    else
      ++at;
    std::string& line = lines.back();
    if (ch == '\n') {
      if (lines.size() == static_cast<std::size_t>(dbfile::kMaxLines)) break;
      lines.emplace_back();
      ++total;
      continue;
    }
    if (ch == '\r' || ch == '\f') continue;
    char c = '?';  // a character code page 437 lacks
    if (ch == '\t') {
      c = ' ';
    } else if (!utf8) {
      c = static_cast<char>(ch);
    } else if (const int code = textkit::UnicodeToCp437(ch); code >= 0) {
      c = static_cast<char>(code);
    }
    const std::size_t add = ch == '\t' ? kTabWidth - line.size() % kTabWidth : 1;
    if (line.size() + add > kLineMax) continue;
    if (total + add > static_cast<std::size_t>(dbfile::kMaxExpanded)) break;
    line.append(add, c);
    total += add;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

void RunCredits(Browser& b) {
  textkit::Console& con = b.con;
  const dbfile::Block block = dbfile::CreditsBlock(b.db.header, b.db.file.size);
  if (block.length == 0) {
    b.scr.heldStatus = "Diese Datenbank enthält kein Credits-Programm."_cp;
    con.Beep();
    return;
  }
  const std::string program = ReadBlock(b, block.offset + 1, block.length);
  if (!Known(b, program)) {
    // Nothing of it is written out, let alone run.
    if (const auto lines = CreditsTextLines(program)) {
      ShowInPane(b, *lines);
      b.scr.heldStatus =
          "Fremdes Credits-Programm nicht ausgeführt; sein Text steht im Textfenster."_cp;
    } else {
      b.scr.heldStatus = "Fremdes Credits-Programm: nicht ausgeführt."_cp;
    }
    con.Beep();
    return;
  }
  std::unique_ptr<textkit::PrivateDir> dir;
  std::string path;
  try {
    dir = std::make_unique<textkit::PrivateDir>("karvello-credits");
    path = dir->WriteFile("CREDITS", program, 0700);
  } catch (const textkit::Failure&) {
    b.scr.heldStatus = "Das Credits-Programm kann nicht ausgepackt werden.";
    con.Beep();
    return;
  }
  con.SetColour(colours::kCreditsClear);
  con.Clear();
  con.SetGraphicsMode(256);
  const int code = con.RunCommand(path, {});
  dir.reset();
  con.SetTextMode();
  con.SetTextRows(43);
  PrepareScreen(b);
  DrawLayout(b);
  b.scr.fullRedraw = true;
  DrawText(b);
  if (code == kCannotRun || code == kNotFound)
    b.scr.heldStatus = "Das Credits-Programm läßt sich nicht starten."_cp;
}

}  // namespace karvello
