// Smoothing: both filters on small tables, the quantization afterwards, and the worker's run on
// the current picture, stopped or not.
#include "transform/smooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

// A grey picture: pixel value v has palette entry v = (v, v, v), so the red channel of the
// result is the filtered value itself.
std::vector<uint8_t> SmoothGrey(const std::vector<uint8_t>& values, int32_t width, int32_t height,
                                int factor) {
  uint8_t ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> rgb(values.size() * 3, 0xEE);
  EXPECT_TRUE(SmoothToRgb(values.data(), width, height, ramp, ramp, ramp, factor, rgb.data()));
  std::vector<uint8_t> red;
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(rgb[3 * i], rgb[3 * i + 1]);
    EXPECT_EQ(rgb[3 * i], rgb[3 * i + 2]);
    red.push_back(rgb[3 * i]);
  }
  return red;
}

TEST(SmoothToRgb, NinePointFormulaWithClampedEdges) {
  struct Case {
    std::vector<uint8_t> values;
    int32_t width, height, factor;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      // One row: every neighbourhood takes that row three times.
      {{0, 90, 180}, 3, 1, 0, {30, 90, 150}},
      {{0, 90, 180}, 3, 1, 50, {15, 90, 165}},
      {{0, 90, 180}, 3, 1, 30, {21, 90, 159}},  // 0.7 x 270 / 9 = 21; 0.7 x 150 + 0.3 x 180
      {{0, 0, 8}, 3, 1, 0, {0, 2, 5}},          // 24 / 9 = 2.67 and 48 / 9 = 5.33: truncated
      // Three rows (bottom first): a corner pixel counts four times in its own neighbourhood,
      // twice in its edge neighbours', once in the centre's.
      {{90, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 3, 0, {40, 20, 0, 20, 10, 0, 0, 0, 0}},
      {{90, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 3, 100, {90, 0, 0, 0, 0, 0, 0, 0, 0}},
      // A uniform area stays as it is for every factor (in floating point, 17 gave 254).
      {{255, 255, 255, 255}, 2, 2, 17, {255, 255, 255, 255}},
      {{255, 255, 255, 255}, 2, 2, 29, {255, 255, 255, 255}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SmoothGrey(c.values, c.width, c.height, c.factor), c.expected)
        << c.width << " x " << c.height << " factor " << c.factor;
}

TEST(SmoothToRgb, TwoByTwoMeanUsesThePreviousRowAndLeftColumn) {
  // Rows bottom first: row 0 = 0 0 0, row 1 = 0 0 100 (the last pixel in buffer order).
  EXPECT_EQ(SmoothGrey({0, 0, 0, 0, 0, 100}, 3, 2, kSmoothTwoByTwo),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 25}));
  // The first pixel of the first row reuses itself four times; sums are shifted, not rounded.
  EXPECT_EQ(SmoothGrey({9, 1, 2, 4}, 2, 2, kSmoothTwoByTwo),
            (std::vector<uint8_t>{9, 5, 5, 4}));  // (9+1+9+1)>>2, (9+9+2+2)>>2, (9+1+2+4)>>2
}

TEST(SmoothToRgb, FactorHundredAndOnePixelKeepTheColours) {
  // 5 x 4 pixels of arbitrary colours: factor 100 returns them exactly.
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(i * 7);
    green[i] = static_cast<uint8_t>(255 - i * 3);
    blue[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  std::vector<uint8_t> pixels(20);
  for (int i = 0; i < 20; ++i) pixels[i] = static_cast<uint8_t>(i * 11);
  std::vector<uint8_t> rgb(60);
  ASSERT_TRUE(SmoothToRgb(pixels.data(), 5, 4, red, green, blue, 100, rgb.data()));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(rgb[3 * i], red[pixels[i]]);
    EXPECT_EQ(rgb[3 * i + 1], green[pixels[i]]);
    EXPECT_EQ(rgb[3 * i + 2], blue[pixels[i]]);
  }
  // One pixel: every neighbour is the pixel itself, under both filters and any factor.
  for (int factor : {0, 33, 50, 99, kSmoothTwoByTwo}) {
    uint8_t one = 42;
    uint8_t out[3];
    ASSERT_TRUE(SmoothToRgb(&one, 1, 1, red, green, blue, factor, out));
    EXPECT_EQ(out[0], red[42]) << factor;
    EXPECT_EQ(out[1], green[42]) << factor;
    EXPECT_EQ(out[2], blue[42]) << factor;
  }
}

class SmoothPictureTest : public PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    PublishSettings(Settings{});
    g_picture = Picture{};
  }
  void TearDown() override {
    g_picture = Picture{};
    PublishSettings(Settings{});
    PixavueTest::TearDown();
  }
  // A 16 x 8 picture in one colour (100, 150, 200), stored at index 3 of 4 colours.
  static void OneColourPicture() {
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 128), 0);
    std::memset(g_picture.pixels.data(), 3, 128);
    g_picture.width = 16;
    g_picture.height = 8;
    g_picture.colorCount = 4;
    g_picture.red[3] = 100;
    g_picture.green[3] = 150;
    g_picture.blue[3] = 200;
  }
};

