/*
 * Tests the TIFF writer by saving pictures in each save choice and compression, writing to memory
 * with EncodeTIFF or to disk with WriteTIFF, then checking the result three ways. A small parser
 * of the file directory checks tags and raw strip bytes, the program's own TIFF loader reads files
 * back, and the netpbm tools, when installed, decode them independently. Make builds seeded random
 * pictures, Variants pairs them with a save choice and the expected output kind, CompressionsFor
 * lists the compressions each kind allows, and Expected computes the RGB image any decoder should
 * show. Further tests cover error boxes, leaving the target file untouched on failure, size
 * limits, and concurrent saves and loads keeping their libtiff errors apart.
 */
#include "formats/tiff_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_source.h"
#include "formats/reader.h"
#include "formats/tiff_reader.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

// The directory of a little-endian classic TIFF file with one image in one strip, read here
// without libtiff: every tag's values, and the strip's bytes.
struct Directory {
  // Tag number to its values, widened to 32 bits; std::map keeps tags ascending, which the exact
  // tag-list comparison relies on.
  std::map<uint16_t, std::vector<uint32_t>> tags;
  std::vector<uint8_t> strip;
  bool ok = false;

  // A missing or empty tag yields 0xFFFFFFFF, so it fails any comparison against a real expected
  // value.
  uint32_t Value(uint16_t tag) const {
    auto it = tags.find(tag);
    return it == tags.end() || it->second.empty() ? 0xFFFFFFFF : it->second[0];
  }
};

// Reads only the first directory; u16 and u32 return 0 for reads past the end, so truncated input
// cannot read out of bounds. Returns ok false unless the header is "II" with 42, StripOffsets has
// exactly one value and the strip lies inside the file.
Directory ParseTiff(const std::vector<uint8_t>& f) {
  Directory d;
  auto u16 = [&](size_t at) { return at + 2 <= f.size() ? LE16(&f[at]) : 0; };
  auto u32 = [&](size_t at) { return at + 4 <= f.size() ? LE32(&f[at]) : 0; };
  if (f.size() < 8 || f[0] != 'I' || f[1] != 'I' || u16(2) != 42) return d;
  const size_t ifd = u32(4);
  const size_t n = u16(ifd);
  for (size_t i = 0; i < n; ++i) {
    // Entries are 12 bytes each after the 2-byte entry count: tag, type, count, then the value
    // itself or an offset to it.
    const size_t e = ifd + 2 + 12 * i;
    const uint16_t tag = u16(e), type = u16(e + 2);
    const uint32_t count = u32(e + 4);
    // Type 3 (SHORT) is read as 2 bytes; every other type is treated as 4-byte.
    const size_t unit = type == 3 ? 2 : 4;
    // Values totalling at most 4 bytes sit inside the entry; a colormap of 768 shorts is 1536
    // bytes, so it is read from the offset.
    const size_t at = count * unit <= 4 ? e + 8 : u32(e + 8);
    std::vector<uint32_t> values;
    for (uint32_t k = 0; k < count; ++k) values.push_back(unit == 2 ? u16(at + 2 * k) : u32(at + 4 * k));
    d.tags[tag] = values;
  }
  // Tags 273 and 279 are StripOffsets and StripByteCounts; the sum is widened to 64 bits so a huge
  // offset cannot wrap past the size check.
  const uint32_t offset = d.Value(273), bytes = d.Value(279);
  // operator[] inserts an empty 273 entry when the tag is absent, which then fails the size test.
  if (d.tags[273].size() != 1 || uint64_t{offset} + bytes > f.size()) return d;
  d.strip.assign(f.begin() + offset, f.begin() + offset + bytes);
  d.ok = true;
  return d;
}

// A picture and its palette.
struct Picture {
  // colors is how many palette entries the pixels use; the arrays always hold 256.
  int32_t width = 0, height = 0, colors = 0;
  std::vector<uint8_t> pixels;  // top row first
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
};

