#include "formats/jpeg_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::RgbImage;

constexpr const char* kColourFile = "jpeg/ljt_testorig.jpg";  // 227 x 149, baseline 4:2:0

struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info = {};
  RgbImage Rgb() const { return test::ExpandPicture(pixels.data(), width, height, red, green, blue); }
};

Loaded LoadFile(const std::string& path) {
  Loaded l;
  l.pixels = LoadJPEG(path.c_str(), &l.width, &l.height, l.red, l.green, l.blue, nullptr, &l.info,
                      *SettingsSnapshot());
  return l;
}

Loaded LoadBytes(const std::vector<uint8_t>& bytes) {
  Loaded l;
  ByteSource source;
  source.OpenMemory(bytes.data(), bytes.size());
  l.pixels = LoadJPEGFromSource(source, "memory.jpg", &l.width, &l.height, l.red, l.green, l.blue,
                                &l.info, *SettingsSnapshot());
  return l;
}

// Compresses a picture with libjpeg: 1 component (grey), 3 (RGB) or 4 (CMYK, written with an
// Adobe marker as libjpeg does); sample(x, y, c) gives the samples.
std::vector<uint8_t> Encode(int width, int height, int components,
                            const std::function<uint8_t(int, int, int)>& sample, bool progressive = false,
                            bool optimize = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.optimize_coding = optimize ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) row[static_cast<size_t>(x) * components + c] = sample(x, y, c);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

uint8_t Gradient(int x, int y, int c) { return static_cast<uint8_t>(c == 0 ? x * 4 : c == 1 ? y * 4 : (x + y) * 2); }

// Changes the frame size that a baseline or progressive frame header (SOF0, SOF2) declares.
[[maybe_unused]] void SetFrameSize(std::vector<uint8_t>& jpeg, int width, int height) {
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return;
    }
  }
  ADD_FAILURE() << "no frame header";
}

RgbImage ReadReference(const std::string& file) {
  RgbImage ref;
  EXPECT_TRUE(test::ReadPpm(test::TestDataPath(file + ".ref.ppm"), ref)) << file;
  return ref;
}

bool IsGreyFile(const test::ManifestEntry& e) { return e.variant.find("grey") != std::string::npos; }

std::vector<test::ManifestEntry> UndamagedFiles(bool grey) {
  std::vector<test::ManifestEntry> out;
  for (auto& e : test::ManifestFor("JPEG"))
    if (e.file.rfind("jpeg/", 0) == 0 && IsGreyFile(e) == grey) out.push_back(e);
  return out;
}

// Records titles like the headless platform and sets the load-cancel flag at the first title
// for which `cancelWhen` says so.
class CancellingPlatform : public HeadlessPlatform {
 public:
  std::function<bool(const std::string&)> cancelWhen;
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (cancelWhen && cancelWhen(text)) g_loadCancel = true;
  }
};

struct ProgressTitle {
  int percent, pass, total;
};
// The reader's progress titles ("JPEG  %d%% pass: %d of %d"); fails on any other "JPEG" title
// except the quantizing phase text.
std::vector<ProgressTitle> ProgressTitles(const std::vector<std::string>& titles) {
  static const std::regex kProgress("JPEG  (\\d+)% pass: (\\d+) of (\\d+)");
  std::vector<ProgressTitle> out;
  for (auto& t : titles) {
    std::smatch m;
    if (std::regex_match(t, m, kProgress)) {
      out.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
    } else {
      EXPECT_TRUE(t.rfind("JPEG", 0) != 0 || t == "JPEG Quantizing colors, takes awhile") << t;
    }
  }
  return out;
}

bool HasTitle(const std::vector<std::string>& titles, const std::string& text) {
  for (auto& t : titles)
    if (t == text) return true;
  return false;
}

class JpegReaderTest : public test::PixavueTest {};

// ---- Real files against their reference decodings ----------------------------------------

