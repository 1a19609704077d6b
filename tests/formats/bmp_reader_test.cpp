// BMP reader: header forms, depths, run-length decoding, the faults it must survive, and the
// reference pictures of ../shared/testdata.
#include "formats/bmp_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Builds a BMP file in memory.
struct BmpFile {
  uint32_t headerSize = 40;  // 12 (OS/2 1.x), 40, 64 (OS/2 2.x), 108, 124
  int32_t width = 1;
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bits = 8;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
  std::array<uint32_t, 3> masks = {0, 0, 0};    // written when compression is 3
  Bytes data;
  int64_t pixelOffset = -1;  // -1: right after the table

  Bytes Build() const {
    Bytes f(14 + headerSize, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 14, headerSize);
    if (headerSize == 12) {
      Put16(f, 18, static_cast<uint16_t>(width));
      Put16(f, 20, static_cast<uint16_t>(height));
      Put16(f, 22, planes);
      Put16(f, 24, bits);
    } else {
      Put32(f, 18, static_cast<uint32_t>(width));
      Put32(f, 22, static_cast<uint32_t>(height));
      Put16(f, 26, planes);
      Put16(f, 28, bits);
      Put32(f, 30, compression);
      Put32(f, 46, colorsUsed);
      if (compression == 3) {
        if (headerSize == 40) f.resize(14 + 40 + 12);
        for (int i = 0; i < 3; ++i) Put32(f, 54 + 4 * i, masks[i]);
      }
    }
    for (auto& c : palette) {
      f.push_back(c[2]);
      f.push_back(c[1]);
      f.push_back(c[0]);
      if (headerSize != 12) f.push_back(0);
    }
    Put32(f, 10, static_cast<uint32_t>(pixelOffset >= 0 ? pixelOffset : static_cast<int64_t>(f.size())));
    f.insert(f.end(), data.begin(), data.end());
    Put32(f, 2, static_cast<uint32_t>(f.size()));
    return f;
  }
};

std::vector<std::array<uint8_t, 3>> Greys(int n) {
  std::vector<std::array<uint8_t, 3>> p;
  for (int i = 0; i < n; ++i) {
    uint8_t v = static_cast<uint8_t>(i * 255 / std::max(1, n - 1));
    p.push_back({v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i)});
  }
  return p;
}

struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0, colors = -1;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  // Row y counted from the bottom.
  Bytes Row(int y) const {
    const uint8_t* p = pixels.data() + static_cast<size_t>(y) * width;
    return Bytes(p, p + width);
  }
};

Loaded LoadBytes(const Bytes& file) {
  Loaded out;
  std::fill(std::begin(out.red), std::end(out.red), 0xEE);
  std::fill(std::begin(out.green), std::end(out.green), 0xEE);
  std::fill(std::begin(out.blue), std::end(out.blue), 0xEE);
  ByteSource src;
  src.OpenMemory(file.data(), file.size());
  out.colors = 256;
  out.pixels = LoadBMPFromSource(src, "mem.bmp", &out.width, &out.height, out.red, out.green,
                                 out.blue, &out.colors, &out.info, *SettingsSnapshot());
  return out;
}

class BmpReaderTest : public test::PixavueTest {
 protected:
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (auto& m : platform_.Messages()) out.push_back(m.request.title + ": " + m.request.text);
    return out;
  }
};