TEST_F(SmoothPictureTest, OneColourStaysExactWhenQuantizingIsCheckedElseQuickLevels) {
  OneColourPicture();
  SmoothedPicture out;
  ASSERT_EQ(SmoothPicture(g_picture.pixels.data(), 16, 8, g_picture.red, g_picture.green,
                          g_picture.blue, 50, *SettingsSnapshot(), out),
            SmoothStatus::kDone);
  EXPECT_EQ(out.colorCount, 1);
  EXPECT_EQ(out.red[0], 100);
  EXPECT_EQ(out.green[0], 150);
  EXPECT_EQ(out.blue[0], 200);
  for (size_t i = 0; i < 128; ++i) ASSERT_EQ(out.pixels[i], 0);

  // Without the check the quick method's fixed 3-3-2 palette is dithered.
  ChangeSettings([](Settings& s) { s.checkQuantizeNeeded = 0; });
  const std::set<int> redGreen = {0, 36, 73, 109, 146, 182, 219, 255};
  const std::set<int> blues = {0, 85, 170, 255};
  ASSERT_EQ(SmoothPicture(g_picture.pixels.data(), 16, 8, g_picture.red, g_picture.green,
                          g_picture.blue, kSmoothTwoByTwo, *SettingsSnapshot(), out),
            SmoothStatus::kDone);
  ASSERT_GE(out.colorCount, 2);
  for (int i = 0; i < out.colorCount; ++i) {
    EXPECT_TRUE(redGreen.count(out.red[i]) && redGreen.count(out.green[i]) &&
                blues.count(out.blue[i]))
        << int(out.red[i]) << "," << int(out.green[i]) << "," << int(out.blue[i]);
  }
}

TEST_F(SmoothPictureTest, TheWorkerReplacesThePictureAndPutsTitleAndMenusBack) {
  OneColourPicture();
  g_picture.pixels[5] = 0;  // one black pixel: the smoothing spreads it
  platform_.SetStatusTitle("Pixavue V1.22a - cat.gif");
  EXPECT_EQ(SmoothCurrentPicture(0, *SettingsSnapshot()), SmoothStatus::kDone);
  EXPECT_GT(g_picture.colorCount, 1);
  EXPECT_EQ(g_picture.pixels.size(), 128u);
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - cat.gif");
  const std::vector<std::string> titles = platform_.Titles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Doing Smooth"), titles.end());
  EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{4, 5}));
  EXPECT_FALSE(g_loading);
}

TEST_F(SmoothPictureTest, AStoppedSmoothingLeavesThePictureAsItWas) {
  OneColourPicture();
  const std::vector<uint8_t> before(g_picture.pixels.data(), g_picture.pixels.data() + 128);
  platform_.SetStatusTitle("before");
  WorkerThread worker;
  SmoothStatus status = SmoothStatus::kDone;
  ASSERT_TRUE(worker.Start([&](WorkerControl& control) {
    control.RequestStop();  // the stop token, as "Cancel" or the end of the program sets it
    status = SmoothCurrentPicture(50, *SettingsSnapshot());
  }));
  ASSERT_TRUE(worker.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(status, SmoothStatus::kStopped);
  ASSERT_TRUE(g_picture.pixels);
  EXPECT_EQ(std::vector<uint8_t>(g_picture.pixels.data(), g_picture.pixels.data() + 128), before);
  EXPECT_EQ(g_picture.colorCount, 4);
  EXPECT_EQ(g_picture.red[3], 100);
  EXPECT_EQ(platform_.StatusTitle(), "before");
  EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{4, 5}));
  EXPECT_FALSE(g_loading);
}

TEST_F(SmoothPictureTest, StartSmoothingRunsOnTheSmoothingWorker) {
  OneColourPicture();
  std::atomic<int> calls{0};
  std::atomic<bool> onWorker{false};
  const pid_t self = CurrentTid();
  ASSERT_TRUE(StartSmoothing(kSmoothTwoByTwo, [&](SmoothStatus status) {
    EXPECT_EQ(status, SmoothStatus::kDone);
    onWorker = CurrentTid() != self;
    ++calls;
  }));
  ASSERT_TRUE(g_smoothingSlot.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(g_smoothingSlot.Busy());
  EXPECT_EQ(g_picture.colorCount, 1);
}

}  // namespace
}  // namespace pixavue
