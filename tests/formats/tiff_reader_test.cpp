/*
 * Exercises the TIFF reader on little-endian files built byte by byte by TiffFile, on files
 * written by the program's own encoder and by libtiff, and on reference pictures. Most tests load
 * bytes from memory through the fixture's Load, which calls LoadTIFFFromSource, and read the
 * result through Loaded, whose At turns the bottom-row-first pixel buffer into top-row-first
 * coordinates. Messages are read back from the fixture's headless platform_, which is cleared
 * between cases because boxes collect across loads. The global switches g_warnings and
 * g_loadCancel and the settings snapshot decide which boxes appear and whether a load finishes.
 */
#include "formats/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formats/tiff_writer.h"
#include "settings/settings.h"
#include "shell/loader.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

// TIFF field types used here.
constexpr uint16_t kShort = 3, kLong = 4;

// A little-endian TIFF file built in the test: tags with their values, and the strips or
// tiles (StripOffsets/StripByteCounts or TileOffsets/TileByteCounts are filled in).
struct TiffFile {
  // One directory entry: its field type and its values, each written at the type's size (2 bytes
  // for SHORT, 4 for LONG, 1 otherwise).
  struct Field {
    uint16_t type;
    std::vector<uint32_t> values;
  };
  // Keyed by tag, so Bytes writes the directory entries in ascending tag order, and calling Set
  // again for a tag replaces its earlier values.
  std::map<uint16_t, Field> fields;
  std::vector<std::vector<uint8_t>> units;  // strips or tiles, in order
  // Chooses between the tile and strip offset and byte-count tags that Bytes adds for the units.
  bool tiled = false;

  TiffFile& Set(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    fields[tag] = {type, std::move(values)};
    return *this;
  }
  TiffFile& Short(uint16_t tag, std::vector<uint32_t> values) { return Set(tag, kShort, std::move(values)); }
  TiffFile& Long(uint16_t tag, std::vector<uint32_t> values) { return Set(tag, kLong, std::move(values)); }
  TiffFile& Remove(uint16_t tag) {
    fields.erase(tag);
    return *this;
  }

  // Builds the file as an 8-byte header, then the units, then one directory, then the values too
  // long for an entry; the directory offset at bytes 4 to 7 is only known once the units are in
  // place, so it is patched afterwards.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    };
    auto set32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Unit data first, then the directory, then the values that do not fit in an entry.
    std::vector<uint32_t> offsets, counts;
    for (const auto& unit : units) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      counts.push_back(static_cast<uint32_t>(unit.size()));
      out.insert(out.end(), unit.begin(), unit.end());
    }
    // Keeps the directory on an even offset by adding a pad byte after odd-sized unit data.
    if (out.size() & 1) out.push_back(0);
    // Works on a copy so that Bytes stays const and can be called more than once on the same
    // TiffFile.
    std::map<uint16_t, Field> all = fields;
    if (!units.empty()) {
      all[tiled ? 324 : 273] = {kLong, offsets};
      all[tiled ? 325 : 279] = {kLong, counts};
    }
    set32(4, static_cast<uint32_t>(out.size()));
    put16(static_cast<uint32_t>(all.size()));
    // Overflow values start after the 2-byte count already written, 12 bytes per entry and the
    // 4-byte next-directory offset.
    const size_t extraStart = out.size() + 12 * all.size() + 4;
    std::vector<uint8_t> extra;
    for (const auto& [tag, field] : all) {
      const size_t unit = field.type == kShort ? 2 : field.type == kLong ? 4 : 1;
      std::vector<uint8_t> value;
      for (uint32_t v : field.values)
        for (size_t i = 0; i < unit; ++i) value.push_back(static_cast<uint8_t>(v >> (8 * i)));
      put16(tag);
      put16(field.type);
      put32(static_cast<uint32_t>(field.values.size()));
      // Values of up to 4 bytes sit in the entry itself, left-justified and zero-padded; one SHORT
      // value 5 gives 05 00 00 00.
      if (value.size() <= 4) {
        value.resize(4, 0);
        out.insert(out.end(), value.begin(), value.end());
      } else {
        // Longer values, such as three 16-bit BitsPerSample values, go to the overflow area, each
        // on an even offset.
        put32(static_cast<uint32_t>(extraStart + extra.size()));
        extra.insert(extra.end(), value.begin(), value.end());
        if (extra.size() & 1) extra.push_back(0);
      }
    }
    put32(0);  // no further directory
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
};

constexpr uint16_t kWidth = 256, kLength = 257, kBits = 258, kCompression = 259, kPhotometric = 262,
                   kOrientation = 274, kSamples = 277, kRowsPerStrip = 278, kMinSample = 280,
                   kMaxSample = 281, kPlanar = 284, kColorMap = 320, kTileWidth = 322, kTileLength = 323,
                   kSubsampling = 530;

// An uncompressed strip file: one strip per `rowsPerStrip` rows of `rows` (raw scan lines).
TiffFile Basic(uint32_t w, uint32_t h, int bits, int photometric, int samples,
               const std::vector<std::vector<uint8_t>>& strips, uint32_t rowsPerStrip = 0) {
  // BitsPerSample gets one value per sample, compression 1 leaves the data uncompressed, and a
  // rowsPerStrip of 0 means the whole height in one strip.
  TiffFile f;
  f.Long(kWidth, {w}).Long(kLength, {h}).Short(kBits, std::vector<uint32_t>(samples, bits));
  f.Short(kCompression, {1}).Short(kPhotometric, {static_cast<uint32_t>(photometric)});
  f.Short(kSamples, {static_cast<uint32_t>(samples)}).Long(kRowsPerStrip, {rowsPerStrip ? rowsPerStrip : h});
  f.units = strips;
  return f;
}

