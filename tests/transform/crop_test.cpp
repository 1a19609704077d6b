#include "transform/crop.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

Block Make(int32_t w, int32_t h, const std::function<uint8_t(int32_t x, int32_t y)>& pixel) {
  Block b;
  EXPECT_EQ(CheckSwapperSpace(b, static_cast<size_t>(w) * h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[static_cast<size_t>(y) * w + x] = pixel(x, y);
  return b;
}

Bytes ToBytes(const Block& b) { return {b.data(), b.data() + b.size()}; }

// The picture drawn at its own size in a client of the same size: client = picture pixels.
constexpr ViewGeometry Identity(int32_t w, int32_t h) { return {w, h, w, h}; }

// ---- Selection to picture ------------------------------------------------------------------

TEST(SelectionCuts, ConvertsClientCoordinatesBySizingModeAndOffset) {
  struct Case {
    const char* what;
    ViewGeometry view;
    SelectionRect rect;
    CropCuts cuts;
  };
  // A 100 x 50 picture.
  const Case cases[] = {
      // Own size, centred in a 200 x 100 client: offset (50, 25).
      {"own size centred", {100, 50, 200, 100}, {60, 30, 89, 44}, {10, 60, 5, 30}},
      // Own size in a smaller client (clipped at the right and top): no offset.
      {"own size clipped", {100, 50, 80, 40}, {10, 5, 19, 14}, {10, 80, 5, 35}},
      // Scaled by 2 with the aspect kept, centred vertically: offset (0, 20).
      {"scaled", {200, 100, 200, 140}, {20, 40, 59, 79}, {10, 70, 10, 20}},
      // Stretched to the client: x by 3, y by 1.
      {"stretched", {300, 50, 300, 50}, {30, 0, 59, 9}, {10, 80, 0, 40}},
      // Fractions are truncated: 31/3 = 10.3, 100 - 62/3 = 79.3, 50 - 62/3 = 29.3.
      {"truncated", {300, 150, 300, 150}, {31, 31, 61, 61}, {10, 79, 10, 29}},
      // Dragged past the drawn picture's left and lower edges: cut nothing there.
      {"partly outside", {100, 50, 200, 100}, {20, 10, 89, 44}, {0, 60, 0, 30}},
      // Drawn from the upper right to the lower left.
      {"reversed", {100, 50, 200, 100}, {89, 44, 60, 30}, {10, 60, 5, 30}},
      // Nothing drawn yet.
      {"no display", {0, 0, 200, 100}, {60, 30, 89, 44}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CropCuts cuts = SelectionCuts(c.rect, c.view, 100, 50);
    EXPECT_EQ(cuts, c.cuts) << c.what << ": " << cuts.left << " " << cuts.right << " "
                            << cuts.bottom << " " << cuts.top;
  }
}

TEST(SelectionArea, UsesIntegerArithmeticAndStaysInsideThePicture) {
  const ViewGeometry centred{100, 50, 200, 100};  // offset (50, 25)
  EXPECT_EQ(SelectionArea({60, 30, 89, 44}, centred, 100, 50), (PixelArea{10, 5, 39, 19}));
  EXPECT_EQ(SelectionArea({0, 0, 199, 99}, centred, 100, 50), (PixelArea{0, 0, 100, 50}));
  // Scaled by 3: (31 / 3, 61 / 3) = (10, 20).
  EXPECT_EQ(SelectionArea({31, 31, 61, 61}, {300, 150, 300, 150}, 100, 50),
            (PixelArea{10, 10, 20, 20}));
}

TEST(ViewOffset, CentresWithTheRoundingOfTheDisplay) {
  EXPECT_EQ(ViewOffset(200, 100), 50);
  EXPECT_EQ(ViewOffset(101, 100), 1);  // 0.5 + 0.6
  EXPECT_EQ(ViewOffset(100, 100), 0);
  EXPECT_EQ(ViewOffset(80, 100), 0);
}

TEST(RubberBand, KeepsOnlySelectionsMoreThanThreePixelsEachWay) {
  struct Case {
    int32_t sx, sy, ex, ey;
    SelectionRect result;
  };
  for (const Case& c : {Case{10, 10, 10, 10, {}},          // a click
                        Case{10, 10, 12, 40, {}},          // 3 wide
                        Case{10, 10, 40, 12, {}},          // 3 high
                        Case{10, 10, 13, 13, {10, 10, 13, 13}},
                        Case{40, 30, 5, 2, {5, 2, 40, 30}}}) {  // ordered
    const SelectionRect r = FinishSelection(c.sx, c.sy, c.ex, c.ey);
    EXPECT_TRUE(r.x1 == c.result.x1 && r.y1 == c.result.y1 && r.x2 == c.result.x2 &&
                r.y2 == c.result.y2)
        << c.sx << "," << c.sy << " - " << c.ex << "," << c.ey;
  }
  // The end point is kept on the drawn picture (offset (50, 25), 100 x 50).
  int32_t x = 300, y = -5;
  ClampToPicture(x, y, {100, 50, 200, 100});
  EXPECT_EQ(x, 149);
  EXPECT_EQ(y, 25);
}

// ---- Cropping ------------------------------------------------------------------------------

TEST(CropToRectangle, KeepsTheRowsAndColumnsUnderTheSelection) {
  Block b = Make(6, 4, [](int32_t x, int32_t y) { return static_cast<uint8_t>(y * 10 + x); });
  int32_t w = 6, h = 4;
  SelectionRect rect{3, 2, 1, 1};  // columns 1..3, rows 1..2, drawn backwards
  ASSERT_EQ(CropToRectangle(b, w, h, rect, Identity(6, 4)), CropStatus::kCropped);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(ToBytes(b), (Bytes{11, 12, 13, 21, 22, 23}));
  EXPECT_TRUE(rect.x1 == 1 && rect.y1 == 1 && rect.x2 == 3 && rect.y2 == 2);  // stored in order
}

TEST(CropPixels, CutsThatLeaveNothingOrRemoveNothingChangeNothing) {
  for (const CropCuts& cuts : {CropCuts{0, 0, 0, 0}, CropCuts{3, 3, 0, 0}, CropCuts{0, 0, 2, 2},
                               CropCuts{7, 0, 0, 0}}) {
    Block b = Make(6, 4, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + y); });
    const Bytes before = ToBytes(b);
    int32_t w = 6, h = 4;
    EXPECT_EQ(CropPixels(b, w, h, cuts), CropStatus::kUnchanged);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(ToBytes(b), before);
  }
}

// ---- Auto-crop: regular ------------------------------------------------------------------

// A w x h picture with a frame of `frame` pixels of colour 7 around content that uses other
// colours (and, for realism, 7 too, away from the edges).
Block Framed(int32_t w, int32_t h, int32_t frame) {
  return Make(w, h, [=](int32_t x, int32_t y) -> uint8_t {
    if (x < frame || y < frame || x >= w - frame || y >= h - frame) return 7;
    return static_cast<uint8_t>((x + y) % 3 == 0 ? 7 : 1 + (x * y) % 5);
  });
}

TEST(AutoCropRegular, RemovesAFrameOfTheCornerColourExactly) {
  Block b = Framed(50, 40, 10);
  const Block expected = Framed(50, 40, 10);
  EXPECT_EQ(AutoCropCuts(b.data(), 50, 40, kAutoCropRegular, {}, {}), (CropCuts{10, 10, 10, 10}));
  int32_t w = 50, h = 40;
  ASSERT_EQ(AutoCrop(b, w, h, kAutoCropRegular, {}, {}), CropStatus::kCropped);
  ASSERT_EQ(w, 30);
  ASSERT_EQ(h, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x)
      ASSERT_EQ(b[y * 30 + x], expected[(y + 10) * 50 + x + 10]) << x << "," << y;
}

TEST(AutoCropRegular, CountsWholeRowsAndWholeColumnsOnly) {
  // Background 0; row 1 starts with 3 more background pixels, so the run from the corner is
  // 1.3 rows long: one row is cut. The highest other pixel is in row 5 of 8, column 2: the two
  // rows above it go. Columns 0 and 9 are background throughout.
  Block b = Make(10, 8, [](int32_t x, int32_t y) -> uint8_t {
    if (x == 0 || x == 9 || y == 0 || y > 5) return 0;
    if (y == 1 && x < 3) return 0;
    if (y == 5 && x > 2) return 0;
    return 4;
  });
  EXPECT_EQ(AutoCropCuts(b.data(), 10, 8, kAutoCropRegular, {}, {}), (CropCuts{1, 1, 1, 2}));
}

TEST(AutoCropRegular, LeavesSidesAloneWhenTheirBackgroundPassesHalfTheWidth) {
  // 20 wide: background in row 0 and columns 0..11 (more than half), content in 12..17,
  // background in 18..19. The left cut would be 12 > 10, so it is dropped; the right one stays.
  Block b = Make(20, 6, [](int32_t x, int32_t y) -> uint8_t {
    return x >= 12 && x < 18 && y >= 1 ? 3 : 0;
  });
  EXPECT_EQ(AutoCropCuts(b.data(), 20, 6, kAutoCropRegular, {}, {}), (CropCuts{0, 2, 1, 0}));
  // Mirrored: background in columns 8..19 reaches below half the width from the right.
  Block m = Make(20, 6, [](int32_t x, int32_t y) -> uint8_t {
    return x >= 2 && x < 8 && y >= 1 ? 3 : 0;
  });
  EXPECT_EQ(AutoCropCuts(m.data(), 20, 6, kAutoCropRegular, {}, {}), (CropCuts{2, 0, 1, 0}));
}

TEST(AutoCrop, UniformAndMostlyBackgroundPicturesStayInEveryMode) {
  Block uniform = Make(12, 9, [](int32_t, int32_t) { return uint8_t{5}; });
  for (int mode : {0, 1, 2, 3, 80}) {
    int32_t w = 12, h = 9;
    EXPECT_EQ(AutoCrop(uniform, w, h, mode, {}, {}), CropStatus::kUnchanged) << mode;
    EXPECT_EQ(w, 12);
  }
  // Regular: background from the corner covers more than half the buffer before a dot.
  Block dot = Make(10, 10, [](int32_t x, int32_t y) { return uint8_t(x == 5 && y == 6); });
  EXPECT_EQ(AutoCropCuts(dot.data(), 10, 10, kAutoCropRegular, {}, {}), (CropCuts{}));
  // Threshold: more than half the rows from the bottom are border rows, so nothing is cut
  // although the top row would be a border too.
  Block low = Make(10, 10, [](int32_t x, int32_t y) { return uint8_t(y >= 6 && y < 9 ? 2 : 0); });
  EXPECT_EQ(AutoCropCuts(low.data(), 10, 10, kAutoCropLoose, {}, {}), (CropCuts{}));
}

TEST(AutoCrop, ExactlyHalfIsNotMoreThanHalf) {
  // Each rule gives up only past half: exactly half still crops, one more gives nothing.
  struct Case {
    const char* what;
    int32_t w, h;
    int mode;
    std::function<uint8_t(int32_t, int32_t)> pixel;
    CropCuts cuts;
  };
  const Case cases[] = {
      // Regular: the run of corner colour covers exactly half of the 10 x 4 buffer, then one more.
      {"run of half", 10, 4, kAutoCropRegular, [](int32_t, int32_t y) { return uint8_t(y >= 2); },
       {0, 0, 2, 0}},
      {"run past half", 10, 4, kAutoCropRegular,
       [](int32_t x, int32_t y) { return uint8_t(y >= 2 && !(y == 2 && x == 0)); }, {}},
      // Regular, 20 wide: 10 background columns on the left (half the width), then 11.
      {"left half", 20, 6, kAutoCropRegular,
       [](int32_t x, int32_t y) { return uint8_t(x >= 10 && x < 18 && y >= 1 ? 3 : 0); },
       {10, 2, 1, 0}},
      {"left past half", 20, 6, kAutoCropRegular,
       [](int32_t x, int32_t y) { return uint8_t(x >= 11 && x < 18 && y >= 1 ? 3 : 0); },
       {0, 2, 1, 0}},
      // The same on the right: 10 background columns, then 11.
      {"right half", 20, 6, kAutoCropRegular,
       [](int32_t x, int32_t y) { return uint8_t(x >= 2 && x < 10 && y >= 1 ? 3 : 0); },
       {2, 10, 1, 0}},
      {"right past half", 20, 6, kAutoCropRegular,
       [](int32_t x, int32_t y) { return uint8_t(x >= 2 && x < 9 && y >= 1 ? 3 : 0); },
       {2, 0, 1, 0}},
      // Threshold: 5 of 10 rows from the bottom are border rows, then 6.
      {"border rows half", 10, 10, kAutoCropLoose,
       [](int32_t x, int32_t y) { return uint8_t(y < 5 ? 0 : 1 + (x + y) % 3); }, {0, 0, 5, 0}},
      {"border rows past half", 10, 10, kAutoCropLoose,
       [](int32_t x, int32_t y) { return uint8_t(y < 6 ? 0 : 1 + (x + y) % 3); }, {}},
  };
  for (const Case& c : cases) {
    Block b = Make(c.w, c.h, c.pixel);
    const CropCuts cuts = AutoCropCuts(b.data(), c.w, c.h, c.mode, {}, {});
    EXPECT_EQ(cuts, c.cuts) << c.what << ": " << cuts.left << " " << cuts.right << " "
                            << cuts.bottom << " " << cuts.top;
  }
}

// ---- Auto-crop: thresholds ---------------------------------------------------------------

// 11 x 20: rows 0..4 all colour 0 (the 5 x 5 sample block), row 5 has 7 of 11 pixels of colour
// 0 (70 % of W - 1 = 10), the rest is content in colours 1..4.
Block SeventyPercentRow() {
  return Make(11, 20, [](int32_t x, int32_t y) -> uint8_t {
    if (y < 5) return 0;
    if (y == 5) return x < 7 ? 0 : 9;
    return static_cast<uint8_t>(1 + (x + y) % 4);
  });
}

TEST(AutoCropThreshold, ABorderRowNeedsMoreThanTheThresholdShare) {
  Block b = SeventyPercentRow();
  struct Case {
    int mode;
    int32_t bottom;
  };
  for (const Case& c : {Case{kAutoCropLoose, 6}, Case{kAutoCropAverage, 5},
                        Case{kAutoCropStrict, 5}, Case{69, 6}, Case{70, 5}}) {
    EXPECT_EQ(AutoCropCuts(b.data(), 11, 20, c.mode, {}, {}), (CropCuts{0, 0, c.bottom, 0}))
        << "mode " << c.mode;
  }
}

TEST(AutoCropThreshold, LeftColumnsAreMeasuredAgainstHeightLessOneRightOnesAgainstHeight) {
  // 11 x 11; columns 0 and 10 have colour 0 in rows 0..6 (7 of 11): 700 / 10 = 70 on the left,
  // 700 / 11 = 63 on the right. The sample comes from the selection over pixel (0, 0).
  Block b = Make(11, 11, [](int32_t x, int32_t y) -> uint8_t {
    return (x == 0 || x == 10) && y < 7 ? 0 : static_cast<uint8_t>(1 + (x * 3 + y) % 5);
  });
  const SelectionRect pixel00{0, 0, 1, 1};
  EXPECT_EQ(AutoCropCuts(b.data(), 11, 11, 65, pixel00, Identity(11, 11)), (CropCuts{1, 0, 0, 0}));
  EXPECT_EQ(AutoCropCuts(b.data(), 11, 11, 60, pixel00, Identity(11, 11)), (CropCuts{1, 1, 0, 0}));
}

TEST(AutoCropThreshold, SamplesAtMostTenColoursColumnByColumn) {
  // The 5 x 5 corner holds 25 different colours 10 + 5x + y; column by column, the first ten met
  // are those of columns 0 and 1 (10..19). The top row is a border only when its colour is one
  // of them.
  auto picture = [](uint8_t topColour) {
    return Make(10, 12, [=](int32_t x, int32_t y) -> uint8_t {
      if (y == 11) return topColour;
      if (x < 5 && y < 5) return static_cast<uint8_t>(10 + 5 * x + y);
      return 1;
    });
  };
  Block tenth = picture(19);
  EXPECT_EQ(AutoCropCuts(tenth.data(), 10, 12, kAutoCropLoose, {}, {}), (CropCuts{0, 0, 0, 1}));
  Block eleventh = picture(20);
  EXPECT_EQ(AutoCropCuts(eleventh.data(), 10, 12, kAutoCropLoose, {}, {}), (CropCuts{}));
}

TEST(AutoCropThreshold, OnePixelWideOrHighPicturesStay) {
  Block row = Make(8, 1, [](int32_t x, int32_t) { return uint8_t(x < 4 ? 0 : 1); });
  Block column = Make(1, 8, [](int32_t, int32_t y) { return uint8_t(y < 4 ? 0 : 1); });
  for (int mode : {1, 2, 3, 50}) {
    EXPECT_EQ(AutoCropCuts(row.data(), 8, 1, mode, {}, {}), (CropCuts{})) << mode;
    EXPECT_EQ(AutoCropCuts(column.data(), 1, 8, mode, {}, {}), (CropCuts{})) << mode;
  }
}

// ---- Any geometry ----------------------------------------------------------------------------

// Selections and views from scripts or a window being resized can be anything: whatever the
// cuts, a crop keeps a rectangle of the picture and never reads outside it.
TEST(CropAnyGeometry, KeepsAnInnerRectangleOfThePicture) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](int64_t lo, int64_t hi) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return lo + static_cast<int64_t>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  auto coordinate = [&]() -> int32_t {
    switch (next(0, 5)) {
      case 0: return static_cast<int32_t>(next(INT32_MIN, INT32_MAX));
      case 1: return static_cast<int32_t>(next(-50, -1));
      default: return static_cast<int32_t>(next(0, 120));
    }
  };
  for (int round = 0; round < 3000; ++round) {
    const int32_t w = static_cast<int32_t>(next(1, 24)), h = static_cast<int32_t>(next(1, 24));
    // Borders of colour 0 of random widths around content of up to four colours.
    const int colours = static_cast<int>(next(1, 4));
    const int64_t left = next(0, w / 2), right = next(0, w / 2);
    const int64_t bottom = next(0, h / 2), top = next(0, h / 2);
    Block b = Make(w, h, [&](int32_t x, int32_t y) {
      const bool border = x < left || x >= w - right || y < bottom || y >= h - top;
      return static_cast<uint8_t>(border ? 0 : next(0, colours - 1));
    });
    const Bytes before = ToBytes(b);
    const ViewGeometry view{coordinate(), coordinate(), coordinate(), coordinate()};
    SelectionRect rect{coordinate(), coordinate(), coordinate(), coordinate()};
    const int mode = static_cast<int>(next(0, 1) ? next(0, 3) : next(-5, 130));
    if (next(0, 1)) rect = {};
    const PixelArea area = SelectionArea(rect, view, w, h);
    ASSERT_TRUE(area.x1 >= 0 && area.x2 <= w && area.y1 >= 0 && area.y2 <= h);

    const CropCuts cuts = round % 2 ? SelectionCuts(rect, view, w, h)
                                    : AutoCropCuts(b.data(), w, h, mode, rect, view);
    ASSERT_TRUE(cuts.left >= 0 && cuts.right >= 0 && cuts.bottom >= 0 && cuts.top >= 0);
    int32_t nw = w, nh = h;
    const CropStatus status = CropPixels(b, nw, nh, cuts);
    if (status == CropStatus::kUnchanged) {
      ASSERT_EQ(ToBytes(b), before);
      continue;
    }
    ASSERT_EQ(status, CropStatus::kCropped);
    ASSERT_EQ(nw, w - cuts.left - cuts.right);
    ASSERT_EQ(nh, h - cuts.bottom - cuts.top);
    ASSERT_TRUE(nw >= 1 && nh >= 1);
    for (int32_t y = 0; y < nh; ++y)
      for (int32_t x = 0; x < nw; ++x)
        ASSERT_EQ(b[static_cast<size_t>(y) * nw + x],
                  before[static_cast<size_t>(y + cuts.bottom) * w + x + cuts.left]);
  }
}

}  // namespace
}  // namespace pixavue
