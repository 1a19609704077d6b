// Byte layout of the BMP writer's output: headers, palettes, packed rows and the exact
// run-length codes, plus a strict check that every RLE4/RLE8 stream is legal.
#include "formats/bmp_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "core/byte_source.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

class BmpWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i);
      green_[i] = static_cast<uint8_t>(255 - i);
      blue_[i] = static_cast<uint8_t>(i * 7);
    }
  }
  // Writes the picture and returns the file's bytes (empty when the writer failed).
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, int32_t colors, int format = kSaveWinBmp,
              bool rle = false) {
    ChangeSettings([&](Settings& s) {
      s.saveFormat = format;
      s.rleEncode = rle ? 1 : 0;
    });
    std::string path = dir_.File("out.bmp");
    EXPECT_EQ(WriteBMP(path.c_str(), pixels.data(), w, h, red_, green_, blue_, colors,
                       *SettingsSnapshot()), 0);
    return test::ReadFileBytes(path);
  }
  // The pixel bits of a written file.
  static Bytes Bits(const Bytes& file) {
    uint32_t offset = LE32(&file[10]);
    return Bytes(file.begin() + offset, file.end());
  }
  test::ScratchDir dir_;
  uint8_t red_[256], green_[256], blue_[256];
};

TEST_F(BmpWriterTest, HeaderFormsFollowTheSaveFormat) {
  Bytes px(3 * 2, 1);
  struct Case {
    int format;
    int32_t colors;
    bool rle;
    uint32_t headerSize, bits, compression, colorsUsed, entries;
  } cases[] = {
      {kSaveOs2Bmp, 256, false, 64, 8, 0, 0, 256},
      {kSaveOs2Bmp, 200, true, 64, 8, 1, 0, 256},
      {kSaveWinBmp, 5, false, 40, 4, 0, 5, 16},
      {kSaveWinBmp, 16, true, 40, 4, 2, 16, 16},
      {kSaveWinBmp, 2, true, 40, 1, 0, 2, 2},  // two colours are never compressed
      {kSaveOs2Bmp, 1, false, 64, 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " colours " << c.colors);
    Bytes f = Write(px, 3, 2, c.colors, c.format, c.rle);
    ASSERT_GE(f.size(), 54u);
    uint32_t header = c.format == kSaveOs2Bmp ? 78 : 54;
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(LE32(&f[2]), f.size());  // the real length, which decoders check
    EXPECT_EQ(LE32(&f[6]), 0u);
    EXPECT_EQ(LE32(&f[10]), header + 4 * c.entries);
    EXPECT_EQ(LE32(&f[14]), c.headerSize);
    EXPECT_EQ(LE32(&f[18]), 3u);
    EXPECT_EQ(LE32(&f[22]), 2u);
    EXPECT_EQ(LE16(&f[26]), 1u);
    EXPECT_EQ(LE16(&f[28]), c.bits);
    EXPECT_EQ(LE32(&f[30]), c.compression);
    EXPECT_EQ(LE32(&f[46]), c.colorsUsed);
    for (size_t i = 34; i < header; ++i) {
      if (i < 46 || i >= 50) {
        EXPECT_EQ(f[i], 0) << "header byte " << i;
      }
    }
    // Palette: blue, green, red, 0 for the colours in use, zero entries after them.
    const uint32_t used = static_cast<uint32_t>(c.colors);
    for (uint32_t e = 0; e < c.entries; ++e) {
      const uint8_t* p = &f[header + 4 * e];
      Bytes want = e < used ? Bytes{blue_[e], green_[e], red_[e], 0} : Bytes{0, 0, 0, 0};
      EXPECT_EQ(Bytes(p, p + 4), want) << "entry " << e;
    }
  }
}

TEST_F(BmpWriterTest, UncompressedRowsArePackedAndPaddedToTheStride) {
  // 1 bit, 33 wide: 5 bytes of pixels and 3 zero bytes; the last byte holds only pixel 32.
  Bytes px(33 * 2, 0);
  for (int x = 0; x < 33; ++x) px[x] = (x % 3 == 0 || x == 32) ? 1 : 0;  // bottom row
  px[33 + 32] = 1;                                              // top row: only the last pixel
  Bytes bits = Bits(Write(px, 33, 2, 2));
  ASSERT_EQ(bits.size(), 16u);
  EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 8),
            (Bytes{0x92, 0x49, 0x24, 0x92, 0x80, 0, 0, 0}));
  EXPECT_EQ(Bytes(bits.begin() + 8, bits.end()), (Bytes{0, 0, 0, 0, 0x80, 0, 0, 0}));

  // 1 bit, 7 wide: all 7 pixels in the top 7 bits of one byte.
  bits = Bits(Write(Bytes{1, 0, 1, 1, 0, 0, 1}, 7, 1, 2));
  EXPECT_EQ(bits, (Bytes{0xB2, 0, 0, 0}));

  // 4 bits, 5 wide: an odd last pixel goes into a high nibble.
  bits = Bits(Write(Bytes{1, 2, 3, 4, 15}, 5, 1, 16));
  EXPECT_EQ(bits, (Bytes{0x12, 0x34, 0xF0, 0}));

  // 8 bits, 6 wide: the bytes and two zero bytes.
  bits = Bits(Write(Bytes{9, 8, 7, 6, 5, 4}, 6, 1, 256));
  EXPECT_EQ(bits, (Bytes{9, 8, 7, 6, 5, 4, 0, 0}));
}

