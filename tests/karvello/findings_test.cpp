// What the fuzz targets found in the browser's readers: each finding reduced
// to a small input, with what must happen instead.
#include <gtest/gtest.h>

#include "karvello/filter.hpp"
#include "karvello_support.hpp"
#include "textkit/cp437text.hpp"

namespace {

using namespace textkit::literals;

TEST(FuzzFindings, SearchTextsAgainstSortedNames) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    const char* typed;
    int expected;
  };
  const Case cases[] = {
      // The first entry was compared over the typed length, blanks before the
      // text included, and the search after it never looks at entry 1.
      {"blanks before a text that only the first game begins with",
       {"Dark", "Elite", "Frontier", "Gods"},
       "  d",
       1},
      {"blanks before a text of the second game", {"Alpha", "Dark", "Elite"}, " d", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kvtest::FindGameAmong(c.names, c.typed), c.expected);
  }
}

// A filter word with a 0 in it matched the 0 that ends each line in the
// searched text, so a word ran from one line into the next.
TEST(FuzzFindings, FilterWordsHoldNoControlCodes) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {std::string(" ü\0"_cp),
       {std::string("Ü"_cp)}},  // Ü for either case: it has a second spelling
      {std::string("ab\0cd", 5), {"AB", "CD"}},
      {"zu\x01\x1f"
       "ende",
       {"ZU", "ENDE"}},
      {std::string("  ärger  Fuß "_cp), {std::string("ÄRGER"_cp), std::string("FUß"_cp)}},
  };
  for (const Case& c : cases) EXPECT_EQ(karvello::FilterWords(c.text), c.words) << c.text;
}

}  // namespace

namespace {

// When its keys are used up the headless device answers Escape to every
// read; the database target allows 4096 of them. A pass that read 4096 keys
// ahead used them all up before the browser could end. A pass reads at
// most textkit::kKeysAheadPerPass keys beyond the one it handles.
TEST(FuzzFindings, TheBrowserEndsSoonAfterItsKeys) {
  static_assert(textkit::kKeysAheadPerPass < 4096 / 2);
  const auto run = kvtest::RunOn(kvtest::SixGames(), [](textkit::HeadlessDevice& d) {
    d.escapesAfterScript = 4096;
    d.Type("a");
  });
  EXPECT_EQ(run->exitCode, 0);
}

}  // namespace