TEST_F(JpegReaderTest, GreyscaleFilesMatchTheirReferenceExactlyWhateverTheColourOptions) {
  PIXAVUE_REQUIRE_TESTDATA();
  auto files = UndamagedFiles(true);
  ASSERT_EQ(files.size(), 3u);
  struct Options {
    int32_t dither, systemPalette;
  };
  for (auto& e : files) {
    RgbImage ref = ReadReference(e.file);
    for (Options o : {Options{kDitherBuiltIn, 0}, Options{kDitherQuick, 0}, Options{kDitherBest, 1},
                      Options{kDitherGray, 0}}) {
      SCOPED_TRACE(e.file + " dither " + std::to_string(o.dither));
      ChangeSettings([&](Settings& s) {
        s.jpegDither = o.dither;
        s.displaySystemPalette = o.systemPalette;
      });
      platform_.Clear();
      Loaded l = LoadFile(test::TestDataPath(e.file));
      ASSERT_FALSE(l.pixels.empty());
      EXPECT_EQ(l.width, e.width);
      EXPECT_EQ(l.height, e.height);
      for (int i = 0; i < 256; ++i) ASSERT_TRUE(l.red[i] == i && l.green[i] == i && l.blue[i] == i) << i;
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(l.Rgb(), ref, &where), 0) << where;
      EXPECT_EQ(std::string(l.info.format),
                "Greyscale JPEG. (" + std::to_string(test::ReadFileBytes(test::TestDataPath(e.file)).size()) + " bytes)");
      EXPECT_FALSE(HasTitle(platform_.Titles(), "JPEG Quantizing colors, takes awhile"));
    }
  }
}

// "Gray" decodes at 24 bits and keeps (11 R + 16 G + 5 B) / 32 of each pixel with the identity
// palette, so the grey of every pixel must equal the grey of the reference pixel: this checks
// the 24-bit decoding and the row order exactly.
TEST_F(JpegReaderTest, ColourFilesDecodeExactlyAt24Bits) {
  PIXAVUE_REQUIRE_TESTDATA();
  auto files = UndamagedFiles(false);
  ASSERT_EQ(files.size(), 16u);
  ChangeSettings([&](Settings& s) { s.jpegDither = kDitherGray; });
  for (auto& e : files) {
    SCOPED_TRACE(e.file);
    RgbImage ref = ReadReference(e.file);
    Loaded l = LoadFile(test::TestDataPath(e.file));
    ASSERT_FALSE(l.pixels.empty());
    ASSERT_EQ(l.width, e.width);
    ASSERT_EQ(l.height, e.height);
    EXPECT_EQ(std::string(l.info.resolution), std::to_string(e.width) + " x " + std::to_string(e.height));
    EXPECT_EQ(std::string(l.info.format),
              "Color JPEG. (" + std::to_string(test::ReadFileBytes(test::TestDataPath(e.file)).size()) + " bytes)");
    EXPECT_EQ(std::string(l.info.fileName), test::TestDataPath(e.file).substr(0, sizeof l.info.fileName - 1));
    EXPECT_STREQ(l.info.note, "");
    RgbImage ours = l.Rgb();
    int64_t differ = 0;
    for (size_t p = 0; p < ref.rgb.size(); p += 3)
      differ += ours.rgb[p] != GreyOf(ref.rgb[p], ref.rgb[p + 1], ref.rgb[p + 2]);
    EXPECT_EQ(differ, 0);
  }
}