// Random pixels below `colors`; entry i of the palette is (r, g, b) from `palette`.
Picture Make(int32_t w, int32_t h, int32_t colors, std::vector<std::vector<int>> palette, uint32_t seed = 1) {
  Picture p;
  p.width = w;
  p.height = h;
  p.colors = colors;
  std::mt19937 rng(seed);
  // Pixels are rng() % colors, so every index is below colors; the 64-bit product avoids overflow
  // for large sides.
  for (int64_t i = 0; i < int64_t{w} * h; ++i) p.pixels.push_back(static_cast<uint8_t>(rng() % colors));
  for (int i = 0; i < 256; ++i) {
    // Shorter palettes repeat cyclically, so with kBlackWhite every even entry is black and every
    // odd one white.
    const auto& c = palette[i % palette.size()];
    p.red[i] = static_cast<uint8_t>(c[0]);
    p.green[i] = static_cast<uint8_t>(c[1]);
    p.blue[i] = static_cast<uint8_t>(c[2]);
  }
  return p;
}

// A palette of distinct colours (entry i = (i, 255 - i, i * 7)), all grey, or black and white.
std::vector<std::vector<int>> Colourful() {
  std::vector<std::vector<int>> p;
  // Red equals i, so all 256 entries are distinct; & 255 keeps blue in a byte, e.g. i = 40 gives
  // 280 & 255 = 24.
  for (int i = 0; i < 256; ++i) p.push_back({i, 255 - i, (i * 7) & 255});
  return p;
}
const std::vector<std::vector<int>> kGreys = {{0, 0, 0}, {90, 90, 90}, {255, 255, 255}};
const std::vector<std::vector<int>> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};
const std::vector<std::vector<int>> kWhiteBlack = {{255, 255, 255}, {0, 0, 0}};

// The file kind a case should produce: 1-bit black and white, 8-bit grey, or 8-bit palette.
enum class Variant { kBilevel, kGrey, kPalette };

struct Case {
  const char* name;
  Picture picture;
  int32_t choice;
  Variant variant;
};

// All cases use seed 1, so pictures with the same size and colour count share the same index
// pattern.
std::vector<Case> Variants(int32_t w, int32_t h) {
  return {
      {"two colours, Full", Make(w, h, 2, kBlackWhite), kSaveFullColor, Variant::kBilevel},
      {"two colours, white first", Make(w, h, 2, kWhiteBlack), kSaveFullColor, Variant::kBilevel},
      {"B/W Dithered", Make(w, h, 2, Colourful()), kSaveBwDithered, Variant::kBilevel},
      {"Grayscale", Make(w, h, 200, Colourful()), kSaveGrayscale, Variant::kGrey},
      {"three greys, Full", Make(w, h, 3, kGreys), kSaveFullColor, Variant::kGrey},
      {"200 colours", Make(w, h, 200, Colourful()), kSaveFullColor, Variant::kPalette},
      {"256 colours", Make(w, h, 256, Colourful()), kSaveFullColor, Variant::kPalette},
  };
}

std::vector<int32_t> CompressionsFor(Variant v) {
  // CCITT Group 3 and 4 appear only for bilevel cases, since they require one bit per sample, the
  // refusal FailuresNameTheFileAndLeaveItAlone checks.
  if (v == Variant::kBilevel) return {kTiffNone, kTiffLzw, kTiffPackBits, kTiffCcittGroup3, kTiffCcittGroup4};
  return {kTiffNone, kTiffLzw, kTiffPackBits};
}

// What the saved picture shows: bilevel pictures black and white (white for the brighter of
// entries 0 and 1), greyscale the entries' grey values, palette pictures their colours.
test::RgbImage Expected(const Case& c) {
  const Picture& p = c.picture;
  // Index of the brighter of entries 0 and 1, ties going to 1; with kWhiteBlack entry 0 is white,
  // so bright is 0.
  const int bright = GreyOf(p.red[0], p.green[0], p.blue[0]) > GreyOf(p.red[1], p.green[1], p.blue[1]) ? 0 : 1;
  test::RgbImage out;
  out.width = p.width;
  out.height = p.height;
  for (uint8_t i : p.pixels) {
    int r = p.red[i], g = p.green[i], b = p.blue[i];
    if (c.variant == Variant::kBilevel) {
      // Bilevel cases use only indices 0 and 1, so each pixel is white exactly when it is the
      // bright entry.
      r = g = b = i == bright ? 255 : 0;
    } else if (c.variant == Variant::kGrey) {
      r = g = b = GreyOf(r, g, b);
    }
    out.rgb.insert(out.rgb.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  }
  return out;
}

class TiffWriterTest : public PixavueTest {
 protected:
  // Writes to a real path and returns the writer's status code, so failure tests can inspect files
  // and messages.
  int Write(const std::string& path, const Picture& p, int32_t choice, int32_t compression) {
    return WriteTIFF(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green, p.blue, p.colors,
                     choice, compression);
  }
  // A failed encode is recorded as a test failure showing the error text, but the bytes are still
  // returned to the caller.
  std::vector<uint8_t> Encode(const Picture& p, int32_t choice, int32_t compression) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_EQ(EncodeTIFF(out, "mem.tif", p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                         p.colors, choice, compression, &error),
              kWriteOk)
        << error;
    return out;
  }
  // Reads a file back with our reader; the picture top row first.
  bool ReadBack(const std::vector<uint8_t>& bytes, test::RgbImage& image, std::vector<uint8_t>* indices = nullptr) {
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    int32_t w = 0, h = 0;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    // The loader takes a settings snapshot and fills the picture's size, palette and info.
    Block pixels = LoadTIFFFromSource(src, "back.tif", &w, &h, r, g, b, &info, *SettingsSnapshot());
    if (!pixels) return false;
    image = test::ExpandPicture(pixels.data(), w, h, r, g, b);
    if (indices) {
      indices->clear();
      // The loader's block stores the bottom row first, so rows are copied from the last back to
      // the first to match Picture's top-first order.
      for (int32_t y = h - 1; y >= 0; --y)
        indices->insert(indices->end(), pixels.data() + static_cast<size_t>(y) * w, pixels.data() + (static_cast<size_t>(y) + 1) * w);
    }
    return true;
  }
};

