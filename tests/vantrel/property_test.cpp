// Random key sequences on random files: the file afterwards holds exactly
// the edits that a simple model of the keys makes, and keeps its length.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fixture.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;

// The editor as the user sees it: a cursor on a byte and a digit, an entry
// mode, and the bytes. Nothing about buffers or windows.
struct Model {
  std::vector<std::uint8_t> bytes;
  std::int64_t cursor = 0;
  bool lowDigit = false;
  bool characters = false;

  void Apply(const Key& key) {
    const std::int64_t last = static_cast<std::int64_t>(bytes.size()) - 1;
    Key k = key;
    if (textkit::IsCharKey(k)) {
      const std::uint8_t c = textkit::KeyChar(k);
      int value = -1;
      if (!characters) {
        if (c >= '0' && c <= '9') value = c - '0';
        if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value >= 0) {
          const std::uint8_t old = Byte();
          SetByte(static_cast<std::uint8_t>(lowDigit ? (old & 0xF0) | value
                                                     : (old & 0x0F) | (value << 4)));
          k = keys::kRight;
        }
      } else if (c >= 32) {
        SetByte(c);
        k = keys::kRight;
      }
    }
    if (k == keys::kUp) cursor -= 16;
    if (k == keys::kDown) cursor += 16;
    if (k == keys::kHome) cursor = 0;
    if (k == keys::kEnd) cursor = last;
    if (k == keys::kPgUp) cursor -= 432;
    if (k == keys::kPgDn) cursor += 432;
    if (k == keys::kLeft) {
      if (characters) {
        --cursor;
      } else if (!lowDigit) {
        lowDigit = true;
        --cursor;
      } else {
        lowDigit = false;
      }
    }
    if (k == keys::kRight) {
      if (characters) {
        ++cursor;
      } else if (lowDigit) {
        lowDigit = false;
        ++cursor;
      } else {
        lowDigit = true;
      }
    }
    if (k == keys::kTab) characters = !characters;
    cursor = std::max<std::int64_t>(std::min(cursor, last), 0);
  }
  // An empty file has one phantom byte under the cursor that is never stored.
  std::uint8_t phantom = 0;
  std::uint8_t Byte() const {
    return bytes.empty() ? phantom : bytes[static_cast<std::size_t>(cursor)];
  }
  void SetByte(std::uint8_t v) {
    if (bytes.empty())
      phantom = v;
    else
      bytes[static_cast<std::size_t>(cursor)] = v;
  }
};

Key RandomKey(std::mt19937& rng, bool bigJumps) {
  static const std::vector<Key> moves = {keys::kUp,    keys::kDown, keys::kLeft,
                                         keys::kRight, keys::kHome, keys::kEnd,
                                         keys::kPgUp,  keys::kPgDn, keys::kTab};
  const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
  if (kind < 45) {
    std::uniform_int_distribution<std::size_t> pick(0, moves.size() - 1);
    Key k = moves[pick(rng)];
    // Large files need many page moves to reach the buffer's edges.
    if (bigJumps && kind < 20) k = kind % 2 ? keys::kPgDn : keys::kPgUp;
    return k;
  }
  if (kind < 80)
    return textkit::keys::Char(
        "0123456789abcdefABCDEF"[std::uniform_int_distribution<int>(0, 21)(rng)]);
  int c = std::uniform_int_distribution<int>(1, 255)(rng);
  if (c == 27) c = 'x';  // Escape would end the run
  return textkit::keys::Char(static_cast<char>(c));
}

TEST(Property, RandomKeysLeaveTheFileAsTheModelSays) {
  const std::size_t sizes[] = {0,   1,     15,    16,    17,    431,   432,
                               433, 16383, 16384, 16385, 32768, 50000, 100003};
  std::mt19937 rng(20240615);
  int runs = 0;
  for (const std::size_t size : sizes) {
    for (int round = 0; round < 3; ++round) {
      kvtest::ScratchDir dir;
      const std::string path = dir / "f.bin";
      const auto original = vtest::Pattern(
          size, static_cast<std::uint32_t>(size * 7) + static_cast<std::uint32_t>(round));
      kvtest::WriteBytes(path, original);
      vtest::Session s({path});
      Model model;
      model.bytes = original;
      const bool big = size > 20000;
      const int count = big ? 600 : 250;
      std::vector<std::int64_t> cursors;
      for (int i = 0; i < count; ++i) {
        // Now and then several keys arrive in one pass: the first counts, and
        // of the others those that type a byte, in order.
        const int burst = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 3 : 1;
        std::vector<Key> keys;
        for (int b = 0; b < burst; ++b) keys.push_back(RandomKey(rng, big));
        s.Dev().Burst(keys);
        model.Apply(keys.front());
        for (std::size_t b = 1; b < keys.size(); ++b)
          if (textkit::IsCharKey(keys[b]) && textkit::KeyChar(keys[b]) >= 32) model.Apply(keys[b]);
        if (i % 50 == 49) {
          s.Dev().Snap();
          cursors.push_back(model.cursor);
        }
      }
      ASSERT_EQ(s.Run(), 0);
      const auto after = kvtest::ReadBytes(path);
      ASSERT_EQ(after.size(), size);
      ASSERT_EQ(after, model.bytes) << "size " << size << " round " << round;
      // The cursor shown on the way agrees with the model too.
      ASSERT_EQ(s.Dev().snapshots.size(), cursors.size());
      for (std::size_t i = 0; i < cursors.size(); ++i) {
        const std::string& status = s.Dev().snapshots[i].text.at(42);
        const auto seg = std::stoll(status.substr(status.find("Segment:") + 8));
        const auto pos = std::stoll(status.substr(status.find("Position:") + 9));
        ASSERT_EQ(seg * 65536 + pos, cursors[i]) << "size " << size << " snap " << i;
      }
      ++runs;
    }
  }
  EXPECT_EQ(runs, 42);
}

}  // namespace
