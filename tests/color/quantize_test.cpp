/*
 * Checks QuantizeTrueColor, which reduces a 24-bit RGB picture to one palette index per pixel and
 * a palette within a colour limit. It covers the Quick, Fine, Best, Slow and Gray methods and the
 * exact path that maps a picture of few colours without loss. Every run goes through a helper that
 * works on a copy of the source and pre-fills the three palette tables, so a test can check that
 * the source is untouched and which entries were written. The fake platform records each status
 * title. Tests use it to check the order of progress texts and to set the cancel flag when a
 * chosen text appears.
 */
#include "color/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "formats/reader.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

// Palette bytes still equal to this after a run were never written; tests compare entries just
// past the used count against it.
constexpr uint8_t kUnwritten = 0x5A;  // palette bytes before the call

// status stays -1 unless the call returns; indices are filled by the call.
struct Result {
  int status = -1;
  Block indices;
  uint8_t red[256], green[256], blue[256];
};

// Working on a copy lets the comparison afterwards show whether the source was modified; on
// success there must be exactly width * height indices.
Result Quantize(const std::vector<uint8_t>& rgb, int width, int height, int limit, int method) {
  Result run;
  std::memset(run.red, kUnwritten, 256);
  std::memset(run.green, kUnwritten, 256);
  std::memset(run.blue, kUnwritten, 256);
  std::vector<uint8_t> copy = rgb;
  run.status = QuantizeTrueColor(copy.data(), width, height, limit, run.red, run.green, run.blue,
                                 run.indices, method, *SettingsSnapshot());
  EXPECT_EQ(copy, rgb) << "source changed";
  if (run.status == 0) {
    EXPECT_EQ(run.indices.size(), static_cast<size_t>(width) * height);
  }
  return run;
}

// Packs entry i as 0xRRGGBB to compare with the keys the pictures are built from.
uint32_t KeyOf(const Result& run, int i) {
  return run.red[i] << 16 | run.green[i] << 8 | run.blue[i];
}

// Pixels from a list of 0xRRGGBB colours.
std::vector<uint8_t> FromKeys(const std::vector<uint32_t>& keys) {
  std::vector<uint8_t> rgb;
  for (uint32_t k : keys) rgb.insert(rgb.end(), {uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)});
  return rgb;
}

// A smooth many-coloured picture.
std::vector<uint8_t> Gradient(int width, int height) {
  // Red runs from 0 at x = 0 to 255 at the last column, and green does the same down the rows.
  // Blue, (x + y) * 127 / (width + height), stays below 127. Width and height of at least 2 keep
  // the divisors nonzero. In a 40 x 30 gradient every pixel has its own colour, 1200 in all.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgb.insert(rgb.end(), {uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
                             uint8_t((x + y) * 127 / (width + height))});
  return rgb;
}

// The mean of one channel of the quantized picture.
double MeanOut(const Result& run, size_t n, int channel) {
  // Averages one channel over the first n pixels by looking each index up in that channel's table.
  const uint8_t* pal = channel == 0 ? run.red : (channel == 1 ? run.green : run.blue);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += pal[run.indices[i]];
  return sum / n;
}

// The quantized picture as RGB, in the source's row order.
test::RgbImage Expand(const Result& run, int width, int height) {
  // Pixels come out in the order of the indices, which follow the source, so the PSNR compares
  // pixel for pixel.
  test::RgbImage out{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    int k = run.indices[i];
    out.rgb.insert(out.rgb.end(), {run.red[k], run.green[k], run.blue[k]});
  }
  return out;
}

class QuantizeTest : public PixavueTest {
 protected:
  // Every status title shown since the last platform_.Clear(), in order.
  std::vector<std::string> Titles() { return platform_.Titles(); }
};

// ---- Exact path -------------------------------------------------------------------------------

struct ExactCase {
  int method;
  int limit;
  bool check;
  bool exact;         // mapped without loss, palette sorted by 0xRRGGBB
  const char* title;  // the method's title when it runs
};

class ExactPathTest : public QuantizeTest, public ::testing::WithParamInterface<ExactCase> {};