TEST_F(BmpWriterTest, Rle8CodesMatchTheRowShapes) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes codes;  // without the final end-of-picture code
  };
  std::vector<Case> cases;
  cases.push_back({"300 equal pixels", Bytes(300, 7), {255, 7, 45, 7, 0, 0}});
  cases.push_back({"up to 9 pixels: runs of one", {4, 4, 5}, {1, 4, 1, 4, 1, 5, 0, 0}});
  // Literal of 5 (odd: a filler byte), a run of 20, then the last 4 pixels as runs of one.
  Bytes mixed = {1, 2, 3, 4, 5};
  mixed.insert(mixed.end(), 20, 6);
  mixed.insert(mixed.end(), {7, 8, 9, 7});
  cases.push_back({"literal, run, tail", mixed,
                   {0, 5, 1, 2, 3, 4, 5, 0, 20, 6, 1, 7, 1, 8, 1, 9, 1, 7, 0, 0}});
  // The same shape with a short run does not shrink the row: one literal of 13 instead.
  Bytes shortRun = {1, 2, 3, 4, 5, 6, 6, 6, 6, 7, 8, 9, 7};
  Bytes wantShort = {0, 13};
  wantShort.insert(wantShort.end(), shortRun.begin(), shortRun.end());
  wantShort.insert(wantShort.end(), {0, 0, 0});
  cases.push_back({"short row written as one literal", shortRun, wantShort});
  // A row that does not shrink: literals of 254 pixels.
  Bytes noise508(508);
  for (int i = 0; i < 508; ++i) noise508[i] = static_cast<uint8_t>(i);
  Bytes want508 = {0, 254};
  want508.insert(want508.end(), noise508.begin(), noise508.begin() + 254);
  want508.insert(want508.end(), {0, 254});
  want508.insert(want508.end(), noise508.begin() + 254, noise508.end());
  want508.insert(want508.end(), {0, 0});
  cases.push_back({"508 pixels that do not compress", noise508, want508});
  // 255 = 254 + 1: the remainder is shared, 127 and 128 pixels.
  Bytes noise255(noise508.begin(), noise508.begin() + 255);
  Bytes want255 = {0, 127};
  want255.insert(want255.end(), noise255.begin(), noise255.begin() + 127);
  want255.push_back(0);
  want255.insert(want255.end(), {0, 128});
  want255.insert(want255.end(), noise255.begin() + 127, noise255.end());
  want255.insert(want255.end(), {0, 0});
  cases.push_back({"255 pixels that do not compress", noise255, want255});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bits = Bits(Write(c.row, static_cast<int32_t>(c.row.size()), 1, 256, kSaveOs2Bmp, true));
    Bytes want = c.codes;
    want.insert(want.end(), {0, 1});
    EXPECT_EQ(bits, want);
  }
}

