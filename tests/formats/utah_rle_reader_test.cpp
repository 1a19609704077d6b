#include "formats/utah_rle_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A Utah RLE file laid out as rle(5) defines it.
struct RleSpec {
  int width = 1, height = 1;
  uint8_t flags = 0x02;  // no background
  uint8_t channels = 1;
  uint8_t bits = 8;
  uint8_t mapChannels = 0;
  uint8_t mapLog2 = 0;
  Bytes background;              // one byte per channel when the flags ask for one
  std::vector<uint16_t> map;     // mapChannels x 2^mapLog2 entries
  std::string comment;           // written when flag bit 3 is set
  Bytes ops;
};

Bytes RleFile(const RleSpec& s) {
  Bytes out = {0x52, 0xCC};
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(s.width));
  Put16(out, static_cast<unsigned>(s.height));
  out.insert(out.end(), {s.flags, s.channels, s.bits, s.mapChannels, s.mapLog2});
  if (s.flags & 0x02) {
    out.push_back(0);  // a single filler byte keeps the rest 16-bit aligned
  } else {
    Bytes bg = s.background;
    bg.resize(s.channels, 0);
    out.insert(out.end(), bg.begin(), bg.end());
    if (s.channels % 2 == 0) out.push_back(0);
  }
  for (uint16_t v : s.map) Put16(out, v);
  if (s.flags & 0x08) {
    Put16(out, static_cast<unsigned>(s.comment.size()));
    out.insert(out.end(), s.comment.begin(), s.comment.end());
    if (s.comment.size() & 1) out.push_back(0);
  }
  out.insert(out.end(), s.ops.begin(), s.ops.end());
  return out;
}

// Operations. A long operand (forced, or above 255) is a filler byte and a 16-bit word.
Bytes Op(uint8_t opcode, unsigned operand, bool forceLong = false) {
  if (operand > 255 || forceLong) {
    Bytes b = {static_cast<uint8_t>(opcode | 0x40), 0};
    Put16(b, operand);
    return b;
  }
  return {opcode, static_cast<uint8_t>(operand)};
}
Bytes SkipLines(unsigned n, bool lng = false) { return Op(1, n, lng); }
Bytes Channel(unsigned c) { return Op(2, c); }
Bytes SkipPixels(unsigned n, bool lng = false) { return Op(3, n, lng); }
Bytes Literal(const Bytes& values, bool lng = false) {
  Bytes b = Op(5, static_cast<unsigned>(values.size() - 1), lng);
  b.insert(b.end(), values.begin(), values.end());
  if (values.size() & 1) b.push_back(0xEE);  // filler
  return b;
}
Bytes RunOf(uint8_t value, unsigned count, bool lng = false) {
  Bytes b = Op(6, count - 1, lng);
  b.push_back(value);
  b.push_back(0xEE);  // filler
  return b;
}
Bytes End() { return {7, 0}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Decoded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info{};

  // Index at (x, y) with y counted from the bottom scan line, as the file counts rows.
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::vector<int> Row(int y) const {
    std::vector<int> v;
    for (int x = 0; x < width; ++x) v.push_back(At(x, y));
    return v;
  }
  // Colour of (x, y), y from the bottom.
  Bytes Color(int x, int y) const {
    int i = At(x, y);
    return {red[i], green[i], blue[i]};
  }
  test::RgbImage Rgb() const {
    return test::ExpandPicture(pixels.data(), width, height, red, green, blue);
  }
};

class UtahRleReaderTest : public test::PixavueTest {
 protected:
  Decoded Load(const Bytes& bytes, const char* name = "/a/b/pic.rle") {
    Decoded d;
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    d.pixels = LoadUtahRLEFrom(src, name, &d.width, &d.height, d.red, d.green, d.blue, &d.info,
                               *SettingsSnapshot());
    return d;
  }
};