// Quality of the reduction to 256 colours per file and method (PSNR in dB against the
// reference; the bounds sit about 1 dB below what was measured). Built In and Quick are the
// library's two- and one-pass quantizers, Best and Slow our own on the 24-bit decode.
TEST_F(JpegReaderTest, ColourFilesReduceTo256ColoursWithinPsnrBounds) {
  PIXAVUE_REQUIRE_TESTDATA();
  struct Bounds {
    const char* file;
    double builtIn, quick, best, slow;
  };
  constexpr double kExact = std::numeric_limits<double>::infinity();  // one colour: mapped exactly
  const Bounds kBounds[] = {
      // bounds                                        measured: Built In, Quick, Best, Slow
      {"jpeg/ga_1x1.jpg", 37.5, 51.5, kExact, kExact},                  // 38.75 52.90 inf   inf
      {"jpeg/ga_odd.jpg", 38.5, 23.0, 38.0, 34.0},                      // 39.72 24.14 39.24 35.20
      {"jpeg/ga_photo_444.jpg", 32.0, 22.5, 32.5, 30.5},                // 33.20 23.88 33.74 31.67
      {"jpeg/ga_photo_arith.jpg", 31.0, 22.5, 32.5, 30.0},              // 32.43 23.84 33.50 31.13
      {"jpeg/ga_photo_baseline.jpg", 30.0, 22.0, 32.0, 29.5},           // 31.22 22.98 33.32 30.52
      {"jpeg/ga_photo_gm_progressive.jpg", 30.0, 22.0, 32.5, 29.0},     // 31.36 22.99 33.50 30.41
      {"jpeg/ga_photo_im.jpg", 33.5, 23.0, 34.5, 33.0},                 // 34.81 24.11 35.84 34.14
      {"jpeg/ga_photo_pil_422.jpg", 31.0, 22.5, 32.0, 30.0},            // 32.20 23.84 33.08 31.19
      {"jpeg/ga_photo_progressive.jpg", 33.0, 23.0, 34.5, 32.5},        // 33.98 24.12 35.47 33.90
      {"jpeg/ga_photo_restart_opt.jpg", 31.0, 22.5, 32.5, 30.0},        // 32.43 23.84 33.50 31.13
      {"jpeg/irs_progressive_test.jpg", 37.0, 25.0, 34.5, 32.0},        // 38.44 26.03 35.79 33.42
      {"jpeg/ljt_testorig.jpg", 31.5, 22.0, 33.0, 29.5},                // 32.87 23.36 34.28 30.74
      {"jpeg/pil_hopper.jpg", 31.5, 21.0, 33.5, 30.5},                  // 32.89 22.41 34.64 31.74
      {"jpeg/zig_subsampling_420.jpg", 33.0, 23.0, 35.0, 29.0},         // 34.30 23.97 35.98 30.21
      {"jpeg/zig_subsampling_422.jpg", 33.0, 23.0, 35.0, 29.5},         // 34.38 24.06 36.03 30.65
      {"jpeg/zig_subsampling_444.jpg", 33.0, 23.0, 35.0, 29.5},         // 34.14 24.20 36.34 30.61
  };
  ASSERT_EQ(std::size(kBounds), UndamagedFiles(false).size());
  for (auto& b : kBounds) {
    RgbImage ref = ReadReference(b.file);
    for (auto [method, bound] : {std::pair{kDitherBuiltIn, b.builtIn}, std::pair{kDitherQuick, b.quick},
                                 std::pair{kDitherBest, b.best}, std::pair{kDitherSlow, b.slow}}) {
      SCOPED_TRACE(std::string(b.file) + " method " + std::to_string(method));
      ChangeSettings([method = method](Settings& s) { s.jpegDither = method; });
      Loaded l = LoadFile(test::TestDataPath(b.file));
      ASSERT_FALSE(l.pixels.empty());
      EXPECT_GE(test::Psnr(l.Rgb(), ref), bound);
    }
  }
}

// ---- The output options ------------------------------------------------------------------

struct OptionCase {
  const char* name;
  int32_t jpegDither;
  int32_t systemPalette;
  int passes;       // passes the library reports
  bool trueColour;  // decoded at 24 bits and reduced by QuantizeTrueColor
};

class JpegOptionTest : public JpegReaderTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(JpegOptionTest, ChoosesTheDecodingPathAndShowsItsProgress) {
  PIXAVUE_REQUIRE_TESTDATA();
  const OptionCase& c = GetParam();
  ChangeSettings([&](Settings& s) {
    s.jpegDither = c.jpegDither;
    s.displaySystemPalette = c.systemPalette;
  });
  Loaded l = LoadFile(test::TestDataPath(kColourFile));
  ASSERT_FALSE(l.pixels.empty());
  EXPECT_EQ(l.width, 227);
  EXPECT_EQ(l.height, 149);
  EXPECT_STREQ(l.info.format, "Color JPEG. (5770 bytes)");
  EXPECT_TRUE(platform_.Messages().empty());

  auto titles = platform_.Titles();
  EXPECT_EQ(HasTitle(titles, "JPEG Quantizing colors, takes awhile"), c.trueColour);
  auto progress = ProgressTitles(titles);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().pass, 1);
  EXPECT_EQ(progress.back().pass, c.passes);
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, c.passes);
    EXPECT_LE(progress[i].percent, 100);
    if (i > 0) {
      EXPECT_GE(progress[i].percent, progress[i - 1].percent);
      EXPECT_GE(progress[i].pass, progress[i - 1].pass);
    }
  }
  EXPECT_GE(progress.back().percent, 95);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JpegOptionTest,
    ::testing::Values(OptionCase{"BuiltInTwoPasses", kDitherBuiltIn, 0, 2, false},
                      OptionCase{"QuickOnePass", kDitherQuick, 0, 1, false},
                      OptionCase{"SystemPaletteBeatsBuiltIn", kDitherBuiltIn, 1, 1, false},
                      OptionCase{"SystemPaletteBeatsBest", kDitherBest, 1, 1, false},
                      OptionCase{"Best24Bit", kDitherBest, 0, 1, true},
                      OptionCase{"Slow24Bit", kDitherSlow, 0, 1, true},
                      OptionCase{"Gray24Bit", kDitherGray, 0, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegReaderTest, ProgressiveFileCountsItsInputPass) {
  PIXAVUE_REQUIRE_TESTDATA();
  ASSERT_FALSE(LoadFile(test::TestDataPath("jpeg/ga_photo_progressive.jpg")).pixels.empty());
  auto progress = ProgressTitles(platform_.Titles());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().total, 3);  // input pass, then the two quantizer passes
  EXPECT_EQ(progress.back().pass, 3);
}

