/*
 * Checks how a picture is shrunk: WorkingSize derives the target size from the compression
 * settings, and Reduce maps each source column and row to the destination column and row holding
 * its centre. Reduce then ANDs every source pixel of such a block into one destination pixel. Most
 * tests build pictures of Tagged pixels, whose cleared bits record which source columns and rows
 * were combined, and read those groups back with ColumnGroups and RowGroups. The last test checks
 * Reduce against a direct per-pixel evaluation of the centre rule on random pictures.
 */
#include "core/reduce.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/image.h"

namespace ty {
namespace {

// Fills every pixel from colorAt; the capture-free lambdas of later tests convert to this function
// pointer. The pixels are sized before Row(y) is written, so all width * height entries exist.
Image MakeImage(int32_t width, int32_t height, uint32_t (*colorAt)(int32_t x, int32_t y)) {
  Image img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) img.Row(y)[x] = colorAt(x, y);
  return img;
}

// Pixel (x, y) has every bit set except bit x (x < 16) and bit 16 + y (y < 8), so the AND of a
// group of pixels shows, by its cleared bits, exactly which columns and rows went into it.
uint32_t Tagged(int32_t x, int32_t y) { return 0xFFFFFFu & ~(1u << x) & ~(1u << (16 + y)); }

// Source columns that reached each destination column of row 0, read from the cleared bits.
std::vector<std::vector<int32_t>> ColumnGroups(const Image& reduced) {
  // Only bits 0 to 15 are read, so only sources up to 16 columns wide can be decoded; a
  // destination column with an empty group received no source column.
  std::vector<std::vector<int32_t>> groups;
  for (int32_t i = 0; i < reduced.width; ++i) {
    std::vector<int32_t> group;
    for (int32_t t = 0; t < 16; ++t)
      if ((reduced.At(i, 0) & (1u << t)) == 0) group.push_back(t);
    groups.push_back(group);
  }
  return groups;
}

// Reads column 0 only, from bits 16 to 23, so only sources of at most 8 rows can be decoded.
std::vector<std::vector<int32_t>> RowGroups(const Image& reduced) {
  std::vector<std::vector<int32_t>> groups;
  for (int32_t j = 0; j < reduced.height; ++j) {
    std::vector<int32_t> group;
    for (int32_t t = 0; t < 8; ++t)
      if ((reduced.At(0, j) & (1u << (16 + t))) == 0) group.push_back(t);
    groups.push_back(group);
  }
  return groups;
}

using Groups = std::vector<std::vector<int32_t>>;

// The cases show index 0 as x2 and index 1 as x4, with sizes truncated: 5 columns at x2 give 2. A
// direction that is switched off keeps its size whatever its index. A factor larger than the size
// gives 0, as 15 columns giving 0 shows.
TEST(ReduceTest, WorkingSize) {
  struct Case {
    const char* name;
    Compression compression;
    int32_t width, height;
    int32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"compression off", {false, false, 0, false, 0}, 5, 4, 5, 4},
      {"directions ignored without shrinking", {false, true, 0, true, 0}, 5, 4, 5, 4},
      {"horizontal x2 truncates", {true, true, 0, false, 0}, 5, 4, 2, 4},
      {"x4 across, x2 down", {true, true, 1, true, 0}, 8, 8, 2, 4},
      {"vertical only keeps the width", {true, false, 3, true, 2}, 9, 13, 9, 2},
      {"factor index kept while its direction is off", {true, false, 7, true, 0}, 30, 30, 30, 15},
      {"narrower than its factor", {true, true, 7, false, 0}, 15, 3, 0, 3},
      {"lower than its factor", {true, false, 0, true, 0}, 3, 1, 3, 0},
      {"index outside the list reads as x2", {true, true, 42, true, -3}, 10, 10, 5, 5},
      {"misconfigured leaves the size", {true, false, 0, false, 0}, 7, 6, 7, 6},
  };
  for (const Case& c : cases) {
    const PictureSize size = WorkingSize(c.compression, c.width, c.height);
    EXPECT_EQ(size.width, c.expectedWidth) << c.name;
    EXPECT_EQ(size.height, c.expectedHeight) << c.name;
  }
}