TEST_F(UtahRleReaderTest, HeaderLayoutsFromTheFormatAllReadTheSamePixels) {
  // pnmtorle writes the no-background flag with a single filler byte and a comment; a background
  // takes one byte per channel plus a filler when the count is even. A parse that is off by even
  // one byte reads the pixels (or the comment length) from the wrong place.
  Bytes ops = Cat({Channel(0), Literal({10, 20, 30}), Channel(1), Literal({40, 50, 60}),
                   Channel(2), Literal({70, 80, 90}), Channel(3), Literal({1, 2, 3}), End()});
  struct Case {
    const char* what;
    uint8_t flags, channels;
    std::string comment;
  } cases[] = {
      {"3 channels, no background, comment (pnmtorle)", 0x0A, 3, "HISTORY=pnmtorle x.ppm"},
      {"3 channels, no background, odd comment", 0x0A, 3, "odd"},
      {"3 channels, background", 0x00, 3, ""},
      {"4 channels, background and filler", 0x08, 4, "c"},
      {"4 channels, no background", 0x02, 4, ""},
      {"5 channels, background", 0x00, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RleSpec s;
    s.width = 3;
    s.flags = c.flags;
    s.channels = c.channels;
    s.background = {0x55, 0x66, 0x77, 0x88, 0x99};
    s.comment = c.comment;
    s.ops = ops;
    Decoded d = Load(RleFile(s));
    ASSERT_TRUE(d.pixels) << (platform_.Messages().empty() ? "" : platform_.Messages()[0].request.text);
    EXPECT_EQ(d.Color(0, 0), (Bytes{10, 40, 70}));
    EXPECT_EQ(d.Color(1, 0), (Bytes{20, 50, 80}));
    EXPECT_EQ(d.Color(2, 0), (Bytes{30, 60, 90}));
    platform_.Clear();
  }
}

TEST_F(UtahRleReaderTest, ShortAndLongOperandsOfEveryOperation) {
  // Grey 6 x 3. Bottom row: a run, then literals; row 1 reached by a long skip of 1; row 2 by a
  // short skip, with long skip-pixels, long literal and long run. Fillers are 0xEE, so a reader
  // that skips one too few or too many bytes writes 0xEE somewhere or loses its place.
  RleSpec s;
  s.width = 6;
  s.height = 3;
  s.ops = Cat({RunOf(9, 2), Literal({1, 2, 3}), SkipLines(1, true), SkipPixels(1), Literal({4, 5}),
               RunOf(6, 3, true), SkipLines(1), SkipPixels(2, true), Literal({7, 8, 9}, true),
               RunOf(3, 1), End(), Literal({0xEE, 0xEE})});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0), (std::vector<int>{9, 9, 1, 2, 3, 0}));
  EXPECT_EQ(d.Row(1), (std::vector<int>{0, 4, 5, 6, 6, 6}));
  EXPECT_EQ(d.Row(2), (std::vector<int>{0, 0, 7, 8, 9, 3}));
  EXPECT_STREQ(d.info.format, "Grayscale RLE.  (66 bytes)");
  EXPECT_STREQ(d.info.resolution, "6 x 3");
  EXPECT_STREQ(d.info.fileName, "pic.rle");
  EXPECT_STREQ(d.info.note, "");
  EXPECT_EQ(d.red[77], 77);
  EXPECT_EQ(d.blue[200], 200);
}

TEST_F(UtahRleReaderTest, RunDataOfOperandNineIsTenPixelsInFourBytes) {
  RleSpec s;
  s.width = 12;
  s.ops = Cat({Op(6, 9), {5, 0xEE}, Literal({1, 2}), End()});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0), (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 2}));
}

TEST_F(UtahRleReaderTest, UnknownOperationsAreSkippedWithoutOperand) {
  RleSpec s;
  s.width = 2;
  s.ops = Cat({{0x00, 0x04, 0x3F}, Literal({8, 9}), End()});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0), (std::vector<int>{8, 9}));
}

TEST_F(UtahRleReaderTest, BackgroundFillNeedsClearFirstAndABackground) {
  Bytes ops = Cat({SkipPixels(1), Literal({200}), End()});
  struct Case {
    uint8_t flags;
    int expected;  // value of the pixels that no operation writes
  } cases[] = {{0x01, 42}, {0x00, 0}, {0x03, 0}, {0x02, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RleSpec s;
    s.width = 3;
    s.height = 2;
    s.flags = c.flags;
    s.background = {42};
    s.ops = ops;
    Decoded d = Load(RleFile(s));
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.Row(0), (std::vector<int>{c.expected, 200, c.expected}));
    EXPECT_EQ(d.Row(1), (std::vector<int>(3, c.expected)));
  }

  // Colour: all three channels of the background.
  RleSpec s;
  s.width = 2;
  s.flags = 0x01;
  s.channels = 3;
  s.background = {10, 20, 30};
  s.ops = Cat({Channel(1), SkipPixels(1), Literal({99}), End()});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Color(0, 0), (Bytes{10, 20, 30}));
  EXPECT_EQ(d.Color(1, 0), (Bytes{10, 99, 30}));
}