// Result of one load; the palette arrays hold entries only up to what the reader sets, the rest
// keep what the caller put there.
struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  // The reader's buffer holds the bottom row first, so top-row y maps to buffer row height - 1 -
  // y; in a 3-row picture y = 0 reads buffer row 2.
  int At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
  std::vector<int> Row(int y) const {
    std::vector<int> row;
    for (int x = 0; x < width; ++x) row.push_back(At(x, y));
    return row;
  }
  std::vector<int> Color(int i) const { return {red[i], green[i], blue[i]}; }
  // The colours of a row (top row 0).
  std::vector<std::vector<int>> Colors(int y) const {
    std::vector<std::vector<int>> row;
    for (int x = 0; x < width; ++x) row.push_back(Color(At(x, y)));
    return row;
  }
};

class TiffReaderTest : public PixavueTest {
 protected:
  Loaded Load(const std::vector<uint8_t>& bytes) {
    Loaded out;
    // Fills the palettes with 0x5A first so that entries the reader leaves alone can be told apart
    // from entries it wrote.
    std::memset(out.red, 0x5A, 256);
    std::memset(out.green, 0x5A, 256);
    std::memset(out.blue, 0x5A, 256);
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    out.pixels = LoadTIFFFromSource(src, "mem.tif", &out.width, &out.height, out.red, out.green,
                                    out.blue, &out.info, *SettingsSnapshot());
    return out;
  }
  Loaded LoadFile(const std::string& path, int32_t* colors = nullptr) {
    Loaded out;
    // When the caller passes no colour count, LoadTIFF gets 256 in a local.
    int32_t count = 256;
    out.pixels = LoadTIFF(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue,
                          colors ? colors : &count, &out.info, *SettingsSnapshot());
    return out;
  }
  // "title: text" of every box shown, in order.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& shown : platform_.Messages())
      boxes.push_back(shown.request.title + ": " + shown.request.text);
    return boxes;
  }
};

using Rgb = std::vector<int>;
using Rows = std::vector<std::vector<Rgb>>;

Rgb Grey(int v) { return {v, v, v}; }

// A colour map of 2^bits entries per channel, entry i = (r(i), g(i), b(i)).
std::vector<uint32_t> ColorMap(int bits, uint32_t (*r)(int), uint32_t (*g)(int), uint32_t (*b)(int)) {
  std::vector<uint32_t> map;
  for (auto* f : {r, g, b})
    for (int i = 0; i < (1 << bits); ++i) map.push_back(f(i));
  return map;
}

TEST_F(TiffReaderTest, AcceptedLayoutsDecodeTheirSamples) {
  // Colour maps of 16-bit values, and a 16-bit RGB sample for each 8-bit value v (v * 257).
  auto map2 = ColorMap(2, [](int i) -> uint32_t { return std::vector<uint32_t>{0, 65535, 32768, 1000}[i]; },
                       [](int i) -> uint32_t { return i * 20000u; }, [](int) -> uint32_t { return 257 * 9; });
  auto map8 = ColorMap(8, [](int i) -> uint32_t { return i * 257u; }, [](int i) -> uint32_t { return (255 - i) * 257u; },
                       [](int i) -> uint32_t { return (i / 2) * 257u; });
  // Each 8-bit value v is stored as the 16-bit little-endian sample v * 257, which the reader must
  // bring back to v.
  auto rgb16 = [](std::vector<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) {
      out.push_back(static_cast<uint8_t>(v * 257));
      out.push_back(static_cast<uint8_t>((v * 257) >> 8));
    }
    return out;
  };
  // Separate planes: one strip per channel, red {10, 40}, green {20, 50}, blue {30, 60}.
  TiffFile separate = Basic(2, 1, 8, 2, 3, {{10, 40}, {20, 50}, {30, 60}});
  separate.Short(kPlanar, {2});
  struct Case {
    const char* name;
    TiffFile file;
    std::string format;
    Rows rows;  // the picture's colours, top row first
  } cases[] = {
      {"bilevel min-is-white", Basic(10, 1, 1, 0, 1, {{0xA5, 0xC0}}), "TIFF, 1-bit, min-is-white format.  (",
       {{Grey(0), Grey(255), Grey(0), Grey(255), Grey(255), Grey(0), Grey(255), Grey(0), Grey(0), Grey(0)}}},
      {"bilevel min-is-black", Basic(10, 1, 1, 1, 1, {{0xA5, 0xC0}}), "TIFF, 1-bit, min-is-black format.  (",
       {{Grey(255), Grey(0), Grey(255), Grey(0), Grey(0), Grey(255), Grey(0), Grey(255), Grey(255), Grey(255)}}},
      {"grey 2 bits", Basic(5, 1, 2, 1, 1, {{0x1B, 0x80}}), "TIFF, 2-bit, min-is-black format.  (",
       {{Grey(0), Grey(85), Grey(170), Grey(255), Grey(170)}}},
      {"grey 4 bits min-is-white", Basic(3, 1, 4, 0, 1, {{0x0F, 0x80}}), "TIFF, 4-bit, min-is-white format.  (",
       {{Grey(255), Grey(0), Grey(119)}}},
      {"grey 8 bits, two rows", Basic(3, 2, 8, 1, 1, {{0, 100, 255, 7, 8, 9}}), "TIFF, 8-bit, min-is-black format.  (",
       {{Grey(0), Grey(100), Grey(255)}, {Grey(7), Grey(8), Grey(9)}}},
      {"palette 2 bits", Basic(4, 1, 2, 3, 1, {{0x1B}}).Short(kColorMap, map2), "TIFF, 2-bit, pal fmt. (",
       {{{0, 0, 9}, {255, 77, 9}, {127, 155, 9}, {3, 233, 9}}}},
      {"palette 8 bits", Basic(3, 1, 8, 3, 1, {{0, 200, 255}}).Short(kColorMap, map8), "TIFF, 8-bit, pal fmt. (",
       {{{0, 255, 0}, {200, 55, 100}, {255, 0, 127}}}},
      {"RGB", Basic(2, 1, 8, 2, 3, {{10, 20, 30, 40, 50, 60}}), "TIFF, 8-bit, RGB fmt. (",
       {{{10, 20, 30}, {40, 50, 60}}}},
      {"RGB and alpha", Basic(2, 1, 8, 2, 4, {{10, 20, 30, 0, 40, 50, 60, 255}}).Short(338, {2}),
       "TIFF, 8-bit, RGB fmt. (", {{{10, 20, 30}, {40, 50, 60}}}},
      {"RGB in separate planes", separate, "TIFF, 8-bit, RGB fmt. (", {{{10, 20, 30}, {40, 50, 60}}}},
      {"RGB 16 bits", Basic(2, 1, 16, 2, 3, {rgb16({10, 20, 30, 40, 50, 60})}), "TIFF, 16-bit, RGB fmt. (",
       {{{10, 20, 30}, {40, 50, 60}}}},
      // YCbCr 2 x 2 subsampled: four luma samples, then Cb and Cr. Neutral chroma gives greys.
      {"YCbCr", Basic(2, 2, 8, 6, 3, {{0, 85, 170, 255, 128, 128}}).Short(kSubsampling, {2, 2}),
       "TIFF, 8-bit, YCbCr fmt. (", {{Grey(0), Grey(85)}, {Grey(170), Grey(255)}}},
  };
  // The message box list is per platform, so each case clears it before checking that the load
  // showed none.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.Clear();
    const auto bytes = c.file.Bytes();
    Loaded p = Load(bytes);
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, static_cast<int>(c.rows[0].size()));
    EXPECT_EQ(p.height, static_cast<int>(c.rows.size()));
    for (size_t y = 0; y < c.rows.size(); ++y) EXPECT_EQ(p.Colors(static_cast<int>(y)), c.rows[y]) << "row " << y;
    // The format text is compared on its first 39 characters only; the byte count in it is the
    // size of the whole file.
    EXPECT_EQ(std::string(p.info.format), (c.format + std::to_string(bytes.size()) + " bytes)").substr(0, 39));
    EXPECT_EQ(std::string(p.info.resolution), std::to_string(p.width) + " x " + std::to_string(p.height));
    EXPECT_STREQ(p.info.fileName, "mem.tif");
    EXPECT_STREQ(p.info.note, "");
    EXPECT_EQ(Boxes(), std::vector<std::string>());
  }
}

