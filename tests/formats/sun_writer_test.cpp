// Byte layout of the Sun raster writer's output: header words, colour map and row padding for
// both depths.
#include "formats/sun_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class SunWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i + 1);
      green_[i] = static_cast<uint8_t>(i * 2);
      blue_[i] = static_cast<uint8_t>(250 - i);
    }
  }
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, int32_t colors, int choice) {
    std::string path = dir_.File("out.ras");
    EXPECT_EQ(WriteSunRaster(path.c_str(), pixels.data(), w, h, red_, green_, blue_, colors, choice, 1), 0);
    return test::ReadFileBytes(path);
  }
  static std::vector<uint32_t> Header(const Bytes& f) {
    std::vector<uint32_t> words;
    for (int i = 0; i < 8 && f.size() >= 32; ++i) words.push_back(BE32(&f[4 * i]));
    return words;
  }
  test::ScratchDir dir_;
  uint8_t red_[256], green_[256], blue_[256];
};

TEST_F(SunWriterTest, Depth8WithItsColourMapAndEvenRows) {
  // 5 pixels wide: rows of 6 bytes, the last one 0.
  Bytes f = Write({1, 2, 0, 2, 1, /**/ 0, 0, 1, 1, 2}, 5, 2, 3, kSaveFullColor);
  EXPECT_EQ(Header(f), (std::vector<uint32_t>{0x59A66A95, 5, 2, 8, 12, 1, 1, 9}));
  ASSERT_EQ(f.size(), 32u + 9u + 12u);
  EXPECT_EQ(Bytes(f.begin() + 32, f.begin() + 41),
            (Bytes{red_[0], red_[1], red_[2], green_[0], green_[1], green_[2], blue_[0], blue_[1], blue_[2]}));
  EXPECT_EQ(Bytes(f.begin() + 41, f.end()), (Bytes{1, 2, 0, 2, 1, 0, 0, 0, 1, 1, 2, 0}));

  // "Grayscale": the three runs of the map hold the grey levels.
  f = Write({1, 2, 0, 2}, 4, 1, 3, kSaveGrayscale);
  Bytes grey;
  for (int i = 0; i < 3; ++i) grey.push_back(GreyOf(red_[i], green_[i], blue_[i]));
  Bytes map = grey;
  map.insert(map.end(), grey.begin(), grey.end());
  map.insert(map.end(), grey.begin(), grey.end());
  EXPECT_EQ(Bytes(f.begin() + 32, f.begin() + 41), map);
}

TEST_F(SunWriterTest, Depth1ForTwoColoursOrBlackAndWhite) {
  // 10 pixels: 2 bytes, the second holds pixels 8 and 9 in its two top bits; pixel value 0 is a
  // set bit. Two colours saved with "Full" still give depth 1 without a map.
  Bytes px = {0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
  for (auto [colors, choice] : {std::pair{2, kSaveFullColor}, std::pair{200, kSaveBwDithered}}) {
    SCOPED_TRACE(colors);
    Bytes f = Write(px, 10, 1, colors, choice);
    EXPECT_EQ(Header(f), (std::vector<uint32_t>{0x59A66A95, 10, 1, 1, 2, 1, 0, 0}));
    EXPECT_EQ(Bytes(f.begin() + 32, f.end()), (Bytes{0xB0, 0xC0}));
  }
  // 17 pixels: 3 bytes of bits and a pad byte.
  Bytes f = Write(Bytes(17 * 2, 0), 17, 2, 2, kSaveFullColor);
  EXPECT_EQ(Header(f)[4], 8u);
  EXPECT_EQ(Bytes(f.begin() + 32, f.end()), (Bytes{0xFF, 0xFF, 0x80, 0, 0xFF, 0xFF, 0x80, 0}));
}

}  // namespace
}  // namespace pixavue
