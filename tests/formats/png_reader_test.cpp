#include "formats/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "shell/loader.h"
#include "support/decode_tool.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::EncodePng;
using test::PixavueTest;
using test::PngSpec;

struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info{};
  test::RgbImage Rgb() const {
    return test::ExpandPicture(pixels.data(), width, height, red, green, blue);
  }
};

Loaded Load(const std::string& path) {
  Loaded l;
  l.pixels = LoadPNG(path.c_str(), &l.width, &l.height, l.red, l.green, l.blue, &l.colors, &l.info, *SettingsSnapshot());
  return l;
}

// Sample values that use the whole range of the depth, with fewer than 256 distinct pixels in
// the colour types that reduce (so the exact mapping keeps every colour and the result can be
// compared exactly). 16-bit samples have low bytes that round both ways.
PngSpec Pattern(int colorType, int depth, bool interlaced, int width = 37, int height = 23) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.depth = depth;
  s.colorType = colorType;
  s.interlaced = interlaced;
  const int channels = test::PngChannels(colorType);
  const uint32_t max = (1u << depth) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        uint32_t v;
        if (colorType == 3 || (colorType == 0 && depth < 16)) {
          v = static_cast<uint32_t>(x * 3 + y * 5 + c) % (max + 1);
        } else {
          // A few levels per channel, alpha from transparent to opaque.
          const uint32_t level = static_cast<uint32_t>((x / 5 + y / 4 + 2 * c) % 6);
          v = level * max / 5;
          if (depth == 16 && v > 200) v -= (x + y) % 2 ? 100 : 200;
        }
        s.samples.push_back(static_cast<uint16_t>(v));
      }
  if (colorType == 3) {
    for (uint32_t i = 0; i <= max; ++i)
      s.palette.push_back({static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(255 - i * 13),
                           static_cast<uint8_t>(i * 101)});
  }
  return s;
}

// ---- Every colour type and depth, plain and interlaced, against pngtopnm ------------------

struct Case {
  const char* name;
  int colorType, depth;
  std::vector<uint16_t> transparent;
  // The colour count the reader gives (0: reduced, 256). A palette without black gets a black
  // entry when it has room (for rows that damage leaves out).
  int colors;
};

class PngTypes : public PixavueTest, public ::testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(PngTypes, MatchesPngtopnmOverBlack) {
  PIXAVUE_REQUIRE_TOOL("pngtopnm");
  const auto& [c, interlaced] = GetParam();
  PngSpec spec = Pattern(c.colorType, c.depth, interlaced);
  spec.transparent = c.transparent;
  test::ScratchDir dir;
  const std::string path = dir.File("t.png");
  ASSERT_TRUE(test::WriteFileBytes(path, EncodePng(spec)));

  Loaded l = Load(path);
  ASSERT_TRUE(l.pixels) << platform_.Messages().size();
  EXPECT_EQ(l.width, spec.width);
  EXPECT_EQ(l.height, spec.height);
  EXPECT_EQ(l.colors, c.colors ? c.colors : 256);
  EXPECT_STREQ(l.info.note, "");

