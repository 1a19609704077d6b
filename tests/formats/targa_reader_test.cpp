#include "formats/targa_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// An 18-byte Targa header (Truevision TGA 2.0 layout, little-endian words).
struct Header {
  int type = 2;
  int width = 1;
  int height = 1;
  int bits = 24;
  int descriptor = 0;
  int mapType = 0;
  int mapFirst = 0;
  int mapLength = 0;
  int mapBits = 0;
  std::string id = "";
};

Bytes Tga(const Header& h, const Bytes& body = {}) {
  Bytes b = {static_cast<uint8_t>(h.id.size()),
             static_cast<uint8_t>(h.mapType),
             static_cast<uint8_t>(h.type),
             static_cast<uint8_t>(h.mapFirst),
             static_cast<uint8_t>(h.mapFirst >> 8),
             static_cast<uint8_t>(h.mapLength),
             static_cast<uint8_t>(h.mapLength >> 8),
             static_cast<uint8_t>(h.mapBits),
             0,
             0,
             0,
             0,
             static_cast<uint8_t>(h.width),
             static_cast<uint8_t>(h.width >> 8),
             static_cast<uint8_t>(h.height),
             static_cast<uint8_t>(h.height >> 8),
             static_cast<uint8_t>(h.bits),
             static_cast<uint8_t>(h.descriptor)};
  b.reserve(b.size() + h.id.size() + body.size());
  for (char c : h.id) b.push_back(static_cast<uint8_t>(c));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// 24-bit pixel bytes as stored: blue, green, red.
Bytes Bgr(std::initializer_list<Rgb> colors) {
  Bytes b;
  for (const Rgb& c : colors) b.insert(b.end(), {c.b, c.g, c.r});
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a load produced, with the picture expanded to RGB, top row first.
struct Loaded {
  Block pixels;
  int32_t width = -1, height = -1, colorCount = 0;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info{};
  test::RgbImage image;

  // Colour at screen position (x, y), y = 0 the top row.
  Rgb At(int x, int y) const {
    const uint8_t* p = &image.rgb[3 * (static_cast<size_t>(y) * width + x)];
    return {p[0], p[1], p[2]};
  }
};

class TargaReaderTest : public test::PixavueTest {
 protected:
  void Finish(Loaded& out) {
    if (out.pixels)
      out.image = test::ExpandPicture(out.pixels.data(), out.width, out.height, out.red,
                                      out.green, out.blue);
  }
  Loaded LoadBytes(const Bytes& bytes) {
    Loaded out;
    ByteSource source;
    source.OpenMemory(bytes.data(), bytes.size());
    out.pixels = LoadTargaFromSource(source, "/pics/fixture.tga", &out.width, &out.height,
                                     out.red, out.green, out.blue, &out.colorCount, &out.info,
                                     *SettingsSnapshot());
    Finish(out);
    return out;
  }
  Loaded LoadPath(const std::string& path) {
    Loaded out;
    out.pixels = LoadTarga(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue,
                           &out.colorCount, &out.info, *SettingsSnapshot());
    Finish(out);
    return out;
  }
  // The single message shown, or an empty request.
  MessageRequest OnlyMessage() {
    auto shown = platform_.Messages();
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? MessageRequest{} : shown.front().request;
  }
  bool TitleShown(const std::string& text) {
    for (auto& t : platform_.Titles())
      if (t == text) return true;
    return false;
  }
};

const Rgb kRed{200, 0, 0}, kGreen{0, 180, 0}, kBlue{0, 0, 160}, kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// ---- Origins ---------------------------------------------------------------------------------

// The same 2 x 2 picture (red, green on top; blue, white below) stored with each origin.
TEST_F(TargaReaderTest, EveryOriginGivesTheSamePicture) {
  struct Case {
    const char* name;
    int descriptor;
    Bytes pixels;  // in file order
  } cases[] = {
      {"bottom-left", 0x00, Bgr({kBlue, kWhite, kRed, kGreen})},
      {"top-left", 0x20, Bgr({kRed, kGreen, kBlue, kWhite})},
      {"bottom-right", 0x10, Bgr({kWhite, kBlue, kGreen, kRed})},
      {"top-right", 0x30, Bgr({kGreen, kRed, kWhite, kBlue})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = LoadBytes(Tga({.type = 2, .width = 2, .height = 2, .descriptor = c.descriptor},
                             c.pixels));
    ASSERT_TRUE(p.pixels);
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.At(0, 0), kRed);
    EXPECT_EQ(p.At(1, 0), kGreen);
    EXPECT_EQ(p.At(0, 1), kBlue);
    EXPECT_EQ(p.At(1, 1), kWhite);
  }
}

// ---- Pixel encodings -------------------------------------------------------------------------

// 5-bit components (0, 1, 16, 31) widen to rounded v * 255 / 31; attribute bits and alpha bytes
// are ignored; greyscale bytes become equal components.
TEST_F(TargaReaderTest, PixelEncodingsDecodeToRgb) {
  struct Case {
    const char* name;
    int type, bits, descriptor;
    Bytes pixels;  // two pixels, left to right
    Rgb left, right;
  } cases[] = {
      // 15/16 bits: x rrrrr ggggg bbbbb, little-endian.
      {"15-bit", 2, 15, 0, {0x00, 0x7C, 0x21, 0x40}, {255, 0, 0}, {132, 8, 8}},
      {"16-bit with attribute bit", 2, 16, 1, {0xE0, 0x83, 0x1F, 0x80}, {0, 255, 0}, {0, 0, 255}},
      {"24-bit", 2, 24, 0, Bgr({{1, 2, 3}, {250, 128, 7}}), {1, 2, 3}, {250, 128, 7}},
      {"32-bit with alpha", 2, 32, 8, {3, 2, 1, 0x80, 7, 128, 250, 0}, {1, 2, 3}, {250, 128, 7}},
      {"8-bit true-colour type", 2, 8, 0, {17, 240}, {17, 17, 17}, {240, 240, 240}},
      {"8-bit greyscale", 3, 8, 0, {0, 99}, {0, 0, 0}, {99, 99, 99}},
      {"16-bit greyscale with alpha", 3, 16, 8, {77, 0xFF, 201, 0x00}, {77, 77, 77},
       {201, 201, 201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = LoadBytes(
        Tga({.type = c.type, .width = 2, .height = 1, .bits = c.bits, .descriptor = c.descriptor},
            c.pixels));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.At(0, 0), c.left);
    EXPECT_EQ(p.At(1, 0), c.right);
    EXPECT_EQ(p.colorCount, 256);
  }
}

// ---- Colour maps -----------------------------------------------------------------------------

// A map of 240 entries from index 16: pixel 16 takes the first entry, 255 the last; values
// the map does not cover (below the first index) are black.
TEST_F(TargaReaderTest, ColourMapStartsAtItsFirstIndex) {
  Bytes map;
  for (int i = 0; i < 240; ++i) map = map + Bgr({{static_cast<uint8_t>(i), 50, 60}});
  map[0] = 9;  // entry 0 (index 16): blue 9
  Loaded p = LoadBytes(Tga({.type = 1, .width = 3, .height = 1, .bits = 8, .mapType = 1,
                            .mapFirst = 16, .mapLength = 240, .mapBits = 24},
                           map + Bytes{16, 255, 5}));
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.At(0, 0), (Rgb{0, 50, 9}));
  EXPECT_EQ(p.At(1, 0), (Rgb{239, 50, 60}));
  EXPECT_EQ(p.At(2, 0), kBlack);
  EXPECT_STREQ(p.info.format, "Cmap Targa, (741 bytes)");
}

// Map entries in every entry size; 16-bit pixel values index the map directly, and values past
// the map (up to 65535) read as black without reading outside the table.
TEST_F(TargaReaderTest, MapEntrySizesAndOutOfMapPixels) {
  struct Case {
    const char* name;
    int mapBits;
    Bytes entry;  // one map entry
    Rgb color;
  } cases[] = {
      {"8-bit entry", 8, {90}, {90, 90, 90}},
      {"15-bit entry", 15, {0x21, 0x40}, {132, 8, 8}},
      {"16-bit entry", 16, {0x1F, 0x80}, {0, 0, 255}},
      {"24-bit entry", 24, {3, 2, 1}, {1, 2, 3}},
      {"32-bit entry", 32, {3, 2, 1, 0}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 16-bit pixels: index 300 (the entry), 0 (not in the map), 16381 and 65535 (past it).
    Loaded p = LoadBytes(Tga({.type = 1, .width = 4, .height = 1, .bits = 16, .mapType = 1,
                              .mapFirst = 300, .mapLength = 1, .mapBits = c.mapBits},
                             c.entry + Bytes{0x2C, 0x01, 0, 0, 0xFD, 0x3F, 0xFF, 0xFF}));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.At(0, 0), c.color);
    EXPECT_EQ(p.At(1, 0), kBlack);
    EXPECT_EQ(p.At(2, 0), kBlack);
    EXPECT_EQ(p.At(3, 0), kBlack);
  }
}

// A true-colour file may carry a colour map; it is read past and not used.
TEST_F(TargaReaderTest, TrueColourFileSkipsItsColourMap) {
  Loaded p = LoadBytes(Tga({.type = 2, .width = 1, .height = 1, .bits = 24, .mapType = 1,
                            .mapLength = 2, .mapBits = 16, .id = "an id"},
                           Bytes{1, 2, 3, 4} + Bgr({kGreen})));
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.At(0, 0), kGreen);
  EXPECT_STREQ(p.info.note, "");
}

// ---- Run-length packets ----------------------------------------------------------------------

// A 3 x 3 picture, top row first, from a run of 4 (0x83), a literal of 3 (0x02) and a run of 2:
// the packets cross both row ends. Also as mapped and greyscale run-length types.
TEST_F(TargaReaderTest, RunLengthPacketsRunAcrossRowEnds) {
  const Bytes truecolor = Bytes{0x83} + Bgr({kRed}) + Bytes{0x02} +
                          Bgr({kGreen, kBlue, kWhite}) + Bytes{0x81} + Bgr({kBlack});
  const Rgb expected[3][3] = {{kRed, kRed, kRed}, {kRed, kGreen, kBlue}, {kWhite, kBlack, kBlack}};
  Loaded p = LoadBytes(Tga({.type = 10, .width = 3, .height = 3, .descriptor = 0x20}, truecolor));
  ASSERT_TRUE(p.pixels);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.At(x, y), expected[y][x]) << x << "," << y;
  EXPECT_STREQ(p.info.format, "Targa, RLE, (36 bytes)");
  EXPECT_STREQ(p.info.note, "");

  const Bytes map = Bgr({kRed, kGreen, kBlue, kWhite, kBlack});
  Loaded m = LoadBytes(Tga({.type = 9, .width = 3, .height = 3, .bits = 8, .descriptor = 0x20,
                            .mapType = 1, .mapLength = 5, .mapBits = 24},
                           map + Bytes{0x83, 0, 0x02, 1, 2, 3, 0x81, 4}));
  ASSERT_TRUE(m.pixels);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(m.At(x, y), expected[y][x]) << x << "," << y;

  Loaded g = LoadBytes(Tga({.type = 11, .width = 2, .height = 2, .bits = 8, .descriptor = 0x20},
                           Bytes{0x82, 40, 0x00, 80}));
  ASSERT_TRUE(g.pixels);
  EXPECT_EQ(g.At(0, 0), (Rgb{40, 40, 40}));
  EXPECT_EQ(g.At(0, 1), (Rgb{40, 40, 40}));
  EXPECT_EQ(g.At(1, 1), (Rgb{80, 80, 80}));
  EXPECT_STREQ(g.info.format, "Gscale Tga, RLE, (22 bytes)");
}