TEST_F(TiffWriterTest, EveryVariantCarriesItsTags) {
  for (const Case& c : Variants(9, 5)) {
    for (int32_t compression : CompressionsFor(c.variant)) {
      SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
      const Directory d = ParseTiff(Encode(c.picture, c.choice, compression));
      ASSERT_TRUE(d.ok);
      // Baseline tags every file must carry: 256 width, 257 length, 258 bits per sample, 259
      // compression, 262 photometric, 273 offsets, 274 orientation, 277 samples per pixel, 278
      // rows per strip, 279 byte counts, 284 planar configuration. Any extra tag fails the exact
      // comparison.
      std::vector<uint16_t> expectedTags = {256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 284};
      // 292 (T4Options) goes only with Group 3; 320 (ColorMap) only with palette files.
      if (compression == kTiffCcittGroup3) expectedTags.push_back(292);
      if (c.variant == Variant::kPalette) expectedTags.push_back(320);
      std::sort(expectedTags.begin(), expectedTags.end());
      std::vector<uint16_t> tags;
      for (const auto& [tag, values] : d.tags) tags.push_back(tag);
      EXPECT_EQ(tags, expectedTags);
      EXPECT_EQ(d.Value(256), 9u);
      EXPECT_EQ(d.Value(257), 5u);
      EXPECT_EQ(d.Value(258), c.variant == Variant::kBilevel ? 1u : 8u);
      EXPECT_EQ(d.Value(259), static_cast<uint32_t>(compression));
      // Photometric 3 is palette; bilevel and grey use 1 (black is zero), so a set bit or higher
      // byte means brighter.
      EXPECT_EQ(d.Value(262), c.variant == Variant::kPalette ? 3u : 1u);
      EXPECT_EQ(d.Value(274), 1u);
      EXPECT_EQ(d.Value(277), 1u);
      EXPECT_EQ(d.Value(278), 5u);  // one strip holds every row
      EXPECT_EQ(d.Value(284), 1u);
      if (compression == kTiffCcittGroup3) {
        // 5 sets bits 0 and 2 of the T4Options flags.
        EXPECT_EQ(d.Value(292), 5u);
      }
      if (c.variant == Variant::kPalette) {
        const auto& map = d.tags.at(320);
        ASSERT_EQ(map.size(), 768u);
        for (int i = 0; i < 256; ++i) {
          // ColorMap holds 16-bit levels; multiplying by 257 maps 0 to 0 and 255 to 65535, e.g. 90
          // becomes 23130.
          EXPECT_EQ(map[i], c.picture.red[i] * 257u);
          EXPECT_EQ(map[256 + i], c.picture.green[i] * 257u);
          EXPECT_EQ(map[512 + i], c.picture.blue[i] * 257u);
        }
      }
    }
  }
  // Compression 0 (none chosen yet) writes an uncompressed file.
  const Directory d = ParseTiff(Encode(Make(3, 2, 5, Colourful()), kSaveFullColor, 0));
  // 1 is the TIFF code for no compression.
  EXPECT_EQ(d.Value(259), 1u);
}

