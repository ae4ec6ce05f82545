// The stored text form: what the builder compresses must expand, through
// the browser's own ExpandText and SplitLines, to exactly the lines written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "karvello/dbfile.hpp"
#include "kvdata/images.hpp"

namespace {
namespace db = karvello::dbfile;

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::vector<std::string> LinesOf(const std::string& expanded) {
  std::vector<std::string> out;
  for (const auto& span : db::SplitLines(expanded))
    out.push_back(expanded.substr(span.start, span.length));
  return out;
}

TEST(StoredText, TheExampleExpandsToOneLineOfSixCharacters) {
  const std::string expanded = db::ExpandText(Bytes({6, 97, 98, 99, 242, 120, 3}));
  EXPECT_EQ(expanded, Bytes({6, 'a', 'b', 'c', 'x', 'x', 'x'}));
  EXPECT_EQ(LinesOf(expanded), std::vector<std::string>{"abcxxx"});
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::string stored;  // the expected stored form; empty: only the round trip is checked
};

TEST(StoredText, CompressionCasesExpandBackThroughTheBrowsersExpansion) {
  const std::string m(1, static_cast<char>(242));
  const std::vector<Case> cases = {
      {"no run at all", {"abc", "de"}, Bytes({3, 'a', 'b', 'c', 2, 'd', 'e'})},
      {"three equal bytes are not worth a run", {"aaab"}, Bytes({4, 'a', 'a', 'a', 'b'})},
      {"run at the start of a line", {"xxxxxab"}, Bytes({7, 242, 'x', 5, 'a', 'b'})},
      {"run at the end of a line", {"abyyyy"}, Bytes({6, 'a', 'b', 242, 'y', 4})},
      {"a whole line of 255", {std::string(255, '-')}, Bytes({255, 242, '-', 255})},
      {"a count of 242 is only a count",
       {"ab" + std::string(242, ' ') + "cdefgh"},
       Bytes({250, 'a', 'b', 242, ' ', 242}) + "cdefgh"},
      // Nine lines of 32 blanks: every length byte is a blank too, so the run
      // crosses the line ends and is longer than 255.
      {"run longer than 255 across line ends", std::vector<std::string>(9, std::string(32, ' ')),
       Bytes({242, ' ', 255, 242, ' ', 42})},
      {"empty description only", {""}, Bytes({0})},
      {"mixed", {"Level 1 ........ ABCD", "", "====", "x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expanded = db::JoinLines(c.lines);
    const std::string stored = db::CompressText(expanded);
    if (!c.stored.empty()) {
      EXPECT_EQ(stored, c.stored);
    }
    EXPECT_LE(stored.size(), expanded.size());
    EXPECT_EQ(db::ExpandText(stored), expanded);
    EXPECT_EQ(LinesOf(db::ExpandText(stored)), c.lines);
  }
}

TEST(StoredText, AFinalEmptyLineIsNeverStoredBecauseTheBrowserWouldDropIt) {
  // "desc", "a", "" joins to ... 1 'a' 0: a last length byte starts no line.
  EXPECT_EQ(LinesOf(db::JoinLines({"desc", "a", ""})), (std::vector<std::string>{"desc", "a"}));

  kvdata::CheatDatabaseSources src = kvdata::MinimalCheatSources();
  src.cheats.push_back({"A.TXT", "A", "", {1}, false, "desc", {"a", "", "b", "", ""}});
  const auto back = kvdata::ReadCheatDatabase(kvdata::BuildCheatDatabase(src));
  ASSERT_EQ(back.cheats.size(), 1u);
  EXPECT_EQ(back.cheats[0].lines, (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