  test::RgbImage theirs;
  std::string error;
  ASSERT_TRUE(test::DecodeWithTool("pngtopnm -mix -background=black " + path, theirs, &error))
      << error;
  const test::RgbImage ours = l.Rgb();
  ASSERT_EQ(ours.rgb.size(), theirs.rgb.size());
  // Mixing with alpha may round differently by one.
  int worst = 0;
  for (size_t i = 0; i < ours.rgb.size(); ++i)
    worst = std::max(worst, std::abs(ours.rgb[i] - theirs.rgb[i]));
  EXPECT_LE(worst, c.colorType >= 4 || c.colorType == 3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, PngTypes,
    ::testing::Combine(
        ::testing::Values(Case{"grey1", 0, 1, {}, 2}, Case{"grey2", 0, 2, {}, 4},
                          Case{"grey4", 0, 4, {}, 16}, Case{"grey8", 0, 8, {}, 256},
                          Case{"grey16", 0, 16, {}, 256}, Case{"grey2_trns", 0, 2, {2}, 4},
                          Case{"grey16_trns", 0, 16, {65535}, 256},
                          Case{"pal1", 3, 1, {}, 3}, Case{"pal2", 3, 2, {}, 5},
                          Case{"pal4", 3, 4, {}, 17}, Case{"pal8", 3, 8, {}, 256},
                          Case{"pal4_trns", 3, 4, {0, 128, 255, 7}, 16},
                          Case{"grey_alpha8", 4, 8, {}, 256}, Case{"grey_alpha16", 4, 16, {}, 256},
                          Case{"rgb8", 2, 8, {}, 0}, Case{"rgb16", 2, 16, {}, 0},
                          Case{"rgb8_trns", 2, 8, {153, 102, 255}, 0},
                          Case{"rgb16_trns", 2, 16, {39321, 26214, 65535}, 0},
                          Case{"rgba8", 6, 8, {}, 0}, Case{"rgba16", 6, 16, {}, 0}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_interlaced" : "");
    });

TEST_F(PixavueTest, PngTextsAndRecognition) {
  test::ScratchDir dir;
  const std::string path = dir.File("t.png");
  const std::vector<uint8_t> bytes = EncodePng(Pattern(4, 16, false, 5, 3));
  ASSERT_TRUE(test::WriteFileBytes(path, bytes));
  EXPECT_EQ(RecognizeFormat(bytes.data()), kFormatPng);
  Loaded l = Load(path);
  ASSERT_TRUE(l.pixels);
  EXPECT_EQ(std::string(l.info.format),
            "PNG, 16-bit, gray+alpha (" + std::to_string(bytes.size()) + " bytes)");
  EXPECT_STREQ(l.info.resolution, "5 x 3");
  EXPECT_EQ(std::string(l.info.fileName), path);

  // A signature cut after seven bytes is no PNG.
  uint8_t cut[8];
  std::memcpy(cut, bytes.data(), 7);
  cut[7] = 0;
  EXPECT_EQ(RecognizeFormat(cut), kFormatUnknown);
}

// True colour with more than 256 colours goes through the chosen reduction.
TEST_F(PixavueTest, PngTrueColourIsReducedByTheChosenMethod) {
  PngSpec s;
  s.width = 64;
  s.height = 64;
  s.colorType = 2;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int v : {x * 4, y * 4, (x + y) * 2}) s.samples.push_back(static_cast<uint16_t>(v));
  test::ScratchDir dir;
  ASSERT_TRUE(test::WriteFileBytes(dir.File("t.png"), EncodePng(s)));
  ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherGray; });
  Loaded l = Load(dir.File("t.png"));
  ASSERT_TRUE(l.pixels);
  // Gray: index = grey level, identity palette. The top-left pixel is the last row's first.
  EXPECT_EQ(l.pixels[static_cast<size_t>(63) * 64 + 1], (11 * 4 + 16 * 0 + 5 * 2) >> 5);
  EXPECT_EQ(l.red[200], 200);
  EXPECT_EQ(l.blue[200], 200);
}

// ---- Damaged and hostile files ----------------------------------------------------------------