// The five colours fit every limit here but 4, where 0 and limits above 256 count as 256. With the
// check on and the colours within the limit, the call shows no title and writes the colours sorted
// as 0xRRGGBB to entries 0..4. It leaves entry 5 untouched and maps every pixel back to its own
// colour. Otherwise the method's title is the only one shown, since showLoadProgress is off.
TEST_P(ExactPathTest, MapsFewColoursWithoutLossElseRunsTheMethod) {
  const ExactCase& c = GetParam();
  ChangeSettings([&](Settings& s) {
    s.checkQuantizeNeeded = c.check;
    s.showLoadProgress = 0;
  });
  // Five colours, unsorted, repeated over 7 x 3 pixels.
  const std::vector<uint32_t> colors = {0x808080, 0x0000FF, 0xFF0000, 0x00FF00, 0x000001};
  std::vector<uint32_t> keys;
  // (i * 3) % 5 walks 0, 3, 1, 4, 2 and repeats, so all five colours appear among the 21 pixels,
  // the first of them five times.
  for (int i = 0; i < 21; ++i) keys.push_back(colors[(i * 3) % 5]);
  Result run = Quantize(FromKeys(keys), 7, 3, c.limit, c.method);
  ASSERT_EQ(run.status, 0);
  if (c.exact) {
    EXPECT_TRUE(Titles().empty());
    const uint32_t sorted[5] = {0x000001, 0x0000FF, 0x00FF00, 0x808080, 0xFF0000};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KeyOf(run, i), sorted[i]);
    EXPECT_EQ(run.red[5], kUnwritten);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(KeyOf(run, run.indices[i]), keys[i]) << "pixel " << i;
  } else {
    EXPECT_EQ(Titles(), std::vector<std::string>{c.title});
    // Mirrors how the limit is read: 0 or above 256 means 256.
    int colorsLimit = c.limit > 0 && c.limit <= 256 ? c.limit : 256;
    if (c.method == kDitherBest || c.method == kDitherSlow) {
      // Best and Slow must keep every index below the limit, 4 in their failing cases.
      for (int i = 0; i < 21; ++i) EXPECT_LT(run.indices[i], colorsLimit);
    }
  }
}

// Gray with the check on and 256 colours still runs Gray, so the exact path is not taken for it.
// The unrecognised method value 12345 maps exactly when checked and shows the Slow title when not.
INSTANTIATE_TEST_SUITE_P(
    Methods, ExactPathTest,
    ::testing::Values(ExactCase{kDitherQuick, 256, true, true, ""},
                      ExactCase{kDitherBest, 0, true, true, ""},    // 0 means 256
                      ExactCase{kDitherSlow, 300, true, true, ""},  // above 256 means 256
                      ExactCase{12345, 5, true, true, ""},          // exactly the limit
                      ExactCase{kDitherBest, 4, true, false, "Doing Best Dither"},
                      ExactCase{kDitherSlow, 4, true, false, "Doing Slow Dither"},
                      ExactCase{12345, 256, false, false, "Doing Slow Dither"},
                      ExactCase{kDitherGray, 256, true, false, "Doing Gray Dither"}),
    [](const auto& info) {
      const ExactCase& c = info.param;
      // The name joins the method's name, the limit and an _Unchecked suffix when the check is
      // off.
      return test::DitherMethodName(c.method) + "_Limit" + std::to_string(c.limit) +
             (c.check ? "" : "_Unchecked");
    });

// With displaySystemPalette set, Best, Slow and Gray all run as Quick. Only Quick's title appears,
// and the palette is the fixed 3-3-2 one. Grey 100 takes the nearby entry 0x6D rather than an
// exact copy, while white and black take 0xFF and 0x00.
TEST_F(QuantizeTest, DisplayUsingSystemPaletteForcesQuick) {
  ChangeSettings([&](Settings& s) {
    s.displaySystemPalette = 1;
    s.showLoadProgress = 0;
  });
  for (int method : {kDitherBest, kDitherSlow, kDitherGray}) {
    platform_.Clear();
    Result run = Quantize(FromKeys({0x646464, 0x646464, 0xFFFFFF, 0x000000}), 2, 2, 256, method);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Doing Quick Dither"}) << method;
    EXPECT_EQ(KeyOf(run, 0xFF), 0xFFFFFFu);
    EXPECT_EQ(KeyOf(run, 0x6D), 0x6D6D55u);  // 3-3-2 entry 011 011 01
    EXPECT_EQ(run.indices[0], 0x6D);         // (100, 100, 100), not mapped exactly
    EXPECT_EQ(run.indices[2], 0xFF);
    EXPECT_EQ(run.indices[3], 0x00);
  }
}

