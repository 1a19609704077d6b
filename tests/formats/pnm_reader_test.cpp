#include "formats/pnm_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  // Pixel at column x of row y, counted from the top of the picture.
  int At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
};

class PnmReaderTest : public PixavueTest {
 protected:
  void Prepare(Loaded& out) {
    std::memset(out.red, 0x5A, 256);
    std::memset(out.green, 0x5A, 256);
    std::memset(out.blue, 0x5A, 256);
  }
  Loaded Load(const std::string& bytes) {
    Loaded out;
    Prepare(out);
    ByteSource src;
    src.OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    out.pixels = LoadPBMFromSource(src, "/some/dir/mem.pnm", &out.width, &out.height, out.red,
                                   out.green, out.blue, &out.info, *SettingsSnapshot());
    return out;
  }
  Loaded LoadFile(const std::string& path) {
    Loaded out;
    Prepare(out);
    int32_t colors = 77;
    out.pixels = LoadPBM(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue,
                         &colors, &out.info, *SettingsSnapshot());
    EXPECT_EQ(colors, 77);
    return out;
  }
  // Title and text of the only message shown, or "" when none was shown.
  std::string OnlyMessage() {
    auto shown = platform_.Messages();
    if (shown.empty()) return "";
    EXPECT_EQ(shown.size(), 1u);
    return shown[0].request.title + ": " + shown[0].request.text;
  }
};

std::string Raw(std::string header, const std::vector<uint8_t>& raster) {
  header.append(raster.begin(), raster.end());
  return header;
}

// The text bitmap 3 x 2 with the rows 1 0 1 / 0 1 0, whatever separators and comments stand
// between the values.
TEST_F(PnmReaderTest, TextBitmapWithAnySeparators) {
  for (const char* text : {
           "P1 3 2 1 0 1 0 1 0",
           "P1\n3 2\n1 0 1\n0 1 0\n",
           "P1\r\n3,2\r\n1,0,1,\t0,1,0",
           "P1\f3\f2\f101\n010",  // digits need not be separated
           "P1 # comment\n3 # width\r2\n1 0 1 # row 1\n0 1 0",
       }) {
    SCOPED_TRACE(text);
    Loaded p = Load(text);
    ASSERT_TRUE(p.pixels);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(std::vector<int>({p.At(0, 0), p.At(1, 0), p.At(2, 0), p.At(0, 1), p.At(1, 1), p.At(2, 1)}),
              std::vector<int>({1, 0, 1, 0, 1, 0}));
    EXPECT_STREQ(p.info.resolution, "3 x 2");
    EXPECT_EQ(std::string(p.info.format), "PBM, ascii.  (" + std::to_string(strlen(text)) + " bytes)");
    EXPECT_STREQ(p.info.fileName, "mem.pnm");
    EXPECT_STREQ(p.info.note, "");
    // Entry 0 white, entry 1 black.
    EXPECT_EQ(p.red[0] + p.green[0] + p.blue[0], 3 * 255);
    EXPECT_EQ(p.red[1] + p.green[1] + p.blue[1], 0);
  }
  EXPECT_EQ(OnlyMessage(), "");
}

