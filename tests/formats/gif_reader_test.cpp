/*
 * Tests the GIF reader by building files in memory with the test encoder (GifBuilder, or
 * GifCodeWriter for hand-made code streams) and decoding them, either from memory through
 * LoadGIFFromSource or from a file through LoadGIF. Decoded collects everything one load returns;
 * the reader's pixels come bottom row first, and TopDown turns them back into the top-down order
 * the builder was given, so the two compare directly. Outcomes are read from the headless
 * platform: the message boxes it recorded (errors, warnings, the multi-image question) and the
 * status titles (progress). Settings and the globals g_warnings and g_loadCancel are set before
 * the load they govern. Reference tests compare whole pictures with PPM files from the test data
 * and skip without them.
 */
#include "formats/gif_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "gif_test_encoder.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace test {
// Test parameters print as their file name.
void PrintTo(const ManifestEntry& e, std::ostream* os) { *os << e.file; }
}  // namespace test

namespace {

using test::GifBuilder;
using test::GifCodeWriter;
using test::GifImageOptions;
using test::TestColorMap;

// The note expected when pixels are missing at the end and were left at index 0: cut files, early
// end codes and endless strings.
constexpr const char* kWentForIt = "This GIF file seems to be truncated.  Went for it.";
// The note expected when every pixel was decoded but the file stops before the zero-length block
// that ends the code data.
constexpr const char* kGoingForIt = "This GIF file seems to be truncated.  Going for it.";

// Gathers every output of one load. pixels stays empty when the load fails, which is what ok()
// tests; the colour arrays start at zero so entries the reader leaves alone are predictable.
struct Decoded {
  Block pixels;
  int32_t width = 0, height = 0, colors = 256;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info = {};

  bool ok() const { return !pixels.empty(); }
  // Pixel (x, y) with y counted from the top, as the file stores it.
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
  // Builds the picture in file order, row 0 at the top, the same order as the vectors passed to
  // GifBuilder.
  std::vector<uint8_t> TopDown() const {
    std::vector<uint8_t> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(At(x, y));
    return v;
  }
};

// Indices 0 .. colors-1 in a photo-like pattern: smooth ramps with a little noise.
std::vector<uint8_t> PhotoPixels(int width, int height, int colors, unsigned seed = 1) {
  // A seeded generator, so each call with the same arguments returns the same picture.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A diagonal ramp plus 0 to 2 of noise: at x = 10, y = 5 the base is (30 + 10) / 5 = 8, then
      // 8 to 10, then taken modulo colors. Neighbours differ little, so LZW finds repeated
      // strings.
      int base = (x * 3 + y * 2) / 5 + static_cast<int>(rng() % 3);
      v[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(base % colors);
    }
  return v;
}

// Uniform noise over `colors` indices: fills the LZW table quickly.
std::vector<uint8_t> NoisePixels(int width, int height, int colors, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(width) * height);
  // Every index is drawn independently, so few strings repeat and new table entries are made at
  // almost every code.
  for (auto& p : v) p = static_cast<uint8_t>(rng() % colors);
  return v;
}

// Load decodes from memory under the name "test.gif", which the reader reports back in
// info.fileName; LoadFile opens a path on disk, which the error tests need. Texts flattens the
// recorded messages to "title: text".
class GifReaderTest : public test::PixavueTest {
 protected:
  Decoded Load(const std::vector<uint8_t>& bytes) {
    Decoded d;
    ByteSource src;
    // The source reads straight from the caller's vector, which outlives the call.
    src.OpenMemory(bytes.data(), bytes.size());
    d.pixels = LoadGIFFromSource(src, "test.gif", &d.width, &d.height, d.red, d.green, d.blue,
                                 &d.colors, &d.info, *SettingsSnapshot());
    return d;
  }
  Decoded LoadFile(const std::string& path) {
    Decoded d;
    d.pixels = LoadGIF(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, &d.colors,
                       &d.info, *SettingsSnapshot());
    return d;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (auto& m : platform_.Messages()) out.push_back(m.request.title + ": " + m.request.text);
    return out;
  }
};

// ---- Decoding round trips ------------------------------------------------------------------

struct RoundTripCase {
  const char* name;
  int width, height;
  // The screen descriptor's colour bits: the global map gets 1 << colorBits entries and the reader
  // is expected to report that many colours.
  int colorBits;   // screen descriptor and global map
  int values;      // pixel values used: 0 .. values-1
  bool noise;
  bool interlaced;
  // Passed to the encoder's deferredClear option: a full table is kept rather than followed by a
  // clear code.
  bool deferredClear;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Runs DecodesExactly once for each RoundTripCase in the instantiation below.
class GifRoundTripTest : public GifReaderTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(GifRoundTripTest, DecodesExactly) {
  const RoundTripCase& c = GetParam();
  std::vector<uint8_t> pixels = c.noise ? NoisePixels(c.width, c.height, c.values)
                                        : PhotoPixels(c.width, c.height, c.values);
  GifImageOptions o;
  o.interlaced = c.interlaced;
  o.deferredClear = c.deferredClear;
  // Three bytes per entry, red, green, blue, as the palette checks below index it (map[3 * i]).
  auto map = TestColorMap(1 << c.colorBits);
  auto file = GifBuilder("GIF89a", c.width, c.height, c.colorBits, map)
                  .Image(c.width, c.height, pixels, o)
                  .Trailer()
                  .bytes;
  Decoded d = Load(file);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.width, c.width);
  EXPECT_EQ(d.height, c.height);
  // The count follows the global map's size, not the number of values the picture uses.
  EXPECT_EQ(d.colors, 1 << c.colorBits);
  EXPECT_EQ(d.TopDown(), pixels);
  // A well-formed file leaves no note and shows no message.
  EXPECT_STREQ(d.info.note, "");
  for (int i = 0; i < (1 << c.colorBits); ++i) {
    EXPECT_EQ(d.red[i], map[3 * i]);
    EXPECT_EQ(d.green[i], map[3 * i + 1]);
    EXPECT_EQ(d.blue[i], map[3 * i + 2]);
  }
  EXPECT_TRUE(platform_.Messages().empty());
}

