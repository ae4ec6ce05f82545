// The floor of the key latency bench: the least a full-screen ncursesw
// program can do per key. Every key repaints all 80 x 43 cells in new
// characters and colours (runs of ten cells share a colour pair) and
// refreshes; q ends it.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  for (short p = 1; p <= 16; ++p)
    init_pair(p, static_cast<short>(16 + p * 13), static_cast<short>(17 + p * 7));
  for (int turn = 0;; ++turn) {
    for (int r = 0; r < 43; ++r)
      for (int c = 0; c < 80; ++c) {
        const short pair = static_cast<short>(1 + (r + c / 10 + turn) % 16);
        const wchar_t text[2] = {static_cast<wchar_t>(L'A' + (r + c + turn) % 26), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, A_NORMAL, pair, nullptr);
        mvadd_wch(r, c, &cell);
      }
    refresh();
    wint_t ch = 0;
    if (get_wch(&ch) == ERR || ch == L'q') break;
  }
  endwin();
  return 0;
}
