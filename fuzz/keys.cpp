// Fuzz target: the terminal key decoder. The same input is read three ways:
// as raw bytes from a terminal before the full screen; as a run of answers of
// ncurses (characters, key codes, and "the wait ran out", which is how the
// decoder learns that an Escape stood alone; Escape then F11, F12 or q is an
// Alt key); and as a list of tokens (known key sequences, characters) whose
// bytes must decode back to their keys. The answers are also read as the
// inside of a bracketed paste, and the input as the rest of a mouse report,
// both ways.
#include <algorithm>
#include <vector>

#include "fuzz_support.hpp"
#include "textkit/cp437.hpp"
#include "textkit/keydecode.hpp"
#include "textkit/mouse.hpp"

namespace {

namespace k = textkit::keys;
using textkit::Key;
using textkit::TermInput;

// Every PC key the decoder may give: one character, 0 and a known scan code,
// or a mouse key.
bool ValidKey(const Key& key) {
  static const std::vector<Key> extended = [] {
    std::vector<Key> s;
    for (int k = 0; k < textkit::kTermKeyCount; ++k)
      if (const Key& pc = textkit::PcKeyOf(static_cast<textkit::TermKey>(k)); !pc.empty())
        s.push_back(pc);
    s.push_back(k::kAltF11);
    s.push_back(k::kAltF12);
    // Alt with any letter is a key of its own (Escape then the letter).
    for (char letter = 'a'; letter <= 'z'; ++letter) s.push_back(k::Alt(letter));
    return s;
  }();
  return textkit::IsCharKey(key) ||
         std::find(extended.begin(), extended.end(), key) != extended.end() ||
         textkit::IsMouseKey(key);
}

std::string Show(const Key& key) {
  std::string out;
  for (const char c : key.Bytes()) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out;
}

void RawBytes(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    const Key key = textkit::DecodeBytes(text, pos);
    KV_REQUIRE(pos > before && pos <= text.size(), "no progress at " + std::to_string(before));
    KV_REQUIRE(key.empty() || ValidKey(key), Show(key));
  }
}

// One answer of ncurses per token: kind, then a character or a key code.
std::vector<TermInput> Answers(std::string_view text) {
  std::vector<TermInput> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i++]);
    const auto next = [&] { return i < text.size() ? static_cast<unsigned char>(text[i++]) : 0u; };
    TermInput in;
    switch (b % 4) {
      case 0:
        break;  // the wait ran out
      case 1:
        in = {TermInput::Kind::kChar, next()};
        break;
      case 2:  // a character anywhere in Unicode's first planes
        in = {TermInput::Kind::kChar, next() | next() << 8 | (next() & 0x1F) << 16};
        break;
      default:  // ncurses' KEY_MIN (256) and the 255 codes after it hold the codes of
                // every key but the paste's brackets and the mouse's lead-ins (see below)
        in = {TermInput::Kind::kKeyCode, 256u + next()};
        break;
    }
    out.push_back(in);
  }
  return out;
}

textkit::KeyDecoder Standard() {
  textkit::KeyDecoder d;
  d.codes = textkit::StandardKeyCodes(textkit::CursesKeyCode);
  return d;
}

void CursesAnswers(std::string_view text) {
  // Escapes and the end of a wait are answered above; a decoder given only
  // the other answers never has an Escape waiting, so one serves every input.
  static textkit::KeyDecoder fresh = Standard();
  textkit::KeyDecoder d = Standard();
  const Key& f11 = k::kF11;
  const Key& f12 = k::kF12;
  std::vector<TermInput> answers = Answers(text);
  answers.push_back(TermInput{});  // at the end the wait runs out
  for (const TermInput& in : answers) {
    const bool pending = d.escapePending;
    const std::vector<Key> out = textkit::DecodeInput(d, in);
    KV_REQUIRE(out.size() <= 2, std::to_string(out.size()) + " keys from one answer");
    for (const Key& key : out) KV_REQUIRE(ValidKey(key), Show(key));
    if (in.kind == TermInput::Kind::kNone) {
      KV_REQUIRE(!d.escapePending, "an Escape still waits after the wait ran out");
      KV_REQUIRE(out == (pending ? std::vector<Key>{k::kEscape} : std::vector<Key>{}),
                 "the wait ran out");
      continue;
    }
    if (in.kind == TermInput::Kind::kChar && in.value == 27) {
      KV_REQUIRE(d.escapePending, "an Escape does not wait");
      KV_REQUIRE(out == (pending ? std::vector<Key>{k::kEscape} : std::vector<Key>{}),
                 "a second Escape releases the first");
      continue;
    }
    // Any other answer: the key it stands for on its own, after the released
    // Escape; an Escape before F11, F12 or a letter makes Alt+F11, Alt+F12 or
    // Alt with that letter instead.
    const std::vector<Key> alone = textkit::DecodeInput(fresh, in);
    KV_REQUIRE(!d.escapePending, "an Escape waits after another answer");
    std::vector<Key> want = alone;
    if (pending) {
      if (alone == std::vector<Key>{f11})
        want = {k::kAltF11};
      else if (alone == std::vector<Key>{f12})
        want = {k::kAltF12};
      else if (alone.size() == 1 && textkit::IsCharKey(alone[0]) &&
               !k::Alt(static_cast<char>(textkit::KeyChar(alone[0]))).empty())
        want = {k::Alt(static_cast<char>(textkit::KeyChar(alone[0])))};
      else
        want.insert(want.begin(), k::kEscape);
    }
    KV_REQUIRE(out == want, "answer " + std::to_string(in.value));
  }
}

