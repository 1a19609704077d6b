#include "shell/display.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixavue {
namespace {

TEST(ScaleForDisplay, SameSizeCopiesIntoRowsPaddedToFourBytes) {
  // 3 x 2 picture, bottom row first.
  const uint8_t px[] = {1, 2, 3, 4, 5, 6};
  Block out = ScaleForDisplay(px, 3, 2, 3, 2);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<uint8_t>(out.data() + 4, out.data() + 7), (std::vector<uint8_t>{4, 5, 6}));
}

TEST(ScaleForDisplay, NearestNeighbourUsesIntegerColumnAndRowTables) {
  // 4 x 2 source scaled to 2 x 4: columns 0 and 2, rows 0, 0, 1, 1.
  const uint8_t px[] = {10, 11, 12, 13, 20, 21, 22, 23};
  Block out = ScaleForDisplay(px, 4, 2, 2, 4);
  ASSERT_EQ(out.size(), 16u);
  const uint8_t expect[4][2] = {{10, 12}, {10, 12}, {20, 22}, {20, 22}};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 2; ++k) EXPECT_EQ(out[j * 4 + k], expect[j][k]) << j << "," << k;
}

TEST(ScaleForDisplay, HugeEnlargementStaysWithinTheSource) {
  const uint8_t px[] = {7};
  Block out = ScaleForDisplay(px, 1, 1, 1000, 3);
  ASSERT_EQ(out.size(), 3000u);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 7);
}

TEST(DisplaySize, KeepAspectFitsTheSmallerRatio) {
  // 640 x 480 in a 320 x 320 area: 320 x 240 with offset (0, 40).
  DisplaySize d = ComputeDisplaySize(603, 320, 320, 640, 480);
  EXPECT_EQ(d.width, 320);
  EXPECT_EQ(d.height, 240);
  EXPECT_EQ(CentringOffset(320, d.width), 0);
  EXPECT_EQ(CentringOffset(320, d.height), 40);
  DisplaySize stretched = ComputeDisplaySize(604, 300, 100, 640, 480);
  EXPECT_EQ(stretched.width, 300);
  EXPECT_EQ(stretched.height, 100);
  DisplaySize own = ComputeDisplaySize(602, 300, 100, 640, 480);
  EXPECT_EQ(own.width, 640);
  EXPECT_FALSE(own.scaled);
}

TEST(CentringOffset, RoundsWithPointSixAndNeverGoesNegative) {
  EXPECT_EQ(CentringOffset(101, 100), 1);  // 0.5 + 0.6
  EXPECT_EQ(CentringOffset(100, 100), 0);
  EXPECT_EQ(CentringOffset(100, 200), 0);
}

LayoutInput Input(int mode, bool fixed = false) {
  LayoutInput in;
  in.screenWidth = 1024;
  in.screenHeight = 768;
  in.titleBarHeight = 20;
  in.borderX = 4;
  in.borderY = 4;
  in.frame = {100, 200, 328, 228};  // client 320 x 200
  in.clientWidth = 320;
  in.clientHeight = 200;
  in.sizingMode = mode;
  in.fixedWindow = fixed;
  return in;
}

TEST(ComputeFrameRect, FitsThePictureKeepingTheTopEdgeWhenThereIsRoom) {
  LayoutInput in = Input(603);
  in.pictureWidth = 400;
  in.pictureHeight = 300;
  // Room to the right 1024-100-8 >= 400; room below the client top 200+200 = 400 >= 300.
  FrameRect r = ComputeFrameRect(in);
  EXPECT_EQ(r, (FrameRect{100, 200 + 228 - 328, 408, 328}));
}

TEST(ComputeFrameRect, TallPictureIsLimitedToTheScreenHeight) {
  LayoutInput in = Input(604);
  in.pictureWidth = 400;
  in.pictureHeight = 2000;
  FrameRect r = ComputeFrameRect(in);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.cy, 768);
  EXPECT_EQ(r.cx, 8 + 400 * (768 - 20 - 8) / 2000);
}

TEST(ComputeFrameRect, ConstantWidthAndHeightFollowTheAspect) {
  LayoutInput in = Input(504);
  in.pictureWidth = 640;
  in.pictureHeight = 480;
  FrameRect w = ComputeFrameRect(in);
  EXPECT_EQ(w.cx, 328);
  EXPECT_EQ(w.cy, 20 + 240 + 8);
  EXPECT_EQ(w.y + w.cy, 200 + 228);  // top edge kept
  in.sizingMode = 503;
  FrameRect h = ComputeFrameRect(in);
  EXPECT_EQ(h.cy, 228);
  EXPECT_EQ(h.cx, 8 + 200 * 640 / 480);
}

TEST(ComputeFrameRect, OwnSizeAndFixedWindowsLeaveTheFrame) {
  for (LayoutInput in : {Input(602), Input(603, true), Input(604, true)}) {
    in.pictureWidth = 50;
    in.pictureHeight = 50;
    EXPECT_EQ(ComputeFrameRect(in), in.frame);
  }
}

}  // namespace
}  // namespace pixavue