TEST_F(TiffReaderTest, IndexedPicturesKeepTheirSampleValues) {
  auto map4 = ColorMap(4, [](int i) -> uint32_t { return i * 4369u; }, [](int) -> uint32_t { return 0; },
                       [](int) -> uint32_t { return 65535; });
  // Bytes 0x3F, 0x07 and 0xA0 hold the 4-bit samples 3, 15, 0, 7, 10, 0, and the picture keeps the
  // first five as palette indices; red entry i is i * 4369 * 255 / 65535 = i * 17.
  Loaded p = Load(Basic(5, 1, 4, 3, 1, {{0x3F, 0x07, 0xA0}}).Short(kColorMap, map4).Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Row(0), std::vector<int>({3, 15, 0, 7, 10}));
  EXPECT_EQ(p.Color(15), Rgb({255, 0, 255}));
  // A 4-bit map has 16 entries, so entry 16 keeps the fill value from Load.
  EXPECT_EQ(p.red[16], 0x5A);  // entries past the map stay as they were

  // A bilevel min-is-white picture: entry 0 white, entry 1 black.
  p = Load(Basic(3, 1, 1, 0, 1, {{0x40}}).Bytes());
  ASSERT_TRUE(p.pixels);
  // 0x40 is binary 0100 0000, so the three pixels take the bits 0, 1, 0 as their indices.
  EXPECT_EQ(p.Row(0), std::vector<int>({0, 1, 0}));
  EXPECT_EQ(p.Color(0), Grey(255));
  EXPECT_EQ(p.Color(1), Grey(0));
}

// A 20 x 18 picture of 8-bit or 4-bit samples, stored in one strip, in strips of 4 rows, or in
// 16 x 16 tiles (partial at the right and bottom edges).
enum class Storage { kOneStrip, kStrips, kTiles };
// 20 x 18 is not a multiple of the 16 x 16 tile, so the tiled layout needs partial tiles on the
// right (4 columns) and bottom (2 rows); strips of 4 rows end with a strip of 2.
constexpr int kPicW = 20, kPicH = 18;
// Masking keeps the value inside the sample size; for x = 3, y = 0, 4 bits, 21 & 15 gives 5.
int Sample(int x, int y, int bits) { return (x * 7 + y * 13) & ((1 << bits) - 1); }