TEST_F(JpegReaderTest, NoJpegTitlesWithoutShowLoadProgress) {
  PIXAVUE_REQUIRE_TESTDATA();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  for (int32_t method : {kDitherBuiltIn, kDitherBest}) {
    ChangeSettings([&](Settings& s) { s.jpegDither = method; });
    ASSERT_FALSE(LoadFile(test::TestDataPath(kColourFile)).pixels.empty());
  }
  for (auto& t : platform_.Titles()) EXPECT_NE(t.rfind("JPEG", 0), 0u) << t;
}

// ---- Cancel --------------------------------------------------------------------------------

struct CancelCase {
  const char* name;
  int32_t jpegDither;
  std::function<bool(const std::string&)> cancelWhen;  // null: cancelled before the load
};

class JpegCancelTest : public JpegReaderTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(JpegCancelTest, GivesNoPictureAndNoMessage) {
  PIXAVUE_REQUIRE_TESTDATA();
  CancellingPlatform platform;
  platform.SetEcho(false);
  platform.cancelWhen = GetParam().cancelWhen;
  SetPlatform(&platform);
  ChangeSettings([&](Settings& s) { s.jpegDither = GetParam().jpegDither; });
  if (!GetParam().cancelWhen) g_loadCancel = true;
  Loaded l = LoadFile(test::TestDataPath(kColourFile));
  EXPECT_TRUE(g_loadCancel);
  EXPECT_TRUE(l.pixels.empty());
  EXPECT_TRUE(platform.Messages().empty());
  EXPECT_EQ(l.width, 0);  // outputs untouched
  EXPECT_STREQ(l.info.format, "");
}

bool HalfwayThrough(const std::string& title, int pass) {
  int percent = 0, p = 0, total = 0;
  return std::sscanf(title.c_str(), "JPEG  %d%% pass: %d of %d", &percent, &p, &total) == 3 && p == pass &&
         percent * total >= 50 * pass;
}

