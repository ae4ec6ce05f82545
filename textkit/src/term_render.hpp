// The renderer of the terminal device: the console model drawn on the
// terminal through ncursesw. It owns ncurses' screen while the full screen is
// on and sends only what changed against what the terminal shows: the
// colours (256, 8 with bold, or none), the cells, the cursor and its shape, a
// notice while the terminal is too small, requests for a taller window; at
// the end the picture left behind in the normal screen.
//
// An interface with its implementation in term_render.cpp: ncurses' own
// types stay out of this header, as <curses.h> defines macros with common
// names.
#pragma once

#include <memory>

#include "termcaps.hpp"
#include "textkit/console.hpp"

namespace textkit {

struct TermSize {
  int rows = 0;
  int cols = 0;
};

class TermRenderer {
 public:
  virtual ~TermRenderer() = default;

  // The start of the full screen, in the device's order: Open, the input
  // modes (term_input.hpp), Begin.
  //
  // Open: the cursor styles of caps, then ncurses' screen on standard input
  // and output, the full screen on for the signal handlers; false when
  // ncurses cannot set the terminal up. caps must outlive the renderer.
  virtual bool Open(const TermCaps& caps) = 0;
  // The output set up on the still empty screen, colours last. Nothing is
  // shown yet: the first frame is written at the first Present.
  virtual void Begin() = 0;
  // Whether the full screen is on (between Open and Close).
  virtual bool On() const = 0;

  // The shown page, the cursor and its shape brought onto the terminal, or
  // the too-small notice. Full screen only.
  virtual void Present(const ScreenModel& m) = 0;
  // The terminal has a new size: everything is drawn again.
  virtual void OnResize() = 0;
  virtual void Beep() = 0;  // full screen only

  // The terminal's size: ncurses' while the full screen is on, else the
  // window's (25 x 80 when it cannot be asked).
  virtual TermSize CurrentSize() = 0;
  // Whether the terminal has n rows, after asking the window for them (once
  // for each n).
  virtual bool CanShowRows(int n) = 0;

  // The terminal lent to a child: ncurses' modes saved, the terminal's own
  // cursor style back, the full screen suspended. False when it is not on.
  virtual bool Lend() = 0;
  // After a Lend: the modes back; the next Present draws everything.
  virtual void TakeBack() = 0;

  // The end of the full screen: the terminal's own cursor style, endwin,
  // ncurses' screen deleted. Off for the signal handlers.
  virtual void Close() = 0;
  // After Close, or without a full screen: the window's size as it was
  // before our requests, then the shown page as the picture left behind,
  // in colour when colour (the full screen was on), else as plain UTF-8.
  virtual void LeaveBehind(const ScreenModel& m, bool colour) = 0;
};

// linuxConsole: TERM=linux, whose fonts lack the block elements.
std::unique_ptr<TermRenderer> MakeTermRenderer(bool linuxConsole);

// At exit, while the full screen is on: ncurses' own end of it, as at a
// normal end (our cursor style off first), unless it has ended already. The
// exit handler of term_signals.cpp calls it, so that only the renderer
// speaks to ncurses' screen.
void EndFullScreenAtExit();

}  // namespace textkit
