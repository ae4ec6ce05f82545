// credits: the credits program of the database. It is written into a
// directory of its own made for this run (never to a fixed name in a shared
// place, where a planted link could redirect it), run without a shell while
// the browser waits, and removed with its directory however it ended.
#include "karvello/credits.hpp"

#include <memory>

#include "karvello/database.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/failure.hpp"
#include "textkit/privdir.hpp"

namespace karvello {
namespace {

constexpr int kCannotRun = 126;  // exit status: found but not executable
constexpr int kNotFound = 127;

}  // namespace

void RunCredits(Browser& b) {
  textkit::Console& con = b.con;
  const std::int64_t pos = b.db.header.creditsPos;
  const std::int64_t len = b.db.header.creditsLen;
  if (pos < 1 || len < 1 || pos - 1 + len > b.db.file.size) {
    b.scr.heldStatus = "Diese Datenbank enth\x84lt kein Credits-Programm.";
    con.Beep();
    return;
  }
  const std::string program = ReadBlock(b, pos, len);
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
  con.SetColour(15, 0);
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
    b.scr.heldStatus = "Das Credits-Programm l\x84\xE1t sich nicht starten.";
}

}  // namespace karvello