// ---- Quick ------------------------------------------------------------------------------------

TEST_F(QuantizeTest, QuickPaletteLevelsAndPureBlackAndWhite) {
  // With the check off, Quick runs even though the picture has only two colours.
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  std::vector<uint32_t> keys = {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF};
  Result run = Quantize(FromKeys(keys), 3, 2, 256, kDitherQuick);
  ASSERT_EQ(run.status, 0);
  // Black and white are entries 0 and 255, so they map with no error left to spread.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(run.indices[i], keys[i] ? 255 : 0) << i;
  // Index bits 7..5 pick red, 4..2 green and 1..0 blue. Red and green levels are k * 255 / 7
  // rounded (k = 3: 109.3 → 109); blue levels are k * 85.
  const int redGreen[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  const int blueLevels[4] = {0, 85, 170, 255};
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(run.red[i], redGreen[i >> 5]) << i;
    EXPECT_EQ(run.green[i], redGreen[(i >> 2) & 7]) << i;
    EXPECT_EQ(run.blue[i], blueLevels[i & 3]) << i;
  }
}

// A 2 x 2 picture worked through by hand; each channel sits on a level boundary where one
// share's rounding decides the index. Errors e at (x, y) and what the next pixels receive:
//   red:   e(0,0) = 31 gives 14 right, 10 below; (0,1) = 54 + 10 = 64 -> level 2, not 1.
//   green: e(0,0) = 31 gives 2 below right; (1,1) = 30 + 2 = 32 -> level 1, not 0.
//   blue:  e(0,0) = 77 - 85 = -8 gives -4 right, -3 below, -1 below right (halves away from
//          zero); (1,0) = 67 - 4 = 63 -> level 0; e = 63 gives 12 below left, 20 below;
//          (0,1) = 50 - 3 + 12 = 59, e = 59 gives 26 right; (1,1) = 18 - 1 + 20 + 26 = 63 -> 0.
TEST_F(QuantizeTest, QuickDiffusionRoundsSharesHalfAwayFromZero) {
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  // Pixels run (0,0), (1,0), (0,1), (1,1). Read with the layout above, 0x44 = 010 001 00 holds red
  // level 2 for (0,1), the case traced in the comment.
  Result run = Quantize({31, 31, 77, 22, 22, 67, 54, 25, 50, 33, 30, 18}, 2, 2, 256, kDitherQuick);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(std::vector<int>(run.indices.data(), run.indices.data() + 4),
            (std::vector<int>{0x01, 0x24, 0x44, 0x04}));
}

// Error diffusion keeps the mean colour of a field that no palette colour matches.
struct MeanCase {
  int method;
  int limit;
};
class DiffusionTest : public QuantizeTest, public ::testing::WithParamInterface<MeanCase> {};