// The name generator turns each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifRoundTripTest,
    ::testing::Values(
        RoundTripCase{"OnePixel", 1, 1, 1, 2, false, false, false},
        RoundTripCase{"TwoColours", 33, 17, 1, 2, false, false, false},
        RoundTripCase{"Photo256", 157, 98, 8, 256, false, false, false},
        // Noise fills the string table again and again: 12-bit codes and clear codes.
        RoundTripCase{"NoiseTableRefills", 300, 200, 8, 256, true, false, false},
        // The encoder keeps a full table without a clear code (GIF89a "deferred clear").
        RoundTripCase{"DeferredClear", 200, 200, 8, 256, true, false, true},
        RoundTripCase{"DeferredClearSmallCodes", 200, 120, 2, 4, true, false, true},
        // A 256-colour map with an image that needs only 2-bit codes: table codes 6..255 must
        // be read as strings, not as colours.
        RoundTripCase{"SmallCodesUnderLargeMap", 120, 40, 8, 4, false, false, false},
        RoundTripCase{"SmallCodesUnderLargeMapNoise", 120, 40, 8, 4, true, false, false},
        // Interlaced heights that leave some of the four passes empty.
        RoundTripCase{"Interlaced1Row", 17, 1, 3, 7, false, true, false},
        RoundTripCase{"Interlaced2Rows", 5, 2, 3, 8, true, true, false},
        RoundTripCase{"Interlaced3Rows", 4, 3, 3, 8, true, true, false},
        RoundTripCase{"Interlaced4Rows", 3, 4, 3, 8, true, true, false},
        RoundTripCase{"Interlaced5Rows", 7, 5, 3, 8, true, true, false},
        RoundTripCase{"Interlaced1Wide", 1, 17, 3, 7, false, true, false},
        RoundTripCase{"InterlacedPhoto", 157, 98, 8, 256, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Colour maps, colour count and masking -----------------------------------------------

struct MapCase {
  const char* name;
  int screenBits;
  bool globalMap;
  // Entries in the image's own map; the global map, when present, has 1 << screenBits entries.
  int localEntries;  // 0: no local map
  // The LZW minimum code size written in the image, which may be wider or narrower than the map
  // needs.
  int minCodeSize;
  int values;        // pixel values written: 0 .. values-1
  int expectColors;  // colour count reported, and the mask (count - 1) applied to pixels
};

// Lets gtest print a case by its name.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class GifMapTest : public GifReaderTest, public ::testing::WithParamInterface<MapCase> {};

// The colours reported are the entries of the map in force, the local one when the image has it,
// and each pixel is masked with count - 1. For LocalMapMasksOwnValues, value 5 under the 4-entry
// local map becomes 5 & 3 = 1.
TEST_P(GifMapTest, MasksByTheMapInForceAndCountsItsColours) {
  const MapCase& c = GetParam();
  std::vector<uint8_t> pixels = NoisePixels(40, 30, c.values);
  GifImageOptions o;
  o.minCodeSize = c.minCodeSize;
  if (c.localEntries) {
    // The local map differs from the global one in every entry.
    for (int i = 0; i < c.localEntries; ++i) {
      // Local entry i is (255 - i, i / 2, 77), so the checks below see whether the reader copied
      // the local map.
      o.localMap.push_back(static_cast<uint8_t>(255 - i));
      o.localMap.push_back(static_cast<uint8_t>(i / 2));
      o.localMap.push_back(77);
    }
  }
  // With globalMap false the screen descriptor is written without any global map.
  auto global = c.globalMap ? TestColorMap(1 << c.screenBits) : std::vector<uint8_t>{};
  Decoded d = Load(
      GifBuilder("GIF89a", 40, 30, c.screenBits, global).Image(40, 30, pixels, o).Trailer().bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.colors, c.expectColors);
  std::vector<uint8_t> expected = pixels;
  // The mask holds because every expected count in the cases is a power of two (256, 16, 4, 2).
  for (auto& p : expected) p = static_cast<uint8_t>(p & (c.expectColors - 1));
  EXPECT_EQ(d.TopDown(), expected);
  if (c.localEntries) {
    for (int i = 0; i < c.localEntries; ++i) {
      EXPECT_EQ(d.red[i], 255 - i);
      EXPECT_EQ(d.green[i], i / 2);
      EXPECT_EQ(d.blue[i], 77);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifMapTest,
    ::testing::Values(
        // A 2-colour screen with a 256-entry local map: all 256 values survive.
        MapCase{"LocalLargerThanScreen", 1, true, 256, 8, 256, 256},
        MapCase{"LocalLargerThanScreenNoGlobal", 2, false, 16, 4, 16, 16},
        // A 4-entry local map under a 256-colour screen: four colours.
        MapCase{"LocalSmallerThanScreen", 8, true, 4, 2, 4, 4},
        // Values beyond the map are masked into it.
        MapCase{"TwoColoursCodeSize2", 1, true, 0, 2, 4, 2},
        MapCase{"LocalMapMasksOwnValues", 8, true, 4, 3, 8, 4},
        // A small map with wide codes: codes above the map but below the clear code.
        MapCase{"WideCodesSmallMap", 4, true, 0, 7, 16, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// With neither a global nor a local map the reader is expected to fill all 256 entries from a
// 16-colour table, repeating it every 16 entries, and still report 1 << 5 = 32 colours from the
// screen descriptor.
TEST_F(GifReaderTest, WithoutAnyColourMapUsesEgaColoursAndSaysSo) {
  std::vector<uint8_t> pixels = PhotoPixels(20, 10, 32);
  Decoded d = Load(GifBuilder("GIF87a", 20, 10, 5, {}).Image(20, 10, pixels).Trailer().bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.colors, 32);
  EXPECT_EQ(d.TopDown(), pixels);
  EXPECT_STREQ(d.info.note, "No colormap in this GIF file.  Assuming EGA colors.");
  const uint8_t ega[16][3] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                              {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {200, 200, 200},
                              {100, 100, 100}, {100, 100, 255}, {100, 255, 100}, {100, 255, 255},
                              {255, 100, 100}, {255, 100, 255}, {255, 255, 100}, {255, 255, 255}};
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(d.red[i], ega[i % 16][0]) << i;
    EXPECT_EQ(d.green[i], ega[i % 16][1]) << i;
    EXPECT_EQ(d.blue[i], ega[i % 16][2]) << i;
  }
}

// ---- Header, texts and extensions ----------------------------------------------------------

struct HeaderCase {
  const char* version;
  uint8_t aspect;
  const char* note;
};

// A nonzero aspect byte is accepted silently in GIF89a but noted in GIF87a. The format text takes
// the two digits of the version, so a GIF89a file reads "GIF89, (N bytes)" where N is the whole
// file's length.
TEST_F(GifReaderTest, AspectByteAndFormatTexts) {
  const HeaderCase cases[] = {
      {"GIF87a", 0, ""},
      {"GIF87a", 49, "Invalid GIF aspect Value, ignored."},
      {"GIF89a", 49, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " aspect " + std::to_string(c.aspect));
    // The sixth argument to GifBuilder is the aspect byte of the screen descriptor.
    auto file = GifBuilder(c.version, 3, 2, 1, TestColorMap(2), c.aspect)
                    .Image(3, 2, {0, 1, 0, 1, 1, 0})
                    .Trailer()
                    .bytes;
    Decoded d = Load(file);
    ASSERT_TRUE(d.ok());
    EXPECT_STREQ(d.info.note, c.note);
    EXPECT_EQ(std::string(d.info.format), std::string("GIF") + std::string(c.version + 3, 2) +
                                              ", (" + std::to_string(file.size()) + " bytes)");
    EXPECT_STREQ(d.info.resolution, "3 x 2");
    EXPECT_STREQ(d.info.fileName, "test.gif");
  }
}

struct ExtensionCase {
  const char* name;
  uint8_t label;
  // The payloads of the extension's sub-blocks, one vector each.
  std::vector<std::vector<uint8_t>> blocks;
  const char* note;
};

// Each extension sits before the image; the pixels must come through unchanged, and only graphic
// control, plain text and unknown labels leave a note.
TEST_F(GifReaderTest, ExtensionsAreSkippedWithTheirNotes) {
  // A 40-byte payload used as one sub-block.
  const std::vector<uint8_t> text(40, 'x');
  const ExtensionCase cases[] = {
      {"graphic control", 0xF9, {{1, 10, 0, 3}}, "Graphic Control Extension in GIF file.  Ignored."},
      {"comment", 0xFE, {{'h', 'i'}, text}, ""},
      {"application", 0xFF, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}}, ""},
      {"ratio", 0x52, {{1, 2}, {9, 9, 9}}, ""},
      {"plain text", 0x01, {std::vector<uint8_t>(12, 1), text, text},
       "Plain Text extension found in GIF file.  Ignored."},
      {"unknown", 0x77, {{5, 6, 7}}, "Unknown extension in GIF file.  Ignored."},
  };
  std::vector<uint8_t> pixels = PhotoPixels(9, 7, 16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Load(GifBuilder("GIF89a", 9, 7, 4, TestColorMap(16))
                         .ExtensionBlocks(c.label, c.blocks)
                         .Image(9, 7, pixels)
                         .Trailer()
                         .bytes);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.TopDown(), pixels);
    EXPECT_STREQ(d.info.note, c.note);
  }
}

// ---- Errors --------------------------------------------------------------------------------

TEST_F(GifReaderTest, FailuresTellTheUserOnlyWhileWarningsAreOn) {
  // Each case's file is written into this directory; "none.gif" is never written, so opening it
  // fails.
  test::ScratchDir dir;
  // A file with one image but no trailer, cut short below to end inside the image descriptor.
  auto good = GifBuilder("GIF89a", 2, 2, 1, TestColorMap(2)).Image(2, 2, {0, 1, 1, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no such file
    std::string message;
  };
  // A 0x42 byte where a block introducer belongs. Its offset 0x13 = 19 is the 13 bytes of
  // signature and screen descriptor plus 6 bytes of a 2-entry map.
  auto unknownFirst = GifBuilder("GIF89a", 2, 2, 1, TestColorMap(2)).Byte(0x42).bytes;
  // "cut in descriptor" keeps 13 + 6 header and map bytes and only 5 bytes of the 10-byte image
  // descriptor.
  const Case cases[] = {
      {"no such file", {}, ": LoadGIF() - unable to open file '" + dir.File("none.gif") + "'\n"},
      {"bad signature", {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B},
       "LoadGIF() - Not a GIF file"},
      {"no image", GifBuilder("GIF89a", 2, 2, 1, TestColorMap(2)).Trailer().bytes,
       "LoadGIF() - no image data found in GIF file"},
      {"empty after header", GifBuilder("GIF89a", 2, 2, 1, TestColorMap(2)).bytes,
       "LoadGIF() - no image data found in GIF file"},
      // The descriptor is cut short: there is no picture size to go by.
      {"cut in descriptor",
       std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 13 + 6 + 5),
       "LoadGIF() - no image data found in GIF file"},
      {"unknown block first", unknownFirst, "LoadGIF() - Unknown block type (0x42) at offset 0x13"},
  };
  // Each case runs with warnings on, then off: the load must fail either way, and only the message
  // box depends on g_warnings.
  for (bool warnings : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (warnings ? " (warnings on)" : " (warnings off)"));
      // Each case starts with no recorded messages, so the size checks count this load alone.
      platform_.Clear();
      g_warnings = warnings;
      std::string path = dir.File(c.bytes.empty() ? "none.gif" : "file.gif");
      if (!c.bytes.empty()) {
        ASSERT_TRUE(test::WriteFileBytes(path, c.bytes));
      }
      Decoded d = LoadFile(path);
      EXPECT_FALSE(d.ok());
      auto shown = platform_.Messages();
      if (!warnings) {
        EXPECT_TRUE(shown.empty());
        continue;
      }
      // Exactly one message box, titled "Viewer", for each failure.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].request.title, "Viewer");
      EXPECT_EQ(shown[0].request.text, c.message);
    }
  }
}

// A stray block after a complete image costs a warning, not the picture.
TEST_F(GifReaderTest, UnknownBlockAfterAnImageWarnsAndKeepsThePicture) {
  std::vector<uint8_t> pixels = PhotoPixels(6, 5, 4);
  auto file = GifBuilder("GIF89a", 6, 5, 2, TestColorMap(4)).Image(6, 5, pixels).bytes;
  // The length before the stray byte is where that byte sits, the offset the warning must name in
  // hexadecimal.
  const size_t offset = file.size();
  file.push_back(0x99);
  file.push_back(0x3B);
  Decoded d = Load(file);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.TopDown(), pixels);
  // Room for the fixed text plus a hex offset of up to eight digits.
  char expected[80];
  std::snprintf(expected, sizeof expected, "Warning Unknown block type (0x99) at offset 0x%x",
                static_cast<unsigned>(offset));
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Viewer: ") + expected});
}

