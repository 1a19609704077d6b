#include "formats/sun_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& out, uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(little ? v >> (8 * i) : v >> (24 - 8 * i)));
}

struct SunSpec {
  int32_t width = 1, height = 1;
  uint32_t depth = 8, type = 1, mapType = 0;
  Bytes map;
  Bytes data;
  bool little = false;
  int64_t length = -1;  // -1: the data size
};

Bytes SunFile(const SunSpec& s) {
  Bytes out;
  PutWord(out, 0x59A66A95, s.little);
  PutWord(out, static_cast<uint32_t>(s.width), s.little);
  PutWord(out, static_cast<uint32_t>(s.height), s.little);
  PutWord(out, s.depth, s.little);
  PutWord(out, static_cast<uint32_t>(s.length < 0 ? s.data.size() : s.length), s.little);
  PutWord(out, s.type, s.little);
  PutWord(out, s.mapType, s.little);
  PutWord(out, static_cast<uint32_t>(s.map.size()), s.little);
  out.insert(out.end(), s.map.begin(), s.map.end());
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

struct Decoded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};

  Decoded() {
    std::fill(std::begin(red), std::end(red), 0xAA);
    std::fill(std::begin(green), std::end(green), 0xAA);
    std::fill(std::begin(blue), std::end(blue), 0xAA);
  }
  // Index at (x, y) with y counted from the top of the picture.
  int At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
  std::vector<int> TopRow(int y) const {
    std::vector<int> v;
    for (int x = 0; x < width; ++x) v.push_back(At(x, y));
    return v;
  }
  test::RgbImage Rgb() const {
    return test::ExpandPicture(pixels.data(), width, height, red, green, blue);
  }
};

class SunReaderTest : public test::PixavueTest {
 protected:
  Decoded Load(const Bytes& bytes, const char* name = "/some/dir/pic.ras") {
    Decoded d;
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    d.pixels = LoadSunRasterFrom(src, name, &d.width, &d.height, d.red, d.green, d.blue, &d.info,
                                 *SettingsSnapshot());
    return d;
  }
};