// The Quick field (100, 150, 37) matches no 3-3-2 entry, so the output mixes neighbouring levels
// whose mean must stay within 1 of the input in each channel. For Slow the input mean is (0 + 248
// + 4094 × 100) / 4096 ≈ 100.0. About 58% of the pixels must therefore take the 172 box (100 /
// 172).
TEST_P(DiffusionTest, KeepsTheMeanColour) {
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  const int w = 64, h = 64;
  std::vector<uint32_t> keys(w * h, 0x649625);  // (100, 150, 37)
  if (GetParam().method == kDitherSlow) {
    // Grey 100 with one black and one white pixel: two boxes, black and (172, 172, 172).
    std::fill(keys.begin(), keys.end(), 0x646464);
    keys[0] = 0x000000;
    keys[1] = 0xF8F8F8;
  }
  std::vector<uint8_t> rgb = FromKeys(keys);
  Result run = Quantize(rgb, w, h, GetParam().limit, GetParam().method);
  ASSERT_EQ(run.status, 0);
  for (int ch = 0; ch < 3; ++ch) {
    double in = 0;
    for (int i = 0; i < w * h; ++i) in += rgb[3 * i + ch];
    in /= w * h;
    EXPECT_NEAR(MeanOut(run, w * h, ch), in, 1.0) << "channel " << ch;
  }
  if (GetParam().method == kDitherSlow) {
    EXPECT_EQ(KeyOf(run, 0), 0x000000u);
    EXPECT_EQ(KeyOf(run, 1), 0xACACACu);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, DiffusionTest,
                         ::testing::Values(MeanCase{kDitherQuick, 256}, MeanCase{kDitherSlow, 2}),
                         [](const auto& info) {
                           // Names read as the method's name followed by the limit, such as
                           // _Limit2.
                           return test::DitherMethodName(info.param.method) + "_Limit" +
                                  std::to_string(info.param.limit);
                         });

// Fine diffuses the error in smooth areas: a grey ramp reduced to 8 colours keeps its local
// brightness (each column's mean follows the ramp) instead of falling into 8 bands, and a
// picture of a few colours far apart is mapped exactly.
TEST_F(QuantizeTest, FineDithersSmoothRampsAndKeepsDistinctColours) {
  // Columns 8 to 247 are measured, leaving 8 at each side; worst is the largest gap between a
  // column's mean red and its grey x. Afterwards, 400 pixels of four far-apart colours must map
  // back exactly, with i / 20 shifting the pattern on each 20-pixel row.
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  const int w = 256, h = 32;
  std::vector<uint8_t> ramp;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ramp.insert(ramp.end(), 3, static_cast<uint8_t>(x));
  Result run = Quantize(ramp, w, h, 8, kDitherFine);
  ASSERT_EQ(run.status, 0);
  std::set<int> used;
  double worst = 0;
  for (int x = 8; x < w - 8; ++x) {
    double sum = 0;
    for (int y = 0; y < h; ++y) {
      const int k = run.indices[static_cast<size_t>(y) * w + x];
      used.insert(k);
      sum += run.red[k];
    }
    worst = std::max(worst, std::abs(sum / h - x));
  }
  EXPECT_LE(used.size(), 8u);
  // Bands would be off by up to 18 levels; the diffusion at 7/8 of the error leaves less than 10.
  EXPECT_LT(worst, 10.0);

  const std::vector<uint32_t> keys = {0x102030, 0xF0E0D0, 0x20C040, 0x8000FF};
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 400; ++i) pixels.push_back(keys[(i * 7 + i / 20) % 4]);
  Result few = Quantize(FromKeys(pixels), 20, 20, 256, kDitherFine);
  ASSERT_EQ(few.status, 0);
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(KeyOf(few, few.indices[i]), pixels[i]) << i;
}

// ---- Best ---------------------------------------------------------------------------------------

TEST_F(QuantizeTest, BestTwoColoursGiveTwoBoxesAndBlackForTheRest) {
  // Four pixels of 0xC0B0A0 and two of 0x102030 make two boxes. Entries past the boxes are written
  // black rather than left at kUnwritten.
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  std::vector<uint32_t> keys = {0x102030, 0xC0B0A0, 0xC0B0A0, 0xC0B0A0, 0x102030, 0xC0B0A0};
  Result run = Quantize(FromKeys(keys), 3, 2, 256, kDitherBest);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(KeyOf(run, 0), 0xC0B0A0u);  // the box with more pixels comes first
  EXPECT_EQ(KeyOf(run, 1), 0x102030u);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(KeyOf(run, i), 0u) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(KeyOf(run, run.indices[i]), keys[i]);
}

struct OverflowCase {
  const char* name;
  int width, height;
  int passes;    // histogram counts needed
  int maxValue;  // precision the histogram fitted at
};
class BestOverflowTest : public QuantizeTest, public ::testing::WithParamInterface<OverflowCase> {};

