#include "core/picture_colors.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ty {
namespace {

// Counted as rows come, in pieces of any length, the colours and their pixels are those of a plain
// count, ordered most frequent first and equal counts by colour: runs that cross the pieces, tens of
// thousands of colours (the table grows many times over), and every bit pattern a pixel can hold.
TEST(ColorCounter, CountsPiecesAsAPlainCountDoes) {
  std::vector<uint32_t> pixels;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    const uint32_t run = 1 + (x >> 28);
    const uint32_t value = (x >> 8) % 50000 == 0 ? 0xFFFFFFFF : (x >> 4) % 40000 * 419;
    pixels.insert(pixels.end(), run, value);
  }
  pixels.insert(pixels.end(), {0, 0x00FFFFFF, 0xFF000000, 0xFFFFFFFF});
  std::map<uint32_t, uint64_t> plain;
  for (const uint32_t pixel : pixels) ++plain[pixel];

  for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, pixels.size()}) {
    SCOPED_TRACE(piece);
    ColorCounter counter;
    for (size_t at = 0; at < pixels.size(); at += piece)
      counter.Add(pixels.data() + at, std::min(piece, pixels.size() - at));
    const std::vector<ColorUse> uses = counter.Uses();
    ASSERT_EQ(uses.size(), plain.size());
    for (size_t i = 0; i < uses.size(); ++i) {
      EXPECT_EQ(uses[i].pixels, plain[uses[i].color]) << std::hex << uses[i].color;
      if (i > 0) {
        EXPECT_TRUE(uses[i - 1].pixels > uses[i].pixels ||
                    (uses[i - 1].pixels == uses[i].pixels && uses[i - 1].color < uses[i].color));
      }
    }
  }
}

}  // namespace
}  // namespace ty
