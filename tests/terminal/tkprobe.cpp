// The terminal probe: a test program, not installed. It draws the probe
// screen on the real terminal, echoes every key it reads and ends on Escape,
// leaving its screen behind as the picture.
//
//   tkprobe [25|43|50] [--wait] [--plain] [--keys] [--check] [--run PROGRAM ARGS...]
//
// --plain ends before the full screen; --keys first echoes keys as plain
// lines until Escape; --check asks whether 43 rows are possible before the
// mode is set and shows the answer in the title.
//
// Keys: 2 4 5 rows, p the other page, f own font with substitutes, r the
// standard font, c palette entry 1 to white, C the default palette, o one
// cell, b beep, x runs the --run program, k and t crash (SIGSEGV, terminate),
// i u s the cursor shape: tall (scan lines 1-9), low (8-9), the standard one.
// n reads what has arrived behind it without waiting, then times 100 reads
// of nothing; m draws the marker and takes it back within the key, with a
// read without waiting between; w waits up to 300 ms for a key and shows
// how long it waited, the CPU time that took and the key. Without --wait the loop first reads
// without waiting and sleeps in WaitKey only when no key has come. Exit code 0 after Escape, 2 when
// a termination signal ended it.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "probe_screen.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/font8.hpp"
#include "textkit/terminal.hpp"

namespace {

using namespace textkit::literals;

int ProbeMain(std::vector<std::string> args) {
  int rows = 25;
  bool wait = false;
  bool plainOnly = false;
  bool plainKeys = false;
  bool check = false;
  std::vector<std::string> run;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--wait") {
      wait = true;
    } else if (args[i] == "--plain") {
      plainOnly = true;
    } else if (args[i] == "--keys") {
      plainKeys = true;
    } else if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--run") {
      run.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else {
      rows = std::stoi(args[i]);
    }
  }
  auto con = textkit::MakeTerminalConsole(args);
  con->PrintLine("tkprobe: Start (" + std::to_string(con->GetTextRows()) + " Zeilen)");
  con->SetColour(14, 1);
  con->PrintLine("gelb auf blau äöü"_cp);
  con->SetColour(7, 0);
  if (plainOnly) return 0;
  if (plainKeys) {
    for (textkit::Key key; key != textkit::keys::kEscape;) {
      key = con->WaitKey();
      con->PrintLine("Taste: " + probe::KeyHex(key));
    }
  }
  const bool tall = check && con->CanShowRows(43);

  con->SetTextRows(rows);
  probe::ProbeState state;
  probe::DrawProbeScreen(*con, state);
  if (check) con->WriteAt(1, 60, textkit::MakeAttr(15, 1), tall ? "43: ja" : "43: nein", 0);
  for (;;) {
    textkit::Key key = wait ? con->WaitKey() : con->ReadKeyNoWait();
    if (key.empty()) key = con->WaitKey();
    state.lastKey = key;
    probe::DrawEcho(*con, state);
    if (key == textkit::keys::kEscape) break;
    if (!textkit::IsCharKey(key)) continue;
    const auto typed = static_cast<char>(textkit::KeyChar(key));
    switch (typed) {
      case '2':
      case '4':
      case '5':
        con->SetTextRows(typed == '2' ? 25 : typed == '4' ? 43 : 50);
        probe::DrawProbeScreen(*con, state);
        break;
      case 'p': {
        const int shown = con->Model().shownPage;
        con->SetPages(0, 1 - shown);
        break;
      }
      case 'f':
        con->LoadCharShapes(textkit::RomFont8().data(), 0, 256, 8);
        con->SetGlyphSubstitutes(probe::ProbeSubstitutes());
        break;
      case 'r':
        con->LoadRomFont8();
        break;
      case 'c':
        con->SetPalette(1, 63);
        break;
      case 'C':
        con->ResetPalette();
        break;
      case 'o':
        state.marker = !state.marker;
        probe::DrawMarker(*con, state);
        break;
      case 'b':
        con->Beep();
        break;
      case 'i':
        con->ShowCursor(true, 1, 9);
        break;
      case 'u':
        con->ShowCursor(true, 8, 9);
        break;
      case 's':
        con->ShowCursor(true, textkit::kStandardCursorFirst, textkit::kStandardCursorLast);
        break;
      case 'n': {
        std::string waiting;
        for (textkit::Key k; !(k = con->ReadKeyNoWait()).empty();)
          waiting += probe::KeyHex(k) + " ";
        const auto t0 = std::chrono::steady_clock::now();
        int keys = 0;
        for (int i = 0; i < 100; ++i) keys += con->ReadKeyNoWait().empty() ? 0 : 1;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        std::string text = "Wartend: " + waiting + "/ 100 Abfragen: " + std::to_string(keys) +
                           " Tasten, " + std::to_string(us) + " us";
        text.resize(69, ' ');
        con->WriteAt(22, 12, textkit::MakeAttr(15, 0), text, 0);
        break;
      }
      case 'w': {
        const auto cpuMs = [] {
          rusage u{};
          getrusage(RUSAGE_SELF, &u);
          return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L +
                 (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
        };
        const long cpu0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const textkit::Key k = con->WaitKeyFor(std::chrono::milliseconds(300));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        std::string text = "Frist: " + std::to_string(ms) + " ms, CPU " +
                           std::to_string(cpuMs() - cpu0) +
                           " ms, Taste: " + (k.empty() ? "-" : probe::KeyHex(k)) + ".";
        text.resize(69, ' ');
        con->WriteAt(23, 12, textkit::MakeAttr(15, 0), text, 0);
        break;
      }
      case 'm':
        state.marker = !state.marker;
        probe::DrawMarker(*con, state);
        con->ReadKeyNoWait();
        state.marker = !state.marker;
        probe::DrawMarker(*con, state);
        break;
      case 'x':
        if (!run.empty()) {
          const int code = con->RunCommand(run[0], {run.begin() + 1, run.end()});
          con->WriteAt(21, 1, textkit::MakeAttr(7, 0),
                       "Befehl beendet: " + std::to_string(code) + "          ", 0);
        }
        break;
      case 'k':
        std::raise(SIGSEGV);
        break;
      case 't':
        std::terminate();
    }
  }
  con->Finish();
  return textkit::TerminationRequested() ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return ProbeMain({argv + 1, argv + argc});
  } catch (const textkit::Failure& f) {
    std::fprintf(stderr, "tkprobe: Fehler %d (%s)\n", f.code, f.what());
    return 1;
  } catch (const textkit::ProgramEnd& end) {
    return end.exitCode;
  }
}
