// JPEG writer: components, JFIF header and the options reaching the library; round trips
// through our reader and through libjpeg's djpeg against the source; sizes from 1 x 1 up; and
// failures (no folder, short write, library error) that keep the old file.
#include "formats/jpeg_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/jpeg_reader.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// Three 256-entry channel tables indexed by pixel value; they start zeroed, so any entry a builder
// leaves unset is black.
struct Palette {
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
};

// A smooth colour ramp over 256 entries.
Palette ColourRamp() {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    p.red[i] = static_cast<uint8_t>(i);
    // Green runs from 40 at index 0 up to 40 + 255 * 3 / 4 = 231 at index 255, so this ramp never
    // has equal channels and must be saved as colour.
    p.green[i] = static_cast<uint8_t>(40 + i * 3 / 4);
    p.blue[i] = static_cast<uint8_t>(255 - i);
  }
  return p;
}

Palette GreyRamp() {
  Palette p;
  for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = p.blue[i] = static_cast<uint8_t>(i);
  return p;
}

// Soft diagonal ramps and a blob, top row first, over `colors` indices.
Bytes SmoothPixels(int width, int height, int colors) {
  // Row-major with no row padding, so the buffer is exactly width * height bytes.
  Bytes v(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 3, dy = y - height / 2;
      // The ramp term is below 200 and the blob term is at most 55 (at its centre), so value stays
      // under 255 and value * colors / 256 is always a valid index below colors. Example for 40 x
      // 30 at (0, 0): dx = -13, dy = -15, the ramp gives 0, the blob gives 22000 / 794 = 27, and
      // with 64 colours the index is 27 * 64 / 256 = 6.
      const int value = (x * 2 + y) * 200 / (2 * width + height) + 55 * 400 / (400 + dx * dx + dy * dy);
      v[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value * colors / 256);
    }
  return v;
}

test::RgbImage Expand(const Bytes& pixels, int width, int height, const Palette& p) {
  test::RgbImage image{width, height, {}};
  // Appends one RGB triple per pixel in buffer order, giving the uncompressed reference that
  // decoded results are scored against.
  for (uint8_t v : pixels) image.rgb.insert(image.rgb.end(), {p.red[v], p.green[v], p.blue[v]});
  return image;
}

// The payload of the first marker segment with code `marker` (after its length), or empty.
Bytes Segment(const Bytes& f, uint8_t marker) {
  size_t i = 2;  // after SOI
  // Each segment is FF, a code byte and a two-byte big-endian length; the walk stops as soon as
  // the byte at i is not FF or fewer than four bytes remain.
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    const uint8_t code = f[i + 1];
    const size_t length = (static_cast<size_t>(f[i + 2]) << 8) | f[i + 3];
    // The length counts its own two bytes, so the payload runs from i + 4 to i + 2 + length; the
    // min clamps a truncated final segment to the file's end.
    if (code == marker) return Bytes(f.begin() + i + 4, f.begin() + std::min(f.size(), i + 2 + length));
    if (code == 0xDA) break;  // start of scan: no more table segments before the data
    i += 2 + length;
  }
  return {};
}

// Number of components in the frame header (baseline or progressive), 0 when none.
int Components(const Bytes& f) {
  for (uint8_t sof : {0xC0, 0xC1, 0xC2}) {
    Bytes s = Segment(f, sof);
    // A frame header payload is precision (1 byte), height (2), width (2), then the component
    // count at offset 5.
    if (s.size() >= 6) return s[5];
  }
  return 0;
}

class JpegWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    // Fixes every setting the tests depend on, so each case starts from full colour at quality 90
    // with optimised coding and no smoothing; individual tests override only what they vary.
    ChangeSettings([&](Settings& s) {
      s.saveColors = kSaveFullColor;
      s.jpegQuality = 90;
      s.jpegSaveOptimize = 1;
      s.jpegSaveSmooth = 0;
      s.showLoadProgress = 0;
    });
  }
  // Expects a successful write and hands back the file's bytes, so callers can inspect markers
  // directly.
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, const Palette& p, int32_t colors,
              const std::string& name = "out.jpg") {
    const std::string path = dir_.File(name);
    EXPECT_EQ(writeJPEG(path.c_str(), pixels.data(), w, h, p.red, p.green, p.blue, colors,
                        *SettingsSnapshot()), kWriteOk);
    return test::ReadFileBytes(path);
  }
  test::RgbImage Djpeg(const std::string& name = "out.jpg") {
    test::RgbImage image;
    std::string error;
    // The tool's stderr text is attached to the failure so a decode problem shows why.
    EXPECT_TRUE(test::DecodeWithTool("djpeg -pnm " + dir_.File(name), image, &error)) << error;
    return image;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    // Lists every entry in the scratch folder, sorted, so a leftover temporary file would show up
    // next to the expected name.
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  test::ScratchDir dir_;
};