TEST_F(UtahRleReaderTest, ColourMapsApplyHighBytesMaskedByTheMapLength) {
  // One map channel on a grey picture: a 4-entry map, so values index it modulo 4.
  RleSpec g;
  g.width = 4;
  g.mapChannels = 1;
  g.mapLog2 = 2;
  g.map = {0x1000, 0x2011, 0x3022, 0x4033};
  g.ops = Cat({Literal({0, 1, 6, 255}), End()});
  Decoded d = Load(RleFile(g));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0), (std::vector<int>{0x10, 0x20, 0x30, 0x40}));

  // Three map channels on a colour picture, channel by channel; the background goes through
  // the map as well.
  RleSpec c;
  c.width = 2;
  c.channels = 3;
  c.flags = 0x01;
  c.background = {1, 1, 1};
  c.mapChannels = 3;
  c.mapLog2 = 1;
  c.map = {0x0A00, 0x0B00, 0x1400, 0x1500, 0x1E00, 0x1F00};
  c.ops = Cat({Channel(0), Literal({0}), Channel(1), Literal({0}), Channel(2), Literal({0}), End()});
  d = Load(RleFile(c));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Color(0, 0), (Bytes{0x0A, 0x14, 0x1E}));
  EXPECT_EQ(d.Color(1, 0), (Bytes{0x0B, 0x15, 0x1F}));

  // One map channel on a colour picture maps all three channels.
  c.mapChannels = 1;
  c.map = {0x0A00, 0x6400};
  d = Load(RleFile(c));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Color(0, 0), (Bytes{10, 10, 10}));
  EXPECT_EQ(d.Color(1, 0), (Bytes{100, 100, 100}));
}

// Pseudo-colour: one channel of indices and a three-channel map, which becomes the palette
// (indices masked by the map length); no colour reduction is needed.
TEST_F(UtahRleReaderTest, PseudoColourIndicesGoThroughTheThreeMaps) {
  RleSpec s;
  s.width = 5;
  s.height = 2;
  s.flags = 0x01;  // clear to the background, index 2
  s.background = {2};
  s.mapChannels = 3;
  s.mapLog2 = 2;
  s.map = {0x1000, 0x1100, 0x1200, 0x1300,   // red
           0x2000, 0x2100, 0x2200, 0x2300,   // green
           0x3000, 0x3100, 0x3200, 0x3300};  // blue
  s.ops = Cat({Literal({0, 1, 2, 3, 5}), End()});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels) << (platform_.Messages().empty() ? "" : platform_.Messages()[0].request.text);
  EXPECT_EQ(d.Color(0, 0), (Bytes{0x10, 0x20, 0x30}));
  EXPECT_EQ(d.Color(1, 0), (Bytes{0x11, 0x21, 0x31}));
  EXPECT_EQ(d.Color(3, 0), (Bytes{0x13, 0x23, 0x33}));
  EXPECT_EQ(d.Color(4, 0), (Bytes{0x11, 0x21, 0x31}));  // 5 masked to 1
  EXPECT_EQ(d.Color(2, 1), (Bytes{0x12, 0x22, 0x32}));  // background
  EXPECT_STREQ(d.info.format, "Color RLE.  (50 bytes)");
  EXPECT_TRUE(platform_.Messages().empty());
  auto titles = platform_.Titles();
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "RLE Quantizing colors, takes awhile"),
            titles.end());
}

TEST_F(UtahRleReaderTest, AlphaAndExtraChannelsAreDropped) {
  RleSpec s;
  s.width = 2;
  s.flags = 0x06;  // alpha present, no background
  s.channels = 4;
  s.ops = Cat({Channel(255), RunOf(0xFF, 2), Channel(0), Literal({1, 2}), Channel(1),
               Literal({3, 4}), Channel(2), Literal({5, 6}), Channel(3), RunOf(0x77, 2), End()});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Color(0, 0), (Bytes{1, 3, 5}));
  EXPECT_EQ(d.Color(1, 0), (Bytes{2, 4, 6}));
  EXPECT_STREQ(d.info.format, "Color RLE.  (48 bytes)");
  auto titles = platform_.Titles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "RLE Quantizing colors, takes awhile"),
            titles.end());
}