TEST_F(BmpWriterTest, Rle4CodesMatchTheRowShapes) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes codes;
  };
  std::vector<Case> cases;
  // Narrower than 20: every byte as a run of two, the odd pixel as a run of one.
  cases.push_back({"short odd row", {1, 2, 3, 3, 5}, {2, 0x12, 2, 0x33, 1, 0x50, 0, 0}});
  // 24 pixels = 12 bytes: a run of 8 bytes (16 pixels), then 4 bytes as runs of two.
  Bytes runRow;
  for (int i = 0; i < 16; ++i) runRow.push_back(i & 1 ? 2 : 1);
  for (int v : {3, 4, 5, 6, 7, 8, 9, 10}) runRow.push_back(static_cast<uint8_t>(v));
  cases.push_back({"run of bytes", runRow,
                   {16, 0x12, 2, 0x34, 2, 0x56, 2, 0x78, 2, 0x9A, 0, 0}});
  // 21 pixels: a literal of 3 bytes (6 pixels, odd byte count: filler), a run of 6 pixels,
  // then the rest; the odd last pixel alone.
  Bytes litRow = {1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 1, 1, 2, 2, 3, 3, 4, 4, 9};
  cases.push_back({"literal then run", litRow,
                   {0, 6, 0x12, 0x34, 0x56, 0, 6, 0x77, 2, 0x11, 2, 0x22, 2, 0x33, 2, 0x44,
                    1, 0x90, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bits = Bits(Write(c.row, static_cast<int32_t>(c.row.size()), 1, 16, kSaveWinBmp, true));
    Bytes want = c.codes;
    want.insert(want.end(), {0, 1});
    EXPECT_EQ(bits, want);
  }
}

// A strict RLE decoder: fails on any code a conforming reader may reject (a literal shorter
// than 3 pixels, a run or literal past the end of its row, a delta, a row that is not filled
// exactly, a missing end code) and returns the pixels bottom row first.
testing::AssertionResult DecodeStrict(const Bytes& bits, int32_t w, int32_t h, bool four,
                                      Bytes& out) {
  out.assign(static_cast<size_t>(w) * h, 0);
  size_t i = 0;
  auto next = [&](uint8_t& v) {
    if (i >= bits.size()) return false;
    v = bits[i++];
    return true;
  };
  for (int32_t y = 0; y < h; ++y) {
    int32_t x = 0;
    for (;;) {
      uint8_t n, v;
      if (!next(n) || !next(v)) return testing::AssertionFailure() << "data ends in row " << y;
      if (n > 0) {
        if (x + n > w) return testing::AssertionFailure() << "run past row " << y << " at " << x;
        for (int j = 0; j < n; ++j, ++x)
          out[static_cast<size_t>(y) * w + x] = four ? ((j & 1) ? v & 15 : v >> 4) : v;
      } else if (v == 0) {
        if (x != w) return testing::AssertionFailure() << "row " << y << " has " << x << " pixels";
        break;
      } else if (v < 3) {
        return testing::AssertionFailure() << "code (0," << int(v) << ") in row " << y;
      } else {
        if (x + v > w) return testing::AssertionFailure() << "literal past row " << y;
        int bytes = four ? (v + 1) / 2 : v;
        for (int j = 0; j < v; ++j, ++x) {
          uint8_t b = bits[i + (four ? j / 2 : j)];
          out[static_cast<size_t>(y) * w + x] = four ? ((j & 1) ? b & 15 : b >> 4) : b;
        }
        i += bytes + (bytes & 1);
        if (i > bits.size()) return testing::AssertionFailure() << "literal past the data";
      }
    }
  }
  if (i + 2 != bits.size() || bits[i] != 0 || bits[i + 1] != 1)
    return testing::AssertionFailure() << "no end-of-picture code at the end";
  return testing::AssertionSuccess();
}

TEST_F(BmpWriterTest, RunLengthStreamsAreLegalForAnyRow) {
  std::mt19937 rng(12345);
  // Widths around every threshold of the encoders (9/10, 19/20, 254 multiples and remainders).
  const int32_t widths[] = {1,  2,  3,  4,   5,   6,   9,   10,  11,  13,  19,  20,  21,
                            22, 30, 31, 253, 254, 255, 256, 257, 258, 509, 510, 511, 763, 1000};
  for (bool four : {false, true}) {
    for (int32_t w : widths) {
      for (int style = 0; style < 4; ++style) {
        const int32_t h = 6;
        Bytes px(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < px.size(); ++i) {
          int maxv = four ? 16 : 256;
          switch (style) {
            case 0: px[i] = static_cast<uint8_t>(rng() % maxv); break;        // noise
            case 1: px[i] = static_cast<uint8_t>(rng() % 2); break;           // short runs
            case 2: px[i] = static_cast<uint8_t>((i / 37) % maxv); break;     // long runs
            default: px[i] = static_cast<uint8_t>(rng() % 5 ? (i / 7) % maxv  // mixed
                                                            : rng() % maxv);
          }
        }
        SCOPED_TRACE(testing::Message() << (four ? "RLE4" : "RLE8") << " width " << w
                                        << " style " << style);
        Bytes file = Write(px, w, h, four ? 16 : 256, kSaveWinBmp, true);
        ASSERT_FALSE(file.empty());
        Bytes decoded;
        ASSERT_TRUE(DecodeStrict(Bits(file), w, h, four, decoded));
        EXPECT_EQ(decoded, px);
      }
    }
  }
}

TEST_F(BmpWriterTest, FailuresAreReportedAndReturnNonZero) {
  Bytes px(4, 1);
  ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
  std::string path = dir_.File("no-such-folder/out.bmp");
  EXPECT_EQ(WriteBMP(path.c_str(), px.data(), 2, 2, red_, green_, blue_, 2, *SettingsSnapshot()),
            kWriteOpenFailed);
  auto messages = platform_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].request.text,
            "Couldn't open save file.\n" + path + "\nNo such file or directory");

  const std::string full = test::DeviceForTest(dir_.path(), "full");
  if (full.empty()) GTEST_SKIP() << "no full device to write to here";
  platform_.Clear();
  EXPECT_EQ(WriteBMP(full.c_str(), px.data(), 2, 2, red_, green_, blue_, 2, *SettingsSnapshot()),
            kWriteFailed);
  messages = platform_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].request.text,
            "Couldn't write save file.\n" + full + "\nNo space left on device");
}

}  // namespace
}  // namespace pixavue
