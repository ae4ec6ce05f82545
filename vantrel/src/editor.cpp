// editor: start-up, key loop and exit of the hex editor.
#include "vantrel/editor.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>

#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"
#include "textkit/options.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/blocks.hpp"
#include "vantrel/changes.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/gotodlg.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/history.hpp"
#include "vantrel/inspector.hpp"
#include "vantrel/jump.hpp"
#include "vantrel/names.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/regionfile.hpp"
#include "vantrel/replace.hpp"
#include "vantrel/rescue.hpp"
#include "vantrel/resource.hpp"
#include "vantrel/search.hpp"
#include "vantrel/searchdlg.hpp"
#include "vantrel/selection.hpp"
#include "vantrel/sheight.hpp"
#include "vantrel/writeback.hpp"

#ifndef VANTREL_DEV_FALLBACK
#define VANTREL_DEV_FALLBACK 0
#endif
#ifndef VANTREL_DEV_PATH
#define VANTREL_DEV_PATH ""
#endif

namespace vantrel {

using namespace textkit::literals;
namespace {

namespace keys = textkit::keys;

// The maker line on the editor screen, where the program font draws code
// 169 as a copyright sign; the banner comes before that font, where 169 is
// another glyph, so it spells the sign out.
constexpr const char* kMakerLine = "\xA9 1996 Das Vantrel-Team";
constexpr const char* kMakerBanner = "(c) 1996 Das Vantrel-Team";
// Kept in the program's data, where version tools look for it; nothing reads it.
[[gnu::used]] const char* const kTagInData = kVersionTag;
constexpr int kDrainLimit = textkit::kKeysAheadPerPass;

// Mouse keys among those typed ahead. Of a drag's moves the last counts, so
// that the selection ends where the pointer is, and the press it began with
// when that press came ahead too, so that it starts where the user pressed.
struct MouseAhead {
  std::optional<textkit::Key> press;      // the last press
  std::optional<textkit::Key> dragPress;  // the press the drag below began with
  std::optional<textkit::Key> drag;       // the last move of a drag
};

void NoteMouseAhead(MouseAhead& m, const textkit::Key& key) {
  const std::optional<textkit::MouseEvent> e = textkit::AsMouse(key);
  if (!e || textkit::IsMouseWheel(*e)) return;
  if (textkit::IsMouseDrag(*e)) {
    m.drag = key;
    m.dragPress = m.press;
  } else {
    m.press = key;
    m.drag.reset();
    m.dragPress.reset();
  }
}

void PrintBanner(textkit::Console& con) {
  con.PrintLine("");
  con.PrintLine(std::string("Vantrel V") + kVersion);
  con.PrintLine("");
  con.PrintLine(kMakerBanner);
  con.PrintLine("");
  con.PrintLine(std::string("Released: ") + kRelease);
}

// What --help adds after the options: the keys besides moving and typing,
// and where typed bytes go that cannot reach the file.
void PrintMoreUsage(textkit::Console& con) {
  con.PrintLine("Weitere Tasten (die Hilfe mit F1 und Shift+F1 nennt sie alle):");
  con.PrintLine("  Shift+F1   Hilfe zu Markieren, Blöcken und Ersetzen"_cp);
  con.PrintLine("  Shift+F2   suchen und ersetzen: J ja, N nein, A alle weiteren, Esc Ende"_cp);
  con.PrintLine("  Shift+F3   rückwärts suchen"_cp);
  con.PrintLine("  F4         gehe zu Offset");
  con.PrintLine("             im Suchdialog: Zahlen mit höchstem Byte zuerst, ein und aus"_cp);
  con.PrintLine("  F5, F6     rückgängig, wiederherstellen"_cp);
  con.PrintLine("  F7         Inspektor: die Werte am Cursor, dann Zeiten, Zeichen, GUID,");
  con.PrintLine("             dann wieder das Kopfbild");
  con.PrintLine("  F9         Marke am Cursor setzen; noch einmal: keine Markierung");
  con.PrintLine("  Shift+← → ↑ ↓, Shift+Bild↑↓, Shift+Pos1, Shift+Ende"_cp);
  con.PrintLine("             markieren ab der Stelle des Cursors (oder ab der Marke);");
  con.PrintLine("             Tasten ohne Shift lassen die Marke stehen");
  con.PrintLine("  Maus ziehen  markieren bis zum Zeiger");
  con.PrintLine("  F8, Shift+F8  nächstes, voriges vom Backup abweichendes Byte (markiert)"_cp);
  con.PrintLine("  Alt+D      Markierung der Änderungen aus und an"_cp);
  con.PrintLine("  Shift+F10, Alt+Q  ohne die Änderungen beenden"_cp);
  con.PrintLine("  Alt+C      die Auswahl kopieren (jede Länge)"_cp);
  con.PrintLine("  Alt+V      das Kopierte ab dem Cursor überschreiben, am Dateiende gekürzt"_cp);
  con.PrintLine("  Alt+F      die Auswahl mit einem Muster füllen (Formen wie beim Suchen)"_cp);
  con.PrintLine("  Alt+W      die Auswahl in eine Datei schreiben");
  con.PrintLine("  Alt+R      eine Datei ab dem Cursor einlesen, am Dateiende gekürzt"_cp);
  con.PrintLine("             Einfügen, Füllen und Einlesen nimmt F5 als einen Schritt zurück"_cp);
  con.PrintLine("");
  con.PrintLine("Getippte Bytes, die nicht in die Datei kommen (Platte voll, die Datei");
  con.PrintLine("gelöscht oder ersetzt, ein Schreibfehler), schreibt Vantrel in eine"_cp);
  con.PrintLine("Rettungsliste neben der Datei (DATEI.rettung, sonst in $TMPDIR) und endet");
  con.PrintLine("mit dem Rückgabewert 5."_cp);
  con.PrintLine("");
  con.PrintLine("Ein Blockgerät (etwa /dev/sdb1) wird wie eine Datei bearbeitet, ohne Backup"_cp);
  con.PrintLine("(dafür ein Image bearbeiten); eingehängt nur zum Ansehen. Zeichengeräte,"_cp);
  con.PrintLine("FIFOs und Sockets beenden mit einer Meldung und dem Rückgabewert 6."_cp);
  con.PrintLine("");
}

void PrintUsage(textkit::Console& con, bool withOptions) {
  con.PrintLine("");
  con.PrintLine("USAGE: VANTREL <Filename>");
  con.PrintLine("");
  con.PrintLine("<Filename> muß der Name des zu editierenden Files sein."_cp);
  con.PrintLine("");
  // ?, /? and -? keep the old text; -h and --help also name the options.
  if (!withOptions) return;
  con.PrintLine("Optionen:");
  con.PrintLine("  -r, --nur-lesen  die Datei nur ansehen: kein Backup, nichts wird geschrieben");
  con.PrintLine("  -o OFFSET, --offset=OFFSET");
  con.PrintLine("                   mit dem Cursor auf OFFSET beginnen: $1F00, 0x1f00, 1f00h,");
  con.PrintLine("                   7936, +100, -$10 oder 50%");
  con.PrintLine("  --anwenden LISTE DATEI, --apply LISTE DATEI");
  con.PrintLine("                   eine Rettungsliste in die Datei einspielen: jeden Bereich,");
  con.PrintLine("                   wo noch die alten Bytes stehen (sonst Rückgabewert 5)"_cp);
  con.PrintLine("  -h, --help       diese Hilfe");
  con.PrintLine("  ?, /?, -?        nur die ersten Zeilen dieser Hilfe");
  con.PrintLine("  --version        Name und Version");
  con.PrintLine("");
  PrintMoreUsage(con);
}

// The start offset, read before the screen starts: a bad one ends the
// program like an unknown option.
std::optional<JumpRequest> StartOffset(const std::vector<std::string>& args) {
  const OffsetOption o = FindOffsetOption(args);
  if (!o.given) return std::nullopt;
  const JumpParse p = ParseJump(o.value);
  if (!o.missingValue && p.error == JumpError::kNone) return p.request;
  std::string line = "vantrel: -o braucht einen Offset, etwa $1F00, 0x1F00, 1F00h, 7936 oder 50%";
  if (!o.missingValue) line = "vantrel: -o \"" + o.value + "\":" + JumpErrorText(p.error);
  std::fputs((textkit::Cp437ToUtf8(line) + "\n").c_str(), stderr);
  throw textkit::ProgramEnd{textkit::kExitBadOption};
}

// --anwenden LISTE DATEI: nothing else on the command line, no screen.
[[noreturn]] void ApplyAndEnd(textkit::Console& con, const ApplyRequest& r, std::size_t args) {
  if (r.missing || args != 3) {
    std::fputs(textkit::Cp437ToUtf8("vantrel: --anwenden braucht genau zwei Namen: "
                                    "--anwenden LISTE DATEI\n")
                   .c_str(),
               stderr);
    throw textkit::ProgramEnd{textkit::kExitBadOption};
  }
  std::vector<std::string> out;
  const int code = ApplyRescueList(r.list, r.file, out);
  for (const std::string& line : out) con.PrintLine(line);
  throw textkit::ProgramEnd{code};
}

void Run(Editor& ed) {
  StartUp(ed);
  while (RunPass(ed)) {
  }
  Shutdown(ed);
}

// The run and its one handler; the edited file is closed when this returns.
int RunToTheEnd(textkit::Console& con, const Settings& settings) {
  Editor ed(con, settings);
  // The hook of StartUp must not outlive the editor it writes back.
  struct HookGuard {
    textkit::Console& con;
    ~HookGuard() { con.SetBeforeSuspend({}); }
  } guard{con};
  try {
    try {
      Run(ed);
      return 0;
    } catch (const textkit::Failure& f) {
      if (f.code == kErrorLengthChanged) LengthChangedExit(ed);
      if (f.code == kErrorBytesUnwritten) RescueExit(ed);
      FatalExit(ed, FailureMessage(f.code));
    } catch (const std::bad_alloc&) {
      FatalExit(ed, FailureMessage(static_cast<int>(textkit::FailCode::kOutOfMemory)));
    } catch (const std::exception&) {
      FatalExit(ed, FailureMessage(0));
    }
  } catch (const textkit::ProgramEnd& end) {
    return end.exitCode;
  }
}

}  // namespace

Settings DefaultSettings() {
  Settings s;
  s.devFallback = VANTREL_DEV_FALLBACK != 0;
  s.devPath = VANTREL_DEV_PATH;
  return s;
}

bool HelpRequested(const std::string& commandLine) {
  const std::string line = " " + commandLine + " ";
  return line.find(" ? ") != std::string::npos || line.find(" /? ") != std::string::npos ||
         line.find(" -? ") != std::string::npos;
}

const std::string* UnknownOption(const std::vector<std::string>& args) {
  std::size_t words = 0;  // words so far that are not the read-only option
  for (const std::string& a : args) {
    if (IsReadOnlyOption(a)) continue;
    const bool first = words++ == 0;
    if (a == "--help" || a == "--version" || a == "-?") continue;
    // Long options are options wherever they stand; a first word with one
    // dash is the file name.
    if (a.starts_with("--") && a.size() > 2) return &a;
    if (!first && textkit::LooksLikeOption(a)) return &a;
  }
  return nullptr;
}

std::string ShownFileName(const std::string& fileName) {
  const std::string shown = DisplayName(fileName);
  if (shown.size() < 73) return shown;
  return "..." + shown.substr(shown.size() - 70);
}

int VantrelMain(textkit::Console& con, const Settings& settings) {
  const int exitCode = RunToTheEnd(con, settings);
  con.Finish();
  return exitCode;
}

void StartUp(Editor& ed) {
  textkit::Console& con = ed.con;
  ed.startRows = ScreenHeight(con);
  con.ShowCursor(false);
  // A help request wins over everything else on the command line.
  const bool help = HelpRequested(con.CommandLine()) || textkit::HelpOption(con.Args());
  if (!help && textkit::VersionOption(con.Args())) {
    con.PrintLine(std::string("Vantrel ") + kVersion);
    throw textkit::ProgramEnd{0};
  }
  if (const ApplyRequest apply = FindApplyOption(con.Args()); !help && apply.given)
    ApplyAndEnd(con, apply, con.Args().size());
  const std::vector<std::string> args = WithoutOffsetOption(con.Args());
  if (const std::string* bad = help ? nullptr : UnknownOption(args))
    textkit::RejectOption("vantrel", *bad);
  const std::optional<JumpRequest> startOffset = help ? std::nullopt : StartOffset(con.Args());
  if (help) {
    PrintBanner(con);
    PrintUsage(con, textkit::HelpOption(con.Args()));
    throw textkit::ProgramEnd{0};
  }
  // A terminal that cannot show the screen is told alone, as in the browser.
  con.RequireScreen();
  PrintBanner(con);
  BuildHexTables(ed);
  LoadResourceIndex(ed);
  InitColumns(ed);
  EditorState& st = ed.state;
  st.readOnly = std::ranges::any_of(con.Args(), IsReadOnlyOption);
  // Opens the file (locked, or for viewing only) and makes the backup.
  st.fileName = SelectEditFile(ed);
  if (ed.settings.afterFileChoice) ed.settings.afterFileChoice(st.fileName);
  SetupScreen(ed);
  DrawMainScreen(ed);
  // The backup was made of the file open here; a file put at its name
  // meanwhile is not edited in its place.
  ed.file.ConfirmName(st.fileName);
  if (ed.file.Length() - 1 > kMaxShownOffset)
    FatalExit(ed, std::string("Datei zu groß für die Anzeige (ab 256 TByte)!"_cp));
  st.lastOffset = ed.file.Length() - 1;
  ed.history.storeDir = ed.settings.scratchDir;
  LoadBuffer(ed, 0);
  st.repaintPending = true;
  st.nibbleWeight = Nibble::kHigh;
  // Typed bytes are written back before a suspend: nothing is at risk
  // while the program is stopped.
  con.SetBeforeSuspend([&ed] { FlushQuietly(ed); });
  if (startOffset) {
    JumpTo(ed, ResolveJump(*startOffset, 0, st.lastOffset));
    FollowCursor(ed);
    DrawStatusLine(ed);
  }
}

void DrawHeaderRows(Editor& ed) {
  DrawEditorHeader(ed);
  textkit::PrintAt(ed.con, 8, 28, colours::kMakerCredit, kMakerLine);
}

void DrawMainScreen(Editor& ed) {
  textkit::Console& con = ed.con;
  DrawHeaderRows(ed);
  PanelBox(con, 13, 1, 41, 80, colours::kWindowBg, colours::kScreenBg);
  PanelBox(con, 10, 1, 12, 80, colours::kFileName.bg, colours::kScreenBg);
  DrawStatusLine(ed);
  textkit::PrintAt(con, 11, 3, colours::kFileName, ShownFileName(ed.state.fileName));
}

bool RunPass(Editor& ed) {
  EditorState& st = ed.state;
  const std::int64_t inBuffer = CursorInBuffer(st);
  if (inBuffer < 0 || inBuffer >= kBufferSize)
    textkit::Fail(textkit::FailCode::kInternal, "cursor outside the buffer");
  if (st.repaintPending) DrawWindow(ed);
  // Before the hit's marking, which stays visible over the selection.
  RepaintSelection(ed);
  if (st.repaintPending) {
    if (st.foundLength > 0) HighlightFound(ed);
    st.repaintPending = false;
  }
  DrawInspector(ed);
  DrawCursor(ed);
  if (textkit::TerminationRequested()) st.keysAhead.clear();
  textkit::Key key;
  MouseAhead mouse;
  if (!st.keysAhead.empty()) {
    // Keys that came ahead, before anything typed after them.
    key = textkit::keys::Char(st.keysAhead.front());
    st.keysAhead.erase(0, 1);
  } else {
    key = ed.con.WaitKey();
    // One pass handles one key: movement and command keys typed ahead
    // meanwhile are dropped, so held-down keys do not queue; keys that type
    // a byte (and a paste) are kept for the passes after, or bytes would be
    // lost. A pending termination answers Escape forever, so it ends the
    // reading.
    for (int i = 0; i < kDrainLimit && !textkit::TerminationRequested(); ++i) {
      const textkit::Key ahead = ed.con.ReadKeyNoWait();
      if (ahead.empty()) break;
      NoteMouseAhead(mouse, ahead);
      const bool kept = textkit::IsCharKey(ahead) &&
                        (ed.con.LastKeyPasted() || (!st.readOnly && textkit::KeyChar(ahead) >= 32));
      if (kept && st.keysAhead.size() < kDrainLimit)
        st.keysAhead += static_cast<char>(textkit::KeyChar(ahead));
    }
  }
  ApplyKey(ed, key);
  if (mouse.drag) {
    if (mouse.dragPress) ApplyKey(ed, *mouse.dragPress);
    ApplyKey(ed, *mouse.drag);
  }
  if (ed.history.thrownAway)
    return false;  // the edits are undone in the file; nothing more is written
  DrawStatusLine(ed);
  FollowCursor(ed);
  return key != keys::kEscape;
}

namespace {

// The key loop's keys. Movement is made first and limited afterwards (in
// ApplyKey): Up on the first line lands on offset 0.
void MoveBy(Editor& ed, std::int64_t bytes) {
  ed.state.cursorOffset += bytes;
  EraseCursor(ed);
}

void MoveTo(Editor& ed, std::int64_t offset) {
  ed.state.cursorOffset = offset;
  EraseCursor(ed);
}

void LineUp(Editor& ed) { MoveBy(ed, -kLineBytes); }
void LineDown(Editor& ed) { MoveBy(ed, kLineBytes); }
void PageUp(Editor& ed) { MoveBy(ed, -kWindowBytes); }
void PageDown(Editor& ed) { MoveBy(ed, kWindowBytes); }
void ToFirstByte(Editor& ed) { MoveTo(ed, 0); }
void ToLastByte(Editor& ed) { MoveTo(ed, ed.state.lastOffset); }

void DigitLeft(Editor& ed) {
  EditorState& st = ed.state;
  EraseCursor(ed);
  if (st.asciiMode == EntryMode::kCharacters) {
    st.cursorOffset -= 1;
  } else if (st.nibbleWeight == Nibble::kHigh) {
    st.nibbleWeight = Nibble::kLow;
    st.cursorOffset -= 1;
  } else {
    st.nibbleWeight = Nibble::kHigh;
  }
}

void DigitRight(Editor& ed) {
  EditorState& st = ed.state;
  EraseCursor(ed);
  if (st.asciiMode == EntryMode::kCharacters) {
    st.cursorOffset += 1;
  } else if (st.nibbleWeight == Nibble::kHigh) {
    st.nibbleWeight = Nibble::kLow;
  } else {
    st.nibbleWeight = Nibble::kHigh;
    st.cursorOffset += 1;
  }
}

// A Shift key: the selection runs from where the cursor was (or from the
// mark already set) to where the unshifted key takes it. Unshifted keys keep
// the mark, so a selection can be grown or shrunk either way.
template <void (*Move)(Editor&)>
void Selecting(Editor& ed) {
  MarkAtCursor(ed);
  Move(ed);
}

void SwitchEntry(Editor& ed) {
  EditorState& st = ed.state;
  st.asciiMode = st.asciiMode == EntryMode::kHex ? EntryMode::kCharacters : EntryMode::kHex;
}

// A dialog or a search draws over the window: it is painted again after.
template <void (*Action)(Editor&)>
void ThenRepaint(Editor& ed) {
  Action(ed);
  ed.state.repaintPending = true;
}

// F3 and Shift+F3 before any search value open the search dialog, as F2.
template <void (*Search)(Editor&, const std::string&)>
void SearchOrAsk(Editor& ed) {
  if (ed.state.searchString.empty())
    SearchDialog(ed);
  else
    Search(ed, ed.state.searchString);
  ed.state.repaintPending = true;
}

void HelpPage(Editor& ed) { ShowEditorHelp(ed, 1); }
// The page of the keys that mark, copy, fill and replace.
void BlockHelpPage(Editor& ed) { ShowEditorHelp(ed, 3); }

struct KeyCommand {
  textkit::Key key;
  void (*action)(Editor&);
};

// Every key of the key loop beside the typed bytes and the mouse: one row each.
const std::vector<KeyCommand>& KeyTable() {
  static const std::vector<KeyCommand> table = {
      {keys::kUp, LineUp},
      {keys::kDown, LineDown},
      {keys::kHome, ToFirstByte},
      {keys::kEnd, ToLastByte},
      {keys::kPgUp, PageUp},
      {keys::kPgDn, PageDown},
      {keys::kLeft, DigitLeft},
      {keys::kRight, DigitRight},
      {keys::kShiftUp, Selecting<LineUp>},
      {keys::kShiftDown, Selecting<LineDown>},
      {keys::kShiftHome, Selecting<ToFirstByte>},
      {keys::kShiftEnd, Selecting<ToLastByte>},
      {keys::kShiftPgUp, Selecting<PageUp>},
      {keys::kShiftPgDn, Selecting<PageDown>},
      {keys::kShiftLeft, Selecting<DigitLeft>},
      {keys::kShiftRight, Selecting<DigitRight>},
      {keys::kF9, SwitchMark},
      {keys::kTab, SwitchEntry},
      {keys::kF3, SearchOrAsk<SearchNext>},
      {keys::kShiftF3, SearchOrAsk<SearchPrevious>},
      {keys::kF2, ThenRepaint<SearchDialog>},
      {keys::kShiftF2, SearchAndReplace},
      {keys::kF1, ThenRepaint<HelpPage>},
      {keys::kShiftF1, ThenRepaint<BlockHelpPage>},
      {keys::kF4, ThenRepaint<GoToDialog>},
      {keys::kF5, UndoEdit},
      {keys::kF6, RedoEdit},
      {keys::kF7, SwitchInspector},
      {keys::kF8, NextChange},
      {keys::kShiftF8, PreviousChange},
      {keys::Alt('d'), SwitchChangeMarks},
      {keys::kShiftF10, ThenRepaint<LeaveWithoutEdits>},
      {keys::kAltQ, ThenRepaint<LeaveWithoutEdits>},
      {keys::Alt('c'), CopySelection},
      {keys::Alt('v'), PasteCopied},
      {keys::Alt('f'), FillSelection},
      {keys::Alt('w'), WriteRegion},
      {keys::Alt('r'), ReadRegion},
  };
  return table;
}

}  // namespace

void ApplyKey(Editor& ed, textkit::Key key) {
  EditorState& st = ed.state;
  st.statusNote.clear();  // a note stays on view until the next key
  // A typed byte becomes Right, so that the cursor moves on.
  if (textkit::IsCharKey(key)) EnterTypedKey(ed, key);
  if (const KeyCommand* c = textkit::FindKeyRow(KeyTable(), key)) c->action(ed);
  if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) WindowMouse(ed, *m);
  if (st.cursorOffset > st.lastOffset) st.cursorOffset = st.lastOffset;
  if (st.cursorOffset < 0) st.cursorOffset = 0;
}

void Shutdown(Editor& ed) {
  textkit::Console& con = ed.con;
  if (!ed.history.thrownAway) FlushAtEnd(ed);
  ed.file.Close();
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(SelectableRows(ed.startRows));
  con.SetColour(colours::kClosingScreen);
  con.Clear();
  ShowExitScreen(ed);
  con.Locate(23, 1);
  con.ShowCursor(true);
}

}  // namespace vantrel