// With a limit of 1000 pixels a 50 x 21 picture (1050 pixels) is refused, and a zero width is
// refused as invalid; both are refused before any code data is read, which is why the same short
// code stream serves both.
TEST_F(GifReaderTest, RefusesPicturesBeyondTheLimit) {
  SetPixelLimit(1000);
  struct Case {
    int width, height;
    const char* text;
  };
  const Case cases[] = {
      {50, 21, "Picture too large: 50 x 21 pixels (the limit is 32768 a side and 1000 pixels)"},
      {0, 5, "Invalid picture size: 0 x 5"},
  };
  for (const auto& c : cases) {
    platform_.Clear();
    auto file = GifBuilder("GIF89a", c.width, c.height, 1, TestColorMap(2))
                    .ImageWithCodes(c.width, c.height, 2, {0x0C, 0x05})
                    .Trailer()
                    .bytes;
    Decoded d = Load(file);
    EXPECT_FALSE(d.ok());
    // Size failures use the title "GIF Error" and show even though the test leaves warnings as the
    // fixture set them.
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string("GIF Error: ") + c.text});
  }
}

// A few hundred bytes of codes claiming a picture near the pixel limit are refused before the
// picture is allocated. The most an LZW stream can pack (a full table kept, every code a
// string of some 4090 pixels) still loads.
TEST_F(GifReaderTest, ClaimedPixelsMustFitTheCodeData) {
  // 200 bytes of code data cannot cover 16384 x 8191 pixels, so the load must fail with a message
  // naming both the size and the byte count.
  std::vector<uint8_t> codes(200, 0);
  codes[0] = 0x04;  // a clear code, then zeros
  auto tiny = GifBuilder("GIF89a", 16384, 8191, 1, TestColorMap(2))
                  .ImageWithCodes(16384, 8191, 2, codes)
                  .Trailer()
                  .bytes;
  EXPECT_FALSE(Load(tiny).ok());
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "GIF Error: File too short for a 16384 x 8191 picture (200 bytes of data)"});

  // A deferred clear keeps the full table, so long strings of the single value keep growing until
  // each code stands for thousands of pixels.
  GifImageOptions best;
  best.deferredClear = true;
  // 4096 * 4096 = 16,777,216 pixels, all index 1.
  const std::vector<uint8_t> solid(size_t{4096} * 4096, 1);
  auto packed = GifBuilder("GIF89a", 4096, 4096, 1, TestColorMap(2)).Image(4096, 4096, solid, best).Trailer().bytes;
  platform_.Clear();
  Decoded d = Load(packed);
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(Texts().empty());
  // The file must be smaller than 16,777,216 / 1500, about 11,185 bytes, and must still load
  // without any message.
  EXPECT_LT(packed.size() * 1500, solid.size());  // it really is packed that tightly
}

