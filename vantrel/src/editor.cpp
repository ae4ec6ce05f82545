// editor: start-up, key loop and exit of the hex editor.
#include "vantrel/editor.hpp"

#include <new>

#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"
#include "textkit/options.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/names.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/resource.hpp"
#include "vantrel/search.hpp"
#include "vantrel/searchdlg.hpp"
#include "vantrel/sheight.hpp"

#ifndef VANTREL_DEV_FALLBACK
#define VANTREL_DEV_FALLBACK 0
#endif
#ifndef VANTREL_DEV_PATH
#define VANTREL_DEV_PATH ""
#endif

namespace vantrel {
namespace {

namespace keys = textkit::keys;

constexpr const char* kMakerLine = "\xA9 1996 Das Vantrel-Team";
// Kept in the program's data, where version tools look for it; nothing reads it.
[[gnu::used]] const char* const kTagInData = kVersionTag;
constexpr int kDrainLimit = 4096;  // keys dropped at most per pass

void PrintBanner(textkit::Console& con) {
  con.PrintLine("");
  con.PrintLine(std::string("Vantrel V") + kVersion);
  con.PrintLine("");
  con.PrintLine("(c) 1996 Das Vantrel-Team");
  con.PrintLine("");
  con.PrintLine(std::string("Released: ") + kRelease);
}

void PrintUsage(textkit::Console& con) {
  con.PrintLine("");
  con.PrintLine("USAGE: VANTREL <Filename>");
  con.PrintLine("");
  con.PrintLine("<Filename> mu\xE1 der Name des zu editierenden Files sein.");
  con.PrintLine("");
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
      FatalExit(ed, FailureMessage(f.code));
    } catch (const std::bad_alloc&) {
      FatalExit(ed, FailureMessage(7));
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "--version" || a == "-?") continue;
    // Long options are options wherever they stand; a first word with one
    // dash is the file name.
    if (a.starts_with("--") && a.size() > 2) return &a;
    if (i > 0 && textkit::LooksLikeOption(a)) return &a;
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
  if (const std::string* bad = help ? nullptr : UnknownOption(con.Args()))
    textkit::RejectOption("vantrel", *bad);
  PrintBanner(con);
  if (help) {
    PrintUsage(con);
    throw textkit::ProgramEnd{0};
  }
  con.RequireScreen();
  BuildHexTables(ed);
  LoadResourceIndex(ed);
  InitColumns(ed);
  ed.state.fileName = SelectEditFile(ed);
  if (ed.settings.afterFileChoice) ed.settings.afterFileChoice(ed.state.fileName);
  SetupScreen(ed);
  DrawMainScreen(ed);
  ed.file.Open(ed.state.fileName);
  if (ed.file.Length() - 1 > kMaxShownOffset)
    FatalExit(ed, "Datei zu gro\xE1 f\x81r die Anzeige (ab 256 TByte)!");
  EditorState& st = ed.state;
  st.lastOffset = ed.file.Length() - 1;
  LoadBuffer(ed, 0);
  st.repaintPending = true;
  st.nibbleWeight = 16;
  // Typed bytes are written back before a suspend: nothing is at risk
  // while the program is stopped.
  con.SetBeforeSuspend([&ed] { FlushBuffer(ed); });
}

void DrawMainScreen(Editor& ed) {
  textkit::Console& con = ed.con;
  DrawEditorHeader(ed);
  textkit::PrintAt(con, 28, 8, 0, 7, kMakerLine);
  PanelBox(con, 1, 13, 80, 41, 1, 7);
  PanelBox(con, 1, 10, 80, 12, 2, 7);
  DrawStatusLine(ed);
  textkit::PrintAt(con, 3, 11, 15, 2, ShownFileName(ed.state.fileName));
}

bool RunPass(Editor& ed) {
  EditorState& st = ed.state;
  const std::int64_t inBuffer = st.cursorOffset - st.bufferStart;
  if (inBuffer < 0 || inBuffer >= kBufferSize) textkit::Fail(51, "cursor outside the buffer");
  st.cursorInBuffer = static_cast<int>(inBuffer);
  if (st.repaintPending) {
    DrawWindow(ed);
    if (st.foundLength > 0) HighlightFound(ed);
    st.repaintPending = false;
  }
  DrawCursor(ed);
  if (textkit::TerminationRequested()) st.pastedAhead.clear();
  textkit::Key key;
  if (!st.pastedAhead.empty()) {
    // The rest of a paste, before anything typed after it.
    key = textkit::Key(1, st.pastedAhead.front());
    st.pastedAhead.erase(0, 1);
  } else {
    key = ed.con.WaitKey();
    // One pass handles one key: what was typed ahead meanwhile is dropped,
    // but a paste is kept whole for the passes after. A pending termination
    // answers Escape forever, so it ends the dropping.
    for (int i = 0; i < kDrainLimit && !textkit::TerminationRequested(); ++i) {
      const textkit::Key ahead = ed.con.ReadKeyNoWait();
      if (ahead.empty()) break;
      if (ed.con.LastKeyPasted() && ahead.size() == 1) st.pastedAhead += ahead;
    }
  }
  ApplyKey(ed, key);
  DrawStatusLine(ed);
  FollowCursor(ed);
  return key != keys::kEscape;
}

void ApplyKey(Editor& ed, textkit::Key key) {
  EditorState& st = ed.state;
  st.statusNote.clear();  // a note stays on view until the next key
  // The tests follow one another on the same key: a typed byte becomes
  // Right, and F3 without a search string becomes F2.
  if (key.size() == 1) EnterTypedKey(ed, key);
  if (key == keys::kUp) {
    st.cursorOffset -= kLineBytes;
    EraseCursor(ed);
  }
  if (key == keys::kDown) {
    st.cursorOffset += kLineBytes;
    EraseCursor(ed);
  }
  if (key == keys::kHome) {
    st.cursorOffset = 0;
    EraseCursor(ed);
  }
  if (key == keys::kEnd) {
    st.cursorOffset = st.lastOffset;
    EraseCursor(ed);
  }
  if (key == keys::kPgUp) {
    st.cursorOffset -= kWindowBytes;
    EraseCursor(ed);
  }
  if (key == keys::kPgDn) {
    st.cursorOffset += kWindowBytes;
    EraseCursor(ed);
  }
  if (key == keys::kLeft) {
    EraseCursor(ed);
    if (st.asciiMode == 1) {
      st.cursorOffset -= 1;
    } else if (st.nibbleWeight == 16) {
      st.nibbleWeight = 1;
      st.cursorOffset -= 1;
    } else {
      st.nibbleWeight = 16;
    }
  }
  if (key == keys::kRight) {
    EraseCursor(ed);
    if (st.asciiMode == 1) {
      st.cursorOffset += 1;
    } else if (st.nibbleWeight == 16) {
      st.nibbleWeight = 1;
    } else {
      st.nibbleWeight = 16;
      st.cursorOffset += 1;
    }
  }
  if (key == keys::kTab) st.asciiMode = 1 - st.asciiMode;
  if (key == keys::kF3) {
    if (st.searchString.empty()) {
      key = keys::kF2;
    } else {
      SearchNext(ed, st.searchString);
      st.repaintPending = true;
    }
  }
  if (key == keys::kF2) {
    SearchDialog(ed);
    st.repaintPending = true;
  }
  if (key == keys::kF1) {
    ShowEditorHelp(ed, 1);
    st.repaintPending = true;
  }
  if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) WindowMouse(ed, *m);
  // Movement first, limits after: Up on the first line lands on offset 0.
  if (st.cursorOffset > st.lastOffset) st.cursorOffset = st.lastOffset;
  if (st.cursorOffset < 0) st.cursorOffset = 0;
}

void Shutdown(Editor& ed) {
  textkit::Console& con = ed.con;
  FlushBuffer(ed);
  ed.file.Close();
  con.SetGraphicsMode(4);
  con.SetTextMode();
  con.SetTextRows(SelectableRows(ed.startRows));
  con.SetColour(7, 0);
  con.Clear();
  ShowExitScreen(ed);
  con.Locate(23, 1);
  con.ShowCursor(true);
}

}  // namespace vantrel