INSTANTIATE_TEST_SUITE_P(
    When, JpegCancelTest,
    ::testing::Values(CancelCase{"BeforeDecoding", kDitherBuiltIn, nullptr},
                      CancelCase{"InTheFirstOfTwoPasses", kDitherBuiltIn,
                                 [](const std::string& t) { return HalfwayThrough(t, 1); }},
                      CancelCase{"InTheSecondOfTwoPasses", kDitherBuiltIn,
                                 [](const std::string& t) { return HalfwayThrough(t, 2); }},
                      CancelCase{"InTheOnePass", kDitherQuick, [](const std::string& t) { return HalfwayThrough(t, 1); }},
                      CancelCase{"WhileQuantizing", kDitherBest,
                                 [](const std::string& t) { return t == "JPEG Quantizing colors, takes awhile"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Library warnings, truncation and errors ---------------------------------------------

struct WarningCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  const char* note;
};

class JpegWarningTest : public JpegReaderTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(JpegWarningTest, PictureIsReadAndTheWarningBecomesTheNote) {
  std::vector<uint8_t> bytes = GetParam().bytes();
  ASSERT_FALSE(bytes.empty());
  Loaded l = LoadBytes(bytes);
  ASSERT_FALSE(l.pixels.empty());
  EXPECT_STREQ(l.info.note, GetParam().note);
  EXPECT_TRUE(platform_.Messages().empty());
}

std::vector<uint8_t> SmallColourJpeg() { return Encode(48, 32, 3, Gradient); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegWarningTest,
    ::testing::Values(
        WarningCase{"UnknownJfifRevision",
                    [] {
                      auto b = SmallColourJpeg();
                      b[11] = 2;  // APP0 "JFIF" major version
                      return b;
                    },
                    "Warning: unknown JFIF revision number 2.01"},
        WarningCase{"JunkBeforeTheFrameHeader",
                    [] {
                      auto b = SmallColourJpeg();
                      for (size_t i = 2; i + 1 < b.size(); ++i)
                        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                          b.insert(b.begin() + static_cast<ptrdiff_t>(i), {0x12, 0x34});
                          break;
                        }
                      return b;
                    },
                    "Corrupt JPEG data: 2 extraneous bytes before marker 0xc0"},
        // The library fails on a marker after the last row; the rows are all in, so the
        // picture stays and the error becomes the note.
        WarningCase{"SecondFrameHeaderAfterTheScan",
                    [] {
                      auto b = SmallColourJpeg();
                      for (size_t i = 2; i + 3 < b.size(); ++i)
                        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                          std::vector<uint8_t> frame(b.begin() + static_cast<ptrdiff_t>(i),
                                                     b.begin() + static_cast<ptrdiff_t>(i + 2 + (b[i + 2] << 8 | b[i + 3])));
                          b.insert(b.end() - 2, frame.begin(), frame.end());
                          break;
                        }
                      return b;
                    },
                    "Invalid JPEG file structure: two SOF markers"},
        WarningCase{"CutInTheScan",
                    [] {
                      auto b = SmallColourJpeg();
                      b.resize(b.size() - 60);
                      return b;
                    },
                    "Premature end of JPEG file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut in the middle of its entropy-coded data keeps its size; the rows that are there
// are exact, the missing ones grey.
TEST_F(JpegReaderTest, TruncatedBaselineFileKeepsItsDecodedRows) {
  PIXAVUE_REQUIRE_TESTDATA();
  ChangeSettings([&](Settings& s) { s.jpegDither = kDitherGray; });
  Loaded l = LoadFile(test::TestDataPath("damaged/ga_jpeg_trunc.jpg"));
  ASSERT_FALSE(l.pixels.empty());
  EXPECT_EQ(l.width, 157);
  EXPECT_EQ(l.height, 98);
  EXPECT_STREQ(l.info.note, "Premature end of JPEG file");
  EXPECT_TRUE(platform_.Messages().empty());
  RgbImage ref = ReadReference("jpeg/ga_photo_baseline.jpg"), ours = l.Rgb();
  // The cut lies in the third row of 16-pixel blocks; the row above it already mixes in
  // colour of the missing part (4:2:0 upsampling).
  for (size_t p = 0; p < 30 * 157 * 3; p += 3)
    ASSERT_EQ(ours.rgb[p], GreyOf(ref.rgb[p], ref.rgb[p + 1], ref.rgb[p + 2])) << "pixel " << p / 3;
  // Blocks without data have zero coefficients: mid grey.
  for (size_t p = 97 * 157 * 3; p < ours.rgb.size(); p += 3) ASSERT_EQ(ours.rgb[p], 128) << "pixel " << p / 3;
}

// Cut inside the table segment of a later scan: the library rejects the end-of-image marker
// it gets as table data; the reader then uses the scans before that segment.
TEST_F(JpegReaderTest, ProgressiveFileCutInsideATableStillGivesThePicture) {
  PIXAVUE_REQUIRE_TESTDATA();
  Loaded l = LoadFile(test::TestDataPath("damaged/ga_jpeg_progressive_trunc.jpg"));
  ASSERT_FALSE(l.pixels.empty());
  EXPECT_EQ(l.width, 96);
  EXPECT_EQ(l.height, 60);
  EXPECT_STREQ(l.info.note, "Premature end of JPEG file");
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_GE(test::Psnr(l.Rgb(), ReadReference("jpeg/ga_photo_progressive.jpg")), 24.0);
}

struct ErrorCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  const char* message;
};

class JpegErrorTest : public JpegReaderTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(JpegErrorTest, LibraryErrorGivesTheJpegErrorBoxAndNoPicture) {
  std::vector<uint8_t> bytes = GetParam().bytes();
  if (bytes.empty() && test::TestDataDir().empty()) GTEST_SKIP() << "reference pictures not found";
  ASSERT_FALSE(bytes.empty());
  for (bool warnings : {true, false}) {
    g_warnings = warnings;
    platform_.Clear();
    Loaded l = LoadBytes(bytes);
    EXPECT_TRUE(l.pixels.empty());
    EXPECT_EQ(l.width, 0);
    auto messages = platform_.Messages();
    if (!warnings) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].request.title, "JPEG Error");
    EXPECT_EQ(messages[0].request.text, GetParam().message);
    EXPECT_EQ(messages[0].request.icon, MsgIcon::Error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegErrorTest,
    ::testing::Values(
        ErrorCase{"ZeroHeight",
                  [] { return test::ReadFileBytes(test::TestDataPath("damaged/ga_jpeg_badhdr.jpg")); },
                  "Empty JPEG image (DNL not supported)"},
        ErrorCase{"CutInTheTables",
                  [] {
                    auto b = SmallColourJpeg();
                    b.resize(b.size() * 2 / 3);
                    return b;
                  },
                  "Invalid JPEG file structure: missing SOS marker"},
        ErrorCase{"NoFrameBeforeTheEnd", [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}; },
                  "JPEG datastream contains no image"},
        ErrorCase{"GarbageAfterTheMarker",
                  [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x08, 0x00}; },
                  "Bogus marker length"},
        // Four-component (CMYK) files cannot be turned into RGB by the library.
        ErrorCase{"Cmyk",
                  [] { return Encode(16, 16, 4, [](int x, int y, int c) { return uint8_t(x * 16 + c); }); },
                  "Unsupported color conversion request"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegReaderTest, MissingFileGivesNoPictureAndNoMessage) {
  Loaded l = LoadFile("/nonexistent/picture.jpg");
  EXPECT_TRUE(l.pixels.empty());
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(JpegReaderTest, PictureAboveTheSizeLimitIsRefusedBeforeDecoding) {
  SetPixelLimit(48 * 32 - 1);
  Loaded l = LoadBytes(SmallColourJpeg());
  EXPECT_TRUE(l.pixels.empty());
  auto messages = platform_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].request.title, "JPEG Error");
  EXPECT_EQ(messages[0].request.text.rfind("Picture too large: 48 x 32 pixels", 0), 0u) << messages[0].request.text;
  EXPECT_TRUE(ProgressTitles(platform_.Titles()).empty());  // nothing decoded
}

// A frame claiming a picture near the pixel limit over a few bytes of scan data is refused
// before anything is allocated. Every block takes at least 2 bits (sequential) or 1 bit (the
// DC scan of a progressive file): a flat picture with optimal tables, 2 bits a block, loads.
TEST_F(JpegReaderTest, ClaimedBlocksMustFitTheScanData) {
  for (bool progressive : {false, true}) {
    for (int components : {1, 3}) {
      SCOPED_TRACE(std::string(progressive ? "progressive" : "sequential") + " " + std::to_string(components));
      platform_.Clear();
      auto bytes = Encode(16, 16, components, Gradient, progressive);
      SetFrameSize(bytes, 16384, 8191);
      ASSERT_LT(bytes.size(), 2000u);
      Loaded l = LoadBytes(bytes);
      EXPECT_TRUE(l.pixels.empty());
      auto messages = platform_.Messages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].request.title, "JPEG Error");
      EXPECT_EQ(messages[0].request.text.rfind("File too short for a 16384 x 8191 picture (", 0), 0u)
          << messages[0].request.text;
      EXPECT_TRUE(ProgressTitles(platform_.Titles()).empty());  // nothing decoded
    }
  }

  platform_.Clear();
  auto flat = Encode(1024, 1032, 1, [](int, int, int) { return uint8_t{90}; }, false, true);
  ASSERT_LT(flat.size(), 4128u + 1000);  // 16512 blocks of 2 bits, and the headers
  Loaded l = LoadBytes(flat);
  ASSERT_FALSE(l.pixels.empty());
  EXPECT_EQ(l.red[l.pixels[0]], 90);
  EXPECT_TRUE(platform_.Messages().empty());
}