TiffFile Stored(Storage storage, int bits) {
  // Packs 8 / bits samples into each byte, first sample in the high bits; positions outside the
  // picture, in the padding of edge tiles, are written as 0.
  auto rowBytes = [&](int y, int x0, int cols, int pad) {
    std::vector<uint8_t> out;
    for (int x = 0; x < cols + pad; x += 8 / bits) {
      int byte = 0;
      for (int i = 0; i < 8 / bits; ++i) {
        int xx = x + i;
        int v = (xx < cols && x0 + xx < kPicW && y < kPicH) ? Sample(x0 + xx, y, bits) : 0;
        byte = (byte << bits) | v;
      }
      out.push_back(static_cast<uint8_t>(byte));
    }
    return out;
  };
  TiffFile f = Basic(kPicW, kPicH, bits, 1, 1, {});
  // Tiles replace RowsPerStrip with TileWidth and TileLength and are stored row of tiles by row of
  // tiles, each a full 16 rows of 16 samples.
  if (storage == Storage::kTiles) {
    f.tiled = true;
    f.Remove(kRowsPerStrip).Long(kTileWidth, {16}).Long(kTileLength, {16});
    for (int ty = 0; ty < kPicH; ty += 16)
      for (int tx = 0; tx < kPicW; tx += 16) {
        std::vector<uint8_t> tile;
        for (int r = 0; r < 16; ++r) {
          auto row = rowBytes(ty + r, tx, 16, 0);
          tile.insert(tile.end(), row.begin(), row.end());
        }
        f.units.push_back(tile);
      }
  } else {
    // Strips hold 4 rows each, or all 18 rows in one strip.
    const int rps = storage == Storage::kStrips ? 4 : kPicH;
    f.Long(kRowsPerStrip, {static_cast<uint32_t>(rps)});
    for (int y0 = 0; y0 < kPicH; y0 += rps) {
      std::vector<uint8_t> strip;
      for (int y = y0; y < std::min(kPicH, y0 + rps); ++y) {
        auto row = rowBytes(y, 0, kPicW, 0);
        strip.insert(strip.end(), row.begin(), row.end());
      }
      f.units.push_back(strip);
    }
  }
  return f;
}

TEST_F(TiffReaderTest, StripsTilesAndOrientationPlaceEveryRow) {
  // Orientations 1, 2, 5 and 6 are expected top row first and 3, 4, 7 and 8 bottom row first; in
  // every case each column is checked at its stored x, so only the row order changes.
  struct Orientation {
    uint32_t tag;
    bool bottomUp;
  } orientations[] = {{1, false}, {2, false}, {5, false}, {6, false},
                      {3, true},  {4, true},  {7, true},  {8, true}};
  for (int bits : {8, 4}) {
    for (Storage storage : {Storage::kOneStrip, Storage::kStrips, Storage::kTiles}) {
      for (const auto& o : orientations) {
        SCOPED_TRACE(testing::Message() << "bits " << bits << " storage " << static_cast<int>(storage)
                                        << " orientation " << o.tag);
        platform_.Clear();
        Loaded p = Load(Stored(storage, bits).Short(kOrientation, {o.tag}).Bytes());
        ASSERT_TRUE(p.pixels);
        ASSERT_EQ(p.width, kPicW);
        ASSERT_EQ(p.height, kPicH);
        int wrong = 0;
        for (int y = 0; y < kPicH; ++y) {
          const int stored = o.bottomUp ? kPicH - 1 - y : y;
          for (int x = 0; x < kPicW; ++x) wrong += p.At(x, y) != Sample(x, stored, bits);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>());
      }
    }
  }
}

// Sets the value of a SHORT tag held in its directory entry (little-endian files).
void PatchShortTag(std::vector<uint8_t>& f, uint16_t tag, uint16_t value) {
  // Reads the directory offset from the header and the entry count from the directory; only the
  // inline value bytes of each matching entry change, and a tag that is absent leaves the file as
  // it was.
  const size_t ifd = LE32(&f[4]);
  for (size_t i = 0, n = LE16(&f[ifd]); i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (LE16(&f[e]) == tag) {
      f[e + 8] = static_cast<uint8_t>(value);
      f[e + 9] = static_cast<uint8_t>(value >> 8);
    }
  }
}

// Strips that decode to more than a megabyte are read a row at a time: the same pictures.
TEST_F(TiffReaderTest, LargeStripsAreReadRowByRow) {
  struct Case {
    int32_t w, h, colors, compression;
  } cases[] = {{1500, 800, 200, kTiffLzw}, {9000, 1000, 2, kTiffCcittGroup4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h);
    // Each row shifts the pattern by one, so rows differ and a misplaced row shows as wrong
    // pixels.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7 + i / c.w) % c.colors);
    uint8_t red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
      // For the 2-colour case entries 0 and 1 are black and white; entries from 2 up are not used
      // by the samples.
      red[i] = static_cast<uint8_t>(c.colors == 2 ? i * 255 : i);
      green[i] = static_cast<uint8_t>(c.colors == 2 ? i * 255 : 255 - i);
      blue[i] = static_cast<uint8_t>(c.colors == 2 ? i * 255 : i / 2);
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_EQ(EncodeTIFF(file, "big.tif", px.data(), c.w, c.h, red, green, blue, c.colors, kSaveFullColor,
                         c.compression, &error), 0) << error;
    for (uint16_t orientation : {1, 4}) {
      // Both loads read the same encoded bytes; the orientation 4 check expects the encoder to
      // write the Orientation tag as an inline SHORT for the patch to land.
      PatchShortTag(file, kOrientation, orientation);
      Loaded p = Load(file);
      ASSERT_TRUE(p.pixels);
      int64_t wrong = 0;
      for (int y = 0; y < c.h; ++y) {
        const int stored = orientation == 4 ? c.h - 1 - y : y;
        for (int x = 0; x < c.w; ++x) wrong += p.At(x, y) != px[static_cast<size_t>(stored) * c.w + x];
      }
      EXPECT_EQ(wrong, 0) << "orientation " << orientation;
    }
  }

  // RGB in separate planes of one LZW strip each, in 256 colours (mapped exactly).
  test::ScratchDir dir;
  const std::string path = dir.File("planes.tif");
  // 1100 x 1000 makes each plane's single strip larger than a megabyte.
  constexpr uint32_t kW = 1100, kH = 1000;
  auto colour = [](uint32_t x, uint32_t y, int plane) {
    // Red takes 8 values, green 8 and blue 4, so the picture has exactly 8 * 8 * 4 = 256 colours
    // and the reduction can keep every one.
    return static_cast<uint8_t>(plane == 0 ? x % 8 * 32 : plane == 1 ? y % 8 * 32 : (x + y) % 4 * 64);
  };
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<uint8_t> row(kW);
  // libtiff takes separate-plane scanlines one whole plane after another, rows in order within
  // each plane.
  for (int plane = 0; plane < 3; ++plane)
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) row[x] = colour(x, y, plane);
      TIFFWriteScanline(tif, row.data(), y, static_cast<uint16_t>(plane));
    }
  TIFFClose(tif);
  Loaded p = LoadFile(path);
  ASSERT_TRUE(p.pixels);
  int64_t wrong = 0;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x)
      wrong += p.Color(p.At(static_cast<int>(x), static_cast<int>(y))) != Rgb({colour(x, y, 0), colour(x, y, 1), colour(x, y, 2)});
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>());
}

