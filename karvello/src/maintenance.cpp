// maintenance: the maintenance commands of Alt+F11 and Alt+F12.
#include "karvello/maintenance.hpp"

#include <cstdlib>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/screen.hpp"
#include "karvello/sourcepath.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/exist.hpp"
#include "textkit/text.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

constexpr int kNotFound = 127;  // the exit status of a program that could not be started

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Runs the first of the commands that can be started, with path as its
// last argument.
void RunFirst(Browser& b, const std::vector<std::vector<std::string>>& commands,
              const std::string& path) {
  for (const auto& words : commands) {
    std::vector<std::string> args(words.begin() + 1, words.end());
    args.push_back(path);
    if (b.con.RunCommand(words.front(), args) != kNotFound) return;
  }
  b.scr.heldStatus = "Kein Programm für diesen Befehl gefunden."_cp;
}

}  // namespace

std::vector<std::vector<std::string>> EditorCandidates(const char* visual, const char* editor) {
  std::vector<std::vector<std::string>> out;
  for (const char* v : {visual, editor}) {
    if (v == nullptr) continue;
    std::vector<std::string> words = Words(v);
    if (!words.empty()) out.push_back(std::move(words));
  }
  out.push_back({"editor"});
  out.push_back({"vi"});
  return out;
}

void RepaintAfterCommand(Browser& b) {
  PrepareScreen(b);
  DrawLayout(b);
  DrawList(b);
  b.scr.fullRedraw = true;
  DrawText(b);
  QueueRefresh(b.run);
}

void RunMaintenanceCommand(Browser& b, std::string_view word) {
  const std::string name(textkit::TrimRight(SourceFileName(b, b.scr.selected)));
  if (b.paths.installed) {
    // The package manager owns these files (root could change them, and
    // the package would then fail its own check): nothing runs.
    b.scr.heldStatus = "Die installierten Cheat-Quellen gehören zum Paket: nichts geändert."_cp;
    b.con.Beep();
  } else if (!IsPlain83Name(name)) {
    b.scr.heldStatus = name.empty() ? "Zu diesem Spiel gibt es keine Quelldatei."
                                    : "Ungültiger Name der Quelldatei: nichts ausgeführt."_cp;
    b.con.Beep();
  } else {
    const std::string relative = SourcePath(name);
    const std::string path = b.paths.progDir + relative;
    if (!textkit::FileExists(path)) {
      b.scr.heldStatus = "Quelldatei " + relative + " nicht gefunden.";
    } else {
      b.con.SetColour(colours::kOutsideProgram);
      b.con.Clear();
      if (word == kDeleteWord)
        RunFirst(b, {{"rm", "-i", "--"}}, path);
      else
        RunFirst(b, EditorCandidates(std::getenv("VISUAL"), std::getenv("EDITOR")), path);
    }
  }
  RepaintAfterCommand(b);
}

}  // namespace karvello