TEST_F(BmpReaderTest, IndexedDepthsUnpackRowsAndSkipTheStridePadding) {
  // 1 bit, 33 wide: rows of 8 bytes; every row yields 33 indices.
  BmpFile f;
  f.width = 33;
  f.height = 2;
  f.bits = 1;
  f.palette = Greys(2);
  f.data = {0x80, 0x00, 0x00, 0x01, 0x80, 0xFF, 0xFF, 0xFF,   // bottom: pixels 0, 31, 32
            0x55, 0x55, 0x55, 0x55, 0x00, 0xFF, 0xFF, 0xFF};  // top: odd pixels up to 31
  Loaded p = LoadBytes(f.Build());
  ASSERT_FALSE(p.pixels.empty());
  Bytes bottom(33, 0), top(33, 0);
  bottom[0] = bottom[31] = bottom[32] = 1;
  for (int x = 1; x < 32; x += 2) top[x] = 1;
  EXPECT_EQ(p.Row(0), bottom);
  EXPECT_EQ(p.Row(1), top);
  EXPECT_EQ(p.colors, 2);
  EXPECT_STREQ(p.info.resolution, "33 x 2");
  EXPECT_STREQ(p.info.note, "");

  // 2, 4 and 8 bits, 5 wide, with their colour counts.
  struct Case {
    uint16_t bits;
    Bytes data;
    Bytes row;
    int colors;
  } cases[] = {
      {2, {0x1B, 0xC0, 0, 0}, {0, 1, 2, 3, 3}, 4},
      {4, {0x12, 0x3F, 0xA0, 0}, {1, 2, 3, 15, 10}, 16},
      {8, {9, 200, 0, 255, 7, 0, 0, 0}, {9, 200, 0, 255, 7}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BmpFile g;
    g.width = 5;
    g.bits = c.bits;
    g.palette = Greys(c.colors);
    g.data = c.data;
    Loaded q = LoadBytes(g.Build());
    ASSERT_FALSE(q.pixels.empty());
    EXPECT_EQ(q.Row(0), c.row);
    EXPECT_EQ(q.colors, c.colors);
    EXPECT_EQ(q.red[c.colors - 1], g.palette.back()[0]);
    EXPECT_EQ(q.green[c.colors - 1], g.palette.back()[1]);
    EXPECT_EQ(q.blue[c.colors - 1], g.palette.back()[2]);
  }
}

TEST_F(BmpReaderTest, HeaderFormsGiveTheirFormatTexts) {
  struct Case {
    uint32_t headerSize;
    const char* text;
  } cases[] = {{12, "BMP (OS2 1.3)"}, {40, "BMP (Wndz)"}, {64, "BMP (OS2)"},
               {108, "BMP (Wndz)"},   {124, "BMP (Wndz)"}, {44, "BMP (OS2)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerSize);
    BmpFile f;
    f.headerSize = c.headerSize;
    f.width = 3;
    f.height = 2;
    f.palette = Greys(256);  // OS/2 1.x: 3-byte entries
    f.palette[7] = {1, 2, 3};
    f.data = {7, 1, 2, 0, 3, 4, 7, 0};
    Bytes file = f.Build();
    Loaded p = LoadBytes(file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(std::string(p.info.format),
              std::string(c.text) + ", (" + std::to_string(file.size()) + " bytes)");
    EXPECT_EQ(p.Row(0), (Bytes{7, 1, 2}));
    EXPECT_EQ(p.Row(1), (Bytes{3, 4, 7}));
    EXPECT_EQ(p.red[7], 1);
    EXPECT_EQ(p.green[7], 2);
    EXPECT_EQ(p.blue[7], 3);
  }
}

TEST_F(BmpReaderTest, TopDownRowsAreTurnedBottomRowFirst) {
  BmpFile f;
  f.width = 2;
  f.height = -3;
  f.palette = Greys(256);
  f.data = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};  // top row first
  Loaded p = LoadBytes(f.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.height, 3);
  EXPECT_EQ(p.Row(0), (Bytes{5, 6}));
  EXPECT_EQ(p.Row(2), (Bytes{1, 2}));

  // The same for run-length data (top-down RLE8 files exist although the format forbids them).
  f.compression = 1;
  f.data = {2, 1, 0, 0, 2, 3, 0, 0, 2, 5, 0, 1};
  p = LoadBytes(f.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0), (Bytes{5, 5}));
  EXPECT_EQ(p.Row(2), (Bytes{1, 1}));
}

TEST_F(BmpReaderTest, ColourTableFollowsColoursUsedAndStaysInTheFile) {
  // 8 bits with 2 colours used: the pixels right after the short table; entries past the
  // table are black; an index past the table stays in the 256-entry palette.
  BmpFile f;
  f.width = 3;
  f.colorsUsed = 2;
  f.palette = {{10, 20, 30}, {40, 50, 60}};
  f.data = {1, 0, 200, 0};
  Loaded p = LoadBytes(f.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0), (Bytes{1, 0, 200}));
  EXPECT_EQ(p.colors, 256);
  EXPECT_EQ(p.red[1], 40);
  EXPECT_EQ(p.red[2], 0);
  EXPECT_EQ(p.red[200], 0);
  EXPECT_STREQ(p.info.note, "");

  // An implausible pixel offset (above 10,000) is replaced by the end of the table.
  f.pixelOffset = 70000;
  p = LoadBytes(f.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0), (Bytes{1, 0, 200}));

  // A file that ends inside its colour table: zeros for the rest, a truncation note.
  Bytes cut = f.Build();
  cut.resize(14 + 40 + 4);
  p = LoadBytes(cut);
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0), (Bytes{0, 0, 0}));
  EXPECT_STREQ(p.info.note, "File appears to be truncated");
}