TEST_F(TiffReaderTest, OrientationOutsideTheTagsRangeIsReadTopLeft) {
  // 0 and 9 lie outside the tag's range of 1 to 8.
  for (uint32_t tag : {0u, 9u}) {
    SCOPED_TRACE(tag);
    platform_.Clear();
    g_warnings = true;
    Loaded p = Load(Stored(Storage::kStrips, 8).Short(kOrientation, {tag}).Bytes());
    ASSERT_TRUE(p.pixels);
    // Both the first and the last row are read as stored, top-left.
    EXPECT_EQ(p.At(3, 0), Sample(3, 0, 8));
    EXPECT_EQ(p.At(3, kPicH - 1), Sample(3, kPicH - 1, 8));
    EXPECT_EQ(Boxes(), std::vector<std::string>({"Viewer: TIFF - using top-left orientation"}));
    platform_.Clear();
    g_warnings = false;
    // With warnings off the same orientation still loads, here from tiles, and shows no box.
    EXPECT_TRUE(Load(Stored(Storage::kTiles, 8).Short(kOrientation, {tag}).Bytes()).pixels);
    EXPECT_EQ(Boxes(), std::vector<std::string>());
  }
}

TEST_F(TiffReaderTest, SampleRangesStretchGreyRampsAndRgb) {
  struct Case {
    const char* name;
    TiffFile file;
    Rows rows;
  } cases[] = {
      // m = Max - Min; entry i = i * 255 / m (min-is-black) or (m - i) * 255 / m; samples above
      // the range keep the ramp's last grey.
      {"min-is-black, Max 100", Basic(4, 1, 8, 1, 1, {{0, 50, 100, 200}}).Short(kMaxSample, {100}),
       {{Grey(0), Grey(127), Grey(255), Grey(255)}}},
      {"min-is-white, Max 100", Basic(4, 1, 8, 0, 1, {{0, 50, 100, 200}}).Short(kMaxSample, {100}),
       {{Grey(255), Grey(127), Grey(0), Grey(0)}}},
      {"4 bits, Min 5, Max 10", Basic(3, 1, 4, 1, 1, {{0x35, 0x60}}).Short(kMinSample, {5}).Short(kMaxSample, {10}),
       {{Grey(153), Grey(255), Grey(255)}}},
      {"Max below Min: the bits' own range", Basic(2, 1, 8, 1, 1, {{10, 250}}).Short(kMinSample, {9}).Short(kMaxSample, {3}),
       {{Grey(10), Grey(250)}}},
      // RGB samples go through i * 255 / (Max - Min).
      {"RGB, Max 4095", Basic(2, 1, 8, 2, 3, {{200, 255, 0, 16, 32, 64}}).Short(kMaxSample, {4095, 4095, 4095}),
       {{{12, 15, 0}, {0, 1, 3}}}},
      {"RGB, Min 27, Max 127", Basic(2, 1, 8, 2, 3, {{20, 100, 200, 0, 1, 2}}).Short(kMinSample, {27, 27, 27}).Short(kMaxSample, {127, 127, 127}),
       {{{51, 255, 255}, {0, 2, 5}}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(c.file.Bytes());
    ASSERT_TRUE(p.pixels);
    for (size_t y = 0; y < c.rows.size(); ++y) EXPECT_EQ(p.Colors(static_cast<int>(y)), c.rows[y]);
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>());
}

TEST_F(TiffReaderTest, ColourMapOfEightBitValuesIsTakenAsItIs) {
  // Every value is at most 255, so the reader uses the map's values without scaling; pixels 1 and
  // 15 give (17, 255, 1) and (255, 255, 15).
  auto small = ColorMap(4, [](int i) -> uint32_t { return i * 17u; }, [](int) -> uint32_t { return 255; },
                        [](int i) -> uint32_t { return i; });
  Loaded p = Load(Basic(2, 1, 4, 3, 1, {{0x1F}}).Short(kColorMap, small).Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Colors(0), std::vector<Rgb>({{17, 255, 1}, {255, 255, 15}}));
  EXPECT_EQ(Boxes(), std::vector<std::string>({"Viewer: TIFF - Assuming 8-bit colormap"}));

  // One value of 256 makes it a map of 16-bit values.
  small[3] = 256;
  platform_.Clear();
  p = Load(Basic(2, 1, 4, 3, 1, {{0x1F}}).Short(kColorMap, small).Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Colors(0), std::vector<Rgb>({{0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(p.Color(3), Rgb({0, 0, 0}));
  EXPECT_EQ(Boxes(), std::vector<std::string>());
}

TEST_F(TiffReaderTest, MissingPhotometricTagIsAssumed) {
  // Three samples without a PhotometricInterpretation tag are read as RGB.
  Loaded p = Load(Basic(2, 1, 8, 2, 3, {{10, 20, 30, 40, 50, 60}}).Remove(kPhotometric).Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Colors(0), std::vector<Rgb>({{10, 20, 30}, {40, 50, 60}}));
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());  // libtiff's own warning about the samples comes first
  EXPECT_EQ(boxes.back(), "Viewer: mem.tif - No \"PhotometricInterpretation\" tag, assuming RGB\n");

  platform_.Clear();
  // One sample without the tag is read as min-is-black, and the format text says so.
  p = Load(Basic(2, 1, 8, 1, 1, {{10, 250}}).Remove(kPhotometric).Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Colors(0), std::vector<Rgb>({Grey(10), Grey(250)}));
  EXPECT_EQ(std::string(p.info.format).rfind("TIFF, 8-bit, min-is-black format.", 0), 0u);
  EXPECT_EQ(Boxes(), std::vector<std::string>({"Viewer: mem.tif - No \"PhotometricInterpretation\" tag, assuming min-is-black\n"}));
}

TEST_F(TiffReaderTest, RefusedLayoutsSayWhy) {
  // YCbCr in separate planes: a luma strip of four samples and one strip each for Cb and Cr.
  TiffFile ycbcrPlanes = Basic(2, 2, 8, 6, 3, {{0, 0, 0, 0}, {0}, {0}});
  ycbcrPlanes.Short(kPlanar, {2});
  struct Case {
    TiffFile file;
    std::string message;
  } cases[] = {
      {Basic(2, 1, 3, 1, 1, {{0}}), "Sorry, can not handle 3-bit pictures"},
      {Basic(2, 1, 12, 1, 1, {{0, 0, 0}}), "Sorry, can not handle 12-bit pictures"},
      {Basic(2, 1, 32, 2, 3, {std::vector<uint8_t>(24)}), "Sorry, can not handle 32-bit pictures"},
      {Basic(1, 1, 8, 5, 5, {{0, 0, 0, 0, 0}}).Short(338, {0}), "Sorry, can not handle 5-channel images"},
      {Basic(2, 1, 1, 4, 1, {{0}}), "Unknown photometric tag 4"},
      {Basic(2, 1, 8, 5, 4, {std::vector<uint8_t>(8)}), "Unknown photometric tag 5"},
      {Basic(2, 1, 8, 8, 3, {std::vector<uint8_t>(6)}), "Unknown photometric tag 8"},
      {Basic(2, 1, 16, 1, 1, {{0, 0, 0, 0}}), "Can not handle format"},
      {Basic(2, 1, 8, 1, 3, {std::vector<uint8_t>(6)}).Short(338, {0, 0}), "Can not handle format"},
      {Basic(2, 1, 8, 2, 1, {{0, 0}}), "Can not handle format"},
      {ycbcrPlanes, "Can not handle format"},
      {Basic(2, 1, 16, 6, 3, {std::vector<uint8_t>(12)}), "Can not handle format"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    platform_.Clear();
    // The refusal box appears only while g_warnings is on; the load fails either way.
    g_warnings = true;
    EXPECT_FALSE(Load(c.file.Bytes()).pixels);
    EXPECT_EQ(Boxes(), std::vector<std::string>({"Tiff Error: " + c.message}));
    platform_.Clear();
    g_warnings = false;
    EXPECT_FALSE(Load(c.file.Bytes()).pixels);
    EXPECT_EQ(Boxes(), std::vector<std::string>());
  }
}

TEST_F(TiffReaderTest, LibraryErrorsAreShownWhateverTheWarningsSwitchSays) {
  auto pastEnd = Basic(2, 1, 8, 1, 1, {{1, 2}}).Bytes();
  // Only the low byte of the directory offset changes, to 240, past the end of this 124-byte file.
  pastEnd[4] = 0xF0;  // first directory beyond the end of the file
  // Compression 5 with bytes of 0xFF gives a strip the LZW decoder rejects.
  auto badStrip = Basic(4, 4, 8, 1, 1, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}).Short(kCompression, {5}).Bytes();
  struct Case {
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {{}, "Cannot read TIFF header"},
      {{'I', 'I', 42, 0}, "Cannot read TIFF header"},
      {pastEnd, "mem.tif: Seek error accessing TIFF directory"},
      {badStrip, ""},  // the LZW decoder's own words
  };
  for (bool warnings : {true, false}) {
    for (auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.message << " warnings " << warnings);
      platform_.Clear();
      g_warnings = warnings;
      EXPECT_FALSE(Load(c.file).pixels);
      std::vector<std::string> errors;
      for (const auto& shown : platform_.Messages())
        if (shown.request.title == "Tiff Error") errors.push_back(shown.request.text);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].rfind("Pixavue Tiff read error: " + c.message, 0), 0u) << errors[0];
      EXPECT_TRUE(errors[0].ends_with(".  Advise shutdown.")) << errors[0];
      EXPECT_EQ(platform_.ErrorAlarms(), 1);
    }
  }
}

TEST_F(TiffReaderTest, FifthWarningEndsTheLoad) {
  auto withUnknownTags = [](int n) {
    TiffFile f = Basic(2, 1, 8, 1, 1, {{1, 2}});
    // Tags from 65000 up are unknown to libtiff, and each one gives a warning.
    for (int i = 0; i < n; ++i) f.Short(static_cast<uint16_t>(65000 + i), {1});
    return f.Bytes();
  };
  EXPECT_TRUE(Load(withUnknownTags(4)).pixels);
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].request.title, "Tiff Warning");
  EXPECT_EQ(shown[0].request.text, "Unknown field with tag 65000 (0xfde8) encountered");
  EXPECT_EQ(shown[0].request.icon, MsgIcon::Warning);

  platform_.Clear();
  // The fifth warning fails the load, with all five warnings shown.
  EXPECT_FALSE(Load(withUnknownTags(5)).pixels);
  EXPECT_EQ(platform_.Messages().size(), 5u);

  platform_.Clear();
  g_warnings = false;
  EXPECT_TRUE(Load(withUnknownTags(4)).pixels);
  // Warnings are counted while their boxes are hidden, so five unknown tags still end the load.
  EXPECT_FALSE(Load(withUnknownTags(5)).pixels);  // counted all the same
  EXPECT_EQ(Boxes(), std::vector<std::string>());
}