// Pixel i of a picture: red = i & 255, green = (i >> 8) & 255, blue = 0 or 255 (i >> 16).
TEST_P(BestOverflowTest, CountsAgainAtLowerPrecisionAndScalesBack) {
  const OverflowCase& c = GetParam();
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  std::vector<uint8_t> rgb;
  for (int i = 0; i < c.width * c.height; ++i)
    rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i >> 8), uint8_t((i >> 16) ? 255 : 0)});
  Result run = Quantize(rgb, c.width, c.height, 256, kDitherBest);
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> titles = Titles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Histogram 0% done, 0 colors."), c.passes);
  if (c.maxValue < 255) {
    std::set<int> scaled;
    for (int q = 0; q <= c.maxValue; ++q) scaled.insert(q * 255 / c.maxValue);
    for (int i = 0; i < 256; ++i) {
      EXPECT_TRUE(scaled.count(run.red[i]) && scaled.count(run.green[i]) &&
                  scaled.count(run.blue[i]))
          << "entry " << i << " = " << std::hex << KeyOf(run, i);
    }
  }
  // 256 boxes over a smooth colour cube: every pixel lands close to its colour.
  EXPECT_GT(test::Psnr({c.width, c.height, rgb}, Expand(run, c.width, c.height)), 25.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BestOverflowTest,
                         ::testing::Values(OverflowCase{"fits32767", 32767, 1, 1, 255},
                                           OverflowCase{"precision127", 32768, 1, 2, 127},
                                           OverflowCase{"precision63", 512, 256, 3, 63}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Slow ---------------------------------------------------------------------------------------

TEST_F(QuantizeTest, SlowSingleColourIsTheCentreOfItsCell) {
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  // 0x6496C8 is (100, 150, 200), at 5 bits (12, 18, 25). (v + v) * 4 then gives 96, 144, 200, that
  // is 0x6090C8. Only entry 0 is written and every pixel takes it.
  Result run = Quantize(FromKeys(std::vector<uint32_t>(12, 0x6496C8)), 4, 3, 256, kDitherSlow);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(KeyOf(run, 0), 0x6090C8u);  // 5-bit (12, 18, 25): (12 + 12) x 4, ...
  EXPECT_EQ(run.red[1], kUnwritten);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(run.indices[i], 0);
}

// ---- Limits -------------------------------------------------------------------------------------

TEST_F(QuantizeTest, BestAndSlowKeepToTheColourLimit) {
  // For Best and Slow at limits 1 and 16, the 64 x 48 gradient must use exactly limit distinct
  // indices, all below the limit, and Slow leaves the entry at the limit unwritten.
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  std::vector<uint8_t> rgb = Gradient(64, 48);
  for (int method : {kDitherBest, kDitherSlow}) {
    for (int limit : {1, 16}) {
      Result run = Quantize(rgb, 64, 48, limit, method);
      ASSERT_EQ(run.status, 0);
      std::set<int> used(run.indices.data(), run.indices.data() + 64 * 48);
      EXPECT_EQ(static_cast<int>(used.size()), limit) << method << " limit " << limit;
      EXPECT_LT(*used.rbegin(), limit);
      if (method == kDitherSlow) {
        EXPECT_EQ(run.red[limit], kUnwritten);
      }
    }
  }
}

TEST_F(QuantizeTest, GrayUsesTheLuminanceWeights) {
  // 45 x 2: rows longer than one 32-pixel block, with a remainder.
  std::vector<uint8_t> rgb = Gradient(45, 2);
  // The first four pixels become pure red, green, blue and white, expected at indices 87, 127, 39
  // and 255.
  std::copy_n(std::begin({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}), 12, rgb.begin());
  Result run = Quantize(rgb, 45, 2, 256, kDitherGray);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(std::vector<int>(run.indices.data(), run.indices.data() + 4),
            (std::vector<int>{87, 127, 39, 255}));
  for (int i = 0; i < 90; ++i)
    EXPECT_EQ(run.indices[i], GreyOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(KeyOf(run, i), uint32_t(i) * 0x010101u);
}

TEST_F(QuantizeTest, RefusesMissingSource) {
  // A null source or a zero width returns 1 and leaves indices empty.
  uint8_t r[256], g[256], b[256];
  Block indices;
  uint8_t pixel[3] = {1, 2, 3};
  EXPECT_EQ(QuantizeTrueColor(nullptr, 1, 1, 256, r, g, b, indices, kDitherQuick,
                              *SettingsSnapshot()), 1);
  EXPECT_EQ(QuantizeTrueColor(pixel, 0, 1, 256, r, g, b, indices, kDitherQuick,
                              *SettingsSnapshot()), 1);
  EXPECT_TRUE(indices.empty());
}

// ---- Titles and progress ------------------------------------------------------------------------

TEST_F(QuantizeTest, ProgressTextsOnlyWithShowLoadProgress) {
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  std::vector<uint8_t> rgb = Gradient(40, 30);
  const std::pair<int, const char*> methods[] = {{kDitherQuick, "Doing Quick Dither"},
                                                 {kDitherBest, "Doing Best Dither"},
                                                 {kDitherSlow, "Doing Slow Dither"},
                                                 {kDitherGray, "Doing Gray Dither"}};
  // With showLoadProgress off, each method shows only its title.
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  for (auto [method, title] : methods) {
    platform_.Clear();
    ASSERT_EQ(Quantize(rgb, 40, 30, 256, method).status, 0);
    EXPECT_EQ(Titles(), std::vector<std::string>{title});
  }

  ChangeSettings([&](Settings& s) { s.showLoadProgress = 1; });
  // Appends the eleven texts "Dithered 0%." to "Dithered 100%." in steps of 10.
  auto dithered = [](std::vector<std::string> t) {
    for (int k = 0; k <= 100; k += 10) t.push_back("Dithered " + std::to_string(k) + "%.");
    return t;
  };
  platform_.Clear();
  ASSERT_EQ(Quantize(rgb, 40, 30, 256, kDitherQuick).status, 0);
  EXPECT_EQ(Titles(), dithered({"Doing Quick Dither"}));
  platform_.Clear();
  ASSERT_EQ(Quantize(rgb, 40, 30, 256, kDitherSlow).status, 0);
  EXPECT_EQ(Titles(), dithered({"Doing Slow Dither", "Mapping Colors", "Doing Dither"}));

  platform_.Clear();
  ASSERT_EQ(Quantize(rgb, 40, 30, 256, kDitherBest).status, 0);
  std::vector<std::string> t = Titles();
  // One method title, "Doing histogram", eleven histogram texts, "Median Cutting Histogram" and
  // eleven mapping texts make 25 in all. The histogram ends at 1200 colours, one per pixel of the
  // 40 x 30 gradient.
  ASSERT_EQ(t.size(), 1u + 1 + 11 + 1 + 11);
  EXPECT_EQ(t[0], "Doing Best Dither");
  EXPECT_EQ(t[1], "Doing histogram");
  EXPECT_EQ(t[2], "Histogram 0% done, 0 colors.");
  EXPECT_EQ(t[12], "Histogram 100% done, 1200 colors.");
  EXPECT_EQ(t[13], "Median Cutting Histogram");
  EXPECT_EQ(t[14], "Mapping colors 0% done.");
  EXPECT_EQ(t[24], "Mapping colors 100% done.");

  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 1; });
  platform_.Clear();
  // With the check on, 1000 pixels of one colour take the exact path: no method title, only eleven
  // No Dithering texts.
  ASSERT_EQ(
      Quantize(FromKeys(std::vector<uint32_t>(1000, 0x123456)), 1000, 1, 256, kDitherQuick).status,
      0);
  t = Titles();
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[0], "No Dithering 0% done.");
  EXPECT_EQ(t[10], "No Dithering 100% done.");
}

