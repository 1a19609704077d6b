// Exact text and bytes of the PBM/PGM/PPM writer's six kinds: header lines and their line
// ends, the raster forms and where the text rasters break their lines.
#include "formats/pnm_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/reader.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class PnmWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i * 10);
      green_[i] = static_cast<uint8_t>(i + 1);
      blue_[i] = static_cast<uint8_t>(200 - i);
    }
  }
  std::string Write(const Bytes& pixels, int32_t w, int32_t h, int choice, int raw) {
    std::string path = dir_.File("out.pnm");
    EXPECT_EQ(WritePBM(path.c_str(), pixels.data(), w, h, red_, green_, blue_, 256, choice, raw), 0);
    Bytes b = test::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  test::ScratchDir dir_;
  uint8_t red_[256], green_[256], blue_[256];
};

TEST_F(PnmWriterTest, HeadersFollowColourChoiceAndRawFlag) {
  const std::string comment = "# created by Pixavue\r\n";
  struct Case {
    int choice, raw;
    std::string header;
  } cases[] = {
      {kSaveFullColor, 1, "P6\r\n" + comment + "3 2\r\n255\n"},
      {kSaveFullColor, 0, "P3\r\n" + comment + "3 2\r\n255\r\n"},
      {kSaveGrayscale, 1, "P5\r\n" + comment + "3 2\r\n255\n"},
      {kSaveGrayscale, 0, "P2\r\n" + comment + "3 2\r\n255\r\n"},
      {kSaveBwDithered, 1, "P4\r\n" + comment + "3 2\n"},
      {kSaveBwDithered, 0, "P1\r\n" + comment + "3 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::string f = Write(Bytes(6, 0), 3, 2, c.choice, c.raw);
    EXPECT_EQ(f.substr(0, c.header.size()), c.header);
  }
}

TEST_F(PnmWriterTest, RawRasters) {
  const size_t p6 = std::string("P6\r\n# created by Pixavue\r\n2 1\r\n255\n").size();
  std::string f = Write({3, 0}, 2, 1, kSaveFullColor, 1);
  EXPECT_EQ(Bytes(f.begin() + p6, f.end()),
            (Bytes{red_[3], green_[3], blue_[3], red_[0], green_[0], blue_[0]}));

  f = Write({3, 0, 7}, 3, 1, kSaveGrayscale, 1);
  EXPECT_EQ(Bytes(f.begin() + p6, f.end()),
            (Bytes{GreyOf(red_[3], green_[3], blue_[3]), GreyOf(red_[0], green_[0], blue_[0]),
                   GreyOf(red_[7], green_[7], blue_[7])}));

  // P4: 10 pixels take 2 bytes; pixel value 0 is a set bit, the 6 bits after the row are set.
  const size_t p4 = std::string("P4\r\n# created by Pixavue\r\n10 2\n").size();
  f = Write({0, 1, 0, 0, 1, 1, 1, 1, 1, 0,   // top row
             1, 1, 1, 1, 1, 1, 1, 1, 2, 1},  // any value but 0 is white
            10, 2, kSaveBwDithered, 1);
  EXPECT_EQ(Bytes(f.begin() + p4, f.end()), (Bytes{0xB0, 0x7F, 0x00, 0x3F}));
}

TEST_F(PnmWriterTest, TextRastersBreakTheirLinesAtFixedCounts) {
  // P3, 3 x 2: 12 characters a pixel, CR LF after the fifth pixel (in the second row).
  std::string f = Write({0, 1, 2, 3, 4, 5}, 3, 2, kSaveFullColor, 0);
  const std::string head = "P3\r\n# created by Pixavue\r\n3 2\r\n255\r\n";
  auto rgb = [this](int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d %3d %3d ", red_[i], green_[i], blue_[i]);
    return std::string(buf);
  };
  EXPECT_EQ(f, head + rgb(0) + rgb(1) + rgb(2) + rgb(3) + rgb(4) + "\r\n" + rgb(5));

  // P2: "%3d " with a break after every 17 values; the count runs on across rows.
  Bytes px(40, 9);
  f = Write(px, 20, 2, kSaveGrayscale, 0);
  char v[8];
  std::snprintf(v, sizeof v, "%3d ", GreyOf(red_[9], green_[9], blue_[9]));
  std::string line17;
  for (int i = 0; i < 17; ++i) line17 += v;
  std::string six;
  for (int i = 0; i < 6; ++i) six += v;
  EXPECT_EQ(f, "P2\r\n# created by Pixavue\r\n20 2\r\n255\r\n" + line17 + "\r\n" + line17 + "\r\n" + six);

  // P1: "1 " for pixel value 0, "0 " for any other; a break after every 35 values.
  px.assign(36, 0);
  px[1] = 1;
  px[35] = 5;
  f = Write(px, 36, 1, kSaveBwDithered, 0);
  std::string bits = "1 0 ";
  for (int i = 2; i < 35; ++i) bits += "1 ";
  EXPECT_EQ(f, "P1\r\n# created by Pixavue\r\n36 1\r\n" + bits + "\r\n0 ");
}

}  // namespace
}  // namespace pixavue
