/*
 * Checks nearest-neighbour resizing. ResizePicture returns a new block and reports through an
 * optional ResizeStatus whether it resized, kept the size, failed to get memory or refused a too
 * large result; the last two also show a "Viewer" message. ResizeCommandSize and FitToScreen
 * compute the target sizes for the fixed commands. ResizeCurrentPicture applies a resize to the
 * global picture, keeping its palette and rewriting its resolution text.
 */
#include "transform/resize.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "formats/reader.h"
#include "core/memory.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// Row-major bytes 0, 1, 2, … that wrap past 255. Results are compared against this same source, so
// repeated values after wrapping do not matter.
Bytes Counting(int32_t w, int32_t h) {
  Bytes b(static_cast<size_t>(w) * h);
  std::iota(b.begin(), b.end(), uint8_t{0});
  return b;
}

Bytes ToBytes(const Block& b) { return {b.data(), b.data() + b.size()}; }

class ResizeTest : public test::PixavueTest {};

TEST_F(ResizeTest, DoublingRepeatsEveryPixelInATwoByTwoBlock) {
  const Bytes src = Counting(3, 2);  // 0 1 2 / 3 4 5
  ResizeStatus status;
  // 3 x 2 to 6 x 4: each source pixel fills a 2 x 2 block.
  Block out = ResizePicture(src.data(), 3, 2, 6, 4, &status);
  EXPECT_EQ(status, ResizeStatus::kResized);
  EXPECT_EQ(ToBytes(out), (Bytes{0, 0, 1, 1, 2, 2,  //
                                 0, 0, 1, 1, 2, 2,  //
                                 3, 3, 4, 4, 5, 5,  //
                                 3, 3, 4, 4, 5, 5}));
}

TEST_F(ResizeTest, HalvingFiveByFiveSamplesRowsAndColumnsZeroAndTwo) {
  const Bytes src = Counting(5, 5);
  // Trace: column i = 1 reads source column 1 * 5 / 2 = 2, and the rows pick 0 and 2 the same way,
  // giving 0, 2, 10, 12.
  Block out = ResizePicture(src.data(), 5, 5, 2, 2);
  EXPECT_EQ(ToBytes(out), (Bytes{0, 2, 10, 12}));
}

// Every pixel of the result is the source pixel ((i * w) / nw, (j * h) / nh), whichever path
// (row repeat, same width copy, column table) makes it.
TEST_F(ResizeTest, EveryPixelComesFromTheNearestNeighbourRule) {
  struct Case {
    int32_t w, h, nw, nh;
  };
  for (const Case& c : {Case{7, 5, 3, 11}, Case{1, 1, 13, 2}, Case{10, 10, 10, 3},
                        Case{10, 3, 10, 10}, Case{640, 1, 1, 640}, Case{5, 4, 17, 9},
                        Case{9, 9, 4, 4}, Case{16, 16, 15, 17}}) {
    const Bytes src = Counting(c.w, c.h);
    Block out = ResizePicture(src.data(), c.w, c.h, c.nw, c.nh);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.nw) * c.nh) << c.w << "x" << c.h;
    for (int32_t j = 0; j < c.nh; ++j)
      for (int32_t i = 0; i < c.nw; ++i) {
        // Computed in int64_t so that i * w cannot overflow. In the 640 x 1 to 1 x 640 case every
        // pixel reads source (0, 0).
        const int64_t sx = int64_t{i} * c.w / c.nw, sy = int64_t{j} * c.h / c.nh;
        ASSERT_EQ(out[static_cast<size_t>(j) * c.nw + i], src[sy * c.w + sx])
            << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh << " at " << i << "," << j;
      }
  }
}

TEST_F(ResizeTest, SameSizeDoesNothingAndZeroSideIsAMemoryFailure) {
  const Bytes src = Counting(4, 4);
  ResizeStatus status;
  // Same size: an empty block, kUnchanged and no message.
  EXPECT_TRUE(ResizePicture(src.data(), 4, 4, 4, 4, &status).empty());
  EXPECT_EQ(status, ResizeStatus::kUnchanged);
  EXPECT_TRUE(platform_.Messages().empty());

  // A zero side: an empty block, kNoMemory and exactly one "Viewer" message.
  EXPECT_TRUE(ResizePicture(src.data(), 4, 4, 0, 2, &status).empty());
  EXPECT_EQ(status, ResizeStatus::kNoMemory);
  EXPECT_EQ(MessageTexts("Viewer"),
            (std::vector<std::string>{"Unable to allocate enough memory for resizing, sorry."}));
}

// Counts the queries and reports 2^40 bytes free, so an attempted allocation never fails but is
// still seen.
int g_memoryQueries = 0;
bool PlentyOfMemory(uint64_t& bytes) {
  ++g_memoryQueries;
  bytes = uint64_t{1} << 40;
  return true;
}