// ---- Truncation ----------------------------------------------------------------------------

TEST_F(GifReaderTest, TruncatedDataKeepsTheDecodedPixelsAndZerosTheRest) {
  // Values 1..255, never 0, so that missing pixels stand out.
  std::vector<uint8_t> pixels = PhotoPixels(120, 80, 255);
  // Raises 0..254 to 1..255, so any 0 in the result marks a pixel that was not decoded.
  for (auto& p : pixels) ++p;
  for (bool interlaced : {false, true}) {
    GifImageOptions o;
    o.interlaced = interlaced;
    // Built without a trailer, since the cut ends the file inside the code data anyway.
    auto whole = GifBuilder("GIF89a", 120, 80, 8, TestColorMap(256)).Image(120, 80, pixels, o).bytes;
    for (double share : {0.3, 0.7}) {
      SCOPED_TRACE(std::string(interlaced ? "interlaced" : "progressive") + " cut at " +
                   std::to_string(share));
      // Keeps the first 30% or 70% of the bytes: a file of 10,000 bytes would be cut to 3,000 or
      // 7,000.
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * share));
      Decoded d = Load(cut);
      ASSERT_TRUE(d.ok());
      ASSERT_EQ(d.width, 120);
      ASSERT_EQ(d.height, 80);
      EXPECT_STREQ(d.info.note, kWentForIt);
      // In file order (the pass order when interlaced) the pixels are a prefix of the
      // picture followed by zeros only.
      std::vector<uint8_t> got = d.TopDown(), want = pixels;
      if (interlaced) {
        // Reorders rows into the order of the four passes, the order in which an interlaced file
        // delivers them, so the decoded part becomes a prefix.
        got = test::InterlaceRows(got, 120, 80);
        want = test::InterlaceRows(want, 120, 80);
      }
      size_t decoded = 0;
      while (decoded < got.size() && got[decoded] == want[decoded]) ++decoded;
      // At least a third of the share must be decoded: for 0.3 that is more than 9600 * 0.3 / 3 =
      // 960 pixels.
      EXPECT_GT(decoded, 120u * 80 * share / 3);
      EXPECT_LT(decoded, got.size());
      // Everything after the first mismatch must be 0, including the rest of a partly decoded row.
      for (size_t i = decoded; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "at " << i;
      // Truncation is reported in the note only, never in a message box.
      EXPECT_TRUE(platform_.Messages().empty());
    }
  }
}

