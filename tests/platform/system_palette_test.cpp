/*
 * Checks the fixed palette tables directly: which negative indices QuerySystemColor answers and
 * with what colour, and how the 256 entries of kSystemRealColors are laid out as distinct system
 * colours, then a colour cube, then a grey ramp.
 */
#include "platform/system_palette.h"

#include <gtest/gtest.h>

#include <set>

namespace pixavue {
namespace {

// Each group spans 20 indices, so WindowText falls at -50, -30 and -10, and Highlight 12 entries
// later in each group.
TEST(SystemPalette, SystemColorIndicesMapInOrderAndNothingOutside) {
  EXPECT_EQ(QuerySystemColor(-50), 0x000000u);  // Active WindowText
  EXPECT_EQ(QuerySystemColor(-38), 0x308CC6u);  // Active Highlight
  EXPECT_EQ(QuerySystemColor(-30), 0xBEBEBEu);  // Disabled WindowText
  EXPECT_EQ(QuerySystemColor(-18), 0x919191u);  // Disabled Highlight
  EXPECT_EQ(QuerySystemColor(-10), 0x000000u);  // Inactive WindowText
  // -51 lies below the first index and -9 above the last, so both give 0.
  EXPECT_EQ(QuerySystemColor(-51), 0u);
  EXPECT_EQ(QuerySystemColor(-9), 0u);
}

// Distinct system colours first (first-seen order), then the 6x6x6 cube, then the grey ramp.
TEST(SystemPalette, RealColorsLayout) {
  const uint32_t distinct[] = {0x000000, 0xEFEFEF, 0xFFFFFF, 0xCACACA, 0x9F9F9F,
                               0xB8B8B8, 0x767676, 0x308CC6, 0x0000FF, 0xFF00FF,
                               0xF7F7F7, 0xFFFFDC, 0xBEBEBE, 0xB1B1B1, 0x919191};
  ASSERT_EQ(kDistinctSystemColors, 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(kSystemRealColors[i], distinct[i]) << i;

  EXPECT_EQ(kSystemRealColors[15], 0x000000u);
  EXPECT_EQ(kSystemRealColors[15 + 1], 0x000033u);           // blue varies fastest
  // Entry 15 + 36r + 6g + b holds levels r, g, b in steps of 51; r=2, g=3, b=4 give 0x66, 0x99,
  // 0xCC.
  EXPECT_EQ(kSystemRealColors[15 + 36 * 2 + 6 * 3 + 4], 0x6699CCu);
  EXPECT_EQ(kSystemRealColors[15 + 215], 0xFFFFFFu);

  ASSERT_EQ(kGreyRampSize, 25);
  uint32_t previous = 0;
  // The cube takes entries 15 to 230, so the ramp starts at 231.
  std::set<uint32_t> cube(kSystemRealColors.begin() + 15, kSystemRealColors.begin() + 231);
  for (int i = 231; i < 256; ++i) {
    uint32_t c = kSystemRealColors[i];
    uint32_t v = c & 0xFF;
    EXPECT_EQ(c, v << 16 | v << 8 | v) << i;
    EXPECT_GT(v, previous) << i;
    EXPECT_LT(v, 255u) << i;
    // Cube levels are multiples of 51, so a grey such as 255 * 13 / 26 = 127 must not land on one.
    EXPECT_EQ(cube.count(c), 0u) << "grey " << v << " repeats a cube colour";
    previous = v;
  }
  EXPECT_EQ(kSystemRealColors[231] & 0xFF, 9u);   // 255 * 1 / 26
  EXPECT_EQ(kSystemRealColors[255] & 0xFF, 245u); // 255 * 25 / 26
}

}  // namespace
}  // namespace pixavue
