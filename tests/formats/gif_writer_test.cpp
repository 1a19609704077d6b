// GIF writer: the exact bytes of small files, the colour merge and the colour choices, round
// trips through our reader and through netpbm's giftopnm, sizes from 1 x 1 up, and failures.
#include "formats/gif_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "formats/gif_reader.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

struct Palette {
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
};

// 256 distinct colours.
Palette DistinctPalette() {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    p.red[i] = static_cast<uint8_t>(i);
    p.green[i] = static_cast<uint8_t>(255 - i);
    p.blue[i] = static_cast<uint8_t>(i * 7);
  }
  return p;
}

// Smooth ramps with a little noise over `colors` indices, top row first.
Bytes PhotoPixels(int width, int height, int colors, unsigned seed = 1) {
  std::mt19937 rng(seed);
  Bytes v(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      v[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(((x * 3 + y * 2) / 5 + rng() % 3) % colors);
  return v;
}

// Uniform noise over `colors` indices: fills the 4096-code table quickly.
Bytes NoisePixels(int width, int height, int colors, unsigned seed = 7) {
  std::mt19937 rng(seed);
  Bytes v(static_cast<size_t>(width) * height);
  for (auto& p : v) p = static_cast<uint8_t>(rng() % colors);
  return v;
}

// A picture as our reader gives it back.
struct Decoded {
  Block pixels;
  int32_t width = 0, height = 0, colors = 0;
  Palette palette;
  PictureInfo info = {};
  // Pixels top row first, as the writer takes them.
  Bytes TopDown() const {
    Bytes v;
    for (int y = height - 1; y >= 0; --y)
      v.insert(v.end(), pixels.data() + static_cast<size_t>(y) * width,
               pixels.data() + static_cast<size_t>(y + 1) * width);
    return v;
  }
};

// The data sub-blocks of a file, joined, starting at `at`; `sizes` gets each block's length.
Bytes JoinSubBlocks(const Bytes& f, size_t at, std::vector<int>* sizes, size_t* end) {
  Bytes data;
  while (at < f.size() && f[at] != 0) {
    const size_t n = f[at];
    if (sizes) sizes->push_back(static_cast<int>(n));
    data.insert(data.end(), f.begin() + at + 1, f.begin() + std::min(f.size(), at + 1 + n));
    at += 1 + n;
  }
  if (end) *end = at;
  return data;
}

// The codes of an LZW stream, as GIF packs them, with the decoder's width rule.
std::vector<int> ReadCodes(const Bytes& data, int minCodeSize, size_t maxCodes) {
  std::vector<int> codes;
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1, next = clear + 2;
  bool first = true;
  size_t bit = 0;
  while (codes.size() < maxCodes && bit + width <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < width; ++b, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
    codes.push_back(code);
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      first = true;
    } else if (code == clear + 1) {
      break;
    } else if (first) {
      first = false;
    } else if (next < 4096 && ++next == (1 << width) && width < 12) {
      ++width;
    }
  }
  return codes;
}

class GifWriterTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    ChangeSettings([&](Settings& s) { s.saveColors = kSaveFullColor; });
  }
  // Writes the picture and returns the file's bytes (empty when the writer failed).
  Bytes Write(const Bytes& pixels, int32_t w, int32_t h, const Palette& p, int32_t colors) {
    const std::string path = dir_.File("out.gif");
    EXPECT_EQ(WriteGIF(path.c_str(), pixels.data(), w, h, p.red, p.green, p.blue, colors,
                       *SettingsSnapshot()), kWriteOk);
    return test::ReadFileBytes(path);
  }
  Decoded Read() {
    Decoded d;
    const std::string path = dir_.File("out.gif");
    d.pixels = LoadGIF(path.c_str(), &d.width, &d.height, d.palette.red, d.palette.green,
                       d.palette.blue, &d.colors, &d.info, *SettingsSnapshot());
    return d;
  }
  // The files in the scratch folder.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  test::ScratchDir dir_;
};

TEST_F(GifWriterTest, TinyPictureIsLaidOutByteForByte) {
  // 256 entries, all black: one distinct colour, so a 2-entry map (b = 1), code size 2; the
  // codes are clear 4, 0, 6 (two zeros), 0 in 3 bits, then end 5 in 4 bits once code 8 is next.
  Palette black;
  Bytes file = Write(Bytes{0, 0, 0, 0}, 2, 2, black, 256);
  const Bytes want = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0xF0, 0, 0,  // screen
                      0, 0, 0, 0, 0, 0,                                    // map: black, unused
                      ',', 0, 0, 0, 0, 2, 0, 2, 0, 0,                      // image descriptor
                      2,                                                   // code size
                      2, 0x84, 0x51,                                       // 4|0<<3|6<<6|0<<9|5<<12
                      0, ';'};
  EXPECT_EQ(file, want);
}