#if defined(__SANITIZE_ADDRESS__)
#define PIXAVUE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXAVUE_ASAN 1
#endif
#endif

// Without memory for the picture the reader shows the fatal alert (warnings on) and returns no
// picture; it never ends the process itself. The address space is limited in a child process.
TEST_F(JpegReaderTest, NoMemoryForThePictureIsFatalButReturnsNone) {
#ifdef PIXAVUE_ASAN
  GTEST_SKIP() << "the address-space limit does not work under AddressSanitizer";
#else
  std::vector<uint8_t> bytes = SmallColourJpeg();
  SetFrameSize(bytes, 12000, 10000);  // 120 megapixels: within the limit
  bytes.resize(bytes.size() + (2 << 20), 0);  // enough bytes for the blocks the frame claims
  ChangeSettings([&](Settings& s) { s.jpegDither = kDitherQuick; });
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (64 << 20);
        setrlimit(RLIMIT_AS, &limit);
        Loaded l = LoadBytes(bytes);
        auto messages = platform_.Messages();
        bool ok = l.pixels.empty() && messages.size() == 1 && messages[0].request.title == "Fatal Error" &&
                  messages[0].request.text == "Not enough memory for Image" && platform_.CloseRequested() &&
                  platform_.CloseExitCode() == 1;
        // With warnings off, as for every reader failure: nothing shown, nothing ended.
        g_warnings = false;
        HeadlessPlatform quiet;
        SetPlatform(&quiet);
        Loaded q = LoadBytes(bytes);
        bool quietOk = q.pixels.empty() && quiet.Messages().empty() && !quiet.CloseRequested();
        SetPlatform(&platform_);
        std::_Exit(ok ? (quietOk ? 0 : 4) : 3);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// ---- The preview of a large JPEG --------------------------------------------------------

// The scale follows the area the picture is fitted into (at least two thirds of the fitted
// size, 1/8 at the least, nothing above 1/2); colour files go through the library's one-pass
// quantizer, grey files keep their levels; the preview looks like the picture; a stop, a
// cancelled load or a file that is no JPEG give none, and nothing is ever shown.
TEST_F(JpegReaderTest, PreviewIsAScaledQuickDecodeFittedToTheArea) {
  test::ScratchDir dir;
  const std::string colour = dir.File("colour.jpg"), grey = dir.File("grey.jpg");
  ASSERT_TRUE(test::WriteFileBytes(colour, Encode(800, 600, 3, Gradient)));
  ASSERT_TRUE(test::WriteFileBytes(grey, Encode(800, 600, 1, Gradient)));
  const struct {
    int32_t areaW, areaH;
    int32_t w, h;  // 0: no preview
  } kCases[] = {{100, 75, 100, 75},   {200, 150, 200, 150}, {150, 400, 100, 75},
                {400, 300, 400, 300},  {540, 1000, 400, 300}, {620, 1000, 0, 0},
                {1600, 1200, 0, 0}};
  const std::atomic<bool> running{false};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.areaW << " x " << c.areaH);
    JpegPreview p;
    ASSERT_EQ(DecodeJpegPreview(colour.c_str(), c.areaW, c.areaH, true, running, p), c.w > 0);
    if (c.w == 0) continue;
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.fullWidth, 800);
    EXPECT_EQ(p.fullHeight, 600);
    ASSERT_GT(p.colors, 16);
    ASSERT_LE(p.colors, 256);
    for (size_t i = 0; i < p.pixels.size(); ++i) ASSERT_LT(p.pixels[i], p.colors);
  }
  // Like the picture: the full decode sampled at the preview's pixels (bottom row first both).
  Loaded full = LoadFile(colour);
  JpegPreview p;
  ASSERT_TRUE(DecodeJpegPreview(colour.c_str(), 200, 150, true, running, p));
  RgbImage sampled{p.width, p.height, {}};
  const RgbImage fullRgb = full.Rgb();
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c)
        sampled.rgb.push_back(fullRgb.rgb[((static_cast<size_t>(y) * 4 + 2) * 800 + x * 4 + 2) * 3 + c]);
  EXPECT_GT(test::Psnr(test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue),
                       sampled),
            18.0);
  platform_.Clear();  // the full decode's own titles
  // Grey: the identity ramp, the levels of the file.
  JpegPreview g;
  ASSERT_TRUE(DecodeJpegPreview(grey.c_str(), 200, 150, true, running, g));
  EXPECT_EQ(g.colors, 256);
  EXPECT_EQ(g.red[77], 77);
  // No preview when stopped, cancelled, or not a JPEG; never a message or a title.
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(DecodeJpegPreview(colour.c_str(), 200, 150, true, stopped, p));
  g_loadCancel = true;
  EXPECT_FALSE(DecodeJpegPreview(colour.c_str(), 200, 150, true, running, p));
  g_loadCancel = false;
  ASSERT_TRUE(test::WriteFileBytes(dir.File("no.jpg"), {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}));
  EXPECT_FALSE(DecodeJpegPreview(dir.File("no.jpg").c_str(), 200, 150, true, running, p));
  EXPECT_FALSE(DecodeJpegPreview(dir.File("missing.jpg").c_str(), 200, 150, true, running, p));
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_TRUE(platform_.Titles().empty());
}