TEST_F(TiffReaderTest, SizesAreCheckedBeforeAllocating) {
  // 100 megapixels claimed by a file of a few hundred bytes, uncompressed or as PackBits.
  auto claim = [](uint16_t compression) {
    // 20000 x 5000 is 100 million pixels against 64 bytes of strip data; the load must fail from
    // the sizes alone, uncompressed or with compression 32773, before a buffer of that size is
    // made.
    return Basic(20000, 5000, 8, 1, 1, {std::vector<uint8_t>(64, 0)}).Short(kCompression, {compression}).Bytes();
  };
  EXPECT_FALSE(Load(claim(1)).pixels);
  EXPECT_FALSE(Load(claim(32773)).pixels);
  auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Tiff Error: File too short for a 20000 x 5000 picture (64 bytes of data)");

  platform_.Clear();
  // 40000 is over the 32768 limit on a side, so the picture is refused though its data is
  // complete.
  EXPECT_FALSE(Load(Basic(40000, 2, 8, 1, 1, {std::vector<uint8_t>(80000)}).Bytes()).pixels);
  EXPECT_EQ(Boxes(), std::vector<std::string>(
                         {"Tiff Error: Picture too large: 40000 x 2 pixels (the limit is 32768 a side and 134217728 pixels)"}));

  // A tile far larger than the picture it belongs to.
  platform_.Clear();
  TiffFile hugeTile = Basic(16, 16, 8, 1, 1, {});
  hugeTile.tiled = true;
  // A 16384 x 16384 tile would need 268,435,456 bytes for a 16 x 16 picture.
  hugeTile.Remove(kRowsPerStrip).Long(kTileWidth, {16384}).Long(kTileLength, {16384});
  hugeTile.units = {std::vector<uint8_t>(256, 7)};
  EXPECT_FALSE(Load(hugeTile.Bytes()).pixels);
  boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Viewer: No space for tile buffer");
}