// The same answers inside a bracketed paste: only text comes out, one
// character a key, never a control character that would act as a key.
void PastedAnswers(std::string_view text) {
  for (const TermInput& in : Answers(text)) {
    const Key key = textkit::PastedKey(in);
    if (key.empty()) continue;
    KV_REQUIRE(textkit::IsCharKey(key), Show(key));
    const std::uint8_t c = textkit::KeyChar(key);
    KV_REQUIRE(c >= 32 && c != 127, "control character pasted: " + Show(key));
  }
}

// A mouse report's lead-in and the input behind it, read as raw bytes and as
// ncurses' answers (the lead-in's code, then each byte a character): valid
// keys only, the decoder ready for the next key once the wait runs out, and
// a report right behind the lead-in that the raw reading completes gives the
// same key both ways. (Later lead-ins among the bytes are no lead-ins to the
// answers: ncurses would have given their code, the test gives characters.)
void MouseReports(std::string_view text) {
  const textkit::KeyDecoder standard = Standard();
  for (const textkit::KeySequence& lead : textkit::MouseSequences()) {
    const std::string bytes = std::string(lead.bytes) + std::string(text.substr(0, 32));
    std::size_t pos = 0;
    const Key first = textkit::DecodeBytes(bytes, pos);  // the report behind the lead-in
    std::vector<Key> raw = {first};
    while (pos < bytes.size()) raw.push_back(textkit::DecodeBytes(bytes, pos));
    textkit::KeyDecoder d = standard;
    std::vector<Key> answered = textkit::DecodeInput(
        d,
        {TermInput::Kind::kKeyCode, static_cast<std::uint32_t>(textkit::CursesKeyCode(lead.key))});
    KV_REQUIRE(answered.empty(), "a lead-in makes a key");
    for (std::size_t i = lead.bytes.size(); i < bytes.size(); ++i) {
      const TermInput in{TermInput::Kind::kChar, static_cast<unsigned char>(bytes[i])};
      for (Key& key : textkit::DecodeInput(d, in)) answered.push_back(std::move(key));
    }
    for (Key& key : textkit::DecodeInput(d, TermInput{})) answered.push_back(std::move(key));
    KV_REQUIRE(d.mouseForm == textkit::KeyDecoder::MouseForm::kNone && !d.escapePending,
               "the decoder still waits after the wait ran out");
    for (const Key& key : raw) KV_REQUIRE(key.empty() || ValidKey(key), Show(key));
    for (const Key& key : answered) KV_REQUIRE(ValidKey(key), Show(key));
    if (textkit::IsMouseKey(first))
      KV_REQUIRE(!answered.empty() && answered.front() == first,
                 "the report reads differently as answers: " + Show(first));
  }
}

// Tokens: printable ASCII and control characters but Escape stand for
// themselves; 128 and up pick a known sequence, or past them a CP437 code
// typed as its UTF-8 glyph.
void Tokens(std::string_view text) {
  const auto sequences = textkit::KnownKeySequences();
  std::string bytes;
  std::vector<Key> want;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 27) continue;
    if (b < 128) {
      bytes.push_back(ch);
      want.push_back(b == 127 || b == 8 ? k::kBackspace : k::Char(ch));
    } else if (b - 128u < sequences.size()) {
      const textkit::KeySequence& s = sequences[b - 128u];
      bytes += s.bytes;
      want.push_back(textkit::PcKeyOf(s.key));
    } else {
      textkit::AppendUtf8(bytes, textkit::Cp437ToUnicode(b));
      want.push_back(k::Char(ch));
    }
  }
  std::vector<Key> got;
  for (std::size_t pos = 0; pos < bytes.size();) got.push_back(textkit::DecodeBytes(bytes, pos));
  KV_REQUIRE(got == want, "tokens decode to " + std::to_string(got.size()) + " keys, " +
                              std::to_string(want.size()) + " expected");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RawBytes(text);
  CursesAnswers(text);
  PastedAnswers(text);
  MouseReports(text);
  Tokens(text);
  return 0;
}