// ---- EXIF orientation ---------------------------------------------------------------------------

// Inserts an APP1 segment with EXIF data after the SOI marker: a little-endian TIFF structure
// whose IFD0 holds an Orientation tag.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation) {
  const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  //
                                     1, 0,                                                 //
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0,                         //
                                     static_cast<uint8_t>(orientation), 0, 0, 0,           //
                                     0, 0, 0, 0};
  std::vector<uint8_t> app1 = {0xFF, 0xE1, static_cast<uint8_t>((exif.size() + 2) >> 8),
                               static_cast<uint8_t>(exif.size() + 2)};
  app1.insert(app1.end(), exif.begin(), exif.end());
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

// A 3 x 2 layout of flat blocks A B C / D E F, each `size` pixels square (a whole MCU, so that
// the blocks decode flat), grey or in colour.
constexpr uint8_t kBlockColour[6][3] = {{20, 20, 200}, {200, 20, 20}, {20, 200, 20},
                                        {230, 230, 40}, {40, 230, 230}, {120, 120, 120}};
std::vector<uint8_t> Blocks(int size, int components) {
  return Encode(3 * size, 2 * size, components, [size, components](int x, int y, int c) {
    const int block = (y / size) * 3 + x / size;
    return static_cast<uint8_t>(components == 1 ? 30 + 40 * block : kBlockColour[block][c]);
  });
}

