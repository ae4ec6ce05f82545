// Text in code page 437 written as UTF-8 in the source: "Bitte das File
// wählen!"_cp is a std::string_view of the CP437 bytes, made by the compiler,
// so that every message reads (and greps) as it shows. A character that code
// page 437 lacks, or a byte that is no UTF-8, stops the build. ASCII, control
// codes included, stays as it is.
//
// clang 14 crashes on a local std::string initialised from a _cp literal
// in one expression; name the view first (constexpr std::string_view).
#pragma once

#include <cstddef>
#include <string_view>

namespace textkit {
namespace cp437text {

// The source must reach the compiler as UTF-8 and stay UTF-8 in the literals.
static_assert(sizeof("ä") == 3 && "ä"[0] == '\xC3' && "ä"[1] == '\xA4',
              "string literals must be UTF-8 (-finput-charset/-fexec-charset)");

// The glyphs of codes 0-31 and 128-255 (0 a blank, 255 the no-break space);
// 32-126 are ASCII and 127 is the house. Written as text, apart from the
// numbers in cp437.cpp, and checked against them by the tests.
inline constexpr char32_t kLowGlyphs[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
inline constexpr char32_t kHighGlyphs[] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof kLowGlyphs / sizeof(char32_t) == 33 &&
              sizeof kHighGlyphs / sizeof(char32_t) == 129);

consteval char32_t Glyph(int code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return static_cast<char32_t>(code);
  if (code == 127) return U'⌂';
  return kHighGlyphs[code - 128];
}

// Not constexpr on purpose: reaching one while the compiler converts a
// literal is the build error, and its name says what is wrong.
inline void CharacterNotInCodePage437(char32_t) {}
inline void MalformedUtf8InLiteral(std::size_t) {}

// The code for a character from outside ASCII; the first code with that
// glyph, as the run-time table gives it.
consteval char CodeOf(char32_t ch) {
  for (int code = 1; code < 256; ++code) {
    if (code >= 32 && code < 127) continue;
    if (Glyph(code) == ch) return static_cast<char>(code);
  }
  CharacterNotInCodePage437(ch);
  return '?';
}

// Converts utf8[0, size) into out (room for size bytes); gives the length.
consteval std::size_t Convert(const char* utf8, std::size_t size, char* out) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < size;) {
    const auto b0 = static_cast<unsigned char>(utf8[pos]);
    if (b0 < 0x80) {
      out[n++] = static_cast<char>(b0);
      ++pos;
      continue;
    }
    const std::size_t extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    if (extra == 0 || b0 >= 0xF8 || pos + extra >= size) MalformedUtf8InLiteral(pos);
    char32_t ch = b0 & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
      const auto b = static_cast<unsigned char>(utf8[pos + i]);
      if ((b & 0xC0) != 0x80) MalformedUtf8InLiteral(pos);
      ch = (ch << 6) | (b & 0x3F);
    }
    out[n++] = CodeOf(ch);
    pos += extra + 1;
  }
  return n;
}

// The literal as a template argument, as written.
template <std::size_t N>
struct Utf8Literal {
  char utf8[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) utf8[i] = text[i];
  }
};

// Its CP437 bytes, never longer than the UTF-8, and a NUL after them.
template <std::size_t N>
struct Bytes {
  char bytes[N]{};
  std::size_t size = 0;
};

template <std::size_t N>
consteval Bytes<N> ToCp437(const Utf8Literal<N>& literal) {
  Bytes<N> out;
  out.size = Convert(literal.utf8, N - 1, out.bytes);
  return out;
}

// One object for each literal, converted where the program needs it so
// that a failure is reported there.
template <Utf8Literal L>
inline constexpr auto kBytesOf = ToCp437(L);

}  // namespace cp437text

inline namespace literals {

template <cp437text::Utf8Literal L>
consteval std::string_view operator""_cp() {
  return {cp437text::kBytesOf<L>.bytes, cp437text::kBytesOf<L>.size};
}

}  // namespace literals
}  // namespace textkit