TEST_F(GifReaderTest, EndsOfFileAroundTheImage) {
  std::vector<uint8_t> pixels = PhotoPixels(10, 6, 16);
  // Setting bit 0 makes every pixel nonzero, so the zero picture of the last case cannot match by
  // chance.
  for (auto& p : pixels) p |= 1;
  // The builder output without a trailer, which ends with the zero-length block that closes the
  // code data.
  auto body = GifBuilder("GIF89a", 10, 6, 4, TestColorMap(16)).Image(10, 6, pixels).bytes;
  {
    SCOPED_TRACE("no trailer");
    // A missing trailer alone is no fault: full picture, empty note.
    Decoded d = Load(body);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.TopDown(), pixels);
    EXPECT_STREQ(d.info.note, "");
  }
  {
    SCOPED_TRACE("no block terminator after the code data");
    // Drops the final zero-length block: the pixels are all there but the note says the file seems
    // truncated.
    Decoded d = Load(std::vector<uint8_t>(body.begin(), body.end() - 1));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.TopDown(), pixels);
    EXPECT_STREQ(d.info.note, kGoingForIt);
  }
  {
    SCOPED_TRACE("cut right after the descriptor");
    // 13 bytes of signature and screen descriptor, 48 of a 16-entry map and the 10-byte image
    // descriptor: the file stops before the minimum code size byte, so all 60 pixels stay 0.
    Decoded d = Load(std::vector<uint8_t>(body.begin(), body.begin() + 13 + 48 + 10));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.TopDown(), std::vector<uint8_t>(60, 0));
    EXPECT_STREQ(d.info.note, kWentForIt);
  }
}

// ---- Hand-assembled code streams -----------------------------------------------------------

struct CodeStreamCase {
  const char* name;
  int width, height;
  int minCodeSize;
  // Each code is written least significant bit first with the given width in bits.
  std::vector<std::pair<uint32_t, int>> codes;  // (code, width)
  std::vector<uint8_t> expect;                  // top-down pixels; empty: only check safety
  const char* note;
};

// Each stream is packed with GifCodeWriter and wrapped as the image's code data under its own
// minimum code size; the 4-entry map means every decoded pixel must be below 4 however broken the
// stream is.
TEST_F(GifReaderTest, HandAssembledCodeStreams) {
  // Minimum code size 2: clear 4, end 5, first table entry 6, codes 3 bits wide at first.
  const CodeStreamCase cases[] = {
      {"clear codes in a row", 2, 1, 2, {{4, 3}, {4, 3}, {1, 3}, {4, 3}, {4, 3}, {2, 3}, {5, 3}},
       {1, 2}, ""},
      {"end code right after a clear", 2, 1, 2, {{4, 3}, {1, 3}, {4, 3}, {5, 3}}, {1, 0}, kWentForIt},
      // Without a leading clear code the table starts empty all the same; entry 6 = "1 2",
      // after which the table reaches 8 entries and codes become 4 bits wide.
      {"no leading clear code", 6, 1, 2, {{1, 3}, {2, 3}, {6, 3}, {7, 4}, {5, 4}},
       {1, 2, 1, 2, 2, 1}, ""},
      {"no end code", 3, 1, 2, {{4, 3}, {3, 3}, {3, 3}, {3, 3}}, {3, 3, 3}, ""},
      {"first code is the end code", 2, 2, 2, {{5, 3}, {1, 3}}, {0, 0, 0, 0}, kWentForIt},
      // Codes that the table does not hold yet, or that point at themselves: decoding stops
      // or goes on with nonsense, but never leaves its tables.
      {"code far beyond the table", 8, 8, 2,
       {{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 4}, {7, 4}, {15, 4}, {14, 4}, {5, 4}}, {}, nullptr},
      {"undefined code after a clear", 8, 8, 2, {{4, 3}, {7, 3}, {7, 3}, {6, 3}, {7, 4}, {5, 4}}, {},
       nullptr},
      {"code size 12", 4, 4, 12, {{0, 13}, {1, 13}}, {}, nullptr},
      {"code size 0", 4, 4, 0, {{0, 1}, {1, 1}}, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifCodeWriter w;
    for (auto [code, bits] : c.codes) w.Put(code, bits);
    Decoded d = Load(GifBuilder("GIF89a", c.width, c.height, 2, TestColorMap(4))
                         .ImageWithCodes(c.width, c.height, c.minCodeSize, w.Finish())
                         .Trailer()
                         .bytes);
    // Even streams that make no sense are expected to give a picture of the declared size, not a
    // failure.
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    for (uint8_t p : d.TopDown()) EXPECT_LT(p, 4);
    // An empty expectation checks only that decoding stayed inside the map's values.
    if (!c.expect.empty()) {
      EXPECT_EQ(d.TopDown(), c.expect);
    }
    // A null note leaves the note unchecked.
    if (c.note) {
      EXPECT_STREQ(d.info.note, c.note);
    }
  }
}

TEST_F(GifReaderTest, SelfReferringStringsStopDecoding) {
  // 1, then 7 (not yet defined: "1 1", entry 6 = "1 1"), then 6 (entry 7 gets prefix 7, a
  // string that points at itself), then 7: the string never ends and must be cut off.
  GifCodeWriter w;
  // Clear, 1, 7 and 6 at the initial 3 bits; once the table reaches 8 entries the codes are 4 bits
  // wide.
  for (uint32_t code : {4u, 1u, 7u, 6u}) w.Put(code, 3);
  // Fifty more of the self-referring code, far more than the reader should follow.
  for (int i = 0; i < 50; ++i) w.Put(7, 4);
  Decoded d = Load(GifBuilder("GIF89a", 100, 100, 2, TestColorMap(4))
                       .ImageWithCodes(100, 100, 2, w.Finish())
                       .Trailer()
                       .bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_STREQ(d.info.note, kWentForIt);
  std::vector<uint8_t> expected(100 * 100, 0);
  // Only 1 + 2 + 2 = 5 pixels of value 1 come from codes 1, 7 and 6; the loop on code 7 adds
  // nothing and the rest stays 0.
  std::fill(expected.begin(), expected.begin() + 5, 1);
  EXPECT_EQ(d.TopDown(), expected);
}

// ---- Progress and cancel ------------------------------------------------------------------

TEST_F(GifReaderTest, ProgressInTenthsOnlyWhenAsked) {
  auto file = GifBuilder("GIF89a", 200, 100, 8, TestColorMap(256))
                  .Image(200, 100, PhotoPixels(200, 100, 256))
                  .Trailer()
                  .bytes;
  // Progress titles appear only with showLoadProgress set; it is read from the settings snapshot
  // at load time.
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 1; });
  ASSERT_TRUE(Load(file).ok());
  std::vector<std::string> expected;
  // Eleven titles, from 0% to 100% in steps of 10.
  for (int p = 0; p <= 100; p += 10) expected.push_back("GIF " + std::to_string(p) + "% read.");
  EXPECT_EQ(platform_.Titles(), expected);

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  ASSERT_TRUE(Load(file).ok());
  EXPECT_TRUE(platform_.Titles().empty());
}