// The blocks as shown, row by row ("DA/EB/FC"), each named by the block colour nearest to its
// centre pixel.
std::string Layout(const Loaded& l, int size, int components) {
  const RgbImage rgb = l.Rgb();
  std::string out;
  for (int by = 0; by < rgb.height / size; ++by) {
    if (by) out += '/';
    for (int bx = 0; bx < rgb.width / size; ++bx) {
      const uint8_t* p = &rgb.rgb[3 * ((static_cast<size_t>(by) * size + size / 2) * rgb.width + bx * size + size / 2)];
      int best = 0, bestDistance = 1 << 30;
      for (int k = 0; k < 6; ++k) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
          const int want = components == 1 ? 30 + 40 * k : kBlockColour[k][c];
          d += (p[c] - want) * (p[c] - want);
        }
        if (d < bestDistance) bestDistance = d, best = k;
      }
      out += static_cast<char>('A' + best);
    }
  }
  return out;
}

// TIFF 6.0 Orientation: where stored row 0 and column 0 are seen; the picture is shown as seen.
const char* const kUpright[9] = {nullptr,   "ABC/DEF", "CBA/FED", "FED/CBA", "DEF/ABC",
                                 "AD/BE/CF", "DA/EB/FC", "FC/EB/DA", "CF/BE/AD"};

TEST_F(JpegReaderTest, EveryExifOrientationIsShownUpright) {
  const std::vector<uint8_t> grey = Blocks(8, 1);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    Loaded l = LoadBytes(WithOrientation(grey, orientation));
    ASSERT_TRUE(l.pixels);
    EXPECT_EQ(Layout(l, 8, 1), kUpright[orientation]);
    EXPECT_EQ(std::string(l.info.resolution), orientation >= 5 ? "16 x 24" : "24 x 16");
  }
  Loaded turned = LoadBytes(WithOrientation(grey, 8));
  EXPECT_STREQ(turned.info.note,
               "Shown upright (EXIF orientation 8: turned 90 degrees counter-clockwise)");

  // Off: shown as stored, no note.
  ChangeSettings([&](Settings& s) { s.ignoreExifOrientation = 1; });
  Loaded stored = LoadBytes(WithOrientation(grey, 6));
  EXPECT_EQ(Layout(stored, 8, 1), "ABC/DEF");
  EXPECT_STREQ(stored.info.note, "");
}

// Colour photos are turned before the colour reduction (24-bit decode) or after the library's
// own quantizer, whichever runs.
TEST_F(JpegReaderTest, ColourPhotosAreTurnedOnEveryDecodePath) {
  const std::vector<uint8_t> colour = WithOrientation(Blocks(16, 3), 6);
  for (int32_t method : {kDitherBest, kDitherBuiltIn, kDitherQuick}) {
    SCOPED_TRACE(method);
    ChangeSettings([&](Settings& s) { s.jpegDither = method; });
    Loaded l = LoadBytes(colour);
    ASSERT_TRUE(l.pixels);
    EXPECT_EQ(Layout(l, 16, 3), "DA/EB/FC");
  }
}

// The preview is turned as the picture is: by the EXIF Orientation unless that is ignored.
TEST_F(JpegReaderTest, PreviewIsTurnedUprightLikeThePicture) {
  test::ScratchDir dir;
  const std::string path = dir.File("turned.jpg");
  ASSERT_TRUE(test::WriteFileBytes(path, WithOrientation(Encode(800, 600, 3, Gradient), 6)));
  const std::atomic<bool> running{false};
  JpegPreview p;
  ASSERT_TRUE(DecodeJpegPreview(path.c_str(), 200, 200, true, running, p));
  EXPECT_EQ(p.fullWidth, 600);
  EXPECT_EQ(p.fullHeight, 800);
  EXPECT_EQ(p.width, 150);
  EXPECT_EQ(p.height, 200);
  ASSERT_TRUE(DecodeJpegPreview(path.c_str(), 200, 200, false, running, p));
  EXPECT_EQ(p.fullWidth, 800);
  EXPECT_EQ(p.width, 200);
  EXPECT_EQ(p.height, 150);
}

}  // namespace
}  // namespace pixavue