TEST_F(TiffWriterTest, UncompressedStripHoldsTheExactSamples) {
  // Bilevel rows of 11 pixels: two bytes each, a set bit for the bright entry, and the bits
  // after the last pixel those of entry 0.
  Picture two = Make(11, 2, 2, kBlackWhite);
  // Row 1 packs 1,0,1,1,0,0,0,0 into 0xB0 and 1,1,0 plus five zero padding bits into 0xC0; row 2
  // gives 0x00 and 1,1,1 padded to 0xE0.
  two.pixels = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
  EXPECT_EQ(ParseTiff(Encode(two, kSaveFullColor, kTiffNone)).strip,
            std::vector<uint8_t>({0xB0, 0xC0, 0x00, 0xE0}));
  // Entry 0 white, entry 1 black: white pixels (entry 0) are the set bits, and so is the padding.
  Picture inverse = two;
  // Entry 0 becomes white and entry 1 black, so bits flip: row 1 becomes 0x4F and 0,0,1 plus five
  // one-bits 0x3F; row 2 becomes 0xFF and 0x1F.
  std::memcpy(inverse.red, "\xFF\x00", 2);
  std::memcpy(inverse.green, "\xFF\x00", 2);
  std::memcpy(inverse.blue, "\xFF\x00", 2);
  EXPECT_EQ(ParseTiff(Encode(inverse, kSaveFullColor, kTiffNone)).strip,
            std::vector<uint8_t>({0x4F, 0x3F, 0xFF, 0x1F}));

  // Greyscale: each pixel its entry's grey value (11 r + 16 g + 5 b) / 32.
  Picture grey = Make(3, 1, 3, {{255, 0, 0}, {0, 255, 0}, {10, 20, 200}});
  grey.pixels = {0, 1, 2};
  // Grey values truncate: red 11·255/32 = 87, green 16·255/32 = 127, and (110 + 320 + 1000)/32 =
  // 44.
  EXPECT_EQ(ParseTiff(Encode(grey, kSaveGrayscale, kTiffNone)).strip, std::vector<uint8_t>({87, 127, 44}));
  // Palette: the indices as they are.
  Picture palette = Make(4, 1, 200, Colourful());
  palette.pixels = {0, 199, 7, 100};
  EXPECT_EQ(ParseTiff(Encode(palette, kSaveFullColor, kTiffNone)).strip, std::vector<uint8_t>({0, 199, 7, 100}));
}

TEST_F(TiffWriterTest, EveryVariantReadsBackAsWritten) {
  // Widths of 1, 7, 9, 33 and 100 give bilevel rows shorter than a byte, just over a byte, and
  // several bytes with padding.
  for (int32_t w : {1, 7, 9, 33, 100}) {
    for (const Case& c : Variants(w, 3)) {
      const test::RgbImage expected = Expected(c);
      for (int32_t compression : CompressionsFor(c.variant)) {
        SCOPED_TRACE(testing::Message() << c.name << ", width " << w << ", compression " << compression);
        test::RgbImage back;
        std::vector<uint8_t> indices;
        ASSERT_TRUE(ReadBack(Encode(c.picture, c.choice, compression), back, &indices));
        std::string where;
        EXPECT_EQ(test::CountDifferentPixels(back, expected, &where), 0) << where;
        if (c.variant == Variant::kPalette) {
          // Besides matching colours, a palette file must keep each pixel's original index.
          EXPECT_EQ(indices, c.picture.pixels);  // the palette order too
        }
      }
    }
  }
  // No save or load across all these cases may raise a message box.
  EXPECT_TRUE(platform_.Messages().empty());
}

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST_F(TiffWriterTest, AnIndependentDecoderSeesThePictureWeWrote) {
  // Skips rather than fails when the netpbm tools are not on the path.
  if (!Shell("command -v tifftopnm >/dev/null 2>&1 && command -v pamdepth >/dev/null 2>&1"))
    GTEST_SKIP() << "netpbm (tifftopnm, pamdepth) is not installed";
  test::ScratchDir dir;
  const std::string tif = dir.File("out.tif"), ppm = dir.File("out.ppm");
  int checked = 0;
  for (int32_t w : {1, 13, 64}) {
    for (const Case& c : Variants(w, 5)) {
      const test::RgbImage expected = Expected(c);
      for (int32_t compression : CompressionsFor(c.variant)) {
        SCOPED_TRACE(testing::Message() << c.name << ", width " << w << ", compression " << compression);
        ASSERT_TRUE(test::WriteFileBytes(tif, Encode(c.picture, c.choice, compression)));
        // tifftopnm decodes to PBM, PGM or PPM, ppmtoppm turns all of them into PPM and pamdepth
        // 255 rescales to 8-bit levels so ReadPpm can compare RGB directly.
        ASSERT_TRUE(Shell("tifftopnm -quiet '" + tif + "' | ppmtoppm 2>/dev/null | pamdepth 255 > '" + ppm + "'"));
        test::RgbImage decoded;
        ASSERT_TRUE(test::ReadPpm(ppm, decoded));
        std::string where;
        EXPECT_EQ(test::CountDifferentPixels(decoded, expected, &where), 0) << where;
        ++checked;
      }
    }
  }
  // 3 widths × (3 bilevel cases × 5 compressions + 4 other cases × 3 compressions) = 3 × 27 = 81
  // decodes.
  EXPECT_EQ(checked, 3 * (3 * 5 + 4 * 3));
}