TEST_F(UtahRleReaderTest, OperationsOutsideThePictureWriteNothing) {
  // 3 x 2 grey: runs and literals beyond the right edge, past the top, after huge skips and
  // after many long skip-lines that push the row counter far beyond any picture.
  Bytes ops = Cat({SkipPixels(2), RunOf(1, 300, true), Literal(Bytes(255, 2)), SkipLines(1),
                   Literal({3, 4, 5, 6, 7}), SkipPixels(65535, true), RunOf(8, 65535, true),
                   SkipLines(1), Literal({9, 9, 9}), RunOf(9, 65535, true)});
  const Bytes far = Cat({SkipLines(65535, true), Literal(Bytes(4000, 9), true)});
  for (int i = 0; i < 1000; ++i) ops.insert(ops.end(), far.begin(), far.end());
  ops = Cat({ops, End()});
  RleSpec s;
  s.width = 3;
  s.height = 2;
  s.ops = ops;
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.pixels.size(), 6u);
  EXPECT_EQ(d.Row(0), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(d.Row(1), (std::vector<int>{3, 4, 5}));
}

TEST_F(UtahRleReaderTest, HeaderErrorsAreReportedOnlyWithWarningsOn) {
  struct Case {
    const char* message;
    void (*spoil)(RleSpec&, Bytes&);
  } cases[] = {
      {"unrecognized magic number", [](RleSpec&, Bytes& f) { f[1] = 0xCD; }},
      {"EOF reached while reading RLE header.", [](RleSpec& s, Bytes& f) {
         s.ops.clear();
         f = RleFile(s);
       }},
      {"EOF reached while reading RLE header.", [](RleSpec& s, Bytes& f) {
         s.mapChannels = 1;
         s.mapLog2 = 200;
         f = RleFile(s);
       }},
      {"Unsupported number of channels in RLE file.", [](RleSpec&, Bytes& f) { f[11] = 0; }},
      {"Unsupported number of channels in RLE file.", [](RleSpec& s, Bytes& f) {
         s.channels = 2;
         f = RleFile(s);
       }},
      {"Only 8-bit pixels supported in RLE files.", [](RleSpec&, Bytes& f) { f[12] = 16; }},
      {"Invalid # of colormap channels in RLE file.\n", [](RleSpec& s, Bytes& f) {
         s.mapChannels = 2;
         s.map = {0, 0};
         f = RleFile(s);
       }},
      {"Bogus size in RLE header.", [](RleSpec&, Bytes& f) { f[6] = f[7] = 0; }},
      {"Bogus size in RLE header.", [](RleSpec&, Bytes& f) { f[8] = f[9] = 0; }},
  };
  for (const Case& c : cases) {
    for (bool warnings : {true, false}) {
      SCOPED_TRACE(std::string(c.message) + (warnings ? " (warnings on)" : " (warnings off)"));
      platform_.Clear();
      g_warnings = warnings;
      RleSpec s;
      s.ops = Cat({Literal({1}), End()});
      Bytes file = RleFile(s);
      c.spoil(s, file);
      Decoded d = Load(file);
      EXPECT_FALSE(d.pixels);
      if (warnings) {
        EXPECT_EQ(MessageTexts("RLE Error"), std::vector<std::string>{c.message});
      } else {
        EXPECT_TRUE(platform_.Messages().empty());
      }
    }
  }
}

TEST_F(UtahRleReaderTest, PictureSizeIsCheckedBeforeAllocating) {
  RleSpec s;
  s.width = 40000;
  s.height = 2;
  s.ops = End();
  Decoded d = Load(RleFile(s));
  EXPECT_FALSE(d.pixels);
  auto texts = MessageTexts("RLE Error");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Picture too large: 40000 x 2", 0), 0u) << texts[0];
}