TEST_F(PnmReaderTest, RawBitmapRowsStartOnNewBytes) {
  // 10 pixels a row: two bytes per row, the last 6 bits of each row are padding.
  Loaded p = Load(Raw("P4\n10 2\n", {0xA5, 0xC0, 0x00, 0x7F}));
  ASSERT_TRUE(p.pixels);
  std::vector<int> top, bottom;
  for (int x = 0; x < 10; ++x) top.push_back(p.At(x, 0)), bottom.push_back(p.At(x, 1));
  EXPECT_EQ(top, std::vector<int>({1, 0, 1, 0, 0, 1, 0, 1, 1, 1}));
  EXPECT_EQ(bottom, std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_STREQ(p.info.format, "PBM, raw.  (12 bytes)");
}

TEST_F(PnmReaderTest, GreyMapWithSmallMaxvalGetsThatManyLevels) {
  // A comment between height and maxval; samples above maxval are held at maxval.
  std::string file = Raw("P5\n4 1\n# levels follow\n15\n", {0, 1, 15, 200});
  Loaded p = Load(file);
  ASSERT_TRUE(p.pixels);
  for (int i = 0; i <= 15; ++i) {
    EXPECT_EQ(p.red[i], i * 17);
    EXPECT_EQ(p.green[i], i * 17);
    EXPECT_EQ(p.blue[i], i * 17);
  }
  EXPECT_EQ(p.red[16], 0x5A);  // entries past maxval are left alone
  EXPECT_EQ(p.At(0, 0), 0);
  EXPECT_EQ(p.At(1, 0), 1);
  EXPECT_EQ(p.At(2, 0), 15);
  EXPECT_EQ(p.At(3, 0), 15);
  EXPECT_EQ(std::string(p.info.format), "PGM, raw.  (" + std::to_string(file.size()) + " bytes)");
}

// Samples of a maxval above 255 are shifted down to 8 bits: text and raw (two bytes per
// sample, most significant first) alike.
TEST_F(PnmReaderTest, GreyMapAboveMaxval255IsShifted) {
  struct Case {
    std::string file;
    std::vector<int> expected;
  } cases[] = {
      {"P2 4 1 1023 0 4 1023 2000", {0, 1, 255, 255}},
      {"P2 3 1 300 300 2 299", {150, 1, 149}},  // one shift: levels 0..150
      {Raw("P5 4 1 65535\n", {0x00, 0xFF, 0x01, 0x00, 0x80, 0x00, 0xFF, 0xFF}), {0, 1, 128, 255}},
      {Raw("P5 3 1 1023\n", {0x00, 0x04, 0x03, 0xFF, 0xFF, 0xFF}), {1, 255, 255}},
      // Two bytes hold at most 65535, whatever a (malformed) maxval says.
      {Raw("P5 2 1 25557557555\n", {0x80, 0x00, 0xFF, 0xFF}), {128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded p = Load(c.file);
    ASSERT_TRUE(p.pixels);
    std::vector<int> got;
    for (int x = 0; x < p.width; ++x) got.push_back(p.At(x, 0));
    EXPECT_EQ(got, c.expected);
    EXPECT_STREQ(p.info.note, "");
  }
  // Levels after one shift of 300: i * 255 / 150.
  Loaded p = Load("P2 1 1 300 0");
  EXPECT_EQ(p.red[150], 255);
  EXPECT_EQ(p.red[75], 127);
  EXPECT_EQ(p.red[151], 0x5A);
}

// A header that ends in CR LF followed by exactly one byte more than the raster: the LF is
// that stray byte. Otherwise the byte after the header's last separator is the first sample.
TEST_F(PnmReaderTest, CrLfAfterHeaderWithOneExtraByte) {
  struct Case {
    std::string file;
    bool skipped;
    std::vector<int> pixels;  // top row first
  } cases[] = {
      {Raw("P5 2 2 255\r\n", {10, 20, 30, 40}), true, {10, 20, 30, 40}},
      {Raw("P5 2 2 255\n\r", {10, 20, 30, 40}), true, {10, 20, 30, 40}},
      {Raw("P5 2 2 255\r\n", {20, 30, 40}), false, {10, 20, 30, 40}},      // no extra byte
      {Raw("P5 2 2 255\n\n", {20, 30, 40, 50}), false, {10, 20, 30, 40}},  // not CR LF
      {Raw("P5 2 2 255\r", {11, 20, 30, 40, 50}), false, {11, 20, 30, 40}},
      // Width 9: two bytes a row, so the raster is 4 bytes, not 9 x 2 / 8 rounded up.
      {Raw("P4 9 2\r\n", {0x80, 0x00, 0x00, 0x80}), true,
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded p = Load(c.file);
    ASSERT_TRUE(p.pixels);
    EXPECT_STREQ(p.info.note, c.skipped ? "Apparently extra character after max value" : "");
    std::vector<int> got;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) got.push_back(p.At(x, y));
    EXPECT_EQ(got, c.pixels);
  }
}

TEST_F(PnmReaderTest, TruncatedRasterGivesFullPictureAndNote) {
  for (const std::string& file : {Raw("P5 3 2 255\n", {7, 8, 9, 10}), std::string("P2 3 2 255 7 8 9 10"),
                                  std::string("P1 3 2 1 1 1 1")}) {
    SCOPED_TRACE(file);
    Loaded p = Load(file);
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_NE(p.At(0, 1), 0);  // the last value read
    EXPECT_EQ(p.At(1, 1), 0);  // missing values are 0
    EXPECT_EQ(p.At(2, 1), 0);
    EXPECT_STREQ(p.info.note, "File appears to be truncated.");
  }
  EXPECT_EQ(OnlyMessage(), "");
}

TEST_F(PnmReaderTest, RefusedFilesSayWhyInPpmBoxes) {
  struct Case {
    std::string file, message;
  } cases[] = {
      {"P7 1 1 255 0", "PPM Error: unknown format"},
      {"Q5 1 1 255 0", "PPM Error: unknown format"},
      {"", "PPM Error: unknown format"},
      {"P5 3 x2 255\n", "PPM Error: Garbage characters in header."},
      {"P5 3 2 ;255\n", "PPM Error: Garbage characters in header."},
      {"P5 3 2 0\n", "PPM Error: Garbage characters in header."},
      {"P5 3 2\n", "PPM Error: Garbage characters in header."},  // maxval missing
      {"P2 3 1 255 1 x 2 3", "PPM Error: Garbage characters in image data."},
      {"P1 3 1 1 0 2", "PPM Error: Garbage characters in image data."},
      {"P3 1 1 255 1 2 -3", "PPM Error: Garbage characters in image data."},
      {"P5 0 2 255\n", "PPM Error: Invalid picture size: 0 x 2"},
      {"P4 5\n", "PPM Error: Invalid picture size: 5 x 0"},
      {"P5 40000 1 255\n",
       "PPM Error: Picture too large: 40000 x 1 pixels (the limit is 32768 a side and 134217728 pixels)"},
      // Numbers too long for any integer type: refused, not wrapped round to a small size.
      {"P6 99999999999999999999 18446744073709551617 255\n", "PPM Error: Picture too large: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform_.Clear();
    g_warnings = true;
    EXPECT_FALSE(Load(c.file).pixels);
    EXPECT_EQ(OnlyMessage().substr(0, c.message.size()), c.message);
    platform_.Clear();
    g_warnings = false;
    EXPECT_FALSE(Load(c.file).pixels);
    EXPECT_EQ(OnlyMessage(), "");
  }
}

// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated, raw or text; a raw raster cut down to an eighth still loads.
TEST_F(PnmReaderTest, ClaimedRasterMustFitTheFile) {
  std::string digits;
  for (int i = 0; i < 100; ++i) digits += "1 ";
  for (const char* header : {"P1 16384 8191\n", "P2 16384 8191 255\n", "P3 16384 8191 255\n",
                             "P4 16384 8191\n", "P5 16384 8191 255\n", "P6 16384 8191 65535\n"}) {
    SCOPED_TRACE(header);
    platform_.Clear();
    EXPECT_FALSE(Load(header + digits).pixels);
    EXPECT_EQ(OnlyMessage(), "PPM Error: File too short for a 16384 x 8191 picture (200 bytes of data)");
  }

  const std::string header = "P5 1024 1032 255\n";
  platform_.Clear();
  Loaded p = Load(header + std::string(1024 * 1032 / 8, '\x07'));
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.At(0, 0), 7);
  EXPECT_STREQ(p.info.note, "File appears to be truncated.");
  EXPECT_EQ(OnlyMessage(), "");
  EXPECT_FALSE(Load(header + std::string(1024 * 1032 / 8 - 1, '\x07')).pixels);
  EXPECT_EQ(OnlyMessage(), "PPM Error: File too short for a 1024 x 1032 picture (132095 bytes of data)");
}

TEST_F(PnmReaderTest, FileEntryKeepsBaseNameAndReportsOpenFailure) {
  test::ScratchDir dir;
  std::string path = dir.File("picture.pgm");
  std::string file = Raw("P5 2 1 255\n", {1, 2});
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(file.begin(), file.end())));
  Loaded p = LoadFile(path);
  ASSERT_TRUE(p.pixels);
  EXPECT_STREQ(p.info.fileName, "picture.pgm");
  EXPECT_STREQ(p.info.format, "PGM, raw.  (13 bytes)");

  std::string missing = dir.File("gone.pgm");
  EXPECT_FALSE(LoadFile(missing).pixels);
  EXPECT_EQ(OnlyMessage(), "Viewer: : LoadPBM() - unable to open file '" + missing + "'\n");
  EXPECT_EQ(platform_.ErrorAlarms(), 1);
  // A one-character name is an ordinary file name.
  EXPECT_FALSE(LoadFile("-").pixels);
}

TEST_F(PnmReaderTest, ProgressEveryFivePercentOfRows) {
  std::string file = "P5 1 40 255\n" + std::string(40, '\x11');
  Loaded p = Load(file);
  ASSERT_TRUE(p.pixels);
  auto titles = platform_.Titles();
  ASSERT_EQ(titles.size(), 20u);
  EXPECT_EQ(titles.front(), "PGM 0% read.");
  EXPECT_EQ(titles[1], "PGM 5% read.");
  EXPECT_EQ(titles.back(), "PGM 95% read.");

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  ASSERT_TRUE(Load(file).pixels);
  EXPECT_TRUE(platform_.Titles().empty());
  // The quantizing phase text of pixel maps is shown in any case.
  ASSERT_TRUE(Load("P3 1 1 255 1 2 3").pixels);
  EXPECT_EQ(platform_.Titles(), std::vector<std::string>({"PPM Quantizing colors, takes awhile"}));
}

// Stops the load once the progress text reaches 50 %.
class CancellingPlatform : public HeadlessPlatform {
 public:
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (text.find(" 50% ") != std::string::npos) g_loadCancel = true;
  }
};