// The directory's entries other than the scratch files a test made on purpose.
std::vector<std::string> Listing(const test::ScratchDir& dir) {
  std::vector<std::string> names;
  // Lists every entry, sorted, so a temporary file a failed save left behind shows up as an extra
  // name.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TiffWriterTest, FailuresNameTheFileAndLeaveItAlone) {
  test::ScratchDir dir;
  const std::string path = dir.File("keep.tif");
  ASSERT_TRUE(test::WriteFileBytes(path, {1, 2, 3}));

  // CCITT compression of an 8-bit picture: libtiff refuses it.
  const Picture colours = Make(8, 4, 8, Colourful());
  // The writer must refuse, show exactly one box whose text ends with the path, and leave the old
  // file's three bytes and the directory listing as they were.
  EXPECT_NE(Write(path, colours, kSaveFullColor, kTiffCcittGroup4), kWriteOk);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Tiff Error");
  EXPECT_EQ(shown[0].request.text,
            "Pixavue Tiff read error: Bits/sample must be 1 for Group 3/4 encoding/decoding.  Advise shutdown.\n" + path);
  EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(Listing(dir), std::vector<std::string>({"keep.tif"}));

  // A folder that does not exist: the system's reason below the name.
  platform_.Clear();
  const std::string nowhere = dir.File("missing/out.tif");
  // A missing folder gives the specific open-failure code, and the box adds the system error text
  // on a line after the path.
  EXPECT_EQ(Write(nowhere, colours, kSaveFullColor, kTiffLzw), kWriteOpenFailed);
  shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Tiff Error");
  EXPECT_EQ(shown[0].request.text,
            "Pixavue Tiff read error: Cannot open.  Advise shutdown.\n" + nowhere + "\nNo such file or directory");

  // With warnings off the failure is silent, and still no success.
  platform_.Clear();
  // With the global g_warnings off, a refused save still returns failure but shows no box.
  g_warnings = false;
  EXPECT_NE(Write(path, colours, kSaveFullColor, kTiffCcittGroup3), kWriteOk);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(Listing(dir), std::vector<std::string>({"keep.tif"}));

  // A good save replaces the file.
  ASSERT_EQ(Write(path, colours, kSaveFullColor, kTiffLzw), kWriteOk);
  // A successful save overwrites the three junk bytes with a parseable TIFF, still without leaving
  // extra files.
  EXPECT_TRUE(ParseTiff(test::ReadFileBytes(path)).ok);
  EXPECT_EQ(Listing(dir), std::vector<std::string>({"keep.tif"}));
}