TEST_F(JpegWriterTest, GreyOrColourFollowsTheChoiceAndThePalette) {
  Palette colour = ColourRamp();
  Palette greyBelowCount = GreyRamp();
  // SmoothPixels with 64 colours only produces indices 0..63, so this colour entry at 200 is never
  // used and the palette still counts as grey.
  greyBelowCount.red[200] = 255;  // a colour entry beyond the count does not count
  greyBelowCount.blue[200] = 0;
  Bytes pixels = SmoothPixels(40, 30, 64);
  struct Case {
    const char* name;
    const Palette* palette;
    int saveColors;
    int components;
  } cases[] = {
      {"colour palette, Full", &colour, kSaveFullColor, 3},
      {"colour palette, Grayscale", &colour, kSaveGrayscale, 1},
      {"grey palette, Full", &greyBelowCount, kSaveFullColor, 1},
      {"colour palette, B/W Dithered", &colour, kSaveBwDithered, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeSettings([&](Settings& s) { s.saveColors = c.saveColors; });
    Bytes file = Write(pixels, 40, 30, *c.palette, 64);
    ASSERT_GT(file.size(), 20u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    Bytes jfif = Segment(file, 0xE0);
    ASSERT_GE(jfif.size(), 5u);
    EXPECT_EQ(std::string(jfif.begin(), jfif.begin() + 5), std::string("JFIF\0", 5));
    // One component means a greyscale frame, three means YCbCr colour.
    EXPECT_EQ(Components(file), c.components);
    // The file must end with the EOI marker, FF D9.
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);
  }
}

TEST_F(JpegWriterTest, RoundTripsThroughOurReaderAndDjpegAtQuality90) {
  ASSERT_TRUE(test::ToolAvailable("djpeg")) << "libjpeg-turbo-progs missing: run scripts/install-deps.sh";
  const int w = 320, h = 240;
  Bytes pixels = SmoothPixels(w, h, 256);
  struct Case {
    const char* name;
    Palette palette;
    double minPsnrDjpeg, minPsnrOurs;  // our reader reduces colour to 256 colours again
  } cases[] = {{"colour", ColourRamp(), 45, 36}, {"grey", GreyRamp(), 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same out.jpg is overwritten for each case before both decoders read it.
    Write(pixels, w, h, c.palette, 256);
    const test::RgbImage source = Expand(pixels, w, h, c.palette);

    test::RgbImage theirs = Djpeg();
    ASSERT_EQ(theirs.width, w);
    ASSERT_EQ(theirs.height, h);
    EXPECT_GE(test::Psnr(theirs, source), c.minPsnrDjpeg);

    int32_t rw = 0, rh = 0;
    Palette back;
    PictureInfo info = {};
    const std::string path = dir_.File("out.jpg");
    // Our reader returns an indexed picture plus the palette it built; ExpandPicture turns that
    // back into RGB for the PSNR comparison.
    Block read = LoadJPEG(path.c_str(), &rw, &rh, back.red, back.green, back.blue, nullptr, &info,
                          *SettingsSnapshot());
    ASSERT_TRUE(read);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    test::RgbImage ours = test::ExpandPicture(read.data(), rw, rh, back.red, back.green, back.blue);
    EXPECT_GE(test::Psnr(ours, source), c.minPsnrOurs);
  }
}

TEST_F(JpegWriterTest, QualityReachesTheQuantizationTables) {
  Palette p = ColourRamp();
  Bytes pixels = SmoothPixels(64, 48, 256);
  // The first luminance value of the standard table is 16: 16 at quality 50, 1 at 100.
  for (auto [quality, first] : {std::pair{50, 16}, {100, 1}, {25, 32}}) {
    SCOPED_TRACE(testing::Message() << "quality " << quality);
    ChangeSettings([quality = quality](Settings& s) { s.jpegQuality = quality; });
    // The DQT payload begins with one byte holding precision (high nibble) and table id, followed
    // by the 64 table entries.
    Bytes dqt = Segment(Write(pixels, 64, 48, p, 256), 0xDB);
    ASSERT_GE(dqt.size(), 65u);
    EXPECT_EQ(dqt[0] & 0xF0, 0) << "8-bit table";
    // libjpeg scales the base table by 5000 / q below 50 and 200 - 2q from 50 up: quality 25 gives
    // 200 %, so 16 becomes 32; quality 100 gives 0 %, and the result is clamped to 1.
    EXPECT_EQ(dqt[1], first);
  }
}

TEST_F(JpegWriterTest, SmoothingOnlyWhenSwitchedOnAndOptimizingChangesOnlyTheCoding) {
  ASSERT_TRUE(test::ToolAvailable("djpeg")) << "libjpeg-turbo-progs missing: run scripts/install-deps.sh";
  Palette p = ColourRamp();
  Bytes pixels(200 * 120);
  std::mt19937 rng(3);
  // Random indices give sharp pixel-to-pixel edges, so any smoothing pass visibly changes the
  // compressed bytes.
  for (auto& v : pixels) v = static_cast<uint8_t>(rng() % 256);  // noise: smoothing shows

  ChangeSettings([&](Settings& s) {
    s.jpegSaveSmooth = 0;
    s.jpegSmoothFactor = 5;
  });
  Bytes off5 = Write(pixels, 200, 120, p, 256);
  ChangeSettings([&](Settings& s) { s.jpegSmoothFactor = 80; });
  Bytes off80 = Write(pixels, 200, 120, p, 256);
  // With smoothing switched off, changing the factor from 5 to 80 must leave the output
  // byte-identical.
  EXPECT_TRUE(off5 == off80) << "the factor is applied with smoothing off";
  ChangeSettings([&](Settings& s) { s.jpegSaveSmooth = 1; });
  Bytes on80 = Write(pixels, 200, 120, p, 256);
  EXPECT_FALSE(on80 == off80) << "smoothing on changes nothing";

  // Optimised Huffman tables: a smaller file that decodes to the same pixels.
  ChangeSettings([&](Settings& s) {
    s.jpegSaveSmooth = 0;
    s.jpegSaveOptimize = 1;
  });
  Bytes optimized = Write(pixels, 200, 120, p, 256, "opt.jpg");
  ChangeSettings([&](Settings& s) { s.jpegSaveOptimize = 0; });
  Bytes plain = Write(pixels, 200, 120, p, 256, "plain.jpg");
  // Optimisation only rebuilds the Huffman tables, so the file shrinks while quantised
  // coefficients, and hence decoded pixels, are unchanged.
  EXPECT_LT(optimized.size(), plain.size());
  test::RgbImage a = Djpeg("opt.jpg"), b = Djpeg("plain.jpg");
  EXPECT_EQ(test::CountDifferentPixels(a, b), 0);
}

TEST_F(JpegWriterTest, EveryShapeDecodesElsewhere) {
  // 1 x 1 up to the longest side, 2 and 256 colours; the exact-size buffers show any read
  // past the picture under the sanitizers.
  ASSERT_TRUE(test::ToolAvailable("djpeg")) << "libjpeg-turbo-progs missing: run scripts/install-deps.sh";
  Palette colour = ColourRamp();
  Palette grey = GreyRamp();
  Palette blackWhite;
  // Index 0 stays black from zero-initialisation and index 1 is white, giving a two-entry palette.
  blackWhite.red[1] = blackWhite.green[1] = blackWhite.blue[1] = 255;
  struct Case {
    int32_t width, height, colors;
    const Palette* palette;
    double minPsnr;
  } cases[] = {
      {1, 1, 1, &colour, 45},       {1, 300, 256, &colour, 42},   {300, 1, 256, &grey, 48},
      {17, 9, 2, &blackWhite, 33},  {33, 31, 256, &colour, 40},   {32768, 1, 256, &colour, 45},
      {1, 32768, 256, &grey, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.colors << " colours");
    Bytes pixels = SmoothPixels(c.width, c.height, c.colors);
    Write(pixels, c.width, c.height, *c.palette, c.colors);
    test::RgbImage theirs = Djpeg();
    ASSERT_EQ(theirs.width, c.width);
    ASSERT_EQ(theirs.height, c.height);
    EXPECT_GE(test::Psnr(theirs, Expand(pixels, c.width, c.height, *c.palette)), c.minPsnr);
  }
}

TEST_F(JpegWriterTest, FailedCreateIsReportedAndReturnsNonZero) {
  Palette p = ColourRamp();
  // Four pixels of index 1 for a 2 x 2 picture; the write must fail before any of them are read.
  Bytes pixels(4, 1);
  const std::string path = dir_.File("no-such-folder/out.jpg");
  EXPECT_EQ(writeJPEG(path.c_str(), pixels.data(), 2, 2, p.red, p.green, p.blue, 2,
                      *SettingsSnapshot()), kWriteOpenFailed);
  EXPECT_EQ(MessageTexts("JPEG Error"),
            std::vector<std::string>{"Couldn't open save file.\n" + path + "\nNo such file or directory"});
  // The writer must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no-such-folder")));
}

TEST_F(JpegWriterTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  const std::string path = dir_.File("keep.jpg");
  ASSERT_TRUE(test::WriteFileBytes(path, Bytes{'o', 'l', 'd'}));
  Palette p = ColourRamp();
  // One megabyte of random indices compresses poorly, so the output certainly exceeds the
  // 100000-byte limit set below.
  Bytes pixels(1024 * 1024);
  std::mt19937 rng(5);
  for (auto& v : pixels) v = static_cast<uint8_t>(rng());
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 100000;
  // With SIGXFSZ ignored, exceeding the file size limit makes the write fail with EFBIG ("File too
  // large") instead of terminating the process.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = writeJPEG(path.c_str(), pixels.data(), 1024, 1024, p.red, p.green, p.blue, 256,
                         *SettingsSnapshot());
  // The limit and handler are restored before any expectation runs, so later tests and gtest's own
  // output are not capped.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, kWriteFailed);
  EXPECT_EQ(MessageTexts("JPEG Error"),
            std::vector<std::string>{"Couldn't write save file.\n" + path + "\nFile too large"});
  // The original three bytes survive, and the listing below shows no partial or temporary file was
  // left beside them.
  EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), std::vector<std::string>{"keep.jpg"});
}