// The centre of source column x lies at (2x + 1) * width / (2 * sourceWidth) in destination units,
// and a centre on a border goes to the lower column. For 3 -> 2, column 1 sits at 3 * 2 / 6 = 1,
// the border, so it joins column 0.
TEST(ReduceTest, EachSourceColumnGoesWhereItsCentreLies) {
  struct Case {
    int32_t sourceWidth, width;
    Groups expected;
  };
  const Case cases[] = {
      {4, 2, {{0, 1}, {2, 3}}},
      {16, 2, {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}},
      {12, 2, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}},
      {5, 2, {{0, 1, 2}, {3, 4}}},
      {3, 2, {{0, 1}, {2}}},  // the middle centre lies exactly on the border: it goes left
      {7, 3, {{0, 1}, {2, 3, 4}, {5, 6}}},
      {9, 4, {{0, 1}, {2, 3, 4}, {5, 6}, {7, 8}}},  // column 4's centre lies on the border of 1 and 2
      {6, 1, {{0, 1, 2, 3, 4, 5}}},
      {3, 3, {{0}, {1}, {2}}},
  };
  for (const Case& c : cases) {
    const Image source = MakeImage(c.sourceWidth, 1, Tagged);
    const Image reduced = Reduce(source, c.width, 1);
    ASSERT_EQ(reduced.width, c.width);
    ASSERT_EQ(reduced.height, 1);
    EXPECT_EQ(ColumnGroups(reduced), c.expected) << c.sourceWidth << " -> " << c.width;
    // A one-row source must keep its single row unmixed.
    EXPECT_EQ(RowGroups(reduced), Groups{{0}}) << c.sourceWidth << " -> " << c.width;
  }
}

TEST(ReduceTest, RowsFollowTheSameRule) {
  struct Case {
    int32_t sourceHeight, height;
    Groups expected;
  };
  const Case cases[] = {
      {8, 4, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {5, 2, {{0, 1, 2}, {3, 4}}},
      {3, 2, {{0, 1}, {2}}},
      {7, 3, {{0, 1}, {2, 3, 4}, {5, 6}}},
  };
  for (const Case& c : cases) {
    const Image reduced = Reduce(MakeImage(3, c.sourceHeight, Tagged), 3, c.height);
    ASSERT_EQ(reduced.height, c.height);
    EXPECT_EQ(RowGroups(reduced), c.expected) << c.sourceHeight << " -> " << c.height;
    // The width stays at 3, so each column must remain on its own.
    EXPECT_EQ(ColumnGroups(reduced), (Groups{{0}, {1}, {2}})) << c.sourceHeight << " -> " << c.height;
  }
}

TEST(ReduceTest, BothDirectionsCombineWholeBlocks) {
  // 5 x 7 to 2 x 3: columns {0,1,2}{3,4}, rows {0,1}{2,3,4}{5,6}; every pixel must be the AND of
  // exactly its block.
  const Image reduced = Reduce(MakeImage(5, 7, Tagged), 2, 3);
  ASSERT_EQ(reduced.width, 2);
  ASSERT_EQ(reduced.height, 3);
  const Groups cols = {{0, 1, 2}, {3, 4}};
  const Groups rows = {{0, 1}, {2, 3, 4}, {5, 6}};
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 2; ++i) {
      // 0xFFFFFF is the identity of the AND over the 24 colour bits that Tagged pixels use.
      uint32_t expected = 0xFFFFFF;
      for (int32_t y : rows[static_cast<size_t>(j)])
        for (int32_t x : cols[static_cast<size_t>(i)]) expected &= Tagged(x, y);
      EXPECT_EQ(reduced.At(i, j), expected) << i << "," << j;
    }
  }
}

TEST(ReduceTest, UniformBlocksKeepTheirColoursExactly) {
  // 8 x 8 made of 4 x 2 blocks, reduced x4 across and x2 down.
  static const uint32_t kBlocks[4][2] = {
      {Rgb(255, 0, 0), Rgb(0, 255, 0)},
      {Rgb(0, 0, 255), Rgb(12, 34, 56)},
      {Rgb(255, 255, 255), Rgb(0, 0, 0)},
      {Rgb(200, 100, 50), Rgb(1, 2, 3)},
  };
  // Blocks are indexed by y / 2 and x / 4, matching the x4 across, x2 down reduction. Each
  // destination pixel therefore ANDs eight equal values and keeps that value.
  const Image source = MakeImage(8, 8, [](int32_t x, int32_t y) { return kBlocks[y / 2][x / 4]; });
  const Image reduced = Reduce(source, 2, 4);
  ASSERT_EQ(reduced.width, 2);
  ASSERT_EQ(reduced.height, 4);
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(reduced.At(i, j), kBlocks[j][i]) << i << "," << j;
}

TEST(ReduceTest, MixedColoursAreAndCombined) {
  // x2 both ways over 2 x 2 groups of different colours.
  const Image source = MakeImage(4, 2, [](int32_t x, int32_t y) {
    static const uint32_t kColors[2][4] = {{0xFF00FF, 0x0FF0F0, 0xFFFFFF, 0xFFFFFF},
                                           {0xF0F0F0, 0xFFFFFF, 0x808080, 0x7F7F7F}};
    return kColors[y][x];
  });
  const Image reduced = Reduce(source, 2, 1);
  ASSERT_EQ(reduced.pixels.size(), 2u);
  // The white pixel at (1, 1) of the first block drops out of the AND.
  EXPECT_EQ(reduced.At(0, 0), 0xFF00FFu & 0x0FF0F0u & 0xF0F0F0u);
  // 0x808080 & 0x7F7F7F is 0, so two greys combine into black.
  EXPECT_EQ(reduced.At(1, 0), 0x808080u & 0x7F7F7Fu);
}