class PngDamage : public PixavueTest {
 protected:
  // A 40 x 40 grey picture of levels 1 to 250 that hardly compress (no pixel is black), in IDAT
  // chunks of 64 bytes.
  static int Level(int x, int y) { return 1 + static_cast<int>((x * 7919u + y * 104729u) * 2654435761u >> 24) % 250; }
  std::vector<uint8_t> Picture(bool interlaced = false) {
    PngSpec s;
    s.width = s.height = 40;
    s.interlaced = interlaced;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) s.samples.push_back(static_cast<uint16_t>(Level(x, y)));
    std::vector<uint8_t> png = EncodePng(s);
    // Split the image data into small chunks, so that damage can hit the middle.
    const size_t at = test::FindPngChunk(png, "IDAT");
    const uint32_t n = (uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    std::vector<uint8_t> data(png.begin() + at + 8, png.begin() + at + 8 + n);
    std::vector<uint8_t> out(png.begin(), png.begin() + at);
    for (size_t i = 0; i < data.size(); i += 64) {
      std::vector<uint8_t> part(data.begin() + i, data.begin() + std::min(data.size(), i + 64));
      auto chunk = test::PngChunk("IDAT", part);
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    out.insert(out.end(), png.begin() + at + 12 + n, png.end());
    return out;
  }
  Loaded LoadBytes(const std::vector<uint8_t>& bytes) {
    path_ = dir_.File("d.png");
    EXPECT_TRUE(test::WriteFileBytes(path_, bytes));
    return Load(path_);
  }
  test::ScratchDir dir_;
  std::string path_;
};

TEST_F(PngDamage, TruncatedDataKeepsTheTopRowsAndBlacksTheRest) {
  std::vector<uint8_t> png = Picture();
  png.resize(png.size() / 2);
  Loaded l = LoadBytes(png);
  ASSERT_TRUE(l.pixels);
  EXPECT_STREQ(l.info.note, "File appears to be truncated");
  EXPECT_TRUE(platform_.Messages().empty());
  const test::RgbImage rgb = l.Rgb();
  EXPECT_EQ(rgb.rgb[0], Level(0, 0));          // top row decoded
  EXPECT_EQ(rgb.rgb[rgb.rgb.size() - 1], 0);  // bottom row black
}

TEST_F(PngDamage, BadImageDataCrcKeepsWhatCameBeforeIt) {
  std::vector<uint8_t> png = Picture();
  // The third IDAT chunk gets a wrong CRC.
  size_t at = test::FindPngChunk(png, "IDAT");
  for (int i = 0; i < 2; ++i) at += 12 + 64;
  png[at + 8 + 10] ^= 0x55;
  Loaded l = LoadBytes(png);
  ASSERT_TRUE(l.pixels);
  EXPECT_NE(std::string(l.info.note).find("PNG data damaged"), std::string::npos) << l.info.note;
  ASSERT_EQ(MessageTexts("PNG Error").size(), 1u);
  EXPECT_NE(MessageTexts("PNG Error")[0].find(path_), std::string::npos);
  const test::RgbImage rgb = l.Rgb();
  EXPECT_EQ(rgb.rgb[0], Level(0, 0));
  EXPECT_EQ(rgb.rgb[rgb.rgb.size() - 1], 0);
}

// Files that give no picture: a message naming the file, nothing allocated beyond the header.
TEST_F(PngDamage, RefusedFilesSayWhy) {
  struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // IHDR with another size and a correct CRC.
  auto sized = [this](uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = Picture();
    std::vector<uint8_t> fields(png.begin() + 16, png.begin() + 29);
    for (int i = 0; i < 4; ++i) {
      fields[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
      fields[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    const std::vector<uint8_t> ihdr = test::PngChunk("IHDR", fields);
    std::copy(ihdr.begin(), ihdr.end(), png.begin() + 8);
    return png;
  };
  std::vector<uint8_t> badHeaderCrc = Picture();
  badHeaderCrc[29] ^= 1;
  std::vector<uint8_t> noPalette = EncodePng(Pattern(3, 8, false, 4, 4));
  const size_t plte = test::FindPngChunk(noPalette, "PLTE");
  noPalette.erase(noPalette.begin() + plte, noPalette.begin() + plte + 12 + 3 * 256);
  std::vector<uint8_t> noData = Picture();
  noData.resize(test::FindPngChunk(noData, "IDAT"));

  const Refused cases[] = {
      {"bad IHDR CRC", badHeaderCrc, "Can't read PNG file"},
      {"2^31 columns", sized(0x80000000u, 40), "Can't read PNG file"},
      {"claims too much", sized(10000, 10000), "File too short for a 10000 x 10000 picture"},
      {"beyond the size limit", sized(40000, 40), "Picture too large"},
      {"palette missing", noPalette, "Can't read PNG file"},
      {"no image data", noData, "Can't read PNG file"},
  };
  for (const Refused& r : cases) {
    SCOPED_TRACE(r.name);
    platform_.Clear();
    const std::vector<uint8_t>& bytes = r.bytes;
    Loaded l = LoadBytes(bytes);
    EXPECT_FALSE(l.pixels);
    const auto texts = MessageTexts("PNG Error");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(r.text), std::string::npos) << texts[0];
  }
}

// Ancillary chunks other than tRNS and eXIf are skipped unread, whatever their size or state:
// a decompression bomb in iCCP or zTXt, a bad CRC in tEXt, a chunk longer than the file.
TEST_F(PngDamage, AncillaryChunksCostNothing) {
  std::vector<uint8_t> zeros(16u << 20, 0);
  uLongf packedSize = compressBound(zeros.size());
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), zeros.size(), 9), Z_OK);
  packed.resize(packedSize);
  std::vector<uint8_t> iccp = {'p', 0, 0}, ztxt = {'C', 0, 0};
  iccp.insert(iccp.end(), packed.begin(), packed.end());
  ztxt.insert(ztxt.end(), packed.begin(), packed.end());

