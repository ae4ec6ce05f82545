// Database access: opening and checking the cheat database, the 100-record
// cache around the visible list, the field accessors and the loading of one
// cheat text into lines. Every read is checked against the file's size; a
// block outside the file is failure 62 (read past end of file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "karvello/state.hpp"

namespace karvello {

// Opens DatPath, reads the magic (edition, type names; prints "Konsole: " for
// the console edition) and the header positions.
void OpenDatabase(Browser& b);

// Prints DatabaseInfo, checks the data version (a wrong one ends on the error
// screen), reads the record count, checks that every block the screens read
// lies inside the file (the credits program is checked when it is run), and
// resets the list state.
void CheckHeader(Browser& b);

// len bytes from 1-based position pos; Fail(textkit::FailCode::kInputPastEnd) when any lies outside
// the file.
std::string ReadBlock(const Browser& b, std::int64_t pos, std::int64_t len);

// Reads record k (0..RecordCount) from the file.
dbfile::Record ReadRecord(const Browser& b, int k);

// Refills the cache from cacheFirst; slots past the end of the index stay empty.
void FillCache(Browser& b);
// Moves the cache window when the list's first row leaves it.
void ShiftCacheWindow(Browser& b, int top);

// Makes currentRecord the record at list position p (a blank record when p
// lies outside the index).
void FetchRecord(Browser& b, int p);

std::string GameName(Browser& b, int p);        // 50 characters
std::string CheatAuthor(Browser& b, int p);     // 50 characters, or the file name
std::string SourceFileName(Browser& b, int p);  // 12 characters
std::int32_t TextPos(Browser& b, int p);
std::int32_t TextLen(Browser& b, int p);
std::uint16_t GameFlags(Browser& b, int p);

// Loads and splits the cheat text of list position p, unless it is loaded.
// A text that lies partly outside the text area shows what can be read.
void LoadCheatText(Browser& b, int p);

// Line n (1-based) of the loaded cheat text.
std::string_view CheatLine(const Browser& b, int n);

}  // namespace karvello
