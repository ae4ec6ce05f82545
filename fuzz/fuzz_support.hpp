// What every fuzz target shares: a private scratch directory on a memory file
// system, writing an input to a file there, and the checks that a target
// stops on when something that must hold does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textkit/console.hpp"

namespace kvfuzz {

// A private directory (mode 0700) made once per process under /dev/shm, or
// the system's temporary directory where there is none; removed at exit.
// Its path does not end in "/".
const std::string& Scratch();

// Replaces the file's contents with the bytes.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);
void WriteFile(const std::string& path, std::string_view bytes);

// Reports the broken rule and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Broken(const char* rule, const std::string& detail);

// True when UTF-8 text holds no control character but line feeds: nothing
// that a terminal would take as a command.
bool PlainText(std::string_view utf8);

// True when every cell of the shown page appears on a terminal as a
// printable glyph, under the full and the reduced substitutes alike.
bool PrintableScreen(const textkit::ScreenModel& m);

}  // namespace kvfuzz

// Stops the run when cond is false; detail says what was seen.
#define KV_REQUIRE(cond, detail)                               \
  do {                                                         \
    if (!(cond)) ::kvfuzz::Broken(#cond, std::string(detail)); \
  } while (0)
