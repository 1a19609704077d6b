// Black-and-white dither: the contrast curve, pictures that stay all black or all white, the
// mix of a mid grey, the exact diffusion, and the palette it leaves.
#include "color/bw_dither.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

struct Palette {
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  void Set(int i, uint8_t r, uint8_t g, uint8_t b) {
    red[i] = r;
    green[i] = g;
    blue[i] = b;
  }
};

Palette GreyRamp() {
  Palette p;
  for (int i = 0; i < 256; ++i) p.Set(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
  return p;
}

class BwDitherTest : public test::PixavueTest {};

TEST_F(BwDitherTest, ContrastCurveIsTheSplineThroughItsFourPoints) {
  const std::array<uint8_t, 256> curve = ContrastCurve();
  for (int v = 0; v <= 34; ++v) EXPECT_EQ(curve[v], 0) << v;
  EXPECT_EQ(curve[35], 1);
  const std::pair<int, int> points[] = {{48, 9}, {64, 24}, {96, 70}, {128, 127}, {160, 184}, {192, 230}, {223, 254}};
  for (auto [in, out] : points) EXPECT_EQ(curve[in], out) << in;
  for (int v = 224; v <= 255; ++v) EXPECT_EQ(curve[v], 255) << v;
  for (int v = 1; v < 256; ++v) EXPECT_GE(curve[v], curve[v - 1]) << v;
}

TEST_F(BwDitherTest, DarkGreysGiveBlackAndLightGreysWhite) {
  struct Case {
    const char* name;
    uint8_t colors[3][3];
    uint8_t expected;
  } cases[] = {
      // Greys 34, 0 and (11*20 + 16*40 + 5*30) / 32 = 31: all at or below 34.
      {"dark", {{34, 34, 34}, {0, 0, 0}, {20, 40, 30}}, 0},
      // Greys 224, 255 and (11*250 + 16*220 + 5*240) / 32 = 233.
      {"light", {{224, 224, 224}, {255, 255, 255}, {250, 220, 240}}, 1},
  };
  std::mt19937 rng(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Palette p;
    for (int i = 0; i < 3; ++i) p.Set(i, c.colors[i][0], c.colors[i][1], c.colors[i][2]);
    p.Set(7, 1, 2, 3);  // not used by any pixel, above the count
    Bytes pixels(37 * 23);
    for (auto& v : pixels) v = static_cast<uint8_t>(rng() % 3);
    int32_t count = 3;
    ASSERT_EQ(BWDither(pixels.data(), 37, 23, p.red, p.green, p.blue, &count), 0);
    EXPECT_EQ(pixels, Bytes(pixels.size(), c.expected));
    EXPECT_EQ(count, 2);
    EXPECT_EQ((Bytes{p.red[0], p.green[0], p.blue[0], p.red[1], p.green[1], p.blue[1]}),
              (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ((Bytes{p.red[2], p.green[2], p.blue[2]}), (Bytes{c.colors[2][0], c.colors[2][1], c.colors[2][2]}));
    EXPECT_EQ((Bytes{p.red[7], p.green[7], p.blue[7]}), (Bytes{1, 2, 3}));
  }
}

TEST_F(BwDitherTest, OneColourPictureEndsWithTwoColours) {
  Palette p = GreyRamp();
  Bytes pixels(5, 200);
  int32_t count = 1;
  ASSERT_EQ(BWDither(pixels.data(), 5, 1, p.red, p.green, p.blue, &count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(BwDitherTest, MidGreyBecomesAnEvenMix) {
  // Grey 128 is 127 after the curve: just under half of the pixels white, spread over every row.
  Palette p = GreyRamp();
  const int w = 120, h = 80;
  Bytes pixels(w * h, 128);
  int32_t count = 256;
  ASSERT_EQ(BWDither(pixels.data(), w, h, p.red, p.green, p.blue, &count), 0);
  int white = 0;
  for (int y = 0; y < h; ++y) {
    int rowWhite = 0;
    for (int x = 0; x < w; ++x) rowWhite += pixels[y * w + x];
    EXPECT_GT(rowWhite, w / 3) << "row " << y;
    EXPECT_LT(rowWhite, 2 * w / 3) << "row " << y;
    white += rowWhite;
  }
  EXPECT_NEAR(static_cast<double>(white) / (w * h), 127.0 / 255.0, 0.01);
}

TEST_F(BwDitherTest, ErrorSharesAreTruncatedTowardZero) {
  // Greys 96 -> 70 everywhere, 2 x 2. Row 0: 70 -> 0 (e 70: 30 right, 21 and 4 below), then
  // 70 + 30 -> 0 (e 100: 18 below left, 31 below). Row 1: 70 + 39 -> 0 (e 109: 47 right), then
  // 70 + 35 + 47 = 152 -> 1.
  Palette p = GreyRamp();
  Bytes pixels(4, 96);
  int32_t count = 256;
  ASSERT_EQ(BWDither(pixels.data(), 2, 2, p.red, p.green, p.blue, &count), 0);
  EXPECT_EQ(pixels, (Bytes{0, 0, 0, 1}));

  // Greys 192 -> 230 and 134 -> 138: the first pixel turns white with e = -25, and -25 * 7 / 16
  // is -10 toward zero, so the second sees 128 and turns white (rounding down would give 127).
  pixels = {192, 134};
  ASSERT_EQ(BWDither(pixels.data(), 2, 1, p.red, p.green, p.blue, &count), 0);
  EXPECT_EQ(pixels, (Bytes{1, 1}));

  // Shares passed down: the white first pixel gives 5/16 of -25 = -7 below it, the black second
  // one (0 - 10 = -10) 3/16 of -10 = -1 below left. Grey 133 -> 136 there sees 128: white
  // (rounding down, -8 and -2, would give 126: black).
  pixels = {192, 0, 133, 0};
  ASSERT_EQ(BWDither(pixels.data(), 2, 2, p.red, p.green, p.blue, &count), 0);
  EXPECT_EQ(pixels, (Bytes{1, 0, 1, 0}));
}

// The diffusion written the plain way: one 16-bit working value per pixel.
Bytes PlainDither(Bytes pixels, int w, int h, const Palette& p) {
  const std::array<uint8_t, 256> curve = ContrastCurve();
  std::vector<int16_t> work(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t v = pixels[i];
    work[i] = curve[(11 * p.red[v] + 16 * p.green[v] + 5 * p.blue[v]) >> 5];
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const int v = work[i];
      const int e = v >= 128 ? v - 255 : v;
      pixels[i] = v >= 128 ? 1 : 0;
      if (x + 1 < w) work[i + 1] = static_cast<int16_t>(work[i + 1] + e * 7 / 16);
      if (y + 1 < h) {
        work[i + w] = static_cast<int16_t>(work[i + w] + e * 5 / 16);
        if (x > 0) work[i + w - 1] = static_cast<int16_t>(work[i + w - 1] + e * 3 / 16);
        if (x + 1 < w) work[i + w + 1] = static_cast<int16_t>(work[i + w + 1] + e / 16);
      }
    }
  return pixels;
}

TEST_F(BwDitherTest, MatchesThePlainDiffusionOnAnyShape) {
  std::mt19937 rng(9);
  Palette p;
  for (int i = 0; i < 256; ++i) p.Set(i, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
  const std::pair<int, int> shapes[] = {{1, 1}, {1, 57}, {57, 1}, {2, 2}, {3, 5}, {64, 48}, {301, 7}};
  for (auto [w, h] : shapes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Bytes pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : (i * 5 / 3) % 256);  // ramps and noise
    Bytes want = PlainDither(pixels, w, h, p);
    Palette q = p;
    int32_t count = 256;
    ASSERT_EQ(BWDither(pixels.data(), w, h, q.red, q.green, q.blue, &count), 0);
    EXPECT_EQ(pixels, want);
  }
}

}  // namespace
}  // namespace pixavue