  std::vector<uint8_t> png = Picture(true);
  test::InsertAfterIhdr(png, test::PngChunk("iCCP", iccp));
  test::InsertAfterIhdr(png, test::PngChunk("zTXt", ztxt));
  test::InsertAfterIhdr(png, test::PngChunk("tEXt", {'a', 0, 'b'}, true));
  Loaded l = LoadBytes(png);
  ASSERT_TRUE(l.pixels);
  EXPECT_STREQ(l.info.note, "");
  EXPECT_EQ(l.Rgb().rgb[l.Rgb().rgb.size() - 1], Level(39, 39));

  // A chunk whose length runs past the end of the file: the image data is never reached.
  std::vector<uint8_t> endless = Picture();
  test::InsertAfterIhdr(endless, {0x7F, 0xFF, 0xFF, 0xF0, 'z', 'z', 'z', 'z'});
  EXPECT_FALSE(LoadBytes(endless).pixels);
}

// ---- EXIF orientation in an eXIf chunk ----------------------------------------------------------

// A TIFF structure holding only an Orientation tag.
std::vector<uint8_t> ExifWithOrientation(int orientation) {
  return {'M', 'M', 0, 42, 0, 0, 0, 8,                       // header, IFD0 at 8
          0, 1,                                              // one entry
          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<uint8_t>(orientation), 0, 0,
          0, 0, 0, 0};                                       // no next IFD
}

TEST_F(PixavueTest, PngExifOrientationTurnsThePictureUpright) {
  // 3 x 2 grey picture, values 0 1 2 / 3 4 5 (x 40); orientation 6: the stored picture was
  // taken turned, so it is shown turned 90 degrees clockwise: 2 x 3, rows 120 0 / 160 40 / 200 80.
  PngSpec s;
  s.width = 3;
  s.height = 2;
  s.samples = {0, 40, 80, 120, 160, 200};
  s.exif = ExifWithOrientation(6);
  test::ScratchDir dir;
  ASSERT_TRUE(test::WriteFileBytes(dir.File("t.png"), EncodePng(s)));

  Loaded l = Load(dir.File("t.png"));
  ASSERT_TRUE(l.pixels);
  ASSERT_EQ(l.width, 2);
  ASSERT_EQ(l.height, 3);
  const test::RgbImage rgb = l.Rgb();
  const int expected[6] = {120, 0, 160, 40, 200, 80};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rgb.rgb[3 * i], expected[i]) << i;
  EXPECT_STREQ(l.info.note, "Shown upright (EXIF orientation 6: turned 90 degrees clockwise)");

  ChangeSettings([&](Settings& s) { s.ignoreExifOrientation = 1; });
  Loaded stored = Load(dir.File("t.png"));
  EXPECT_EQ(stored.width, 3);
  EXPECT_STREQ(stored.info.note, "");
}

}  // namespace
}  // namespace pixavue