TEST_F(TiffWriterTest, PictureSizesFromOnePixelToTheLimit) {
  // Every variant and compression at 1 x 1 and at every bilevel row length of up to three bytes.
  for (int32_t w = 1; w <= 24; ++w) {
    // Width 1 runs every case at 1 x 1; wider pictures are two rows high.
    for (const Case& c : Variants(w, w == 1 ? 1 : 2)) {
      // Beyond 1 x 1 only bilevel cases run, so widths 2 to 24 cover rows of one, two and three
      // bytes.
      if (w > 1 && c.variant != Variant::kBilevel) continue;
      for (int32_t compression : CompressionsFor(c.variant)) {
        SCOPED_TRACE(testing::Message() << c.name << ", width " << w << ", compression " << compression);
        test::RgbImage back;
        ASSERT_TRUE(ReadBack(Encode(c.picture, c.choice, compression), back));
        EXPECT_EQ(test::CountDifferentPixels(back, Expected(c)), 0);
      }
    }
  }
  // The longest sides, and the largest picture at the default pixel limit (32768 x 4096).
  struct Big {
    int32_t w, h, choice, compression;
  } bigs[] = {{32768, 1, kSaveBwDithered, kTiffCcittGroup4},
              {1, 32768, kSaveFullColor, kTiffPackBits},
              {32768, 4096, kSaveBwDithered, kTiffCcittGroup3},
              {32768, 4096, kSaveFullColor, kTiffLzw}};
  for (const Big& b : bigs) {
    SCOPED_TRACE(testing::Message() << b.w << " x " << b.h << ", compression " << b.compression);
    // Guards that every size stays within the pixel limit the writer accepts.
    ASSERT_LE(int64_t{b.w} * b.h, PixelLimit());
    Picture p;
    p.width = b.w;
    p.height = b.h;
    p.colors = b.choice == kSaveBwDithered ? 2 : 200;
    p.pixels.assign(static_cast<size_t>(b.w) * b.h, 0);
    // Every 4099th pixel gets index i % colors and the rest stay 0, so the spot checks below hit
    // varied indices without checking every pixel.
    for (size_t i = 0; i < p.pixels.size(); i += 4099) p.pixels[i] = static_cast<uint8_t>(i % p.colors);
    // Blue stays 0, so entry 1 (1, 1, 0) is brighter than black entry 0 and bilevel pixel 1 reads
    // back as 1.
    for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = static_cast<uint8_t>(i);
    const auto bytes = Encode(p, b.choice, b.compression);
    const Directory d = ParseTiff(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.Value(256), static_cast<uint32_t>(b.w));
    EXPECT_EQ(d.Value(257), static_cast<uint32_t>(b.h));
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    int32_t w = 0, h = 0;
    uint8_t r[256], g[256], bl[256];
    PictureInfo info{};
    Block back = LoadTIFFFromSource(src, "big.tif", &w, &h, r, g, bl, &info, *SettingsSnapshot());
    ASSERT_TRUE(back);
    // Spot checks: the set pixels, top row first in the file, bottom row first in the picture.
    int wrong = 0;
    for (size_t i = 0; i < p.pixels.size(); i += 4099) {
      const size_t x = i % b.w, y = i / b.w;
      // The loaded block is bottom row first, so picture row y sits at block row h - 1 - y.
      const uint8_t got = back[(static_cast<size_t>(h) - 1 - y) * w + x];
      // Bilevel pictures read back as 0 or 1; palette pictures return their indices unchanged.
      const uint8_t want = p.colors == 2 ? (p.pixels[i] == 1) : p.pixels[i];
      wrong += got != want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Saves and loads on several threads at once: a load's libtiff errors never reach a save.
TEST_F(TiffWriterTest, HandlersBelongToTheirOwnSave) {
  const Picture picture = Make(40, 30, 200, Colourful());
  // A valid header whose first directory offset, 0xF0, lies past the 8-byte buffer, so every load
  // of it fails.
  const std::vector<uint8_t> broken = {'I', 'I', 42, 0, 0xF0, 0, 0, 0};
  std::atomic<int> saved{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // (i + t) % 2 alternates, so each of the 4 threads does 20 saves and 20 loads, giving 80
        // of each.
        if ((i + t) % 2) {
          std::vector<uint8_t> out;
          std::string error;
          // A save counts only when it succeeds with an empty error string, so a load's libtiff
          // error landing in a save's error text would lower the count.
          if (EncodeTIFF(out, "mem.tif", picture.pixels.data(), picture.width, picture.height, picture.red,
                         picture.green, picture.blue, picture.colors, kSaveFullColor, kTiffLzw, &error) == kWriteOk &&
              error.empty())
            ++saved;
        } else {
          ByteSource src;
          src.OpenMemory(broken.data(), broken.size());
          int32_t w, h;
          uint8_t r[256], g[256], b[256];
          PictureInfo info{};
          if (!LoadTIFFFromSource(src, "bad.tif", &w, &h, r, g, b, &info,
                                  *SettingsSnapshot())) ++refused;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(saved, 80);
  EXPECT_EQ(refused, 80);
  // Exactly one box per failed load: 80 in all, none from the saves.
  EXPECT_EQ(platform_.Messages().size(), 80u);  // one error box per broken load, none from saves
}

}  // namespace
}  // namespace pixavue