TEST_F(SunReaderTest, Depth1WithoutMapShowsSetBitsBlackAndRowsPadTo16Bits) {
  // 17 pixels wide: 17 bits rounded up to 32, so 4 bytes a row. Top row: alternating bits, then
  // the 17th pixel set; bottom row: all clear. Pad bits are set to catch a wrong row length.
  SunSpec s;
  s.width = 17;
  s.height = 2;
  s.depth = 1;
  s.data = {0xAA, 0xAA, 0x80 | 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00};
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  ASSERT_EQ(d.width, 17);
  ASSERT_EQ(d.height, 2);
  std::vector<int> top = d.TopRow(0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(top[x], x % 2 == 0 ? 0 : 1) << x;
  EXPECT_EQ(top[16], 0);
  EXPECT_EQ(d.TopRow(1), std::vector<int>(17, 1));
  EXPECT_EQ(d.red[0], 0);
  EXPECT_EQ(d.green[0], 0);
  EXPECT_EQ(d.blue[0], 0);
  EXPECT_EQ(d.red[1], 255);
  EXPECT_EQ(d.green[1], 255);
  EXPECT_EQ(d.blue[1], 255);
  EXPECT_STREQ(d.info.resolution, "17 x 2");
  EXPECT_STREQ(d.info.fileName, "pic.ras");
  EXPECT_STREQ(d.info.format, "Sun   raster. (40 bytes)");
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SunReaderTest, Depth1WithColourMapIndexesTheMapByBitValue) {
  // rasterfile(5): with a colour map the pixel value is the map index, so a set bit shows
  // entry 1 (red here) and a clear bit entry 0 (blue).
  SunSpec s;
  s.width = 2;
  s.depth = 1;
  s.mapType = 1;
  s.map = {0, 255, 0, 0, 255, 0};  // red[2], green[2], blue[2]: entry 0 blue, entry 1 red
  s.data = {0x80, 0x00};
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  test::RgbImage rgb = d.Rgb();
  EXPECT_EQ(rgb.rgb, (Bytes{255, 0, 0, 0, 0, 255}));
}

TEST_F(SunReaderTest, Depth8PadByteIgnoredAndPaletteFromMapOrDefault) {
  // 3 pixels wide: rows of 4 bytes, the fourth a pad byte.
  Bytes data = {1, 2, 3, 0xEE, 4, 5, 200, 0xEE};
  struct Case {
    const char* what;
    uint32_t mapType;
    Bytes map;
  } cases[] = {
      {"no map: grey ramp", 0, {}},
      {"raw map: skipped, grey ramp", 2, {9, 9, 9, 9, 9}},
      {"RGB map of 6 entries, the rest black", 1,
       {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SunSpec s;
    s.width = 3;
    s.height = 2;
    s.mapType = c.mapType;
    s.map = c.map;
    s.data = data;
    Decoded d = Load(SunFile(s));
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.TopRow(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.TopRow(1), (std::vector<int>{4, 5, 200}));
    if (c.mapType == 1) {
      EXPECT_EQ(d.red[5], 15);
      EXPECT_EQ(d.green[5], 25);
      EXPECT_EQ(d.blue[5], 35);
      EXPECT_EQ(d.red[200] + d.green[200] + d.blue[200], 0);  // beyond the map
    } else {
      for (int i : {0, 5, 200, 255}) {
        EXPECT_EQ(d.red[i], i);
        EXPECT_EQ(d.green[i], i);
        EXPECT_EQ(d.blue[i], i);
      }
    }
  }
}

TEST_F(SunReaderTest, RunLengthEscapesAndRunsCarryAcrossRows) {
  // 4 x 3 depth 8, rows of 4 bytes. 128,0 is a single 128; 128,4,7 is five 7s (two spill into
  // row 2); 128,6,9 is seven 9s: the rest of row 2, all of row 3 and one beyond the picture.
  SunSpec s;
  s.width = 4;
  s.height = 3;
  s.type = 2;
  s.data = {0x80, 0x00, 0x80, 0x04, 0x07, 0x80, 0x06, 0x09};
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.TopRow(0), (std::vector<int>{128, 7, 7, 7}));
  EXPECT_EQ(d.TopRow(1), (std::vector<int>{7, 7, 9, 9}));
  EXPECT_EQ(d.TopRow(2), (std::vector<int>{9, 9, 9, 9}));
  EXPECT_STREQ(d.info.format, "Sun rle raster. (40 bytes)");
  EXPECT_STREQ(d.info.note, "");
}

TEST_F(SunReaderTest, RunsLongerThanThePictureStayInside) {
  // One run of 256 bytes for a 3 x 1 picture (rows of 4 bytes); the rest of the run and the
  // bytes after it are never written anywhere.
  SunSpec s;
  s.width = 3;
  s.type = 2;
  s.data = {0x80, 0xFF, 0x33, 1, 2, 3, 4, 5, 6};
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.TopRow(0), (std::vector<int>{0x33, 0x33, 0x33}));
  EXPECT_EQ(d.pixels.size(), 3u);
}

TEST_F(SunReaderTest, LittleEndianHeaderIsReadAsStored) {
  SunSpec s;
  s.width = 2;
  s.height = 1;
  s.little = true;
  s.mapType = 1;
  s.map = {1, 2, 3, 4, 5, 6};
  s.data = {1, 0};
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.width, 2);
  EXPECT_EQ(d.TopRow(0), (std::vector<int>{1, 0}));
  EXPECT_EQ(d.red[1], 2);
  EXPECT_EQ(d.green[1], 4);
  EXPECT_EQ(d.blue[1], 6);
}

TEST_F(SunReaderTest, TrueColourByteOrderFollowsTheType) {
  // Two pixels, pure red and pure green, in each layout. 24-bit rows of 6 bytes are already
  // even; a 32-bit pixel leads with a pad byte that must be skipped.
  struct Case {
    const char* what;
    uint32_t depth, type;
    Bytes data;
  } cases[] = {
      {"24-bit standard: blue, green, red", 24, 1, {0, 0, 255, 0, 255, 0}},
      {"24-bit old: blue, green, red", 24, 0, {0, 0, 255, 0, 255, 0}},
      {"24-bit RGB type", 24, 3, {255, 0, 0, 0, 255, 0}},
      {"24-bit run-length", 24, 2, {0, 0, 255, 0, 255, 0}},
      {"32-bit standard", 32, 1, {0x77, 0, 0, 255, 0x77, 0, 255, 0}},
      {"32-bit RGB type", 32, 3, {0x77, 255, 0, 0, 0x77, 0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.Clear();
    SunSpec s;
    s.width = 2;
    s.depth = c.depth;
    s.type = c.type;
    s.data = c.data;
    Decoded d = Load(SunFile(s));
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.Rgb().rgb, (Bytes{255, 0, 0, 0, 255, 0}));
    auto titles = platform_.Titles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "SunRas Quantizing colors, takes awhile"),
              titles.end());
  }
}