TEST_F(PnmReaderTest, CancelStopsTheRowsAndGivesNoPicture) {
  CancellingPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  for (const std::string& file : {"P5 1 40 255\n" + std::string(40, '\x11'),
                                  [] {
                                    std::string s = "P3 1 40 255\n";
                                    for (int i = 0; i < 40; ++i) s += "1 2 3\n";
                                    return s;
                                  }(),
                                  std::string("P1 1 40 ") + std::string(40, '1')}) {
    SCOPED_TRACE(file.substr(0, 2));
    g_loadCancel = false;
    platform.Clear();
    EXPECT_FALSE(Load(file).pixels);
    EXPECT_TRUE(g_loadCancel);
    auto titles = platform.Titles();
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(titles.back().find("50% read."), std::string::npos);  // no later row, no quantizing
    EXPECT_TRUE(platform.Messages().empty());
  }
  SetPlatform(&platform_);
}

TEST_F(PnmReaderTest, PixelMapsAreWidenedToFullRange) {
  // Few colours pass the quantizer unchanged; maxval 100 spreads over 0-255 (v * 255 / 100),
  // text samples of a maxval above 255 are scaled (v * 255 / m), raw ones take two bytes.
  struct Case {
    std::string file;
    std::vector<uint8_t> rgb;  // top row first
  } cases[] = {
      {"P3 2 1 100 0 50 100 100 0 7", {0, 127, 255, 255, 0, 17}},
      {Raw("P6 2 1 100\n", {0, 50, 100, 100, 0, 200}), {0, 127, 255, 255, 0, 255}},
      {"P3 2 1 1000 0 500 1000 1000 0 7", {0, 127, 255, 255, 0, 1}},
      {Raw("P6 1 2 1000\n", {0x00, 0x00, 0x01, 0xF4, 0x03, 0xE8, 0x03, 0xE8, 0x00, 0x00, 0xFF, 0xFF}),
       {0, 127, 255, 255, 0, 255}},
      {Raw("P6 2 1 255\r\n", {1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loaded p = Load(c.file);
    ASSERT_TRUE(p.pixels);
    test::RgbImage got = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    EXPECT_EQ(got.rgb, c.rgb);
  }
}

// ---- The reference pictures ----------------------------------------------------------------

// Whether the manifest's variant names a maxval above 255 ("maxval > 255", "maxval 1023").
bool WideSamples(const std::string& variant) {
  size_t at = variant.find("maxval ");
  if (at == std::string::npos) return false;
  std::string rest = variant.substr(at + 7);
  return rest.rfind("> 255", 0) == 0 || std::atoi(rest.c_str()) > 255;
}

// Lower bounds of the PSNR of reduced true-colour pictures against their references (measured
// 20.9-24.2 dB for Quick, 32.8-40.8 dB for Best on the photographs). The synthetic gradient
// has a different colour in each of its 1920 pixels: Best reaches 22.7 dB there.
constexpr double kQuickPsnr = 20.0;
double BestPsnrBound(const std::string& file) {
  return file.find("_grad_") != std::string::npos ? 22.0 : 30.0;
}

bool IsPixelMap(const std::string& file) { return file.size() > 4 && file.substr(file.size() - 4) == ".ppm"; }

TEST_F(PnmReaderTest, ReferencePicturesDecodeAsTheirReferences) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& entry : test::ManifestFor("PNM")) {
    if (entry.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(entry.file);
    platform_.Clear();
    Loaded p = LoadFile(test::TestDataPath(entry.file));
    if (entry.file == "pnm/pil_courB08.pbm") {
      // Despite its name this file holds a PNG picture ("\x89PNG"), which is no portable map.
      EXPECT_FALSE(p.pixels);
      EXPECT_EQ(OnlyMessage(), "PPM Error: unknown format");
      continue;
    }
    ASSERT_TRUE(p.pixels);
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath(entry.file + ".ref.ppm"), ref));
    test::RgbImage got = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    ASSERT_EQ(got.width, ref.width);
    ASSERT_EQ(got.height, ref.height);
    EXPECT_STREQ(p.info.note, "");
    bool wide = WideSamples(entry.variant);
    if (IsPixelMap(entry.file)) {
      // Reduced to 256 colours: with the default Quick method (fixed 3-3-2 palette, error
      // diffusion) and with Best (median cut).
      double quick = test::Psnr(got, ref);
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherBest; });
      Loaded best = LoadFile(test::TestDataPath(entry.file));
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherQuick; });
      ASSERT_TRUE(best.pixels);
      double bestPsnr = test::Psnr(
          test::ExpandPicture(best.pixels.data(), best.width, best.height, best.red, best.green, best.blue), ref);
      std::printf("%-36s PSNR Quick %6.2f dB, Best %6.2f dB\n", entry.file.c_str(), quick, bestPsnr);
      EXPECT_GE(quick, kQuickPsnr);
      EXPECT_GE(bestPsnr, BestPsnrBound(entry.file));
    } else if (wide) {
      // The references scale samples to 0-255 with rounding; the reader shifts them down,
      // which can give one less.
      int maxDiff = 0;
      for (size_t i = 0; i < got.rgb.size(); ++i)
        maxDiff = std::max(maxDiff, std::abs(int(got.rgb[i]) - int(ref.rgb[i])));
      EXPECT_LE(maxDiff, 1);
    } else {
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
    }
    ++checked;
  }
  EXPECT_GE(checked, 24);
}

TEST_F(PnmReaderTest, DamagedReferenceFiles) {
  PIXAVUE_REQUIRE_TESTDATA();
  Loaded garbage = LoadFile(test::TestDataPath("damaged/ga_pgm_plain_garbage.pgm"));
  EXPECT_FALSE(garbage.pixels);
  EXPECT_EQ(OnlyMessage(), "PPM Error: Garbage characters in image data.");

  for (const char* file : {"damaged/ga_pgm_plain_trunc.pgm", "damaged/ga_ppm_trunc.ppm"}) {
    SCOPED_TRACE(file);
    platform_.Clear();
    Loaded p = LoadFile(test::TestDataPath(file));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, 96);
    EXPECT_EQ(p.height, 60);
    EXPECT_STREQ(p.info.note, "File appears to be truncated.");
    EXPECT_EQ(OnlyMessage(), "");
  }
}

}  // namespace
}  // namespace pixavue