TEST_F(UtahRleReaderTest, DataEndingEarlyKeepsWhatWasReadWithANote) {
  // Background 7; the file ends inside a literal of row 1: its real bytes are kept, the rest of
  // the picture stays background.
  RleSpec s;
  s.width = 4;
  s.height = 3;
  s.flags = 0x01;
  s.background = {7};
  s.ops = Cat({Literal({1, 2, 3, 4}), SkipLines(1), Op(5, 3), {5, 6}});
  Decoded d = Load(RleFile(s));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(d.Row(1), (std::vector<int>{5, 6, 7, 7}));
  EXPECT_EQ(d.Row(2), (std::vector<int>{7, 7, 7, 7}));
  EXPECT_STREQ(d.info.note, "File appears to be truncated");
  EXPECT_TRUE(platform_.Messages().empty());

  // Cut between operations before the last row: also noted. A complete file without the
  // end-of-image operation is not.
  s.ops = Cat({Literal({1, 2, 3, 4}), SkipLines(1)});
  EXPECT_STREQ(Load(RleFile(s)).info.note, "File appears to be truncated");
  s.height = 2;
  s.ops = Cat({Literal({1, 2, 3, 4}), SkipLines(1), RunOf(5, 4)});
  EXPECT_STREQ(Load(RleFile(s)).info.note, "");
}

TEST_F(UtahRleReaderTest, CancelReturnsNoPicture) {
  RleSpec s;
  s.width = 2;
  s.height = 2;
  s.channels = 3;
  s.ops = Cat({Literal({1, 2}), SkipLines(1), Literal({3, 4}), End()});
  g_loadCancel = true;
  Decoded d = Load(RleFile(s));
  EXPECT_FALSE(d.pixels);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(UtahRleReaderTest, ReaderFnUsesTheBaseNameAndFailsQuietlyOnMissingFiles) {
  test::ScratchDir dir;
  RleSpec s;
  s.width = 2;
  s.ops = Cat({Literal({5, 6}), End()});
  std::string path = dir.File("tiny.rle");
  ASSERT_TRUE(test::WriteFileBytes(path, RleFile(s)));
  Decoded d;
  d.pixels = LoadUtahRLE(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                         &d.info, *SettingsSnapshot());
  ASSERT_TRUE(d.pixels);
  EXPECT_STREQ(d.info.fileName, "tiny.rle");
  EXPECT_EQ(d.Row(0), (std::vector<int>{5, 6}));

  std::string missing = dir.File("missing.rle");
  d.pixels = LoadUtahRLE(missing.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                         &d.info, *SettingsSnapshot());
  EXPECT_FALSE(d.pixels);
  EXPECT_TRUE(platform_.Messages().empty());
}

// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated. A long run stands for up to a row of one channel in 6 bytes, and skips may leave
// most of the picture unwritten, but not all but an eighth.
TEST_F(UtahRleReaderTest, ClaimedSamplesMustFitTheFile) {
  for (uint8_t channels : {1, 3}) {
    SCOPED_TRACE(channels);
    platform_.Clear();
    RleSpec s;
    s.width = 16384;
    s.height = 8191;
    s.channels = channels;
    for (int i = 0; i < 25; ++i) s.ops = Cat({s.ops, RunOf(9, 16384, true), SkipLines(1)});
    s.ops = Cat({s.ops, End()});
    Decoded d = Load(RleFile(s));
    EXPECT_FALSE(d.pixels);
    EXPECT_EQ(MessageTexts("RLE Error"),
              std::vector<std::string>{"File too short for a 16384 x 8191 picture (202 bytes of data)"});
  }

  // 1024 x 1032 grey: runs of a whole row (6 bytes, ratio 171) and skips, 8 x 171 = 1368
  // samples a byte: 773 bytes may claim the picture, 772 may not.
  RleSpec s;
  s.width = 1024;
  s.height = 1032;
  for (int i = 0; i < 128; ++i) s.ops = Cat({s.ops, RunOf(4, 1024, true)});
  s.ops = Cat({s.ops, SkipLines(1), End()});
  ASSERT_EQ(s.ops.size(), 772u);
  platform_.Clear();
  Decoded d = Load(Cat({RleFile(s), {0}}));
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.Row(0)[1023], 4);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_FALSE(Load(RleFile(s)).pixels);
  EXPECT_EQ(MessageTexts("RLE Error"),
            std::vector<std::string>{"File too short for a 1024 x 1032 picture (772 bytes of data)"});
}

// ---- The reference pictures ------------------------------------------------------------------

