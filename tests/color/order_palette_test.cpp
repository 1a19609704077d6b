#include "color/order_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "color/system_dither.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class OrderPaletteTest : public test::PixavueTest {
 protected:
  void SetGrey(int index, int v) { red_[index] = green_[index] = blue_[index] = static_cast<uint8_t>(v); }
  // Appends `count` pixels of palette index `index`.
  void AddPixels(int index, int count) { pixels_.insert(pixels_.end(), count, static_cast<uint8_t>(index)); }
  int Order() {
    int32_t count = 0;
    EXPECT_EQ(OrderPalette(pixels_.data(), red_, green_, blue_, static_cast<int32_t>(pixels_.size()), 1,
                           &count, *SettingsSnapshot()),
              0);
    return count;
  }

  std::vector<uint8_t> pixels_;
  uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
};

TEST_F(OrderPaletteTest, TwoUsedIndicesBecomeTwoColoursMostFrequentFirst) {
  for (int i = 0; i < 256; ++i) SetGrey(i, i);
  red_[3] = 30;
  red_[200] = 250;
  AddPixels(3, 5);
  AddPixels(200, 9);
  AddPixels(3, 1);
  ASSERT_EQ(Order(), 2);
  EXPECT_EQ(red_[0], 250);
  EXPECT_EQ(green_[0], 200);
  EXPECT_EQ(red_[1], 30);
  EXPECT_EQ(green_[1], 3);
  std::vector<uint8_t> expected(5, 1);
  expected.insert(expected.end(), 9, 0);
  expected.push_back(1);
  EXPECT_EQ(pixels_, expected);
  EXPECT_EQ(red_[2], 2) << "entries beyond the count stay as they were";
}

TEST_F(OrderPaletteTest, EqualCountsKeepTheLowestIndexFirstThenFarthest) {
  const int greys[4] = {10, 20, 250, 100};
  for (int i = 0; i < 4; ++i) {
    SetGrey(i, greys[i]);
    AddPixels(i, 3);
  }
  ASSERT_EQ(Order(), 4);
  // 10 first (ties on count), then 250 (farthest), 100 (farthest from both), 20.
  EXPECT_EQ(red_[0], 10);
  EXPECT_EQ(red_[1], 250);
  EXPECT_EQ(red_[2], 100);
  EXPECT_EQ(red_[3], 20);
  EXPECT_EQ(pixels_[0], 0);
  EXPECT_EQ(pixels_[3], 3);
  EXPECT_EQ(pixels_[6], 1);
  EXPECT_EQ(pixels_[9], 2);
}

// Positions 1..9 take the colour farthest from all chosen ones; from 10 on, even positions take
// the most frequent colour left. Greys on a line make the distances easy to follow; unused
// palette entries in between must be dropped.
TEST_F(OrderPaletteTest, FarthestFirstThenFrequentAtEvenPositionsFromTen) {
  const int greys[14] = {0, 8, 16, 32, 44, 64, 96, 118, 128, 160, 192, 224, 250, 255};
  const int counts[14] = {100, 50, 1, 1, 1, 1, 1, 5, 1, 1, 1, 1, 60, 1};
  for (int i = 0; i < 256; ++i) SetGrey(i, 77);  // unused colours
  for (int k = 0; k < 14; ++k) {
    SetGrey(2 * k + 1, greys[k]);
    AddPixels(2 * k + 1, counts[k]);
  }
  ASSERT_EQ(Order(), 14);
  // 1..9 by distance (32, 96 and 160 tie at position 5: palette order decides);
  // 10: most frequent (250, although 8 or 118 is farther); 11: farthest (44);
  // 12: most frequent (8, although 118 is farther); 13: the last one.
  const int expected[14] = {0, 255, 128, 64, 192, 32, 96, 160, 224, 16, 250, 44, 8, 118};
  for (int p = 0; p < 14; ++p) EXPECT_EQ(red_[p], expected[p]) << "position " << p;
  // Every pixel still shows its colour.
  size_t at = 0;
  for (int k = 0; k < 14; ++k)
    for (int j = 0; j < counts[k]; ++j, ++at) ASSERT_EQ(red_[pixels_[at]], greys[k]);
}

TEST_F(OrderPaletteTest, SystemPaletteOptionDithersInsteadAndKeepsTheTitle) {
  ChangeSettings([&](Settings& s) { s.displaySystemPalette = 1; });
  platform_.SetStatusTitle("Pixavue V1.22a - a.gif");
  SetGrey(0, 100);
  SetGrey(1, 101);
  AddPixels(0, 40);
  AddPixels(1, 40);
  int32_t count = 2;
  ASSERT_EQ(OrderPalette(pixels_.data(), red_, green_, blue_, 8, 10, &count, *SettingsSnapshot()),
            0);
  EXPECT_EQ(count, 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(red_[i], g_systemPaletteSnapshot.rgb[i][0]);
    ASSERT_EQ(blue_[i], g_systemPaletteSnapshot.rgb[i][2]);
  }
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - a.gif");
  EXPECT_GT(platform_.Titles().size(), 2u) << "the dither shows its progress meanwhile";
}

TEST_F(OrderPaletteTest, ReduceColorsMapsToNearestOfTheFirstN) {
  // Blue levels 0, 2, 1, 3, 200; index 7 is beyond the count but used by a stray pixel.
  const int blues[8] = {0, 2, 1, 3, 200, 0, 0, 9};
  for (int i = 0; i < 8; ++i) blue_[i] = static_cast<uint8_t>(blues[i]);
  const std::vector<uint8_t> picture = {0, 1, 2, 3, 4, 7};
  struct Case {
    int target;
    std::vector<uint8_t> pixels;
    int count;
  };
  const Case cases[] = {
      {5, {0, 1, 2, 3, 4, 7}, 5},  // the current count: nothing changes
      {9, {0, 1, 2, 3, 4, 7}, 5},  // above it: nothing changes
      {3, {0, 1, 2, 1, 1, 1}, 3},
      {2, {0, 1, 0, 1, 1, 1}, 2},  // blue 1 is as near to 0 as to 2: the lower index wins
      {1, {0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<uint8_t> pixels = picture;
    int32_t count = 5;
    ASSERT_EQ(ReduceColors(pixels.data(), red_, green_, blue_, 6, 1, &count, c.target), 0);
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(blue_[4], 200) << "palette entries are kept";
  }
  int32_t count = 5;
  std::vector<uint8_t> pixels = picture;
  EXPECT_NE(ReduceColors(pixels.data(), red_, green_, blue_, 6, 1, &count, 0), 0);
  EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace pixavue