// A one-row RLE picture of `width` pixels from `codes`.
Loaded LoadRle(int bits, int32_t width, int32_t height, const Bytes& codes) {
  BmpFile f;
  f.width = width;
  f.height = height;
  f.bits = static_cast<uint16_t>(bits);
  f.compression = bits == 8 ? 1 : bits == 4 ? 2 : 4;
  if (bits == 24) f.headerSize = 64;
  if (bits <= 8) f.palette = Greys(1 << bits);
  f.data = codes;
  return LoadBytes(f.Build());
}

TEST_F(BmpReaderTest, RunLengthCodesDecode) {
  struct Case {
    const char* name;
    int bits;
    int32_t width, height;
    Bytes codes;
    std::vector<Bytes> rows;  // bottom row first
  };
  const Case cases[] = {
      // An odd absolute run of 5 takes 6 bytes: the next code starts after the filler.
      {"RLE8 odd absolute run", 8, 7, 1, {0, 5, 1, 2, 3, 4, 5, 0, 2, 9, 0, 1},
       {{1, 2, 3, 4, 5, 9, 9}}},
      // RLE4: 3 pixels take 2 bytes and no filler; 5 pixels take 3 bytes and a filler.
      {"RLE4 absolute runs", 4, 10, 1,
       {0, 3, 0x12, 0x30, 2, 0xAB, 0, 5, 0x45, 0x67, 0x80, 0, 0, 1},
       {{1, 2, 3, 0xA, 0xB, 4, 5, 6, 7, 8}}},
      // Runs continue past the end of a row into the next one; past the last row they stop.
      {"RLE8 run across rows", 8, 3, 2, {4, 7, 5, 8}, {{7, 7, 7}, {7, 8, 8}}},
      // End of row, delta (pixels skipped stay 0), end of picture.
      {"RLE8 end of row and delta", 8, 4, 3, {1, 5, 0, 0, 0, 2, 1, 1, 1, 6, 0, 1},
       {{5, 0, 0, 0}, {0, 0, 0, 0}, {0, 6, 0, 0}}},
      // A row filled to its end goes on at column 0 of the next row; a delta right after it
      // moves from there.
      {"RLE8 delta right after a full row", 8, 3, 3, {3, 7, 0, 2, 1, 1, 1, 9, 0, 1},
       {{7, 7, 7}, {0, 0, 0}, {0, 9, 0}}},
      {"RLE4 delta right after a full row", 4, 2, 2, {2, 0x56, 0, 2, 1, 0, 1, 0x30, 0, 1},
       {{5, 6}, {0, 3}}},
      // (count, blue, green, red); an absolute run of 3 pixels has 9 bytes and a filler.
      {"RLE24 runs", 24, 4, 1, {1, 30, 20, 10, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1},
       {{10, 20, 30, 3, 2, 1, 6, 5, 4, 9, 8, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = LoadRle(c.bits, c.width, c.height, c.codes);
    ASSERT_FALSE(p.pixels.empty());
    if (c.bits == 24) {
      // Direct colour goes through colour reduction; compare the colours.
      test::RgbImage got = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red,
                                               p.green, p.blue);
      EXPECT_EQ(got.rgb, c.rows[0]);
      EXPECT_EQ(p.colors, 0);
    } else {
      for (int y = 0; y < c.height; ++y) EXPECT_EQ(p.Row(y), c.rows[y]) << "row " << y;
    }
    EXPECT_STREQ(p.info.note, "");
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

TEST_F(BmpReaderTest, DecoderReadsBitsHeldInMemory) {
  // Bits without any header, as the clipboard and metafiles hold them; the palette arrays
  // are left alone for indexed pixels.
  const Bytes bits = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
  ByteSource src;
  src.OpenMemory(bits.data(), bits.size());
  BmpBitsFormat f;
  f.compression = kBmpRle4;
  f.depth = 4;
  f.width = 4;
  f.height = 2;
  uint8_t r[256], g[256], b[256];
  std::fill(std::begin(r), std::end(r), 0xEE);
  bool truncated = true;
  Block px = DecodeBmpBits(src, f, r, g, b, &truncated, *SettingsSnapshot());
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(Bytes(px.data(), px.data() + 8), (Bytes{1, 2, 1, 2, 3, 4, 5, 0}));
  EXPECT_FALSE(truncated);
  EXPECT_EQ(r[0], 0xEE);
  EXPECT_EQ(BmpPaletteSize(4), 16);
  EXPECT_EQ(BmpPaletteSize(24), 0);
}

TEST_F(BmpReaderTest, RunLengthFaultsStaySafe) {
  // A delta out of the picture: "Invalid Bitmap Data", and the picture decoded so far.
  Loaded p = LoadRle(8, 4, 2, {2, 3, 0, 2, 5, 0, 2, 9, 0, 1});
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0), (Bytes{3, 3, 0, 0}));
  EXPECT_EQ(p.Row(1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"BMP Error: Invalid Bitmap Data"});

  // Absolute runs and runs past the end of the picture, data ending inside a code: no
  // writes outside the picture, the truncation note where the data ran out.
  platform_.Clear();
  p = LoadRle(8, 3, 1, {0, 255});
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_STREQ(p.info.note, "File appears to be truncated");
  p = LoadRle(4, 3, 2, {255, 0x12, 0, 200, 1, 2});
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(1), (Bytes{2, 1, 2}));
  p = LoadRle(24, 2, 2, {200, 1, 2, 3, 0, 0});
  ASSERT_FALSE(p.pixels.empty());
  p = LoadRle(8, 2, 2, {0, 2, 1});  // delta cut short
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_STREQ(p.info.note, "File appears to be truncated");
  EXPECT_TRUE(platform_.Messages().empty());
}

// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated; the decoder for bits held in memory checks the same.
TEST_F(BmpReaderTest, ClaimedBitsMustFitTheFile) {
  struct Case {
    const char* name;
    uint32_t headerSize;
    uint16_t bits;
    uint32_t compression;
  } cases[] = {
      {"24-bit", 40, 24, 0}, {"1-bit", 40, 1, 0},    {"RLE8", 40, 8, 1},
      {"RLE4", 40, 4, 2},    {"RLE24", 64, 24, 4}, {"OS/2 1.x 8-bit", 12, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.Clear();
    BmpFile f;
    f.headerSize = c.headerSize;
    f.width = c.headerSize == 12 ? 16383 : 16384;
    f.height = 8191;
    f.bits = c.bits;
    f.compression = c.compression;
    if (c.bits <= 8) f.palette = Greys(1 << c.bits);
    f.data = Bytes(200, 0x11);
    EXPECT_TRUE(LoadBytes(f.Build()).pixels.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"BMP Error: File too short for a " +
                                                       std::to_string(f.width) +
                                                       " x 8191 picture (200 bytes of data)"});
  }

  // Runs give at best 255 pixels from 2 bytes, and deltas may leave most of the picture
  // unwritten: 1032 bytes of runs may claim 1024 x 1032 pixels, 1031 may not.
  BmpFile rle;
  rle.width = 1024;
  rle.height = 1032;
  rle.compression = 1;
  rle.palette = Greys(256);
  for (int i = 0; i < 516; ++i) rle.data.insert(rle.data.end(), {255, 3});
  platform_.Clear();
  Loaded p = LoadBytes(rle.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.Row(0)[0], 3);
  EXPECT_TRUE(platform_.Messages().empty());
  rle.data.pop_back();
  EXPECT_TRUE(LoadBytes(rle.Build()).pixels.empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "BMP Error: File too short for a 1024 x 1032 picture (1031 bytes of data)"});

  // Uncompressed rows cut down to an eighth still load, with the note; less does not.
  BmpFile raw;
  raw.width = 1024;
  raw.height = 1032;
  raw.palette = Greys(256);
  raw.data = Bytes(1024 * 1032 / 8, 9);
  platform_.Clear();
  p = LoadBytes(raw.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_STREQ(p.info.note, "File appears to be truncated");
  raw.data.pop_back();
  EXPECT_TRUE(LoadBytes(raw.Build()).pixels.empty());

  // Bits in memory.
  platform_.Clear();
  const Bytes bits(200, 0);
  ByteSource src;
  src.OpenMemory(bits.data(), bits.size());
  BmpBitsFormat f;
  f.compression = kBmpRle8;
  f.width = 16384;
  f.height = 8191;
  uint8_t r[256], g[256], b[256];
  EXPECT_TRUE(DecodeBmpBits(src, f, r, g, b, nullptr, *SettingsSnapshot()).empty());
  EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(BmpReaderTest, DirectColourDepthsAndBitFields) {
  // Four pixels, left to right: red, green, blue, white, as 16-bit 5-5-5, 16-bit 5-6-5 bit
  // fields, 24-bit, 32-bit and 32-bit bit fields in an unusual order.
  const Bytes want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  struct Case {
    const char* name;
    uint32_t headerSize;
    uint16_t bits;
    uint32_t compression;
    std::array<uint32_t, 3> masks;
    Bytes data;
  } cases[] = {
      {"16-bit 5-5-5", 40, 16, 0, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}},
      {"16-bit 5-6-5 bit fields", 40, 16, 3, {0xF800, 0x07E0, 0x001F},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}},
      {"16-bit bit fields, V5 header", 124, 16, 3, {0xF800, 0x07E0, 0x001F},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}},
      {"24-bit", 40, 24, 0, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}},
      {"32-bit", 40, 32, 0, {}, {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9, 255, 255, 255, 9}},
      {"32-bit bit fields", 108, 32, 3, {0x000000FF, 0x0000FF00, 0xFF000000},
       {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFile f;
    f.headerSize = c.headerSize;
    f.width = 4;
    f.bits = c.bits;
    f.compression = c.compression;
    f.masks = c.masks;
    f.data = c.data;
    Loaded p = LoadBytes(f.Build());
    ASSERT_FALSE(p.pixels.empty());
    test::RgbImage got =
        test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    EXPECT_EQ(got.rgb, want);
    EXPECT_EQ(p.colors, 0);
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

TEST_F(BmpReaderTest, RefusedFilesSayWhy) {
  struct Case {
    const char* name;
    BmpFile file;
    std::string message;  // empty: refused without a message
  };
  auto make = [](uint32_t headerSize, uint16_t bits, uint32_t compression, int32_t width,
                 int32_t height) {
    BmpFile f;
    f.headerSize = headerSize;
    f.bits = bits;
    f.compression = compression;
    f.width = width;
    f.height = height;
    f.data = Bytes(64, 0);
    return f;
  };
  const Case cases[] = {
      {"Huffman in an OS/2 2.x header", make(64, 1, 3, 4, 4),
       "BMP Error: Can't do 1bit huffman encoded files in BMP read"},
      {"compression above 4", make(40, 8, 5, 4, 4), ""},
      {"bit fields at 8 bits", make(40, 8, 3, 4, 4), "BMP Error: Can't read 8-bit BMP files"},
      {"RLE8 at 4 bits", make(40, 4, 1, 4, 4),
       "BMP Error: Can't read 4-bit BMP files with compression 1"},
      {"depth 7", make(40, 7, 0, 4, 4), "BMP Error: Can't read 7-bit BMP files"},
      {"zero width", make(40, 8, 0, 0, 4), "BMP Error: Invalid picture size: 0 x 4"},
      {"negative width", make(40, 8, 0, -5, 4), "BMP Error: Invalid picture size: -5 x 4"},
      {"too large", make(40, 8, 0, 40000, 2),
       "BMP Error: Picture too large: 40000 x 2 pixels (the limit is 32768 a side and "
       "134217728 pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.Clear();
    Loaded p = LoadBytes(c.file.Build());
    EXPECT_TRUE(p.pixels.empty());
    std::vector<std::string> want;
    if (!c.message.empty()) want.push_back(c.message);
    EXPECT_EQ(MessageTexts(), want);
  }

  // A bitmap array whose first entry is no bitmap.
  platform_.Clear();
  Bytes array(64, 0);
  array[0] = 'B';
  array[1] = 'A';
  EXPECT_TRUE(LoadBytes(array).pixels.empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"BMP Error: Not a valid bitmap file"});

  // A file that cannot be opened.
  platform_.Clear();
  int32_t w, h, colors = 256;
  uint8_t r[256], g[256], b[256];
  PictureInfo info{};
  EXPECT_TRUE(LoadBMP("/nonexistent/x.bmp", &w, &h, r, g, b, &colors, &info,
                      *SettingsSnapshot()).empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"BMP Read Error: Couldn't open file"});

  // With warnings off nothing is shown.
  platform_.Clear();
  g_warnings = false;
  EXPECT_TRUE(LoadBytes(make(64, 1, 3, 4, 4).Build()).pixels.empty());
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(BmpReaderTest, CancelReturnsNothing) {
  BmpFile f;
  f.width = 4;
  f.height = 4;
  f.palette = Greys(256);
  f.data = Bytes(16, 1);
  g_loadCancel = true;
  EXPECT_TRUE(LoadBytes(f.Build()).pixels.empty());
  f.compression = 1;
  f.data = {16, 1, 0, 1};
  EXPECT_TRUE(LoadBytes(f.Build()).pixels.empty());
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(BmpReaderTest, ProgressFollowsTheFiftyThousandByteRefills) {
  // 400 x 400 at 8 bits: 161,078 bytes, three refills after the first buffer.
  test::ScratchDir dir;
  BmpFile f;
  f.width = 400;
  f.height = 400;
  f.palette = Greys(256);
  f.data = Bytes(400 * 400, 5);
  std::string path = dir.File("big.bmp");
  ASSERT_TRUE(test::WriteFileBytes(path, f.Build()));
  int32_t w, h, colors = 256;
  uint8_t r[256], g[256], b[256];
  PictureInfo info{};
  Block px = LoadBMP(path.c_str(), &w, &h, r, g, b, &colors, &info, *SettingsSnapshot());
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(platform_.Titles(),
            (std::vector<std::string>{"BMP 33% read.", "BMP 66% read.", "BMP 100% read."}));
  EXPECT_EQ(std::string(info.fileName), path.substr(0, sizeof info.fileName - 1));

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  ASSERT_FALSE(LoadBMP(path.c_str(), &w, &h, r, g, b, &colors, &info, *SettingsSnapshot()).empty());
  EXPECT_TRUE(platform_.Titles().empty());
}

// ---- Reference pictures ------------------------------------------------------------------

// Files checked against another file's reference, and why.
const std::map<std::string, std::string> kOtherReference = {
    // Same bits and colour table as pal8.bmp behind an OS/2 2.x header. The decoders that
    // made the reference (ImageMagick, GraphicsMagick) read it differently, Pillow differs
    // from them and netpbm refuses it; BMP Suite says it shows the pal8.bmp picture.
    {"bmp/bmpsuite_q_pal8os2v2.bmp", "bmp/bmpsuite_g_pal8.bmp.ref.ppm"},
    // RLE24 (OS/2 2.x), read by no reference decoder: the pal8.bmp picture in 151 colours.
    {"bmp/irs_rgb24rle24.bmp", "bmp/bmpsuite_g_pal8.bmp.ref.ppm"},
};

TEST_F(BmpReaderTest, ReferencePicturesDecodeExactly) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& e : test::ManifestFor("BMP")) {
    if (e.file.rfind("bmp/", 0) != 0) continue;
    SCOPED_TRACE(e.file);
    std::string path = test::TestDataPath(e.file);
    int32_t w = 0, h = 0, colors = 256;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    Block px = LoadBMP(path.c_str(), &w, &h, r, g, b, &colors, &info, *SettingsSnapshot());
    ASSERT_FALSE(px.empty());
    EXPECT_STREQ(info.note, "");
    auto other = kOtherReference.find(e.file);
    std::string refPath = other != kOtherReference.end() ? test::TestDataPath(other->second)
                                                         : path + ".ref.ppm";
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(refPath, ref));
    test::RgbImage got = test::ExpandPicture(px.data(), w, h, r, g, b);
    // Palette pictures, and true-colour pictures of at most 256 colours (mapped exactly),
    // must match the reference pixel for pixel.
    std::set<std::array<uint8_t, 3>> refColors;
    for (size_t i = 0; i + 2 < ref.rgb.size() && refColors.size() <= 256; i += 3)
      refColors.insert({ref.rgb[i], ref.rgb[i + 1], ref.rgb[i + 2]});
    if (colors > 0 || refColors.size() <= 256) {
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
    } else {
      // More than 256 colours: reduced by QuantizeTrueColor. Every method (the default Quick
      // dithers to a fixed palette; Best and Slow choose the palette) stays near the reference.
      const struct {
        int32_t method;
        const char* name;
        double minPsnr;
      } methods[] = {{kDitherQuick, "Quick", 20.0},
                     {kDitherBest, "Best", 27.0},
                     {kDitherSlow, "Slow", 27.0}};
      for (const auto& m : methods) {
        ChangeSettings([&](Settings& s) { s.ditherMethod = m.method; });
        Block q = LoadBMP(path.c_str(), &w, &h, r, g, b, &colors, &info, *SettingsSnapshot());
        ASSERT_FALSE(q.empty());
        double psnr = test::Psnr(test::ExpandPicture(q.data(), w, h, r, g, b), ref);
        std::printf("%-36s %-5s PSNR %.2f dB\n", e.file.c_str(), m.name, psnr);
        EXPECT_GE(psnr, m.minPsnr) << m.name;
      }
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherQuick; });
    }
    ++checked;
  }
  EXPECT_EQ(checked, 38);
}