TEST_F(GifWriterTest, DuplicateColoursAreMergedIntoTheSmallestMap) {
  // 16 entries holding 5 distinct colours: 8 map entries (b = 3), the last 3 zero, and every
  // pixel takes the file index of the first entry of its colour.
  Palette p;
  const uint8_t distinct[5][3] = {{10, 20, 30}, {200, 0, 0}, {10, 20, 31}, {0, 0, 0}, {255, 255, 255}};
  const int use[16] = {0, 1, 0, 2, 3, 1, 4, 4, 0, 2, 3, 3, 1, 0, 4, 2};
  for (int i = 0; i < 16; ++i) {
    p.red[i] = distinct[use[i]][0];
    p.green[i] = distinct[use[i]][1];
    p.blue[i] = distinct[use[i]][2];
  }
  Bytes pixels(16 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 16);
  Bytes file = Write(pixels, 16, 3, p, 16);
  ASSERT_GT(file.size(), 13u + 24u);
  EXPECT_EQ(file[10], 0xF2);
  // File order is first appearance: entries 0, 1, 3, 4, 6 of the picture.
  const Bytes wantMap = {10, 20, 30, 200, 0, 0, 10, 20, 31, 0, 0, 0, 255, 255, 255,
                         0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 37), wantMap);
  EXPECT_EQ(file[37 + 10], 3);  // code size = b

  Decoded d = Read();
  ASSERT_TRUE(d.pixels);
  EXPECT_EQ(d.colors, 8);
  Bytes want;
  for (uint8_t v : pixels) want.push_back(static_cast<uint8_t>(use[v]));
  EXPECT_EQ(d.TopDown(), want);
}

TEST_F(GifWriterTest, ColourChoicesShapeTheMap) {
  Palette p = DistinctPalette();
  Bytes pixels = {0, 1, 1, 0, 1, 0};
  struct Case {
    int saveColors;
    int32_t colors;
    Bytes map;  // the whole global map
  } cases[] = {
      // "B/W Dithered": black and white whatever the palette says.
      {kSaveBwDithered, 256, {0, 0, 0, 255, 255, 255}},
      {kSaveBwDithered, 1, {0, 0, 0, 255, 255, 255}},
      // "Grayscale": each entry as (11 r + 16 g + 5 b) / 32: (0,255,0) -> 127, (1,254,7) -> 128.
      {kSaveGrayscale, 2, {127, 127, 127, 128, 128, 128}},
      {kSaveFullColor, 2, {0, 255, 0, 1, 254, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saveColors " << c.saveColors << ", " << c.colors << " colours");
    ChangeSettings([&](Settings& s) { s.saveColors = c.saveColors; });
    Bytes file = Write(pixels, 3, 2, p, c.colors);
    ASSERT_GE(file.size(), 13 + c.map.size());
    EXPECT_EQ(file[10], 0xF0);
    EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + c.map.size()), c.map);
    EXPECT_EQ(file[13 + c.map.size()], ',');
  }
}

TEST_F(GifWriterTest, DataSubBlocksHold254BytesButTheLast) {
  Palette p = DistinctPalette();
  Bytes pixels = NoisePixels(300, 200, 256);
  Bytes file = Write(pixels, 300, 200, p, 256);
  const size_t dataStart = 13 + 768 + 10 + 1;
  ASSERT_GT(file.size(), dataStart);
  std::vector<int> sizes;
  size_t end = 0;
  JoinSubBlocks(file, dataStart, &sizes, &end);
  ASSERT_GT(sizes.size(), 2u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], 254) << "sub-block " << i;
  EXPECT_GE(sizes.back(), 1);
  EXPECT_LE(sizes.back(), 254);
  EXPECT_EQ(Bytes(file.begin() + end, file.end()), (Bytes{0, ';'}));
}