TEST_F(JpegWriterTest, LibraryErrorIsReportedAndKeepsTheOldFile) {
  // JPEG cannot hold a side above 65500 pixels: the library stops with its own message.
  const std::string path = dir_.File("keep.jpg");
  ASSERT_TRUE(test::WriteFileBytes(path, Bytes{'o', 'l', 'd'}));
  Palette p = ColourRamp();
  // 70000 bytes of index 3; the same buffer is reused afterwards for a much smaller picture.
  Bytes pixels(70000, 3);
  EXPECT_EQ(writeJPEG(path.c_str(), pixels.data(), 70000, 1, p.red, p.green, p.blue, 256,
                      *SettingsSnapshot()), kWriteFailed);
  EXPECT_EQ(MessageTexts("JPEG Error"),
            std::vector<std::string>{"Maximum supported image dimension is 65500 pixels\n" + path});
  EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), std::vector<std::string>{"keep.jpg"});

  // The library is left in order: the next picture is written normally.
  platform_.Clear();
  // 100 x 7 reads only the first 700 bytes of the buffer, and it must succeed right after the
  // library error.
  EXPECT_EQ(writeJPEG(path.c_str(), pixels.data(), 100, 7, p.red, p.green, p.blue, 256,
                      *SettingsSnapshot()), kWriteOk);
  EXPECT_TRUE(platform_.Messages().empty());
}

}  // namespace
}  // namespace pixavue