TEST_F(ResizeTest, HugeResultsAreRefusedBeforeAnythingIsAllocated) {
  // With the swapper check on, every allocation above 1,000,000 bytes asks how much memory is
  // left: counting the questions shows whether an allocation was attempted.
  g_swapperCheck = 1 << 16;
  SetCommittableMemoryQueryForTesting(PlentyOfMemory);
  g_memoryQueries = 0;
  const Bytes src = Counting(100, 100);
  struct Case {
    int32_t nw, nh;
  };
  // 32769 and 40000 each exceed the 32768 side limit. 12000 x 12000 = 144,000,000 exceeds the
  // 134,217,728 pixel limit.
  for (const Case& c : {Case{32769, 2}, Case{2, 40000}, Case{12000, 12000}}) {
    ResizeStatus status;
    EXPECT_TRUE(ResizePicture(src.data(), 100, 100, c.nw, c.nh, &status).empty());
    EXPECT_EQ(status, ResizeStatus::kTooLarge) << c.nw << "x" << c.nh;
  }
  // Zero queries means every refusal came before any allocation.
  EXPECT_EQ(g_memoryQueries, 0);
  const auto texts = MessageTexts("Viewer");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2],
            "Picture too large: 12000 x 12000 pixels (the limit is 32768 a side and 134217728 "
            "pixels)");

  // A result within the limits does allocate (and so asks).
  ResizeStatus status;
  // 2000 x 1000 = 2,000,000 bytes is above the 1,000,000 byte threshold, so exactly one query is
  // made.
  EXPECT_FALSE(ResizePicture(src.data(), 100, 100, 2000, 1000, &status).empty());
  EXPECT_EQ(status, ResizeStatus::kResized);
  EXPECT_EQ(g_memoryQueries, 1);
  // Removes the hook so later tests do not use the fake memory query.
  SetCommittableMemoryQueryForTesting(nullptr);
}

TEST(ResizeCommandSize, EveryCommandsSizeRule) {
  struct Case {
    FixedResize resize;
    PictureSize size;
  };
  // A 101 x 77 picture displayed at 50 x 40.
  for (const Case& c : {Case{FixedResize::kDouble, {202, 154}}, Case{FixedResize::kHalf, {50, 38}},
                        Case{FixedResize::kTriple, {303, 231}}, Case{FixedResize::kThird, {33, 25}},
                        Case{FixedResize::kTimes4, {404, 308}}, Case{FixedResize::kFourth, {25, 19}},
                        Case{FixedResize::kPlus10, {111, 84}}, Case{FixedResize::kMinus10, {90, 69}},
                        Case{FixedResize::kFit640, {629, 480}}, Case{FixedResize::kFit800, {787, 600}},
                        Case{FixedResize::kFit1024, {1007, 768}},
                        Case{FixedResize::kFitDisplayed, {50, 40}}}) {
    // Worked cases for 101 x 77: kPlus10 gives 111.1 and 84.7, truncated to 111 x 84. kFit640 uses
    // the smaller ratio 480 / 77 against 640 / 101, giving 480 high and 101 x 480 / 77 = 629.6, so
    // 629 wide.
    const PictureSize size = ResizeCommandSize(c.resize, 101, 77, 50, 40);
    EXPECT_EQ(size, c.size) << ResizeLogText(c.resize) << ": " << size.width << " x "
                            << size.height;
  }
}

TEST(FitToScreen, ScalesByTheSmallerRatioBothWays) {
  EXPECT_EQ(FitToScreen(320, 200, 640, 480), (PictureSize{640, 400}));  // 2 < 2.4
  EXPECT_EQ(FitToScreen(320, 200, 1024, 768), (PictureSize{1024, 640}));
  // Trace: 800 / 2000 = 0.4 and 600 / 3000 = 0.2, so 0.2 gives 400 x 600.
  EXPECT_EQ(FitToScreen(2000, 3000, 800, 600), (PictureSize{400, 600}));  // reduces too
}

TEST_F(ResizeTest, CurrentPictureKeepsItsPaletteAndGetsItsResolutionText) {
  g_picture = Picture{};
  ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 12), 0);
  const Bytes src = Counting(4, 3);
  std::copy(src.begin(), src.end(), g_picture.pixels.data());
  g_picture.width = 4;
  g_picture.height = 3;
  g_picture.colorCount = 12;
  // A reversed red ramp and colorCount 12 mark a palette the resize must leave alone (red[3] stays
  // 252).
  for (int i = 0; i < 256; ++i) g_picture.red[i] = static_cast<uint8_t>(255 - i);
  // A marker text shows whether the resize rewrote the resolution text.
  SetText(g_picture.info.resolution, "untouched");

  EXPECT_EQ(ResizeCurrentPicture(4, 3), ResizeStatus::kUnchanged);
  EXPECT_STREQ(g_picture.info.resolution, "untouched");

  EXPECT_EQ(ResizeCurrentPicture(8, 3), ResizeStatus::kResized);
  EXPECT_EQ(g_picture.width, 8);
  EXPECT_EQ(g_picture.height, 3);
  EXPECT_STREQ(g_picture.info.resolution, "8 x 3");
  EXPECT_EQ(g_picture.colorCount, 12);
  EXPECT_EQ(g_picture.red[3], 252);
  EXPECT_EQ(ToBytes(g_picture.pixels),
            (Bytes{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11}));

  // The failed resize keeps the 8 x 3 picture and its 24 bytes. The global is cleared at the end
  // so no pixel block outlives the test.
  EXPECT_EQ(ResizeCurrentPicture(0, 3), ResizeStatus::kNoMemory);  // picture unchanged
  EXPECT_EQ(g_picture.width, 8);
  EXPECT_EQ(g_picture.pixels.size(), 24u);
  g_picture = Picture{};
}

}  // namespace
}  // namespace pixavue