TEST_F(GifWriterTest, CodesWidenAndTheTableIsClearedWhenFull) {
  // Noise over 4 colours: the table fills, so the stream holds clear codes after 4096 - 6
  // entries; widths follow the decoder's rule (which ReadCodes applies) up to 12 bits.
  Palette p = DistinctPalette();
  Bytes pixels = NoisePixels(200, 200, 4);
  Bytes file = Write(pixels, 200, 200, p, 4);
  const size_t dataStart = 13 + 12 + 10;
  ASSERT_EQ(file[dataStart], 2);
  Bytes data = JoinSubBlocks(file, dataStart + 1, nullptr, nullptr);
  std::vector<int> codes = ReadCodes(data, 2, SIZE_MAX);
  ASSERT_GT(codes.size(), 4096u);
  EXPECT_EQ(codes.front(), 4);
  EXPECT_EQ(codes.back(), 5);
  // Each clear after the first comes exactly when the table is full: after the previous clear,
  // 4090 codes make the entries 6 .. 4095, one more code finds the table full, then the clear.
  size_t last = 0;
  int clears = 0;
  for (size_t i = 1; i < codes.size(); ++i) {
    if (codes[i] != 4) continue;
    EXPECT_EQ(i - last, 4090u + 1 + 1) << "clear at code " << i;
    last = i;
    ++clears;
  }
  EXPECT_GE(clears, 1);
}

TEST_F(GifWriterTest, CodesMatchNetpbmsEncoderOfTheSameHashing) {
  // netpbm's pamtogif compresses with the same 5003-slot hash, probing and clear rule; its
  // probe only differs in still searching past a slot holding key 0 (pixel 0 after prefix 0),
  // which we treat as the end of the search. On pictures without index 0 the LZW data must
  // then be the same, code for code (pamtogif cuts it into 255-byte sub-blocks).
  ASSERT_TRUE(test::ToolAvailable("pamtogif")) << "netpbm missing: run scripts/install-deps.sh";
  Palette p = DistinctPalette();  // red rises with the index: pamtogif -sort keeps our order
  struct Case {
    int32_t width, height, colors;
    bool noise;
  } cases[] = {{1, 1, 2, true}, {200, 200, 3, true}, {333, 77, 16, false},
               {300, 200, 256, true}, {640, 480, 256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.colors << " colours");
    Bytes pixels = c.noise ? NoisePixels(c.width, c.height, c.colors - 1)
                           : PhotoPixels(c.width, c.height, c.colors - 1);
    for (auto& v : pixels) ++v;  // indices 1 .. colors - 1
    test::RgbImage image{c.width, c.height, {}};
    for (uint8_t v : pixels) image.rgb.insert(image.rgb.end(), {p.red[v], p.green[v], p.blue[v]});
    test::RgbImage map{c.colors, 1, {}};
    for (int i = 0; i < c.colors; ++i) map.rgb.insert(map.rgb.end(), {p.red[i], p.green[i], p.blue[i]});
    ASSERT_TRUE(test::WritePpm(dir_.File("in.ppm"), image));
    ASSERT_TRUE(test::WritePpm(dir_.File("map.ppm"), map));
    Bytes theirs;
    std::string error;
    ASSERT_TRUE(test::RunTool("pamtogif -sort -mapfile=" + dir_.File("map.ppm") + " " + dir_.File("in.ppm"),
                              theirs, &error)) << error;
    Bytes ours = Write(pixels, c.width, c.height, p, c.colors);

    // Both: header, map, descriptor, code size, data. Compare from the map on.
    ASSERT_GT(ours.size(), 13u);
    ASSERT_GT(theirs.size(), 13u);
    EXPECT_EQ(ours[10] & 7, theirs[10] & 7) << "map size";
    const size_t mapBytes = 3u << ((ours[10] & 7) + 1);
    size_t at = 13 + mapBytes;
    ASSERT_LT(at + 11, theirs.size());
    ASSERT_EQ(theirs[at], ',') << "pamtogif wrote an extension block";
    EXPECT_EQ(Bytes(ours.begin() + 13, ours.begin() + at + 11), Bytes(theirs.begin() + 13, theirs.begin() + at + 11));
    Bytes ourData = JoinSubBlocks(ours, at + 11, nullptr, nullptr);
    Bytes theirData = JoinSubBlocks(theirs, at + 11, nullptr, nullptr);
    EXPECT_EQ(ourData.size(), theirData.size());
    EXPECT_TRUE(ourData == theirData);
  }
}