// Sets the load-cancel flag when the reduction's phase text appears.
class CancellingPlatform : public HeadlessPlatform {
 public:
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    // This title is shown when the reduction begins, so the cancel flag is set in the middle of
    // the load.
    if (text == "Dithering image, wait a sec...") g_loadCancel = true;
  }
};

TEST_F(TiffReaderTest, CancelGivesNoPicture) {
  const auto rgb = Basic(2, 1, 8, 2, 3, {{10, 20, 30, 40, 50, 60}}).Bytes();
  Loaded p = Load(rgb);
  ASSERT_TRUE(p.pixels);
  ASSERT_FALSE(platform_.Titles().empty());
  // A true-colour load goes through the reduction, so its status title is the first one shown.
  EXPECT_EQ(platform_.Titles()[0], "Dithering image, wait a sec...");

  CancellingPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  EXPECT_FALSE(Load(rgb).pixels);
  // The flag stays set after the cancelled load, so the next load, a grey picture in tiles that
  // needs no reduction, is also cancelled.
  EXPECT_TRUE(g_loadCancel);
  EXPECT_FALSE(Load(Stored(Storage::kTiles, 8).Bytes()).pixels);  // polled before every tile row
  EXPECT_TRUE(platform.Messages().empty());
  // The fixture's platform must be restored before the local one goes out of scope.
  SetPlatform(&platform_);
}

TEST_F(TiffReaderTest, FilesFromDisk) {
  test::ScratchDir dir;
  const std::string path = dir.File("grey.tif");
  const auto bytes = Stored(Storage::kStrips, 8).Bytes();
  ASSERT_TRUE(test::WriteFileBytes(path, bytes));
  int32_t colors = 77;
  Loaded p = LoadFile(path, &colors);
  ASSERT_TRUE(p.pixels);
  // LoadTIFF does not write the colour count.
  EXPECT_EQ(colors, 77);  // left as it was
  // The stored file name is the first 69 characters of the path.
  EXPECT_EQ(std::string(p.info.fileName), path.substr(0, 69));
  EXPECT_EQ(std::string(p.info.format),
            ("TIFF, 8-bit, min-is-black format.  (" + std::to_string(bytes.size()) + " bytes)").substr(0, 39));
  EXPECT_EQ(p.At(5, 6), Sample(5, 6, 8));

  const std::string missing = dir.File("gone.tif");
  EXPECT_FALSE(LoadFile(missing).pixels);
  EXPECT_EQ(Boxes(), std::vector<std::string>({"Viewer: Couldn't open file: " + missing}));
}

TEST_F(TiffReaderTest, ThePipelineReadsTiffFiles) {
  test::ScratchDir dir;
  const std::string path = dir.File("grey.tif");
  ASSERT_TRUE(test::WriteFileBytes(path, Stored(Storage::kTiles, 4).Bytes()));
  // LoadPictureFile takes its file name from g_picture.loadName and stores the result in
  // g_picture.
  g_picture.loadName.Set(path);
  LoadPictureFile(*SettingsSnapshot());
  EXPECT_EQ(g_picture.loadName.Get(), std::string(path.c_str()));
  EXPECT_EQ(g_picture.width, kPicW);
  EXPECT_EQ(g_picture.height, kPicH);
  // A 4-bit grey ramp uses 16 palette entries.
  EXPECT_EQ(g_picture.colorCount, 16);  // the 4-bit ramp, compacted
  const auto titles = platform_.Titles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Loading a TIFF file"), titles.end());
  EXPECT_STREQ(g_picture.info.note, "");
}