namespace pixavue {
namespace {

// The frame of every sizing mode for pictures that fit, that are too wide, too tall or both,
// and the fixed-window flag (which turns 503 into 603, 504 into 604 and leaves the others).
TEST(ComputeFrameRect, TableOfModesPicturesAndScreens) {
  struct Case {
    int mode;
    bool fixed;
    int pw, ph;
    FrameRect expect;
  };
  // Screen 1024 x 768, title 20, borders 4; frame (100, 200) 328 x 228, client 320 x 200.
  const Case cases[] = {
      {603, false, 400, 300, {100, 100, 408, 328}},
      {604, false, 400, 300, {100, 100, 408, 328}},
      // Too tall for the room below: Y = 0, limited to the screen height, width scaled.
      {603, false, 300, 900, {100, 0, 8 + 300 * (768 - 28) / 900, 768}},
      // Too wide for the room to the right: moved left, top edge kept.
      {603, false, 1000, 100, {1024 - 1008, 428 - 128, 1008, 128}},
      // Wider than the screen and taller than the room below: the whole screen width, the
      // height scaled from the screen-high frame, kept on the screen.
      {603, false, 2000, 1000, {0, 0, 1024, 28 + 740 * 1016 / 1480}},
      {504, false, 640, 480, {100, 428 - 268, 328, 268}},
      {503, false, 640, 480, {100, 200, 8 + 200 * 640 / 480, 228}},
      {503, true, 400, 300, {100, 100, 408, 328}},   // fitted as 603
      {504, true, 400, 300, {100, 100, 408, 328}},   // fitted as 604
      {602, false, 400, 300, {100, 200, 328, 228}},
      {603, true, 400, 300, {100, 200, 328, 228}},
      {604, true, 400, 300, {100, 200, 328, 228}},
  };
  for (const Case& c : cases) {
    LayoutInput in = Input(c.mode, c.fixed);
    in.pictureWidth = c.pw;
    in.pictureHeight = c.ph;
    EXPECT_EQ(ComputeFrameRect(in), c.expect)
        << c.mode << (c.fixed ? " fixed " : " ") << c.pw << " x " << c.ph;
  }
}

TEST(ComputeFrameRect, TinyPicturesGetTheSmallestUsableClientKeepingTheTopEdge) {
  LayoutInput in = Input(603);
  in.pictureWidth = 2;
  in.pictureHeight = 2;
  in.minClientWidth = 200;
  in.minClientHeight = 80;
  FrameRect r = KeepMinimumClient(ComputeFrameRect(in), in);
  EXPECT_EQ(r.cx, 208);
  EXPECT_EQ(r.cy, 108);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y + r.cy, 428);
  // At the right edge of the screen the wider window moves left to stay on it.
  in.frame = {1000, 200, 12, 30};
  in.clientWidth = 4;
  in.clientHeight = 2;
  r = KeepMinimumClient(ComputeFrameRect(in), in);
  EXPECT_EQ(r.x + r.cx, 1024);
  // In mode 504 the fitting rule's own minimum height is raised to the usable one.
  in = Input(504);
  in.pictureWidth = 1000;
  in.pictureHeight = 10;
  in.minClientHeight = 80;
  r = KeepMinimumClient(ComputeFrameRect(in), in);
  EXPECT_EQ(r.cy, 108);
}

// The fitting rules' own limits, without the smallest client: 503 keeps at least 10 pixels of
// client width (moving the left edge so that the right edge stays) and no more than the room to
// the screen's right edge; 504 keeps at least 5 pixels of client height (moving the bottom edge
// so that the top edge stays), never goes below the screen's bottom and never above its top.
TEST(ComputeFrameRect, ConstantSideModesKeepTheirOwnMinimaAndTheScreen) {
  struct Case {
    const char* what;
    int mode;
    int pw, ph;
    FrameRect frame;
    FrameRect expect;
  };
  // Screen 1024 x 768, title 20, borders 4; client 320 x 200 in a 328 x 228 frame.
  const FrameRect usual{100, 200, 328, 228};
  const Case cases[] = {
      {"503 narrow: 10 pixels, right edge kept", 503, 1, 100, usual, {92, 200, 18, 228}},
      {"503 9 pixels raised to 10", 503, 9, 200, usual, {99, 200, 18, 228}},
      {"503 wide: up to the screen's right edge", 503, 2000, 100, usual, {100, 200, 924, 228}},
      {"504 wide: 5 pixels, top edge kept", 504, 1000, 10, usual, {100, 395, 328, 33}},
      {"504 4 pixels raised to 5", 504, 80, 1, usual, {100, 395, 328, 33}},
      {"504 tall: stops at the screen's bottom", 504, 100, 2000, usual, {100, 0, 328, 428}},
      {"504 above the screen: cut at its top", 504, 640, 480, {100, 700, 328, 228},
       {100, 660, 328, 108}},
  };
  for (const Case& c : cases) {
    LayoutInput in = Input(c.mode);
    in.frame = c.frame;
    in.pictureWidth = c.pw;
    in.pictureHeight = c.ph;
    const FrameRect r = ComputeFrameRect(in);
    EXPECT_EQ(r, c.expect) << c.what << ": " << r.x << ", " << r.y << " " << r.cx << " x " << r.cy;
  }
}

TEST(ExpandDisplayRows, TopRowFirstThroughTheColourTable) {
  const uint8_t buffer[] = {0, 1, 2, 9, 3, 4, 5, 9};  // 3 x 2, rows of 4 bytes, bottom first
  uint32_t table[256] = {};
  for (int i = 0; i < 6; ++i) table[i] = 0xFF000000u | static_cast<uint32_t>(i * 10);
  uint32_t out[2 * 5] = {};
  ExpandDisplayRows(buffer, 3, 2, table, out, 5);
  EXPECT_EQ(out[0], 0xFF00001Eu);  // top row: 3 4 5
  EXPECT_EQ(out[2], 0xFF000032u);
  EXPECT_EQ(out[5], 0xFF000000u);  // bottom row: 0 1 2
  EXPECT_EQ(out[3], 0u);           // beyond the width: untouched
}

}  // namespace
}  // namespace pixavue
