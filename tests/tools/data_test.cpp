// The shipped data under data/: both editions and the resource file build,
// hold what the programs need, survive a dump, and every glyph the fonts
// redefine has a terminal substitute of the same shape.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "karvello/dbfile.hpp"
#include "kvdata/images.hpp"
#include "kvdata/sources.hpp"
#include "textkit/font8.hpp"
#include "tools_support.hpp"

namespace {
namespace db = karvello::dbfile;
namespace fs = std::filesystem;

const std::string kData = std::string(KV_SOURCE_DIR) + "/data";

kvdata::CheatDatabaseSources Edition(const std::string& name) {
  return kvdata::ReadCheatSourceTree(kData + "/karvello/" + name, kData + "/fonts/karvello.font");
}

TEST(ShippedData, BothEditionsHoldEnoughGamesOfEveryType) {
  struct Want {
    const char* dir;
    db::Edition edition;
    std::size_t games;
  };
  for (const Want& w :
       {Want{"pc", db::Edition::kComputer, 150}, Want{"konsole", db::Edition::kConsole, 40}}) {
    SCOPED_TRACE(w.dir);
    const auto src = Edition(w.dir);
    EXPECT_EQ(src.edition, w.edition);
    EXPECT_FALSE(src.info.empty());
    EXPECT_FALSE(src.credits.empty());
    EXPECT_GE(src.cheats.size(), w.games);
    std::set<int> types;
    for (const auto& c : src.cheats) types.insert(c.types.begin(), c.types.end());
    const auto& names = db::ComputerNames(w.edition);
    for (int t = 1; t <= 13; ++t)
      EXPECT_EQ(types.count(t) == 1, !names[static_cast<std::size_t>(t)].empty()) << "type " << t;
    const auto bytes = kvdata::BuildCheatDatabase(src);
    EXPECT_EQ(db::EditionOf(db::DecodeHeader(bytes.data()).magic), w.edition);
  }
}

TEST(ShippedData, SurvivesDumpAndRebuild) {
  for (const char* dir : {"pc", "konsole"}) {
    SCOPED_TRACE(dir);
    kvtest::ScratchDir t;
    const auto bytes = kvdata::BuildCheatDatabase(Edition(dir));
    kvdata::WriteCheatSourceTree(kvdata::ReadCheatDatabase(bytes), t.Path());
    // The display sources come back byte for byte; cheat files may list their
    // types in another order, so the rebuilt file is compared instead.
    for (const char* f : {"edition.txt", "title.txt", "closing.txt", "help1.txt", "help2.txt",
                          "help3.txt", "credits.sh"})
      EXPECT_EQ(kvtest::ReadText(t / f), kvtest::ReadText(kData + "/karvello/" + dir + "/" + f))
          << f;
    EXPECT_EQ(kvtest::ReadText(t / "karvello.font"),
              kvtest::ReadText(kData + "/fonts/karvello.font"));
    EXPECT_EQ(kvdata::BuildCheatDatabase(kvdata::ReadCheatSourceTree(t.Path())), bytes);
  }
}

// The 8 x 8 shape that a substitute shows in a cell, for the block elements
// (and the blank) that the tables use; swapped means foreground and
// background change places.
std::map<char32_t, std::array<std::uint8_t, 8>> BlockShapes() {
  std::map<char32_t, std::array<std::uint8_t, 8>> m;
  m[U' '] = {};
  for (int k = 1; k <= 8; ++k) {  // lower k eighths
    std::array<std::uint8_t, 8> g{};
    for (int r = 8 - k; r < 8; ++r) g[static_cast<std::size_t>(r)] = 0xFF;
    m[static_cast<char32_t>(0x2580 + k)] = g;
  }
  for (int k = 1; k <= 7; ++k) {  // left k eighths: U+258F is one, U+2589 seven
    std::array<std::uint8_t, 8> g{};
    g.fill(static_cast<std::uint8_t>(0xFF00 >> k));
    m[static_cast<char32_t>(0x2590 - k)] = g;
  }
  m[U'\u2580'] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  m[U'\u2594'] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
  m[U'\u2590'].fill(0x0F);
  m[U'\u2595'].fill(0x01);
  return m;
}

int Distance(const std::array<std::uint8_t, 8>& a, const std::uint8_t* b, bool swap) {
  int d = 0;
  for (std::size_t r = 0; r < 8; ++r)
    d += static_cast<int>(
        std::bitset<8>(static_cast<std::uint8_t>(a[r] ^ b[r] ^ (swap ? 0xFF : 0))).count());
  return d;
}

struct Substitute {
  char32_t glyph;
  bool swap;
};

std::map<int, Substitute> ReadTable(const std::string& path) {
  std::map<int, Substitute> table;
  std::istringstream in(kvtest::ReadText(path));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    int code = 0;
    std::string glyph, swap;
    l >> code >> glyph >> swap;
    table[code] = {static_cast<char32_t>(std::stoul(glyph.substr(2), nullptr, 16)), swap == "x"};
  }
  return table;
}

TEST(ShippedData, EveryRedefinedGlyphHasASubstituteOfTheSameShape) {
  const auto shapes = BlockShapes();
  for (const char* program : {"karvello", "vantrel"}) {
    SCOPED_TRACE(program);
    const std::string fontPath = kData + "/fonts/" + program + ".font";
    const auto font = kvdata::ParseFont(kvtest::ReadText(fontPath), fontPath);
    const auto table = ReadTable(kData + "/fonts/" + program + "-substitutes.txt");
    std::set<int> redefined, listed;
    for (int c = 0; c < 255; ++c)
      if (!std::equal(font.begin() + c * 8, font.begin() + c * 8 + 8,
                      textkit::RomFont8().begin() + c * 8))
        redefined.insert(c);
    for (const auto& [code, sub] : table) listed.insert(code);
    EXPECT_EQ(redefined, listed) << "font and substitutes list other codes";

    for (const auto& [code, sub] : table) {
      const std::uint8_t* glyph = font.data() + code * 8;
      const auto it = shapes.find(sub.glyph);
      if (it == shapes.end()) continue;  // a symbol such as ▲ or ©, not a block piece
      const int chosen = Distance(it->second, glyph, sub.swap);
      for (const auto& [other, shape] : shapes)
        for (const bool swap : {false, true})
          EXPECT_LE(chosen, Distance(shape, glyph, swap))
              << "code " << code << ": U+" << std::hex << static_cast<unsigned>(other)
              << (swap ? " swapped" : "") << " fits its glyph better";
    }
  }
}

}  // namespace
