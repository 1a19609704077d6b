// Byte layout of the PCX writer's output: header, plane choice, plane splitting, run-length
// codes and the 256-colour map.
#include "formats/pcx_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_source.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class PcxWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i);
      green_[i] = static_cast<uint8_t>(i * 3);
      blue_[i] = static_cast<uint8_t>(255 - i);
    }
  }
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, int32_t colors) {
    std::string path = dir_.File("out.pcx");
    EXPECT_EQ(WritePCX(path.c_str(), pixels.data(), w, h, red_, green_, blue_, colors,
                       *SettingsSnapshot()), 0);
    return test::ReadFileBytes(path);
  }
  test::ScratchDir dir_;
  uint8_t red_[256], green_[256], blue_[256];
};

TEST_F(PcxWriterTest, HeaderFollowsTheColourCount) {
  struct Case {
    int32_t colors, width;
    int bits, planes, bytesPerLine;
  } cases[] = {
      {2, 10, 1, 1, 2},  {1, 3, 1, 1, 1},    {3, 9, 1, 2, 2},    {4, 8, 1, 2, 1},
      {5, 17, 1, 3, 3},  {8, 1, 1, 3, 1},    {9, 16, 1, 4, 2},   {16, 7, 1, 4, 1},
      {17, 5, 8, 1, 5},  {256, 300, 8, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colors << " colours, width " << c.width);
    Bytes f = Write(Bytes(static_cast<size_t>(c.width) * 3, 0), c.width, 3, c.colors);
    ASSERT_GE(f.size(), 128u);
    EXPECT_EQ((Bytes{f[0], f[1], f[2], f[3]}), (Bytes{10, 5, 1, static_cast<uint8_t>(c.bits)}));
    EXPECT_EQ(LE16(&f[4]), 0);
    EXPECT_EQ(LE16(&f[6]), 0);
    EXPECT_EQ(LE16(&f[8]), c.width - 1);
    EXPECT_EQ(LE16(&f[10]), 2);
    EXPECT_EQ(LE16(&f[12]), c.width);  // resolution fields: the picture's size
    EXPECT_EQ(LE16(&f[14]), 3);
    // The header map: the first min(k, 16) entries, then 255, 255, 255.
    for (int i = 0; i < 16; ++i) {
      Bytes want = i < c.colors ? Bytes{red_[i], green_[i], blue_[i]} : Bytes{255, 255, 255};
      EXPECT_EQ(Bytes(f.begin() + 16 + 3 * i, f.begin() + 19 + 3 * i), want) << "entry " << i;
    }
    EXPECT_EQ(f[64], 0);
    EXPECT_EQ(f[65], c.planes);
    EXPECT_EQ(LE16(&f[66]), c.bytesPerLine);
    EXPECT_EQ(LE16(&f[68]), 1);
    EXPECT_EQ(Bytes(f.begin() + 70, f.begin() + 128), Bytes(58, 0));
    // 8 bits: the image data, then 12 and 256 entries (the k entries, then 255s).
    if (c.bits == 8) {
      ASSERT_GE(f.size(), 128u + 769u);
      const uint8_t* map = f.data() + f.size() - 769;
      EXPECT_EQ(map[0], 12);
      for (int i = 0; i < 256; ++i) {
        Bytes want = i < c.colors ? Bytes{red_[i], green_[i], blue_[i]} : Bytes{255, 255, 255};
        EXPECT_EQ(Bytes(map + 1 + 3 * i, map + 4 + 3 * i), want) << "map entry " << i;
      }
    }
  }
}

TEST_F(PcxWriterTest, RowsAreSplitIntoPlanesAndRunLengthCoded) {
  struct Case {
    const char* name;
    Bytes pixels;  // one row
    int32_t colors;
    Bytes codes;  // image data
  } cases[] = {
      // 6 colours: 3 planes; value 5 sets its bit in planes 0 and 2. Pixels past the row are 0.
      {"3 planes", {5, 0, 0, 2}, 6, {0x80, 0x10, 0x80}},
      // Runs stay within one plane's scan line: plane 0 is all set, plane 1 all clear.
      {"runs end with the plane", Bytes(16, 1), 4, {0xC2, 0xFF, 0xC2, 0x00}},
      {"single byte of 192 or more", {7, 200, 0xC0, 191}, 256, {7, 0xC1, 200, 0xC1, 0xC0, 191}},
      {"100 equal bytes", Bytes(100, 9), 256, {0xFF, 9, 0xE5, 9}},
      {"2 colours, 10 wide", {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, 2, {0xB0, 0xC1, 0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = Write(c.pixels, static_cast<int32_t>(c.pixels.size()), 1, c.colors);
    size_t end = f.size() - (c.colors > 16 ? 769 : 0);
    ASSERT_GE(end, 128u);
    EXPECT_EQ(Bytes(f.begin() + 128, f.begin() + static_cast<std::ptrdiff_t>(end)), c.codes);
  }
  // Rows follow each other from the top.
  Bytes f = Write({1, 2, 3, 4}, 2, 2, 256);
  EXPECT_EQ(Bytes(f.begin() + 128, f.end() - 769), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace pixavue
