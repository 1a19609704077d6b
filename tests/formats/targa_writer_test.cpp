// Byte layout of the Targa writer's output: header, image type choice, row order and the
// run-length packets.
#include "formats/targa_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// Fixture whose red_, green_ and blue_ arrays are the palette passed to every WriteTarga call;
// SetUp starts each test on the colour palette.
class TargaWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    ColourPalette();
  }
  // Channels differ within each entry so a swapped channel shows; values wrap modulo 256, e.g.
  // entry 200 gives green 44 and blue 232.
  void ColourPalette() {
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i);
      green_[i] = static_cast<uint8_t>(i + 100);
      blue_[i] = static_cast<uint8_t>(i * 5);
    }
  }
  // Always writes the same scratch file, so each call replaces the last output; a non-zero result
  // fails the test but the bytes are still returned.
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, int32_t colors, int rle) {
    std::string path = dir_.File("out.tga");
    EXPECT_EQ(WriteTarga(path.c_str(), pixels.data(), w, h, red_, green_, blue_, colors,
                         *SettingsSnapshot(), rle), 0);
    return test::ReadFileBytes(path);
  }
  // Every entry has equal channels, which the writer treats as a grey palette.
  void GreyPalette() {
    for (int i = 0; i < 256; ++i) red_[i] = green_[i] = blue_[i] = static_cast<uint8_t>(255 - i);
  }
  test::ScratchDir dir_;
  uint8_t red_[256], green_[256], blue_[256];
};

TEST_F(TargaWriterTest, HeaderAndBottomUpRows) {
  // 2 x 2, top row {0, 1}, bottom row {2, 3}: the file starts with the bottom row.
  Bytes f = Write({0, 1, 2, 3}, 2, 2, 4, 0);
  // Image type 2 at byte 2, width and height as little-endian 16-bit values at bytes 12 and 14, 24
  // bits at byte 16; then 4 pixels of 3 bytes, blue first.
  Bytes header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  ASSERT_EQ(f.size(), 18u + 12u);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 18), header);
  EXPECT_EQ(Bytes(f.begin() + 18, f.end()),
            (Bytes{blue_[2], green_[2], red_[2], blue_[3], green_[3], red_[3],
                   blue_[0], green_[0], red_[0], blue_[1], green_[1], red_[1]}));
  // A 16-bit width and height.
  f = Write(Bytes(300, 0), 300, 1, 2, 0);
  // 300 needs both bytes of the width field.
  EXPECT_EQ(LE16(&f[12]), 300);
  EXPECT_EQ(LE16(&f[14]), 1);
}

TEST_F(TargaWriterTest, ImageTypeFollowsTheColourChoiceAndThePalette) {
  struct Case {
    const char* name;
    bool greyPalette;
    int saveColors;
    int rle;
    uint8_t type, pixelSize;
  } cases[] = {
      {"colour", false, kSaveFullColor, 0, 2, 24},
      {"colour, run-length", false, kSaveFullColor, 1, 10, 24},
      {"grey palette with Full", true, kSaveFullColor, 0, 3, 8},
      {"grey palette, run-length", true, kSaveFullColor, 1, 11, 8},
      {"Grayscale choice", false, kSaveGrayscale, 0, 3, 8},
      {"Grayscale choice, run-length", false, kSaveGrayscale, 1, 11, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GreyPalette overwrites the arrays, so each case starts from the colour palette again.
    ColourPalette();
    if (c.greyPalette) GreyPalette();
    ChangeSettings([&](Settings& s) { s.saveColors = c.saveColors; });
    Bytes f = Write({0, 1, 2}, 3, 1, 3, c.rle);
    ASSERT_GE(f.size(), 18u);
    EXPECT_EQ(f[2], c.type);
    EXPECT_EQ(f[16], c.pixelSize);
    // Uncompressed grey output is one byte per pixel: the palette value itself for a grey palette,
    // the computed grey for the Grayscale choice.
    if (c.pixelSize == 8 && !c.rle) {
      Bytes want;
      for (int i = 0; i < 3; ++i)
        want.push_back(c.greyPalette ? red_[i] : GreyOf(red_[i], green_[i], blue_[i]));
      EXPECT_EQ(Bytes(f.begin() + 18, f.end()), want);
    }
  }
  // Only the entries below the colour count decide: a colour entry beyond it does not matter.
  ChangeSettings([&](Settings& s) { s.saveColors = kSaveFullColor; });
  GreyPalette();
  // Entry 5 is no longer grey; 5 colours leave it out so the type stays 3, 6 colours make the file
  // true colour.
  red_[5] = 1;
  EXPECT_EQ(Write({0, 1}, 2, 1, 5, 0)[2], 3);
  EXPECT_EQ(Write({0, 1}, 2, 1, 6, 0)[2], 2);
}

TEST_F(TargaWriterTest, RunLengthPacketsFollowTheRuns) {
  GreyPalette();  // one byte per pixel: the packets are easy to read
  auto g = [this](int i) { return red_[i]; };
  struct Case {
    const char* name;
    Bytes row;
    Bytes packets;
  };
  std::vector<Case> cases;
  // A header with the top bit set is a run of (low 7 bits + 1) pixels: 255 covers 128 and 199 the
  // other 72.
  cases.push_back({"200 equal pixels", Bytes(200, 7), {255, g(7), 199, g(7)}});
  cases.push_back({"A A B C D D", {1, 1, 2, 3, 4, 4}, {129, g(1), 1, g(2), g(3), 129, g(4)}});
  Bytes noise(130), raw = {127};
  for (int i = 0; i < 130; ++i) noise[i] = static_cast<uint8_t>(i);
  // Raw header 127 carries the first 128 pixels, header 1 the last 2.
  for (int i = 0; i < 128; ++i) raw.push_back(g(i));
  raw.insert(raw.end(), {1, g(128), g(129)});
  cases.push_back({"130 different pixels", noise, raw});
  // The pixel left after the 128-pixel run joins the lone pixel in a raw packet of 2.
  cases.push_back({"a lone pixel after a run of 129", [] {
                     Bytes r(129, 3);
                     r.push_back(4);
                     return r;
                   }(),
                   {255, g(3), 1, g(3), g(4)}});
  cases.push_back({"1 pixel", {9}, {0, g(9)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = Write(c.row, static_cast<int32_t>(c.row.size()), 1, 256, 1);
    EXPECT_EQ(Bytes(f.begin() + 18, f.end()), c.packets);
  }
  // Packets never cross a row end: two rows of 3 equal pixels give two run packets, bottom
  // row first; true colour repeats blue, green, red.
  ColourPalette();
  Bytes f = Write({1, 1, 1, 2, 2, 2}, 3, 2, 3, 1);
  EXPECT_EQ(Bytes(f.begin() + 18, f.end()),
            (Bytes{130, blue_[2], green_[2], red_[2], 130, blue_[1], green_[1], red_[1]}));
}

}  // namespace
}  // namespace pixavue
