// The probe's screens.
#include "probe_screen.hpp"

#include <cstdio>
#include <string>

namespace probe {

using textkit::MakeAttr;

bool ForegroundSeen(char32_t glyph) { return glyph != U' ' && glyph != U'\u00A0'; }

bool BackgroundSeen(char32_t glyph) { return glyph != U'\u2588'; }

int CodeRow(int code) { return 3 + code / 16; }
int CodeCol(int code) { return 6 + 4 * (code % 16); }
std::uint8_t CodeAttr(int code) { return MakeAttr(code % 16, (code / 16) % 8); }

textkit::GlyphSubstitutes ProbeSubstitutes() {
  textkit::GlyphSubstitutes t;
  t.full[kSubstitutedLine] = {U'\u258F', false};
  t.full[kSubstitutedBlock] = {U'\u2586', true};
  t.reduced[kSubstitutedLine] = {U' ', false};
  t.reduced[kSubstitutedBlock] = {U'\u2588', false};
  return t;
}

std::string KeyHex(const textkit::Key& key) {
  std::string out;
  for (char ch : key.Bytes()) {
    const auto c = static_cast<unsigned char>(ch);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

void DrawEcho(textkit::Console& con, const ProbeState& state) {
  std::string text = "Taste: " + KeyHex(state.lastKey);
  text.resize(30, ' ');
  con.WriteAt(kEchoRow, 1, MakeAttr(14, 0), text, 0);
}

void DrawMarker(textkit::Console& con, const ProbeState& state) {
  con.WriteAt(kMarkerRow, kMarkerCol, MakeAttr(10, 0), state.marker ? "*" : ".", 0);
}

void DrawProbeScreen(textkit::Console& con, const ProbeState& state) {
  const int rows = con.GetTextRows();
  con.SetPages(0, 0);
  con.SetColour(7, 0);
  con.Clear();
  std::string title = "tkprobe  Zeilen: " + std::to_string(rows) + "  Seite: 0";
  title.resize(80, ' ');
  con.WriteAt(1, 1, MakeAttr(15, 1), title, 0);
  for (int c = 0; c < 16; ++c) {
    const char digit = "0123456789ABCDEF"[c];
    con.WriteAt(2, CodeCol(c), MakeAttr(7, 0), std::string(1, digit), 0);
    con.WriteAt(3 + c, 1, MakeAttr(7, 0), std::string(1, digit) + "_", 0);
  }
  for (int code = 0; code < 256; ++code) {
    const std::string cell{' ', static_cast<char>(static_cast<unsigned char>(code)), ' '};
    con.WriteAt(CodeRow(code), CodeCol(code) - 1, CodeAttr(code), cell, 0);
  }
  DrawEcho(con, state);
  DrawMarker(con, state);
  con.WriteAt(21, 1, MakeAttr(7, 0),
              "Esc Ende  2/4/5 Zeilen  p Seite  f/r Font  c/C Palette  o Zelle  x Befehl", 0);
  for (int r = 22; r <= rows; ++r)
    con.WriteAt(r, 1, MakeAttr(11, 0), "Zeile " + std::to_string(r), 0);

  con.SetPages(1, 0);
  con.SetColour(15, 4);
  con.Clear();
  const std::string fill(80, static_cast<char>(kPage1Char));
  for (int r = 1; r <= rows; ++r) con.WriteAt(r, 1, kPage1Attr, fill, 1);
  con.WriteAt(1, 1, kPage1Attr, "Seite 1", 1);
  con.SetPages(0, 0);
  con.Locate(kEchoRow, 32);
  con.ShowCursor(true);
}

}  // namespace probe