// Sets the cancel flag when a given progress text is shown, as the user would mid-load.
class CancellingPlatform : public HeadlessPlatform {
 public:
  explicit CancellingPlatform(std::string trigger) : trigger_(std::move(trigger)) { SetEcho(false); }
  // The title is recorded first, so the test still sees the text that triggered the cancel.
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (text == trigger_) g_loadCancel = true;
  }

 private:
  std::string trigger_;
};

TEST_F(GifReaderTest, CancelStopsTheLoadSilently) {
  std::vector<uint8_t> pixels = PhotoPixels(200, 100, 256);
  auto file = GifBuilder("GIF89a", 200, 100, 8, TestColorMap(256)).Image(200, 100, pixels).Trailer().bytes;
  // Stops the load at the moment the 50% title is shown.
  CancellingPlatform platform("GIF 50% read.");
  // From here on messages and titles go to this platform, not to platform_.
  SetPlatform(&platform);
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 1; });
  Decoded d = Load(file);
  EXPECT_FALSE(d.ok());
  EXPECT_TRUE(platform.Messages().empty());
  // No progress is shown after the cancel, so the load stops at the next point where it checks the
  // flag.
  EXPECT_EQ(platform.Titles().back(), "GIF 50% read.");
  // A cancelled load sets no truncation note and shows no message.
  EXPECT_STREQ(d.info.note, "");

  // A flag already set makes the next load fail, also without a message.
  g_loadCancel = true;  // already set when the load starts
  d = Load(file);
  EXPECT_FALSE(d.ok());
  EXPECT_TRUE(platform.Messages().empty());
}

// ---- Several images -------------------------------------------------------------------------

// Three images of different sizes: the first with the global map, the others with local maps.
struct ThreeImages {
  // Three seeds, three sizes and three colour counts, so each part's pixels are unlike the
  // others'.
  std::vector<uint8_t> p1 = PhotoPixels(12, 9, 4, 1), p2 = PhotoPixels(7, 5, 16, 2),
                       p3 = PhotoPixels(10, 3, 8, 3);
  std::vector<uint8_t> bytes;
  ThreeImages() {
    GifImageOptions o2, o3;
    o2.localMap = TestColorMap(16);
    // XOR with 0x55 (and 0xAA below) makes each local map differ from the builder's default maps,
    // so a part written with the wrong map shows up.
    for (auto& v : o2.localMap) v ^= 0x55;
    o3.localMap = TestColorMap(8);
    for (auto& v : o3.localMap) v ^= 0xAA;
    // The 2-bit global map serves the first image only; graphic control extensions stand before
    // the first two images, none before the third.
    bytes = GifBuilder("GIF89a", 12, 9, 2, TestColorMap(4))
                .Extension(0xF9, {0, 10, 0, 0})
                .Image(12, 9, p1)
                .Extension(0xF9, {0, 10, 0, 0})
                .Image(7, 5, p2, o2)
                .Image(10, 3, p3, o3)
                .Trailer()
                .bytes;
  }
};

// Reads back an 8-bit uncompressed BMP: size and pixels, top row first.
bool ReadBmp8(const std::string& path, int& width, int& height, std::vector<uint8_t>& topDown,
              std::vector<uint8_t>& rgbMap) {
  auto b = test::ReadFileBytes(path);
  // 54 bytes is the 14-byte file header plus a 40-byte info header, the least a file can have.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  auto le32 = [&](size_t at) { return static_cast<uint32_t>(LE32(b.data() + at)); };
  uint32_t offset = le32(10), headerSize = le32(14);
  width = static_cast<int>(le32(18));
  height = static_cast<int>(le32(22));
  // Only 8 bits per pixel with compression 0 are read; anything else is refused.
  if (LE16(b.data() + 28) != 8 || le32(30) != 0) return false;
  // Rows are padded to 4 bytes: width 7 gives a stride of 8, width 10 a stride of 12.
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (b.size() < offset + stride * height) return false;
  topDown.clear();
  // The file's last row is the picture's top row, so reading rows from height - 1 down yields the
  // picture top down.
  for (int y = height - 1; y >= 0; --y)
    topDown.insert(topDown.end(), b.begin() + offset + y * stride,
                   b.begin() + offset + y * stride + width);
  rgbMap.clear();
  // The palette follows the info header and ends at the pixel offset; each 4-byte entry is blue,
  // green, red, padding, turned here into red, green, blue.
  for (size_t i = 0; i < 256 && 14 + headerSize + 4 * i + 3 <= offset; ++i) {
    const uint8_t* q = b.data() + 14 + headerSize + 4 * i;
    rgbMap.insert(rgbMap.end(), {q[2], q[1], q[0]});
  }
  return true;
}