// Colour is checked with median cut ("Best") and with the default 3-3-2 error diffusion
// ("Quick"); pictures with few colours map exactly either way. Measured on the photographs:
// Best 35.9 to 40.8 dB, Quick 22.0 to 24.3 dB.
struct ReductionBound {
  int32_t method;
  double minPsnr;
};
constexpr ReductionBound kReductionBounds[] = {{kDitherBest, 30.0}, {kDitherQuick, 19.0}};

TEST_F(UtahRleReaderTest, ReferencePicturesDecode) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& e : test::ManifestFor("RLE")) {
    if (e.file.rfind("damaged/", 0) == 0 || e.reference == "none") continue;
    SCOPED_TRACE(e.file);
    std::string path = test::TestDataPath(e.file);
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(path + ".ref.ppm", ref));
    for (const ReductionBound& bound : kReductionBounds) {
      SCOPED_TRACE(bound.method);
      platform_.Clear();
      ChangeSettings([&](Settings& s) { s.ditherMethod = bound.method; });
      Decoded d;
      d.pixels = LoadUtahRLE(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                             &d.info, *SettingsSnapshot());
      ASSERT_TRUE(d.pixels) << (platform_.Messages().empty() ? "" : platform_.Messages()[0].request.text);
      EXPECT_TRUE(platform_.Messages().empty());
      EXPECT_STREQ(d.info.note, "");
      test::RgbImage got = d.Rgb();
      if (std::string(d.info.format).rfind("Grayscale", 0) == 0) {
        std::string where;
        EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
        break;  // no reduction
      }
      double psnr = test::Psnr(got, ref);
      std::printf("  %-40s method %d: PSNR %.2f dB\n", e.file.c_str(), bound.method, psnr);
      EXPECT_GE(psnr, bound.minPsnr);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 9);
}

// The pseudo-colour reference file has no reference decoding (the decoders disagree); its
// 16-entry map gives the palette, index 2 of the first pixel (0x0E00, 0x0C00, 0x0300).
TEST_F(UtahRleReaderTest, PseudoColourReferencePictureDecodes) {
  PIXAVUE_REQUIRE_TESTDATA();
  std::string path = test::TestDataPath("rle/ga_photo_pseudocolour_cmap3.rle");
  Decoded d;
  d.pixels = LoadUtahRLE(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                         &d.info, *SettingsSnapshot());
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.width, 96);
  EXPECT_EQ(d.height, 60);
  EXPECT_STREQ(d.info.format, "Color RLE.  (5358 bytes)");
  EXPECT_STREQ(d.info.note, "");
  EXPECT_TRUE(platform_.Messages().empty());
  test::RgbImage rgb = d.Rgb();
  EXPECT_EQ(Bytes(rgb.rgb.begin(), rgb.rgb.begin() + 3), (Bytes{0x0E, 0x0C, 0x03}));
  std::set<uint32_t> colours;
  for (size_t i = 0; i < rgb.rgb.size(); i += 3)
    colours.insert(rgb.rgb[i] << 16 | rgb.rgb[i + 1] << 8 | rgb.rgb[i + 2]);
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GE(colours.size(), 8u);
}

TEST_F(UtahRleReaderTest, RefusedAndDamagedReferencePicturesFailOrNoteCleanly) {
  PIXAVUE_REQUIRE_TESTDATA();
  struct Case {
    const char* file;
    const char* message;  // nullptr: a picture with the truncation note
  } cases[] = {
      {"damaged/ga_rle_badhdr_bits.rle", "Only 8-bit pixels supported in RLE files."},
      {"damaged/ga_rle_trunc.rle", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform_.Clear();
    std::string path = test::TestDataPath(c.file);
    Decoded d;
    d.pixels = LoadUtahRLE(path.c_str(), &d.width, &d.height, d.red, d.green, d.blue, nullptr,
                           &d.info, *SettingsSnapshot());
    if (c.message) {
      EXPECT_FALSE(d.pixels);
      EXPECT_EQ(MessageTexts("RLE Error"), std::vector<std::string>{c.message});
    } else {
      ASSERT_TRUE(d.pixels);
      EXPECT_EQ(d.width, 96);
      EXPECT_EQ(d.height, 60);
      EXPECT_STREQ(d.info.note, "File appears to be truncated");
      EXPECT_TRUE(platform_.Messages().empty());
    }
  }
}

}  // namespace
}  // namespace pixavue