// Loads on several threads at once: each load's handlers see only its own file's errors.
TEST_F(TiffReaderTest, HandlersBelongToTheirOwnLoad) {
  const auto good = Stored(Storage::kTiles, 4).Bytes();
  auto bad = good;
  // Only the directory offset changes, as in the library error test, so every broken load shows
  // one Seek error box.
  bad[4] = 0xF0;
  constexpr int kThreads = 4, kRounds = 40;
  std::atomic<int> goodLoads{0}, badLoads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Each thread alternates broken and good files, so exactly half of the 160 loads are
        // broken.
        const bool broken = (i + t) % 2 == 0;
        const auto& bytes = broken ? bad : good;
        ByteSource src;
        src.OpenMemory(bytes.data(), bytes.size());
        int32_t w = 0, h = 0;
        uint8_t r[256], g[256], b[256];
        PictureInfo info{};
        Block pixels = LoadTIFFFromSource(src, "mem.tif", &w, &h, r, g, b, &info,
                                          *SettingsSnapshot());
        // A broken load counts when it gives no pixels; a good one counts only when its first
        // buffer pixel, the bottom row's first sample, is right.
        if (broken ? !pixels : (pixels && pixels[0] == Sample(0, kPicH - 1, 4))) (broken ? badLoads : goodLoads)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(goodLoads, kThreads * kRounds / 2);
  EXPECT_EQ(badLoads, kThreads * kRounds / 2);
  // Every broken load shows one box and every good load none, so any other total means a load
  // showed another load's messages or lost its own.
  EXPECT_EQ(platform_.Messages().size(), static_cast<size_t>(kThreads * kRounds / 2));
}

// ---- The reference pictures ----------------------------------------------------------------

// Lower bounds of the PSNR of true-colour pictures against their references, reduced to 256
// colours with the default method (Quick: fixed palette and error diffusion) and with Best
// (median cut); measured values are printed by the test.
constexpr double kQuickPsnr = 20.0;
constexpr double kBestPsnr = 30.0;

TEST_F(TiffReaderTest, ReferencePicturesDecodeAsTheirReferences) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& entry : test::ManifestFor("TIFF")) {
    // Damaged files are checked in their own test.
    if (entry.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(entry.file);
    platform_.Clear();
    Loaded p = LoadFile(test::TestDataPath(entry.file));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, entry.width);
    EXPECT_EQ(p.height, entry.height);
    EXPECT_STREQ(p.info.note, "");
    // One file carries a private tag that libtiff warns about.
    const bool privateTag = entry.file == "tiff/pil_tiff_strip_ycbcr_jpeg_2x2_sampling.tif";
    EXPECT_EQ(Boxes(), privateTag ? std::vector<std::string>({"Tiff Warning: Unknown field with tag 42112 (0xa480) encountered"})
                                  : std::vector<std::string>());
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath(entry.file + ".ref.ppm"), ref));
    test::RgbImage got = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    const std::string format = p.info.format;
    // Only the format is checked for this file: its colours cannot match the reference.
    if (entry.file == "tiff/irs_hpredict_packbits.tiff") {
      // Associated alpha: the reference divides the colours by it, we show the stored samples.
      EXPECT_EQ(format.rfind("TIFF, 8-bit, RGB fmt.", 0), 0u);
    } else if (format.find(" fmt. (") != std::string::npos && format.find("pal fmt") == std::string::npos) {
      const double quick = test::Psnr(got, ref);
      // Loads again with Best and then goes back to Quick, so later files and tests start from the
      // default method.
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherBest; });
      Loaded best = LoadFile(test::TestDataPath(entry.file));
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherQuick; });
      ASSERT_TRUE(best.pixels);
      const double bestPsnr = test::Psnr(
          test::ExpandPicture(best.pixels.data(), best.width, best.height, best.red, best.green, best.blue), ref);
      std::printf("%-48s PSNR Quick %6.2f dB, Best %6.2f dB\n", entry.file.c_str(), quick, bestPsnr);
      EXPECT_GE(quick, kQuickPsnr);
      EXPECT_GE(bestPsnr, kBestPsnr);
    } else if (entry.file == "tiff/libtiff_palette-1c-4b.tiff") {
      // 16-bit colour map values v become v * 255 / 65535, truncated; the reference rounds.
      int64_t off = 0;
      // Each channel value may be one below the reference, never above, and at least one must
      // differ, so this case keeps its own rule.
      for (size_t i = 0; i < got.rgb.size(); ++i) {
        const int d = got.rgb[i] - ref.rgb[i];
        EXPECT_TRUE(d == 0 || d == -1) << i;
        off += d != 0;
      }
      EXPECT_GT(off, 0);
    } else {
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
    }
    ++checked;
  }
  // The number of files checked must match the manifest's non-damaged entries, so a file dropped
  // from the list fails the test.
  EXPECT_EQ(checked, 42);
}

TEST_F(TiffReaderTest, DamagedReferenceFiles) {
  PIXAVUE_REQUIRE_TESTDATA();
  for (const char* name : {"damaged/ga_tiff_badhdr.tif", "damaged/ga_tiff_lzw_trunc.tif"}) {
    SCOPED_TRACE(name);
    for (bool warnings : {true, false}) {
      platform_.Clear();
      g_warnings = warnings;
      // Both files fail with exactly one box, the seek error with the full path, whatever the
      // warnings switch says.
      EXPECT_FALSE(LoadFile(test::TestDataPath(name)).pixels);
      auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], "Tiff Error: Pixavue Tiff read error: " + test::TestDataPath(name) +
                              ": Seek error accessing TIFF directory.  Advise shutdown.");
    }
  }
}

}  // namespace
}  // namespace pixavue