class GifMultiImageTest : public GifReaderTest {
 protected:
  void SetUp() override {
    GifReaderTest::SetUp();
    // Saves the current directory; getcwd returns null if the path does not fit the 4096-byte
    // buffer.
    ASSERT_TRUE(getcwd(oldDir_, sizeof oldDir_));
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(oldDir_), 0);
    GifReaderTest::TearDown();
  }
  // Names in sorted order, so the file list compares with a literal vector.
  std::vector<std::string> FilesWritten() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  test::ScratchDir dir_;
  char oldDir_[4096] = {};
  // A fresh three-image file for each test.
  ThreeImages gif_;
};

TEST_F(GifMultiImageTest, WithWarningsOffShowsTheFirstImageSilently) {
  // With warnings off the question is not asked: the first image is kept and nothing is written.
  g_warnings = false;
  Decoded d = Load(gif_.bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.width, 12);
  EXPECT_EQ(d.height, 9);
  EXPECT_EQ(d.colors, 4);
  EXPECT_EQ(d.TopDown(), gif_.p1);
  // Entry 1's red is byte 3 of the builder's 4-entry global map.
  EXPECT_EQ(d.red[1], TestColorMap(4)[3]);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_TRUE(FilesWritten().empty());
}

TEST_F(GifMultiImageTest, AnsweredNoShowsTheFirstImageAndWritesNothing) {
  // The queued answer is returned to the question the reader asks.
  platform_.QueueAnswer(kAnswerNo);
  Decoded d = Load(gif_.bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.TopDown(), gif_.p1);
  EXPECT_EQ(d.colors, 4);
  EXPECT_STREQ(d.info.resolution, "12 x 9");
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "GIF Question");
  EXPECT_EQ(shown[0].request.text,
            "Multi-image GIF file, should I break apart?  BMPs will be created, series named "
            "mpgif??.bmp in current directory.");
  EXPECT_EQ(shown[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(shown[0].request.icon, MsgIcon::Question);
  EXPECT_TRUE(FilesWritten().empty());
}

// The parts are uncompressed OS/2 bitmaps whatever save format the load's options name.
TEST_F(GifMultiImageTest, AnsweredYesWritesEveryImageAndShowsTheLast) {
  ChangeSettings([&](Settings& s) {
    s.saveFormat = kSaveJpeg;
    s.rleEncode = 1;
  });
  // Yes makes the reader write each image as a part and keep the last one for display.
  platform_.QueueAnswer(kAnswerYes);
  Decoded d = Load(gif_.bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.width, 10);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.colors, 8);
  EXPECT_EQ(d.TopDown(), gif_.p3);
  EXPECT_STREQ(d.info.resolution, "10 x 3");
  // One question for the whole file, not one per image.
  EXPECT_EQ(platform_.Messages().size(), 1u);  // asked once only
  EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"mpgif01.bmp", "mpgif02.bmp", "mpgif03.bmp"}));

  struct Part {
    const char* name;
    int width, height;
    const std::vector<uint8_t>* pixels;
    std::vector<uint8_t> map;
  };
  auto map2 = TestColorMap(16), map3 = TestColorMap(8);
  for (auto& v : map2) v ^= 0x55;
  for (auto& v : map3) v ^= 0xAA;
  const Part parts[] = {{"mpgif01.bmp", 12, 9, &gif_.p1, TestColorMap(4)},
                        {"mpgif02.bmp", 7, 5, &gif_.p2, map2},
                        {"mpgif03.bmp", 10, 3, &gif_.p3, map3}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.name);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels, map;
    ASSERT_TRUE(ReadBmp8(dir_.File(part.name), w, h, pixels, map));  // uncompressed
    // Byte 14 is the low byte of the info header size; 64 is the OS/2 2.x form.
    EXPECT_EQ(test::ReadFileBytes(dir_.File(part.name))[14], 64);    // OS/2 2.x header
    EXPECT_EQ(w, part.width);
    EXPECT_EQ(h, part.height);
    EXPECT_EQ(pixels, *part.pixels);
    // The part's palette may have more entries than the image's map; only the leading ones must
    // match.
    ASSERT_GE(map.size(), part.map.size());
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + part.map.size()), part.map);
  }
}

// Numbering continues past files already there: mpgif01.bmp and mpgif02.bmp are kept, the three
// new parts become 03, 04 and 05, and a .txt file of a series name does not take number 05.
TEST_F(GifMultiImageTest, ANewSeriesNumbersOnPastTheFilesAlreadyThere) {
  // An earlier series (and something else of a series name) stay as they are.
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("mpgif01.bmp"), mine));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("mpgif02.bmp"), mine));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("mpgif05.txt"), mine));
  platform_.QueueAnswer(kAnswerYes);
  Decoded d = Load(gif_.bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.TopDown(), gif_.p3);
  EXPECT_EQ(FilesWritten(), (std::vector<std::string>{"mpgif01.bmp", "mpgif02.bmp", "mpgif03.bmp",
                                                      "mpgif04.bmp", "mpgif05.bmp", "mpgif05.txt"}));
  EXPECT_EQ(test::ReadFileBytes(dir_.File("mpgif01.bmp")), mine);
  EXPECT_EQ(test::ReadFileBytes(dir_.File("mpgif02.bmp")), mine);
  int w = 0, h = 0;
  std::vector<uint8_t> pixels, map;
  ASSERT_TRUE(ReadBmp8(dir_.File("mpgif03.bmp"), w, h, pixels, map));
  // The first image went to mpgif03.bmp and the third to mpgif05.bmp.
  EXPECT_EQ(pixels, gif_.p1);
  ASSERT_TRUE(ReadBmp8(dir_.File("mpgif05.bmp"), w, h, pixels, map));
  EXPECT_EQ(pixels, gif_.p3);
}