// A last packet longer than what is left of the picture ends with the picture.
TEST_F(TargaReaderTest, RunLengthPacketPastThePictureEndIsCutOff) {
  Loaded run = LoadBytes(Tga({.type = 10, .width = 2, .height = 2}, Bytes{0xFF} + Bgr({kBlue})));
  ASSERT_TRUE(run.pixels);
  EXPECT_EQ(run.At(1, 1), kBlue);
  EXPECT_STREQ(run.info.note, "");

  // A 128-pixel literal packet with only 4 pixels in a 2 x 2 picture.
  Loaded raw = LoadBytes(Tga({.type = 10, .width = 2, .height = 2},
                             Bytes{0x7F} + Bgr({kRed, kRed, kRed, kGreen})));
  ASSERT_TRUE(raw.pixels);
  EXPECT_EQ(raw.At(1, 0), kGreen);
  EXPECT_EQ(raw.At(0, 1), kRed);
  EXPECT_STREQ(raw.info.note, "");
}

// ---- Interleave ------------------------------------------------------------------------------

// File row k of a one-pixel-wide greyscale picture holds grey 10 k + 10; the rows land in
// interleave order (0, step, 2 step, ..., then 1, 1 + step, ...), counted from the bottom.
TEST_F(TargaReaderTest, InterleavedRowsLandInPassOrder) {
  struct Case {
    const char* name;
    int descriptor, height;
    std::vector<int> fileRowOrder;  // picture rows, bottom first, in file order
  } cases[] = {
      {"two-way", 0x40, 5, {0, 2, 4, 1, 3}},
      {"four-way", 0x80, 6, {0, 4, 1, 5, 2, 3}},
      {"four-way, three rows", 0x80, 3, {0, 1, 2}},
      {"two-way, top origin", 0x60, 5, {4, 2, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes rows;
    for (int k = 0; k < c.height; ++k) rows.push_back(static_cast<uint8_t>(10 * k + 10));
    Loaded p = LoadBytes(
        Tga({.type = 3, .width = 1, .height = c.height, .bits = 8, .descriptor = c.descriptor},
            rows));
    ASSERT_TRUE(p.pixels);
    for (int k = 0; k < c.height; ++k) {
      int screenRow = c.height - 1 - c.fileRowOrder[k];
      EXPECT_EQ(p.At(0, screenRow).r, 10 * k + 10) << "file row " << k;
    }
  }
}

// ---- Texts, progress and the colour-reduction step -------------------------------------------

TEST_F(TargaReaderTest, WritesTextsProgressAndQuantizingTitle) {
  test::ScratchDir dir;
  const std::string path = dir.File("grey.tga");
  Bytes pixels(40 * 20, 128);
  ASSERT_TRUE(test::WriteFileBytes(path, Tga({.type = 3, .width = 40, .height = 20, .bits = 8,
                                              .id = "identification"},
                                             pixels)));
  Loaded p = LoadPath(path);
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.At(39, 19), (Rgb{128, 128, 128}));
  EXPECT_STREQ(p.info.fileName, path.c_str());
  EXPECT_STREQ(p.info.format, "Gscale Targa, (832 bytes)");
  EXPECT_STREQ(p.info.resolution, "40 x 20");
  EXPECT_STREQ(p.info.note, "");
  EXPECT_EQ(p.colorCount, 256);
  EXPECT_TRUE(TitleShown("Targa 0% read."));
  EXPECT_TRUE(TitleShown("Targa 50% read."));
  EXPECT_TRUE(TitleShown("Targa 95% read."));
  EXPECT_TRUE(TitleShown("Targa Quantizing colors, takes awhile"));
  EXPECT_TRUE(platform_.Messages().empty());

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  ASSERT_TRUE(LoadPath(path).pixels);
  EXPECT_FALSE(TitleShown("Targa 0% read."));
  EXPECT_TRUE(TitleShown("Targa Quantizing colors, takes awhile"));
}

TEST_F(TargaReaderTest, FormatTextNamesTheImageType) {
  struct Case {
    int type, bits;
    const char* format;
  } cases[] = {
      {1, 8, "Cmap Targa, (22 bytes)"},       {2, 24, "Targa , (21 bytes)"},
      {3, 8, "Gscale Targa, (19 bytes)"},     {9, 8, "Cmap Tga, RLE, (23 bytes)"},
      {10, 24, "Targa, RLE, (22 bytes)"},     {11, 8, "Gscale Tga, RLE, (20 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    bool mapped = c.type == 1 || c.type == 9;
    Header h{.type = c.type, .bits = c.bits};
    if (mapped) h.mapType = 1, h.mapLength = 1, h.mapBits = 24;
    Bytes body = mapped ? Bgr({kRed}) : Bytes{};
    Bytes pixel = c.bits == 8 ? Bytes{0} : Bgr({kRed});
    if (c.type >= 9) pixel.insert(pixel.begin(), 0x00);
    Loaded p = LoadBytes(Tga(h, body + pixel));
    ASSERT_TRUE(p.pixels);
    EXPECT_STREQ(p.info.format, c.format);
    EXPECT_EQ(p.At(0, 0), c.type == 3 || c.type == 11 ? kBlack : kRed);
  }
}

// ---- Errors ----------------------------------------------------------------------------------

TEST_F(TargaReaderTest, HeaderErrorsShowTheirTextAndReturnNothing) {
  SetPixelLimit(1 << 20);
  struct Case {
    Header header;
    const char* text;
  } cases[] = {
      {{.type = 0}, "unknown Targa image type 0"},
      {{.type = 32}, "unknown Targa image type 32"},
      {{.type = 1, .bits = 8, .mapType = 0}, "Mapped image (type 1) with color map type != 1"},
      {{.type = 9, .bits = 8, .mapType = 2, .mapLength = 1, .mapBits = 24},
       "Mapped image (type 9) with color map type != 1"},
      {{.type = 1, .bits = 8, .mapType = 1, .mapLength = 1, .mapBits = 12},
       "Unknown colormap pixel size - 12"},
      {{.type = 2, .bits = 12}, "Unknown pixel size - 12"},
      {{.type = 11, .bits = 0}, "Unknown pixel size - 0"},
      {{.type = 1, .bits = 8, .mapType = 1, .mapFirst = 16000, .mapLength = 383, .mapBits = 24},
       "Too many colors - 16384 in image"},
      {{.type = 2, .bits = 24, .mapType = 1, .mapFirst = 65535, .mapLength = 65535,
        .mapBits = 24},
       "Too many colors - 131071 in image"},
      {{.type = 2, .width = 0, .height = 5}, "Invalid picture size: 0 x 5"},
      {{.type = 10, .width = 4096, .height = 4096},
       "Picture too large: 4096 x 4096 pixels (the limit is 32768 a side and 1048576 pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform_.Clear();
    Loaded p = LoadBytes(Tga(c.header, Bytes(64, 0)));
    EXPECT_FALSE(p.pixels);
    EXPECT_EQ(p.width, -1);  // outputs untouched
    MessageRequest m = OnlyMessage();
    EXPECT_EQ(m.title, "Targa Error");
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.icon, MsgIcon::Error);
    EXPECT_FALSE(platform_.CloseRequested());
  }

  // With warnings off the same failures are silent.
  g_warnings = false;
  platform_.Clear();
  for (const Case& c : cases) EXPECT_FALSE(LoadBytes(Tga(c.header, Bytes(64, 0))).pixels);
  EXPECT_TRUE(platform_.Messages().empty());
}

// The two conditions the program treats as fatal show "Fatal Error" and ask the main window to
// close (exit code 1); the reader returns no picture and the process goes on.
TEST_F(TargaReaderTest, FatalConditionsGoThroughTheFatalAlert) {
  struct Case {
    Header header;
    const char* text;
  } cases[] = {
      {{.type = 1, .width = 2, .height = 2, .bits = 12, .mapType = 1, .mapLength = 1,
        .mapBits = 24},
       "Targa error, unknown pixel size (#2)"},
      {{.type = 9, .width = 2, .height = 2, .bits = 7, .mapType = 1, .mapLength = 1,
        .mapBits = 8},
       "Targa error, unknown pixel size (#2)"},
      {{.type = 2, .width = 2, .height = 2, .bits = 24, .mapType = 1, .mapLength = 3,
        .mapBits = 20},
       "Targa error, unknown colormap pixel size (#2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HeadlessPlatform fresh;
    fresh.SetEcho(false);
    SetPlatform(&fresh);
    Loaded p = LoadBytes(Tga(c.header, Bytes(64, 0)));
    EXPECT_FALSE(p.pixels);
    auto shown = fresh.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.title, "Fatal Error");
    EXPECT_EQ(shown[0].request.text, c.text);
    EXPECT_TRUE(fresh.CloseRequested());
    EXPECT_EQ(fresh.CloseExitCode(), 1);

    g_warnings = false;
    HeadlessPlatform quiet;
    SetPlatform(&quiet);
    EXPECT_FALSE(LoadBytes(Tga(c.header, Bytes(64, 0))).pixels);
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_FALSE(quiet.CloseRequested());
    g_warnings = true;
    SetPlatform(&platform_);
  }
  // A true-colour file whose (unused) map has no entries never meets the bad entry size.
  Loaded p = LoadBytes(Tga({.type = 2, .bits = 24, .mapType = 1, .mapLength = 0, .mapBits = 20},
                           Bgr({kRed})));
  EXPECT_TRUE(p.pixels);
}

TEST_F(TargaReaderTest, UnopenableFileGivesTheViewerAlert) {
  Loaded p = LoadPath("/nonexistent/dir/x.tga");
  EXPECT_FALSE(p.pixels);
  MessageRequest m = OnlyMessage();
  EXPECT_EQ(m.title, "Viewer");
  EXPECT_EQ(m.text, ": LoadTarga() - unable to open file '/nonexistent/dir/x.tga'\n");
}

// ---- Truncation and cancel -------------------------------------------------------------------

// Data that ends early gives a full-size picture, zero pixels for what is missing, and the note.
TEST_F(TargaReaderTest, TruncatedDataGivesFullPictureAndNote) {
  struct Case {
    const char* name;
    Bytes file;
    Rgb top, bottom;  // left pixel of the top and bottom rows
  } cases[] = {
      {"raw pixels", Tga({.type = 2, .width = 2, .height = 2}, Bgr({kRed, kRed, kGreen})), kBlack,
       kRed},
      {"inside a packet", Tga({.type = 10, .width = 2, .height = 2}, Bytes{0x03} + Bgr({kBlue})),
       kBlack, kBlue},
      {"before the first packet", Tga({.type = 10, .width = 2, .height = 2}), kBlack, kBlack},
      // A mapped file cut inside its map: the missing entries and all pixels read as 0.
      {"inside the colour map",
       Tga({.type = 1, .width = 2, .height = 2, .bits = 8, .mapType = 1, .mapLength = 200,
            .mapBits = 24},
           Bgr({kWhite})),
       kWhite, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = LoadBytes(c.file);
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.At(0, 1), c.bottom);
    EXPECT_EQ(p.At(1, 0), c.top);
    EXPECT_STREQ(p.info.note, "File appears to be truncated");
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

// A header cut before its pixel size reads that size as 0: refused, and the note still names
// the truncation.
TEST_F(TargaReaderTest, TruncatedHeaderIsRefusedWithTheNote) {
  Loaded p = LoadBytes(Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
  EXPECT_FALSE(p.pixels);
  EXPECT_EQ(OnlyMessage().text, "Unknown pixel size - 0");
  EXPECT_STREQ(p.info.note, "File appears to be truncated");
}

TEST_F(TargaReaderTest, CancelledLoadReturnsNothing) {
  g_loadCancel = true;
  Loaded p = LoadBytes(Tga({.type = 2, .width = 2, .height = 2}, Bgr({kRed, kRed, kRed, kRed})));
  EXPECT_FALSE(p.pixels);
  EXPECT_TRUE(platform_.Messages().empty());
}

// ---- Claimed size against file size --------------------------------------------------------

// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated; files that really hold such a picture, even cut short, are not.
TEST_F(TargaReaderTest, ClaimedPixelDataMustFitTheFile) {
  struct Case {
    const char* name;
    Header header;
    size_t bodyBytes;  // after the header and ID
    size_t dataBytes;  // after the colour map as well
  } refused[] = {
      {"true colour", {.type = 2, .width = 16384, .height = 8191, .bits = 24}, 200, 200},
      {"greyscale", {.type = 3, .width = 16384, .height = 8191, .bits = 8}, 200, 200},
      {"mapped", {.type = 1, .width = 16384, .height = 8191, .bits = 8, .mapType = 1,
                  .mapLength = 2, .mapBits = 24}, 200, 194},
      {"run-length", {.type = 10, .width = 16384, .height = 8191, .bits = 32}, 200, 200},
      {"run-length, ID field", {.type = 11, .width = 16384, .height = 8191, .bits = 8,
                                .id = "a picture"}, 100, 100},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    platform_.Clear();
    Loaded p = LoadBytes(Tga(c.header, Bytes(c.bodyBytes, 0x80)));
    EXPECT_FALSE(p.pixels);
    EXPECT_EQ(OnlyMessage().text, "File too short for a 16384 x 8191 picture (" +
                                      std::to_string(c.dataBytes) + " bytes of data)");
  }

  // The best a run-length file can do: 1024 x 1100 grey pixels in packets of 128 equal pixels,
  // two bytes each. One byte less cannot hold the picture.
  const Header grey{.type = 11, .width = 1024, .height = 1100, .bits = 8};
  Bytes packets;
  for (int i = 0; i < 1024 * 1100 / 128; ++i) packets.insert(packets.end(), {0xFF, 0x40});
  platform_.Clear();
  Loaded best = LoadBytes(Tga(grey, packets));
  ASSERT_TRUE(best.pixels);
  EXPECT_EQ(best.At(1023, 0), (Rgb{0x40, 0x40, 0x40}));
  EXPECT_STREQ(best.info.note, "");
  packets.pop_back();
  EXPECT_FALSE(LoadBytes(Tga(grey, packets)).pixels);
  EXPECT_EQ(OnlyMessage().text, "File too short for a 1024 x 1100 picture (17599 bytes of data)");

  // Uncompressed rows cut down to an eighth still load, with the note; less does not.
  const Header raw{.type = 3, .width = 1024, .height = 1100, .bits = 8};
  platform_.Clear();
  Loaded cut = LoadBytes(Tga(raw, Bytes(1024 * 1100 / 8, 0x40)));
  ASSERT_TRUE(cut.pixels);
  EXPECT_STREQ(cut.info.note, "File appears to be truncated");
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_FALSE(LoadBytes(Tga(raw, Bytes(1024 * 1100 / 8 - 1, 0x40))).pixels);
}

// ---- Recognition without a signature ---------------------------------------------------------

TEST_F(TargaReaderTest, HeadersThatValidateAsTarga) {
  struct Case {
    const char* name;
    Header header;
    size_t body;  // bytes after the header and ID
    bool valid;
    size_t cut = 0;  // bytes taken off the end of the file
  } cases[] = {
      {"true colour with an ID", {.type = 2, .width = 2, .height = 2, .id = "Truevision(R)"}, 12, true},
      {"mapped RLE with ID and map", {.type = 9, .bits = 8, .mapType = 1, .mapLength = 256,
                                      .mapBits = 16, .id = "x"}, 512, true},
      {"greyscale, map size left set", {.type = 3, .bits = 8, .mapBits = 24, .id = "g"}, 1, true},
      {"16-bit RLE", {.type = 10, .bits = 16, .id = "abc"}, 0, true},
      {"map type 2", {.type = 2, .mapType = 2, .id = "x"}, 3, false},
      {"image type 0", {.type = 0, .id = "x"}, 3, false},
      {"image type 4", {.type = 4, .id = "x"}, 3, false},
      {"pixel size 12", {.type = 2, .bits = 12, .id = "x"}, 3, false},
      {"mapped without a map", {.type = 1, .bits = 8, .id = "x"}, 3, false},
      {"map entry size 20", {.type = 1, .bits = 8, .mapType = 1, .mapLength = 2, .mapBits = 20,
                             .id = "x"}, 8, false},
      {"empty map", {.type = 1, .bits = 8, .mapType = 1, .mapBits = 24, .id = "x"}, 8, false},
      {"map past 16382 entries", {.type = 1, .bits = 8, .mapType = 1, .mapFirst = 16000,
                                  .mapLength = 383, .mapBits = 8, .id = "x"}, 400, false},
      {"stray map size without a map", {.type = 2, .mapBits = 7, .id = "x"}, 3, false},
      {"zero width", {.type = 2, .width = 0, .id = "x"}, 3, false},
      {"zero height", {.type = 2, .height = 0, .id = "x"}, 3, false},
      {"file ends inside the ID", {.type = 2, .id = "a longer identification"}, 0, false, 1},
      {"file ends inside the map", {.type = 1, .bits = 8, .mapType = 1, .mapLength = 256,
                                    .mapBits = 24, .id = "x"}, 767, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Tga(c.header, Bytes(c.body, 0));
    file.resize(file.size() - c.cut);
    EXPECT_EQ(LooksLikeTarga(file.data(), file.size()), c.valid);
  }
  // Fewer bytes than a header never validate.
  Bytes header = Tga({.type = 2});
  EXPECT_TRUE(LooksLikeTarga(header.data(), 18));
  EXPECT_FALSE(LooksLikeTarga(header.data(), 17));
}

TEST_F(TargaReaderTest, EveryReferenceTargaValidates) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& e : test::ManifestFor("TGA")) {
    if (e.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(e.file);
    EXPECT_TRUE(FileLooksLikeTarga(test::TestDataPath(e.file).c_str()));
    ++checked;
  }
  EXPECT_GE(checked, 30);
  EXPECT_FALSE(FileLooksLikeTarga("/nonexistent/x.tga"));
}

// ---- Reference pictures ----------------------------------------------------------------------

int CountColors(const test::RgbImage& image) {
  std::set<uint32_t> colors;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    colors.insert(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
  return static_cast<int>(colors.size());
}

// The decoded RGB of a file before colour reduction, top row first.
bool DecodeRgb(const std::string& path, test::RgbImage& out) {
  ByteSource source;
  if (!source.OpenFile(path.c_str())) return false;
  int32_t width = 0, height = 0;
  Block rgb = ReadTargaRgb(source, path.c_str(), &width, &height, nullptr, *SettingsSnapshot());
  if (!rgb) return false;
  out.width = width;
  out.height = height;
  out.rgb.resize(rgb.size());
  const size_t row = 3 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y)
    std::memcpy(&out.rgb[y * row], rgb.data() + (height - 1 - y) * row, row);
  return true;
}

// Every readable Targa file of the reference set. The decoded RGB must equal the reference;
// after colour reduction, pictures of at most 256 colours (all the colour-mapped and greyscale
// ones) must still match exactly, and true-colour photographs are held to a PSNR floor.
TEST_F(TargaReaderTest, ReferencePicturesDecode) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& entry : test::ManifestFor("TGA")) {
    if (entry.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(entry.file);
    platform_.Clear();
    const std::string path = test::TestDataPath(entry.file);
    Loaded p = LoadPath(path);
    ASSERT_TRUE(p.pixels);
    EXPECT_TRUE(platform_.Messages().empty());
    EXPECT_STREQ(p.info.note, "");
    if (entry.reference.rfind("none", 0) == 0) continue;  // no reference decoding
    test::RgbImage ref, decoded;
    ASSERT_TRUE(test::ReadPpm(path + ".ref.ppm", ref));
    ASSERT_TRUE(DecodeRgb(path, decoded));
    ASSERT_EQ(p.width, ref.width);
    ASSERT_EQ(p.height, ref.height);
    ++checked;
    std::string where;
    const int64_t decodedDiffer = test::CountDifferentPixels(decoded, ref, &where);
    if (entry.file == "tga/irs_b5-attrib.tga") {
      // Its reference comes from ImageMagick, which widens 5-bit components as v * 255 / 31
      // truncated; ours rounds (as netpbm does), so some samples are one higher.
      EXPECT_GE(test::Psnr(decoded, ref), 45.0);
    } else {
      EXPECT_EQ(decodedDiffer, 0) << where;
    }

    const int colors = CountColors(decoded);
    if (entry.file == "tga/irs_b5-attrib.tga") {
      EXPECT_GE(test::Psnr(p.image, ref), 45.0);
    } else if (colors <= 256) {
      EXPECT_EQ(test::CountDifferentPixels(p.image, ref, &where), 0) << where;
    } else {
      // Floors a little under what each reduction method reaches on these photographs (Quick
      // dithers to a fixed palette, so its per-pixel PSNR is lowest).
      struct Method {
        int32_t id;
        const char* name;
        double floor;
      } methods[] = {{kDitherQuick, "Quick", 20.0}, {kDitherBest, "Best", 31.0},
                     {kDitherSlow, "Slow", 29.0}};
      std::printf("  %-36s %5d colours, PSNR after reduction:", entry.file.c_str(), colors);
      for (const Method& m : methods) {
        ChangeSettings([&](Settings& s) { s.ditherMethod = m.id; });
        Loaded q = LoadPath(path);
        ASSERT_TRUE(q.pixels);
        const double psnr = test::Psnr(q.image, ref);
        std::printf(" %s %.2f dB", m.name, psnr);
        EXPECT_GE(psnr, m.floor) << m.name;
      }
      std::printf("\n");
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherQuick; });
    }
  }
  EXPECT_GE(checked, 30);
}

// Damaged files of the reference set: the header with a 12-bit pixel size is refused with its
// message; files cut inside their pixels still give full pictures with the note.
TEST_F(TargaReaderTest, DamagedReferenceFiles) {
  PIXAVUE_REQUIRE_TESTDATA();
  Loaded depth = LoadPath(test::TestDataPath("damaged/ga_tga_badhdr_depth.tga"));
  EXPECT_FALSE(depth.pixels);
  EXPECT_EQ(OnlyMessage().text, "Unknown pixel size - 12");

  for (const char* file : {"damaged/ga_tga_trunc.tga", "damaged/ga_tga_rle_trunc.tga"}) {
    SCOPED_TRACE(file);
    platform_.Clear();
    Loaded p = LoadPath(test::TestDataPath(file));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, 96);
    EXPECT_EQ(p.height, 60);
    EXPECT_STREQ(p.info.note, "File appears to be truncated");
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

}  // namespace
}  // namespace pixavue
