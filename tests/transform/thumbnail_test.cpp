#include "transform/thumbnail.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/picture_size.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

TEST(FitWithin, KeepsProportionsAndAtLeastOnePixel) {
  struct Case {
    int32_t w, h, max, fitW, fitH;
  } cases[] = {{100, 50, 20, 20, 10}, {50, 100, 20, 10, 20}, {3, 1000, 10, 1, 10},
               {10, 10, 20, 10, 10},  {33, 17, 33, 33, 17}, {32768, 1, 64, 64, 1}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    FitWithin(c.w, c.h, c.max, &w, &h);
    EXPECT_EQ(w, c.fitW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.fitH) << c.w << " x " << c.h;
  }
}

// Each new pixel is the mean of the 2 x 2 old ones it covers.
TEST_F(PixavueTest, ShrinkToFitAveragesTheAreaEachPixelCovers) {
  // Black, white, red, blue. 8 x 2, bottom row first: black and white in turn below, pairs of
  // red and blue above.
  uint8_t red[256] = {0, 255, 255, 0}, green[256] = {0, 255, 0, 0}, blue[256] = {0, 255, 0, 255};
  std::vector<uint8_t> px = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 3, 3, 2, 2, 3, 3};
  Block pixels = AllocatePicture(8, 2);
  std::copy(px.begin(), px.end(), pixels.data());
  int32_t w = 8, h = 2, count = 4;
  ASSERT_TRUE(ShrinkToFit(pixels, w, h, red, green, blue, count, 4, kDitherQuick, *SettingsSnapshot()));
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 1);
  // Black, white and two reds: (765, 255, 255) / 4; black, white and two blues likewise.
  const test::RgbImage rgb = test::ExpandPicture(pixels.data(), w, h, red, green, blue);
  const int expected[4][3] = {{191, 64, 64}, {64, 64, 191}, {191, 64, 64}, {64, 64, 191}};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb.rgb[3 * x + c], expected[x][c]) << x << " " << c;
  EXPECT_EQ(count, 2);  // the two colours in use
}

}  // namespace
}  // namespace pixavue