TEST(ReduceTest, ZeroWidthOrHeightGivesAPictureWithoutPixels) {
  struct Case {
    int32_t sourceWidth, sourceHeight, width, height;
    int32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {1, 3, 0, 3, 0, 3},  // 1 pixel wide with x2
      {3, 1, 3, 0, 3, 0},  // 1 pixel high with x2
      {1, 1, 0, 0, 0, 0},
      {4, 4, -1, 2, 0, 2},  // negative sizes read as 0
  };
  for (const Case& c : cases) {
    // A destination dimension of 0 leaves no pixels, even when the other dimension stays positive.
    const Image reduced = Reduce(MakeImage(c.sourceWidth, c.sourceHeight, Tagged), c.width, c.height);
    EXPECT_EQ(reduced.width, c.expectedWidth);
    EXPECT_EQ(reduced.height, c.expectedHeight);
    EXPECT_TRUE(reduced.pixels.empty());
  }
}

TEST(ReduceTest, SizesAboveTheSourceAreClampedToIt) {
  const Image source = MakeImage(3, 2, Tagged);
  // A width of 10 exceeds the source's 3 and is held to 3; at full size the pixels come back
  // unchanged.
  const Image same = Reduce(source, 10, 2);
  EXPECT_EQ(same.width, 3);
  EXPECT_EQ(same.height, 2);
  EXPECT_EQ(same.pixels, source.pixels);
}

// Every destination pixel equals the AND of the source pixels whose centres map onto it, for all
// factors the program offers and sizes that are not multiples of them.
TEST(ReduceTest, MatchesPixelByPixelDefinitionOnRandomPictures) {
  // The seed is fixed, so a failing picture can be reproduced from the round's trace.
  std::mt19937 rng(20240611);
  const uint32_t palette[] = {0xFFFFFF, 0xF0F0F0, 0x0F0F0F, 0x00FF00, 0xFF0000, 0x123456, 0xFEDCBA};
  for (int round = 0; round < 60; ++round) {
    const int32_t sourceWidth = 1 + static_cast<int32_t>(rng() % 70);
    const int32_t sourceHeight = 1 + static_cast<int32_t>(rng() % 40);
    // The factors are even numbers from 2 to 16. Every third round keeps the width, and the rounds
    // one after those keep the height, so reductions in a single direction are covered too.
    const int32_t fh = 2 * (1 + static_cast<int32_t>(rng() % 8));
    const int32_t fv = 2 * (1 + static_cast<int32_t>(rng() % 8));
    const int32_t width = round % 3 == 0 ? sourceWidth : sourceWidth / fh;
    const int32_t height = round % 3 == 1 ? sourceHeight : sourceHeight / fv;
    Image source;
    source.width = sourceWidth;
    source.height = sourceHeight;
    for (int32_t i = 0; i < sourceWidth * sourceHeight; ++i) source.pixels.push_back(palette[rng() % 7]);

    const Image reduced = Reduce(source, width, height);
    ASSERT_EQ(reduced.width, width);
    ASSERT_EQ(reduced.height, height);
    ASSERT_EQ(reduced.pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));

    // Each cell starts with all bits set, the AND identity, so it ends as the AND of the sources
    // mapped onto it.
    std::vector<uint32_t> expected(reduced.pixels.size(), 0xFFFFFFFF);
    // The width and height check skips the mapping when the destination has no pixels, since
    // expected is then empty and there is nothing to index.
    for (int32_t y = 0; y < sourceHeight && width > 0 && height > 0; ++y) {
      // The centre of y lies in destination row j when j < (2y + 1) * height / (2 * sourceHeight) <= j + 1.
      int32_t j = 0;
      while (2 * int64_t{sourceHeight} * (j + 1) < (2 * int64_t{y} + 1) * height) ++j;
      // j is the smallest row with (2y + 1) * height <= 2 * sourceHeight * (j + 1), compared in 64
      // bits. For sourceHeight 3, height 2 and y 1, that is 6 <= 6 at j 0: the border case goes to
      // the lower row. The column i follows the same rule.
      for (int32_t x = 0; x < sourceWidth; ++x) {
        int32_t i = 0;
        while (2 * int64_t{sourceWidth} * (i + 1) < (2 * int64_t{x} + 1) * width) ++i;
        expected[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] &=
            source.At(x, y);
      }
    }
    // The whole vectors are compared, so both every value and the row-by-row order must match.
    EXPECT_EQ(reduced.pixels, expected)
        << sourceWidth << "x" << sourceHeight << " -> " << width << "x" << height;
  }
}

}  // namespace
}  // namespace ty