// ---- Reference pictures -----------------------------------------------------------------------

// One test per reference GIF; without the reference pictures one test that reports itself
// skipped (an empty file name), so that the missing pictures show in the test report.
std::vector<test::ManifestEntry> ReadableGifs() {
  // Entries under "gif/" whose reference does not start with "none".
  std::vector<test::ManifestEntry> out;
  for (auto& e : test::ManifestFor("GIF"))
    if (e.file.rfind("gif/", 0) == 0 && e.reference.rfind("none", 0) != 0) out.push_back(e);
  // An empty entry is the placeholder whose test reports itself skipped.
  if (out.empty()) out.emplace_back();
  return out;
}

class GifReferenceTest : public GifReaderTest,
                         public ::testing::WithParamInterface<test::ManifestEntry> {};

TEST_P(GifReferenceTest, MatchesTheReferenceDecoding) {
  PIXAVUE_REQUIRE_TESTDATA();
  const auto& e = GetParam();
  Decoded d = LoadFile(test::TestDataPath(e.file));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.width, e.width);
  EXPECT_EQ(d.height, e.height);
  EXPECT_EQ(d.info.resolution, std::to_string(e.width) + " x " + std::to_string(e.height));
  ASSERT_GE(d.colors, 2);
  ASSERT_LE(d.colors, 256);
  // Every index must lie inside the reported colour count before the colours are compared.
  for (size_t i = 0; i < static_cast<size_t>(d.width) * d.height; ++i)
    ASSERT_LT(d.pixels[i], d.colors) << "pixel " << i;
  test::RgbImage ref;
  ASSERT_TRUE(test::ReadPpm(test::TestDataPath(e.file + ".ref.ppm"), ref));
  std::string where;
  // Expands the indices through the decoded palette and counts pixels that differ from the
  // reference PPM; where names the differences for the failure message.
  EXPECT_EQ(test::CountDifferentPixels(
                test::ExpandPicture(d.pixels.data(), d.width, d.height, d.red, d.green, d.blue),
                ref, &where),
            0)
      << where;
  // Only multi-image files ask a question (answered No by default here).
  for (auto& m : platform_.Messages()) EXPECT_EQ(m.request.title, "GIF Question");
}

// Test names drop the 4-character "gif/" prefix; the empty placeholder gets a fixed name.
INSTANTIATE_TEST_SUITE_P(TestData, GifReferenceTest, ::testing::ValuesIn(ReadableGifs()),
                         [](const auto& info) {
                           const std::string& file = info.param.file;
                           return file.empty() ? std::string("ReferencePicturesNotFound")
                                               : test::TestName(file.substr(4));
                         });

// Multi-image files show their first image at its own size (not placed on the logical
// screen), and the reader asks before breaking them apart.
TEST_F(GifReaderTest, MultiImageTestFilesShowTheirFirstImage) {
  PIXAVUE_REQUIRE_TESTDATA();
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {{"gif/ga_multi3.gif", 157, 98},
                        {"gif/giflib_fire.gif", 30, 60},
                        {"gif/pygif_animation.gif", 2, 2},
                        {"gif/pygif_images-combine.gif", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    platform_.Clear();
    Decoded d = LoadFile(test::TestDataPath(c.file));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    auto shown = platform_.Messages();
    // Each multi-image file asks the question once.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.title, "GIF Question");
  }
}

// ---- Damaged files ----------------------------------------------------------------------------

TEST_F(GifReaderTest, DamagedSignatureIsRefused) {
  PIXAVUE_REQUIRE_TESTDATA();
  // A file whose signature is damaged is refused with the same message as any non-GIF file.
  Decoded d = LoadFile(test::TestDataPath("damaged/ga_gif_badhdr.gif"));
  EXPECT_FALSE(d.ok());
  EXPECT_EQ(Texts(), std::vector<std::string>{"Viewer: LoadGIF() - Not a GIF file"});
}

TEST_F(GifReaderTest, TruncatedTestFilesKeepWhatWasDecoded) {
  PIXAVUE_REQUIRE_TESTDATA();
  struct Case {
    const char* damaged;
    const char* whole;
    bool interlaced;
  };
  const Case cases[] = {{"damaged/ga_gif_trunc.gif", "gif/ga_photo_256c.gif", false},
                        {"damaged/ga_gif_interlaced_trunc.gif", "gif/ga_photo_256c_interlaced.gif", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    // The undamaged version of the same picture, decoded for comparison.
    Decoded whole = LoadFile(test::TestDataPath(c.whole));
    Decoded d = LoadFile(test::TestDataPath(c.damaged));
    ASSERT_TRUE(whole.ok());
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.width, whole.width);
    EXPECT_EQ(d.height, whole.height);
    EXPECT_STREQ(d.info.note, kWentForIt);
    EXPECT_TRUE(platform_.Messages().empty());
    // In file row order: complete rows of the whole picture, then at most one partial row,
    // then rows of index 0 only.
    std::vector<uint8_t> got = d.TopDown(), want = whole.TopDown();
    if (c.interlaced) {
      got = test::InterlaceRows(got, d.width, d.height);
      want = test::InterlaceRows(want, d.width, d.height);
    }
    const size_t w = static_cast<size_t>(d.width);
    size_t rows = 0;
    // Counts the complete rows, in file order, that match the whole picture.
    while (rows < static_cast<size_t>(d.height) &&
           std::equal(got.begin() + rows * w, got.begin() + (rows + 1) * w, want.begin() + rows * w))
      ++rows;
    // More than 10 rows must survive, and at least one must be missing.
    EXPECT_GT(rows, 10u);
    EXPECT_LT(rows, static_cast<size_t>(d.height));
    // Row number rows may be partly decoded, so the check for zeros starts at the row after it.
    for (size_t i = (rows + 1) * w; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "at " << i;
  }
}

}  // namespace
}  // namespace pixavue