// ---- Cancel -------------------------------------------------------------------------------------

// Sets the load-cancel flag when a title beginning with `trigger` is shown.
class CancellingPlatform : public HeadlessPlatform {
 public:
  std::string trigger;
  std::vector<std::string> after;  // titles shown after the trigger
  bool fired = false;
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (fired) after.push_back(text);
    // rfind(trigger, 0) == 0 means the title starts with trigger, and fired keeps it to one match.
    // An empty trigger matches the first title, which only sets again the flag already set before
    // the call.
    if (!fired && text.rfind(trigger, 0) == 0) {
      fired = true;
      g_loadCancel = true;
    }
  }
};

struct CancelCase {
  int method;
  bool check;
  const char* trigger;  // "" : cancelled before the call
};
class CancelTest : public QuantizeTest, public ::testing::WithParamInterface<CancelCase> {};

// A cancel before the call or at any shown phase must return 1 with no indices, and no title after
// the trigger may report 100%.
TEST_P(CancelTest, ReturnsOneAndNoBuffer) {
  const CancelCase& c = GetParam();
  CancellingPlatform cancelling;
  cancelling.SetEcho(false);
  cancelling.trigger = c.trigger;
  SetPlatform(&cancelling);
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = c.check; });
  // An empty trigger means cancelled before the call.
  g_loadCancel = *c.trigger == 0;
  // 300 x 300: the histogram count spans more than one polling chunk.
  std::vector<uint8_t> rgb =
      c.check ? FromKeys(std::vector<uint32_t>(300 * 300, 0x123456)) : Gradient(300, 300);
  Result run = Quantize(rgb, 300, 300, 256, c.method);
  SetPlatform(&platform_);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.indices.empty());
  if (*c.trigger) {
    EXPECT_TRUE(cancelling.fired);
    for (const std::string& t : cancelling.after) EXPECT_EQ(t.find("100%"), std::string::npos) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, CancelTest,
                         ::testing::Values(CancelCase{kDitherQuick, false, ""},
                                           CancelCase{kDitherBest, false, ""},
                                           CancelCase{kDitherSlow, false, ""},
                                           CancelCase{kDitherGray, false, ""},
                                           CancelCase{kDitherQuick, true, ""},
                                           CancelCase{kDitherQuick, true, "No Dithering 50%"},
                                           CancelCase{kDitherQuick, false, "Dithered 50%"},
                                           CancelCase{kDitherBest, false, "Histogram 50%"},
                                           CancelCase{kDitherBest, false, "Mapping colors 50%"},
                                           CancelCase{kDitherSlow, false, "Mapping Colors"},
                                           CancelCase{kDitherSlow, false, "Dithered 50%"},
                                           CancelCase{kDitherFine, false, ""},
                                           CancelCase{kDitherFine, false, "Dithered 50%"}),
                         [](const auto& info) {
                           // Names combine the method, _Checked_ when the check is on, and the
                           // trigger text or "Before the call".
                           const CancelCase& c = info.param;
                           return test::DitherMethodName(c.method) + (c.check ? "_Checked_" : "_") +
                                  test::TestName(*c.trigger ? c.trigger : "Before the call");
                         });