TEST_F(SunReaderTest, HeaderErrorsAreReportedOnlyWithWarningsOn) {
  SunSpec good;
  good.data = {0, 0};
  struct Case {
    const char* message;
    int word;  // header word to spoil
    uint32_t value;
  } cases[] = {
      {"not a Sun rasterfile", 0, 0x59A66A94},
      {"Sun rasterfile image has unsupported depth", 3, 7},
      {"Sun rasterfile image has unsupported depth", 3, 16},
      {"Sun rasterfile of unsupported type", 5, 4},
      {"Sun rasterfile colormap of unsupported type", 6, 3},
  };
  for (const Case& c : cases) {
    for (bool warnings : {true, false}) {
      SCOPED_TRACE(std::string(c.message) + (warnings ? " (warnings on)" : " (warnings off)"));
      platform_.Clear();
      g_warnings = warnings;
      Bytes file = SunFile(good);
      for (int i = 0; i < 4; ++i) file[4 * c.word + i] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
      Decoded d = Load(file);
      EXPECT_FALSE(d.pixels);
      if (warnings) {
        EXPECT_EQ(MessageTexts("SUN Error"), std::vector<std::string>{c.message});
      } else {
        EXPECT_TRUE(platform_.Messages().empty());
      }
    }
  }
}

TEST_F(SunReaderTest, PictureSizeIsCheckedBeforeAllocating) {
  struct Case {
    int32_t width, height;
    const char* start;
  } cases[] = {
      {40000, 1, "Picture too large: 40000 x 1"},
      {30000, 30000, "Picture too large: 30000 x 30000"},
      {0, 5, "Invalid picture size: 0 x 5"},
      {-3, 5, "Invalid picture size: -3 x 5"},
      // The byte count of the format text (length 0: width x height x depth / 8) overflows 64
      // bits here.
      {INT32_MAX, INT32_MAX, "Picture too large: 2147483647 x 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    platform_.Clear();
    SunSpec s;
    s.width = c.width;
    s.height = c.height;
    s.depth = 32;
    s.type = 2;  // a run-length file can claim any size in a few bytes
    s.data = {0x80, 0xFF, 0x00};
    s.length = 0;
    Decoded d = Load(SunFile(s));
    EXPECT_FALSE(d.pixels);
    auto texts = MessageTexts("SUN Error");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(c.start, 0), 0u) << texts[0];
  }
}

// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated; the most a run-length file can pack (runs of 256 bytes in 3) is not.
TEST_F(SunReaderTest, ClaimedRowsMustFitTheFile) {
  struct Case {
    uint32_t depth, type;
  } cases[] = {{8, 1}, {24, 1}, {1, 0}, {32, 3}, {8, 2}, {24, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + "-bit type " + std::to_string(c.type));
    platform_.Clear();
    SunSpec s;
    s.width = 16384;
    s.height = 8191;
    s.depth = c.depth;
    s.type = c.type;
    s.mapType = 1;
    s.map = Bytes(6, 0x40);  // two entries
    s.data = Bytes(200, 0x11);
    EXPECT_FALSE(Load(SunFile(s)).pixels);
    EXPECT_EQ(MessageTexts("SUN Error"),
              std::vector<std::string>{"File too short for a 16384 x 8191 picture (200 bytes of data)"});
  }

  SunSpec best;
  best.width = 1024;
  best.height = 1032;
  best.type = 2;
  for (int i = 0; i < 1024 * 1032 / 256; ++i) best.data.insert(best.data.end(), {0x80, 0xFF, 0x21});
  platform_.Clear();
  Decoded d = Load(SunFile(best));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.At(1023, 1031), 0x21);
  EXPECT_STREQ(d.info.note, "");
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SunReaderTest, TruncatedDataKeepsThePictureWithANote) {
  struct Case {
    const char* what;
    uint32_t type;
    Bytes data;
    const char* note;
  } cases[] = {
      {"uncompressed, cut in row 2", 1, {1, 2, 3, 4, 5}, "file read error"},
      {"run-length, cut in row 2", 2, {1, 2, 3, 4, 5}, "rle file read error"},
      {"run-length, cut inside an escape", 2, {1, 2, 3, 4, 0x80, 0x03}, "rle file read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.Clear();
    SunSpec s;
    s.width = 4;
    s.height = 3;
    s.type = c.type;
    s.data = c.data;
    s.length = 48;
    Decoded d = Load(SunFile(s));
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.TopRow(0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.TopRow(1)[1], 0);
    EXPECT_EQ(d.TopRow(2), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_STREQ(d.info.note, c.note);
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

TEST_F(SunReaderTest, ProgressCancelAndFormatLengthWhenTheHeaderGivesNone) {
  SunSpec s;
  s.width = 10;
  s.height = 20;
  s.type = 0;
  s.length = 0;  // old files: width x height x depth / 8
  s.mapType = 1;
  s.map = Bytes(768, 1);
  s.data = Bytes(200, 3);
  Decoded d = Load(SunFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_STREQ(d.info.format, "Sun   raster. (1000 bytes)");
  auto titles = platform_.Titles();
  EXPECT_EQ(titles.front(), "SunRaster 0% read.");
  EXPECT_EQ(titles.back(), "SunRaster 95% read.");
  EXPECT_EQ(titles.size(), 20u);

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  g_loadCancel = true;
  d = Load(SunFile(s));
  EXPECT_FALSE(d.pixels);
  EXPECT_TRUE(platform_.Titles().empty());
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(SunReaderTest, ReaderFnUsesTheBaseNameAndReportsMissingFiles) {
  test::ScratchDir dir;
  SunSpec s;
  s.width = 2;
  s.data = {5, 6};
  std::string path = dir.File("tiny.ras");
  ASSERT_TRUE(test::WriteFileBytes(path, SunFile(s)));
  Decoded d;
  d.pixels = LoadSunRaster(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                           &d.info, *SettingsSnapshot());
  ASSERT_TRUE(d.pixels);
  EXPECT_STREQ(d.info.fileName, "tiny.ras");
  EXPECT_EQ(d.TopRow(0), (std::vector<int>{5, 6}));

  std::string missing = dir.File("missing.ras");
  d.pixels = LoadSunRaster(missing.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                           &d.info, *SettingsSnapshot());
  EXPECT_FALSE(d.pixels);
  EXPECT_EQ(MessageTexts("SUN Error"), std::vector<std::string>{"unable to open file"});
}

// ---- The reference pictures ------------------------------------------------------------------

bool IsTrueColour(const Bytes& file) {
  if (file.size() < 16) return false;
  uint32_t be = BE32(file.data() + 12), le = LE32(file.data() + 12);
  uint32_t depth = BE32(file.data()) == 0x59A66A95 ? be : le;
  return depth >= 24;
}

// True colour is checked with median cut ("Best") and with the default 3-3-2 error diffusion
// ("Quick"). Measured: Best 32.8 to 50.8 dB, Quick 20.7 to 24.3 dB; reading red and blue the
// wrong way round gives 5 to 15 dB with either.
struct ReductionBound {
  int32_t method;
  double minPsnr;
};
constexpr ReductionBound kReductionBounds[] = {{kDitherBest, 30.0}, {kDitherQuick, 19.0}};

TEST_F(SunReaderTest, ReferencePicturesDecode) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& e : test::ManifestFor("SUN")) {
    if (e.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(e.file);
    std::string path = test::TestDataPath(e.file);
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(path + ".ref.ppm", ref));
    bool trueColour = IsTrueColour(test::ReadFileBytes(path));
    for (const ReductionBound& bound : kReductionBounds) {
      SCOPED_TRACE(bound.method);
      platform_.Clear();
      ChangeSettings([&](Settings& s) { s.ditherMethod = bound.method; });
      Decoded d;
      d.pixels = LoadSunRaster(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                               &d.info, *SettingsSnapshot());
      ASSERT_TRUE(d.pixels);
      EXPECT_TRUE(platform_.Messages().empty());
      EXPECT_STREQ(d.info.note, "");
      test::RgbImage got = d.Rgb();
      if (!trueColour) {
        std::string where;
        EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
        break;  // the reduction method plays no part
      }
      double psnr = test::Psnr(got, ref);
      std::printf("  %-40s method %d: PSNR %.2f dB\n", e.file.c_str(), bound.method, psnr);
      EXPECT_GE(psnr, bound.minPsnr);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 18);
}

TEST_F(SunReaderTest, DamagedReferencePicturesFailOrNoteCleanly) {
  PIXAVUE_REQUIRE_TESTDATA();
  Decoded d;
  std::string path = test::TestDataPath("damaged/ga_sun_badhdr_depth.ras");
  d.pixels = LoadSunRaster(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                           &d.info, *SettingsSnapshot());
  EXPECT_FALSE(d.pixels);
  EXPECT_EQ(MessageTexts("SUN Error"),
            std::vector<std::string>{"Sun rasterfile image has unsupported depth"});

  platform_.Clear();
  path = test::TestDataPath("damaged/ga_sun_rle_trunc.ras");
  d.pixels = LoadSunRaster(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                           &d.info, *SettingsSnapshot());
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.width, 157);
  EXPECT_EQ(d.height, 98);
  EXPECT_STREQ(d.info.note, "rle file read error");
  EXPECT_EQ(d.At(0, 97), 0);  // the bottom row was never read
  EXPECT_TRUE(platform_.Messages().empty());
}

}  // namespace
}  // namespace pixavue