TEST_F(BmpReaderTest, DamagedFilesGiveTheirNoteOrMessage) {
  PIXAVUE_REQUIRE_TESTDATA();
  struct Case {
    const char* file;
    bool picture;
    const char* note;
    const char* message;
  } cases[] = {
      {"damaged/bmpsuite_b_badbitcount.bmp", false, "", "BMP Error: Can't read 30000-bit BMP files"},
      {"damaged/bmpsuite_b_badplanes.bmp", false, "", "BMP Error: Can't read 30000-bit BMP files"},
      {"damaged/bmpsuite_b_badwidth.bmp", false, "", "BMP Error: Invalid picture size: -127 x 64"},
      {"damaged/bmpsuite_b_pal8oversizepal.bmp", true, "", nullptr},
      {"damaged/bmpsuite_b_rletopdown.bmp", true, "", nullptr},
      {"damaged/bmpsuite_b_shortfile.bmp", true, "File appears to be truncated", nullptr},
      {"damaged/ga_bmp8_trunc.bmp", true, "File appears to be truncated", nullptr},
      {"damaged/ga_bmp_badhdr.bmp", true, "", nullptr},
      {"damaged/ga_bmp_rle8_trunc.bmp", true, "File appears to be truncated", nullptr},
      {"damaged/irs_pal4rlecut.bmp", true, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform_.Clear();
    int32_t w = 0, h = 0, colors = 256;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    Block px = LoadBMP(test::TestDataPath(c.file).c_str(), &w, &h, r, g, b, &colors, &info,
                       *SettingsSnapshot());
    EXPECT_EQ(!px.empty(), c.picture);
    if (c.picture) {
      EXPECT_STREQ(info.note, c.note);
    }
    std::vector<std::string> want;
    if (c.message) want.push_back(c.message);
    EXPECT_EQ(MessageTexts(), want);
  }
}

}  // namespace
}  // namespace pixavue