TEST_F(GifWriterTest, RoundTripsExactlyThroughOurReaderAndGiftopnm) {
  ASSERT_TRUE(test::ToolAvailable("giftopnm")) << "netpbm missing: run scripts/install-deps.sh";
  Palette distinct = DistinctPalette();
  struct Case {
    const char* name;
    int32_t width, height, colors;
    Bytes pixels;
  };
  std::vector<Case> cases = {
      {"1 x 1", 1, 1, 1, {0}},
      {"1 x 300", 1, 300, 3, PhotoPixels(1, 300, 3)},
      {"300 x 1", 300, 1, 16, PhotoPixels(300, 1, 16)},
      {"2 colours", 64, 40, 2, NoisePixels(64, 40, 2)},
      {"3 colours", 33, 17, 3, NoisePixels(33, 17, 3)},
      {"5 colours (b = 3)", 31, 7, 5, PhotoPixels(31, 7, 5)},
      {"256 colours, noise", 257, 131, 256, NoisePixels(257, 131, 256)},
      {"256 colours, photo-like", 640, 480, 256, PhotoPixels(640, 480, 256)},
      {"one colour, long runs", 1000, 300, 256, Bytes(300000, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.pixels.size(), static_cast<size_t>(c.width) * c.height);
    ASSERT_FALSE(Write(c.pixels, c.width, c.height, distinct, c.colors).empty());

    Decoded d = Read();
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_STREQ(d.info.note, "");
    int bits = 1;
    while ((1 << bits) < c.colors) ++bits;
    EXPECT_EQ(d.colors, 1 << bits);
    for (int i = 0; i < c.colors; ++i) {
      ASSERT_EQ(d.palette.red[i], distinct.red[i]) << "entry " << i;
      ASSERT_EQ(d.palette.green[i], distinct.green[i]) << "entry " << i;
      ASSERT_EQ(d.palette.blue[i], distinct.blue[i]) << "entry " << i;
    }
    EXPECT_EQ(d.TopDown(), c.pixels);

    test::RgbImage theirs;
    std::string error;
    ASSERT_TRUE(test::DecodeWithTool("giftopnm " + dir_.File("out.gif"), theirs, &error)) << error;
    test::RgbImage ours;
    ours.width = c.width;
    ours.height = c.height;
    for (uint8_t v : c.pixels) ours.rgb.insert(ours.rgb.end(), {distinct.red[v], distinct.green[v], distinct.blue[v]});
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(theirs, ours, &where), 0) << where;
  }
}

TEST_F(GifWriterTest, LongestSidesStayInBounds) {
  // One row or one column at the largest side a picture may have; run under the sanitizers
  // the exact-size pixel buffers show any read past the picture.
  Palette p = DistinctPalette();
  for (auto [w, h] : {std::pair<int32_t, int32_t>{32768, 1}, {1, 32768}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Bytes pixels = PhotoPixels(w, h, 256);
    ASSERT_FALSE(Write(pixels, w, h, p, 256).empty());
    Decoded d = Read();
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(d.TopDown(), pixels);
  }
}

TEST_F(GifWriterTest, FailedCreateIsReportedAndReturnsNonZero) {
  Palette p = DistinctPalette();
  Bytes pixels(4, 1);
  const std::string path = dir_.File("no-such-folder/out.gif");
  EXPECT_EQ(WriteGIF(path.c_str(), pixels.data(), 2, 2, p.red, p.green, p.blue, 2,
                     *SettingsSnapshot()), kWriteOpenFailed);
  EXPECT_EQ(MessageTexts("GIF Error"),
            std::vector<std::string>{"Couldn't open save file.\n" + path + "\nNo such file or directory"});

  // With warnings off the failure is silent but still returned.
  platform_.Clear();
  g_warnings = false;
  EXPECT_EQ(WriteGIF(path.c_str(), pixels.data(), 2, 2, p.red, p.green, p.blue, 2,
                     *SettingsSnapshot()), kWriteOpenFailed);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(GifWriterTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  const std::string path = dir_.File("keep.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, Bytes{'o', 'l', 'd'}));
  Palette p = DistinctPalette();
  Bytes pixels = NoisePixels(512, 512, 256);
  // A file size limit makes the writes fail with EFBIG (the signal is ignored).
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 30000;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = WriteGIF(path.c_str(), pixels.data(), 512, 512, p.red, p.green, p.blue, 256,
                        *SettingsSnapshot());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, kWriteFailed);
  EXPECT_EQ(MessageTexts("GIF Error"),
            std::vector<std::string>{"Couldn't write save file.\n" + path + "\nFile too large"});
  EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), std::vector<std::string>{"keep.gif"});  // no temporary file left
}

TEST_F(GifWriterTest, ReplacesAnExistingFile) {
  const std::string path = dir_.File("out.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, Bytes(100000, 'x')));
  Palette p = DistinctPalette();
  Bytes file = Write(Bytes{1, 0}, 2, 1, p, 2);
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  EXPECT_LT(file.size(), 100u);
  EXPECT_EQ(Files(), std::vector<std::string>{"out.gif"});
}

}  // namespace
}  // namespace pixavue