// ---- Real photographs
// -----------------------------------------------------------------------------

struct PhotoCase {
  const char* file;
  int method;
  double minPsnr;
};
class PhotoTest : public QuantizeTest, public ::testing::WithParamInterface<PhotoCase> {};

// Each photograph is quantized to 256 colours and compared with the reference by PSNR, which must
// beat the case's floor.
TEST_P(PhotoTest, ReducesWithSensibleQuality) {
  PIXAVUE_REQUIRE_TESTDATA();
  const PhotoCase& c = GetParam();
  ChangeSettings([&](Settings& s) { s.checkQuantizeNeeded = 0; });
  test::RgbImage photo;
  ASSERT_TRUE(test::ReadPpm(test::TestDataPath(c.file), photo));
  // Bottom row first, as readers hand pictures over.
  std::vector<uint8_t> rgb;
  for (int y = photo.height - 1; y >= 0; --y)
    rgb.insert(rgb.end(), photo.rgb.begin() + y * photo.width * 3,
               photo.rgb.begin() + (y + 1) * photo.width * 3);
  Result run = Quantize(rgb, photo.width, photo.height, 256, c.method);
  ASSERT_EQ(run.status, 0);
  test::RgbImage out = test::ExpandPicture(run.indices.data(), photo.width, photo.height, run.red,
                                           run.green, run.blue);
  double psnr = test::Psnr(photo, out);
  // Printed so the PSNR reached can be set against the floor.
  std::printf("  %s method %d: PSNR %.2f dB\n", c.file, c.method, psnr);
  EXPECT_GT(psnr, c.minPsnr);
}

// Bounds about 1.5 dB below what the methods reach; Gray is compared with the colour original.
INSTANTIATE_TEST_SUITE_P(
    Methods, PhotoTest,
    ::testing::Values(PhotoCase{"tga/ga_photo_type2_24bit.tga.ref.ppm", kDitherQuick, 22},
                      PhotoCase{"tga/ga_photo_type2_24bit.tga.ref.ppm", kDitherBest, 38},
                      PhotoCase{"tga/ga_photo_type2_24bit.tga.ref.ppm", kDitherSlow, 33},
                      PhotoCase{"tga/ga_photo_type2_24bit.tga.ref.ppm", kDitherGray, 9},
                      PhotoCase{"tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", kDitherQuick, 23},
                      PhotoCase{"tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", kDitherBest, 28.5},
                      PhotoCase{"tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", kDitherSlow, 27.5},
                      PhotoCase{"tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", kDitherGray, 15},
                      // Fine, a fixed floor (it reaches 43.6 and 33.5 dB, about 2.8 dB above Best).
                      PhotoCase{"tga/ga_photo_type2_24bit.tga.ref.ppm", kDitherFine, 42},
                      PhotoCase{"tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", kDitherFine, 32}),
    [](const auto& info) {
      const std::string file = info.param.file;
      // The name is the part between the first '/' and the first '.', so
      // "tga/ga_photo_type2_24bit.tga.ref.ppm" gives ga_photo_type2_24bit, followed by the
      // method's name.
      return test::TestName(file.substr(file.find('/') + 1, file.find('.') - file.find('/') - 1)) +
             "_" + test::DitherMethodName(info.param.method);
    });

}  // namespace
}  // namespace pixavue
