// File icons: the geometry of both icons, the 3968-byte block compared byte for byte with one
// built here from the layout table, the dither's tie rule, and the icon attached to a real file
// (read back with getfattr, the thumbnail decoded with netpbm).
#include "transform/file_icon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "color/system_dither.h"
#include "platform/file_icon_service.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

}  // namespace
void PrintTo(const IconGeometry& g, std::ostream* os) {
  *os << g.width << " x " << g.height << " at " << g.xOffset << ", " << g.yOffset;
}
namespace {

TEST(IconGeometry, FitsThePictureIntoBothSquares) {
  struct Case {
    int32_t width, height;
    IconGeometry small, large;
  };
  const Case cases[] = {
      {640, 480, {32, 24, 0, 4}, {40, 30, 0, 5}},
      {480, 640, {24, 32, 4, 0}, {30, 40, 5, 0}},
      {100, 100, {32, 32, 0, 0}, {40, 40, 0, 0}},
      {1, 1000, {20, 32, 6, 0}, {28, 40, 6, 0}},  // stretched to the narrowest widths
      {31, 32, {30, 32, 1, 0}, {38, 40, 1, 0}},   // 31 and 39 are made even first
      {63, 64, {32, 32, 0, 0}, {38, 40, 1, 0}},   // 31.5 + 0.5 = 32, but 39.4 + 0.5 -> 38
      {64, 64, {32, 32, 0, 0}, {40, 40, 0, 0}},
      {33, 40, {26, 32, 3, 0}, {32, 40, 4, 0}},   // 26.4 -> 26, 33 -> 32 (even)
      {300, 100, {32, 11, 0, 10}, {40, 13, 0, 13}},
      // More than 80 times as wide as high: one row each, never an empty image.
      {1000, 1, {32, 1, 0, 15}, {40, 1, 0, 19}},
      {70, 1, {32, 1, 0, 15}, {40, 1, 0, 19}},
  };
  for (const Case& c : cases) {
    IconGeometry small, large;
    IconGeometries(c.width, c.height, small, large);
    EXPECT_EQ(small, c.small) << c.width << " x " << c.height;
    EXPECT_EQ(large, c.large) << c.width << " x " << c.height;
  }
}

TEST(IconDither, TiesGoToTheLowerEntryAndThePaletteIsReturned) {
  // (0, 0, 64) lies exactly between entry 0 (black) and entry 1 (0, 0, 128). The initial error
  // of the only pixel is at most one step below, so it reads 64 or 63; both give entry 0.
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    uint8_t row[4] = {7, 0, 0, 0};
    uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
    blue[7] = 64;
    uint8_t outR[16], outG[16], outB[16];
    IconDither(row, red, green, blue, outR, outG, outB, 1, 1, 16, seed);
    EXPECT_EQ(row[0], 0) << seed;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(outR[i], kIconPalette[i][0]);
      EXPECT_EQ(outB[i], kIconPalette[i][2]);
    }
  }
}

// ---- The block, built independently from the layout table ------------------------------------

void Le16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

int WhiteInSnapshot() {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = g_systemPaletteSnapshot.rgb[i];
    if (c[0] == 255 && c[1] == 255 && c[2] == 255) return i;
  }
  return -1;
}

// The expected block for a picture whose icons come out as white (`white(row, column)` in
// canvas coordinates, rows bottom first) on black, with the image areas given.
template <typename Small, typename Large>
std::vector<uint8_t> ExpectedBlock(const IconGeometry& s, const IconGeometry& l, Small smallWhite,
                                   Large largeWhite) {
  std::vector<uint8_t> b(3968, 0);
  // Small icon: array header, mask header, mask colours, colour header, palette.
  b[0] = 'B'; b[1] = 'A'; Le32(b, 2, 40); Le32(b, 6, 120); Le16(b, 10, 0); Le16(b, 12, 0);
  b[14] = 'C'; b[15] = 'I'; Le32(b, 16, 26); Le16(b, 20, 16); Le16(b, 22, 16); Le32(b, 24, 960);
  Le32(b, 28, 12); Le16(b, 32, 32); Le16(b, 34, 64); Le16(b, 36, 1); Le16(b, 38, 1);
  for (int i = 43; i < 46; ++i) b[i] = 255;
  b[46] = 'C'; b[47] = 'I'; Le32(b, 48, 26); Le16(b, 52, 16); Le16(b, 54, 16); Le32(b, 56, 1216);
  Le32(b, 60, 12); Le16(b, 64, 32); Le16(b, 66, 32); Le16(b, 68, 1); Le16(b, 70, 4);
  for (int i = 0; i < 16; ++i) {
    b[72 + 3 * i] = kIconPalette[i][2];
    b[73 + 3 * i] = kIconPalette[i][1];
    b[74 + 3 * i] = kIconPalette[i][0];
  }
  // Large icon.
  b[120] = 'B'; b[121] = 'A'; Le32(b, 122, 40); Le32(b, 126, 0); Le16(b, 130, 1024);
  Le16(b, 132, 768);
  b[134] = 'C'; b[135] = 'I'; Le32(b, 136, 26); Le16(b, 140, 20); Le16(b, 142, 20);
  Le32(b, 144, 1728); Le32(b, 148, 12); Le16(b, 152, 40); Le16(b, 154, 80); Le16(b, 156, 1);
  Le16(b, 158, 1);
  for (int i = 163; i < 166; ++i) b[i] = 255;
  b[166] = 'C'; b[167] = 'I'; Le32(b, 168, 26); Le16(b, 172, 20); Le16(b, 174, 20);
  Le32(b, 176, 2368); Le32(b, 180, 12); Le16(b, 184, 40); Le16(b, 186, 40); Le16(b, 188, 1);
  Le16(b, 190, 8);
  for (int i = 0; i < 256; ++i) {
    b[192 + 3 * i] = g_systemPaletteSnapshot.rgb[i][2];
    b[193 + 3 * i] = g_systemPaletteSnapshot.rgb[i][1];
    b[194 + 3 * i] = g_systemPaletteSnapshot.rgb[i][0];
  }
  // AND masks (the second half of each mask; the XOR half stays 0).
  static const uint8_t kHigh[7] = {0, 128, 192, 224, 240, 248, 252};
  static const uint8_t kLow[7] = {0, 1, 3, 7, 15, 31, 63};
  for (int row = 0; row < 32; ++row) {
    uint8_t* m = &b[960 + 128 + row * 4];
    if (row < s.yOffset || row >= s.yOffset + s.height) std::memset(m, 0xFF, 4);
    m[0] |= kHigh[s.xOffset];
    m[3] |= kLow[s.xOffset];
  }
  for (int row = 0; row < 40; ++row) {
    uint8_t* m = &b[1728 + 320 + row * 8];
    if (row < l.yOffset || row >= l.yOffset + l.height) std::memset(m, 0xFF, 5);
    m[0] |= kHigh[l.xOffset];
    m[4] |= kLow[l.xOffset];
  }
  // Colour bitmaps: white is entry 15 of the icon palette, the snapshot's white in the large.
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col)
      if (smallWhite(row, col)) b[1216 + row * 16 + col / 2] |= col % 2 ? 0x0F : 0xF0;
  const int white = WhiteInSnapshot();
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < 40; ++col)
      if (largeWhite(row, col)) b[2368 + row * 40 + col] = static_cast<uint8_t>(white);
  return b;
}

// A picture of two colours: entry 0 black, entry 1 white.
struct TwoTone {
  int32_t width, height;
  std::vector<uint8_t> pixels;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  template <typename F>
  TwoTone(int32_t w, int32_t h, F isWhite) : width(w), height(h), pixels(size_t(w) * h) {
    red[1] = green[1] = blue[1] = 255;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) pixels[size_t(y) * w + x] = isWhite(x, y) ? 1 : 0;
  }
};

void ExpectSameBlock(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  ASSERT_EQ(got.size(), 3968u);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "offset " << i;
}

TEST(IconBlock, MatchesTheLayoutByteForByte) {
  ASSERT_GE(WhiteInSnapshot(), 0);
  // Wide: the upper half white (rows bottom first), so the white rows show where the image sits.
  {
    TwoTone pic(640, 480, [](int32_t, int32_t y) { return y >= 240; });
    IconGeometry s{32, 24, 0, 4}, l{40, 30, 0, 5};
    auto want = ExpectedBlock(
        s, l, [](int r, int) { return r >= 16 && r <= 27; },
        [](int r, int) { return r >= 20 && r <= 34; });
    for (uint32_t seed : {7u, 99u})
      ExpectSameBlock(BuildIconBlock(pic.pixels.data(), 640, 480, pic.red, pic.green, pic.blue,
                                     seed), want);
  }
  // Tall: the left half white.
  {
    TwoTone pic(480, 640, [](int32_t x, int32_t) { return x < 240; });
    IconGeometry s{24, 32, 4, 0}, l{30, 40, 5, 0};
    auto want = ExpectedBlock(
        s, l, [](int, int c) { return c >= 4 && c <= 15; },
        [](int, int c) { return c >= 5 && c <= 19; });
    ExpectSameBlock(BuildIconBlock(pic.pixels.data(), 480, 640, pic.red, pic.green, pic.blue, 3),
                    want);
  }
  // Square and white: both icons filled, nothing transparent.
  {
    TwoTone pic(50, 50, [](int32_t, int32_t) { return true; });
    IconGeometry s{32, 32, 0, 0}, l{40, 40, 0, 0};
    auto want = ExpectedBlock(s, l, [](int, int) { return true; }, [](int, int) { return true; });
    ExpectSameBlock(BuildIconBlock(pic.pixels.data(), 50, 50, pic.red, pic.green, pic.blue, 5),
                    want);
  }
  // One column: stretched to 20 and 28 columns.
  {
    TwoTone pic(1, 1000, [](int32_t, int32_t) { return true; });
    IconGeometry s{20, 32, 6, 0}, l{28, 40, 6, 0};
    auto want = ExpectedBlock(
        s, l, [](int, int c) { return c >= 6 && c <= 25; },
        [](int, int c) { return c >= 6 && c <= 33; });
    ExpectSameBlock(BuildIconBlock(pic.pixels.data(), 1, 1000, pic.red, pic.green, pic.blue, 5),
                    want);
  }
  // One row of 1000: a single row in each icon.
  {
    TwoTone pic(1000, 1, [](int32_t, int32_t) { return true; });
    IconGeometry s{32, 1, 0, 15}, l{40, 1, 0, 19};
    auto want = ExpectedBlock(
        s, l, [](int r, int) { return r == 15; }, [](int r, int) { return r == 19; });
    ExpectSameBlock(BuildIconBlock(pic.pixels.data(), 1000, 1, pic.red, pic.green, pic.blue, 5),
                    want);
  }
}

TEST(IconBlock, AlwaysTheSameSizeAndThePictureIsLeftAlone) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 7}, {333, 2}, {257, 259}}) {
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37);
    uint8_t red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) red[i] = uint8_t(i), green[i] = uint8_t(255 - i), blue[i] = uint8_t(i * 3);
    const std::vector<uint8_t> before = pixels;
    std::vector<uint8_t> block = BuildIconBlock(pixels.data(), w, h, red, green, blue, 11);
    EXPECT_EQ(block.size(), 3968u) << w << " x " << h;
    EXPECT_EQ(pixels, before);
    for (int i = 1216; i < 1728; ++i) ASSERT_LT(block[i] >> 4, 16);
  }
}

// ---- Attached to a file ------------------------------------------------------------------------

class IconifyFileTest : public PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    const char* old = std::getenv("XDG_CACHE_HOME");
    hadCache_ = old != nullptr;
    if (old) oldCache_ = old;
    setenv("XDG_CACHE_HOME", scratch_.File("cache").c_str(), 1);
  }
  void TearDown() override {
    if (hadCache_) {
      setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
    PixavueTest::TearDown();
  }
  std::string MakeFile(const std::string& name) {
    const std::string path = scratch_.File(name);
    EXPECT_TRUE(test::WriteFileBytes(path, {1, 2, 3}));
    return path;
  }
  test::ScratchDir scratch_;
  bool hadCache_ = false;
  std::string oldCache_;
};

TEST_F(IconifyFileTest, StoresTheBlockAndAThumbnailThatOthersRead) {
  PIXAVUE_REQUIRE_TOOL("getfattr");
  PIXAVUE_REQUIRE_TOOL("pngtopnm");
  PIXAVUE_REQUIRE_TOOL("md5sum");
  const std::string file = MakeFile("cat.gif");
  TwoTone pic(640, 480, [](int32_t, int32_t y) { return y >= 240; });
  ASSERT_EQ(IconifyFile(file, 640, 480, 2, pic.red, pic.green, pic.blue, pic.pixels.data()), 0);
  EXPECT_TRUE(platform_.Messages().empty());

  // The attribute, read back by getfattr.
  std::vector<uint8_t> attribute;
  std::string error;
  ASSERT_TRUE(test::RunTool("getfattr --only-values --absolute-names -n user.pixavue.icon " + file,
                            attribute, &error)) << error;
  auto want = ExpectedBlock(
      {32, 24, 0, 4}, {40, 30, 0, 5}, [](int r, int) { return r >= 16 && r <= 27; },
      [](int r, int) { return r >= 20 && r <= 34; });
  ExpectSameBlock(attribute, want);

  // The thumbnail: named by md5sum of the URI, decoded by pngtopnm, with the standard's keys.
  const std::string uri = "file://" + file;
  EXPECT_EQ(FileUri(file), uri);
  const std::string uriFile = scratch_.File("uri.txt");
  ASSERT_TRUE(test::WriteFileBytes(uriFile, std::vector<uint8_t>(uri.begin(), uri.end())));
  std::vector<uint8_t> sum;
  ASSERT_TRUE(test::RunTool("md5sum " + uriFile, sum, &error)) << error;
  const std::string thumbnail =
      scratch_.File("cache/thumbnails/normal/" + std::string(sum.begin(), sum.begin() + 32) + ".png");
  test::RgbImage colours, alpha;
  ASSERT_TRUE(test::DecodeWithTool("pngtopnm " + thumbnail, colours, &error)) << error;
  ASSERT_TRUE(test::DecodeWithTool("pngtopnm -alpha " + thumbnail, alpha, &error)) << error;
  ASSERT_EQ(colours.width, 40);
  ASSERT_EQ(colours.height, 40);
  for (int y = 0; y < 40; ++y) {
    // PNG rows run top first: icon rows 35..39 and 0..4 are transparent, 20..34 white.
    const int iconRow = 39 - y;
    const bool visible = iconRow >= 5 && iconRow <= 34;
    const uint8_t shade = iconRow >= 20 && iconRow <= 34 ? 255 : 0;
    for (int x = 0; x < 40; ++x) {
      const size_t at = (size_t(y) * 40 + x) * 3;
      ASSERT_EQ(alpha.rgb[at], visible ? 255 : 0) << x << "," << y;
      if (visible) {
        ASSERT_EQ(colours.rgb[at], shade) << x << "," << y;
      }
    }
  }
  const std::vector<uint8_t> png = test::ReadFileBytes(thumbnail);
  const std::string text(png.begin(), png.end());
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(text.find(std::string("Thumb::URI") + '\0' + uri), std::string::npos);
  EXPECT_NE(text.find(std::string("Thumb::MTime") + '\0' + std::to_string(st.st_mtime)),
            std::string::npos);

  // UnIconify takes both away.
  UnIconifyFile(file);
  EXPECT_FALSE(test::RunTool("getfattr --only-values --absolute-names -n user.pixavue.icon " + file,
                             attribute));
  EXPECT_NE(access(thumbnail.c_str(), F_OK), 0);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(IconifyFileTest, TheSelectionAloneBecomesTheIcon) {
  PIXAVUE_REQUIRE_TOOL("getfattr");
  const std::string file = MakeFile("part.bmp");
  // 40 x 40, white only in the upper left quarter; the picture is drawn 1:1 in a 40 x 40 client.
  TwoTone pic(40, 40, [](int32_t x, int32_t y) { return x < 20 && y >= 20; });
  const std::vector<uint8_t> before = pic.pixels;
  SelectionRect selection{19, 39, 0, 20};  // the white quarter, corners in any order
  ViewGeometry view{40, 40, 40, 40};
  ASSERT_EQ(IconifyFile(file, 40, 40, 2, pic.red, pic.green, pic.blue, pic.pixels.data(),
                        selection, view), 0);
  EXPECT_EQ(pic.pixels, before);
  std::vector<uint8_t> attribute;
  ASSERT_TRUE(test::RunTool("getfattr --only-values --absolute-names -n user.pixavue.icon " + file,
                            attribute));
  auto want = ExpectedBlock({32, 32, 0, 0}, {40, 40, 0, 0}, [](int, int) { return true; },
                            [](int, int) { return true; });
  ExpectSameBlock(attribute, want);
}

TEST_F(IconifyFileTest, WithoutUserAttributesTheThumbnailStillCounts) {
  // /proc takes no user attributes; the thumbnail alone makes it a success.
  const std::string file = "/proc/self/cmdline";
  TwoTone pic(8, 8, [](int32_t, int32_t) { return true; });
  EXPECT_EQ(IconifyFile(file, 8, 8, 2, pic.red, pic.green, pic.blue, pic.pixels.data()), 0);
  EXPECT_EQ(access(ThumbnailPath(FileUri(file)).c_str(), F_OK), 0);
  EXPECT_TRUE(platform_.Messages().empty());
  UnIconifyFile(file);
  EXPECT_NE(access(ThumbnailPath(FileUri(file)).c_str(), F_OK), 0);

  // Neither: a clean failure with its message, and none with warnings off.
  ASSERT_TRUE(test::WriteFileBytes(scratch_.File("not-a-folder"), {0}));
  setenv("XDG_CACHE_HOME", scratch_.File("not-a-folder").c_str(), 1);
  EXPECT_NE(IconifyFile(file, 8, 8, 2, pic.red, pic.green, pic.blue, pic.pixels.data()), 0);
  EXPECT_EQ(MessageTexts("Viewer"),
            std::vector<std::string>{"Couldn't set icon for file /proc/self/cmdline"});
  g_warnings = false;
  EXPECT_NE(IconifyFile(file, 8, 8, 2, pic.red, pic.green, pic.blue, pic.pixels.data()), 0);
  EXPECT_EQ(MessageTexts("Viewer").size(), 1u);
  // A file that does not exist gets neither.
  g_warnings = true;
  setenv("XDG_CACHE_HOME", scratch_.File("cache").c_str(), 1);
  EXPECT_NE(IconifyFile(scratch_.File("missing"), 8, 8, 2, pic.red, pic.green, pic.blue,
                        pic.pixels.data()), 0);
  EXPECT_EQ(MessageTexts("Viewer").size(), 2u);
}

TEST_F(IconifyFileTest, CommandsActOnTheLoadNameWithTheirTitles) {
  PIXAVUE_REQUIRE_TOOL("getfattr");
  const std::string file = MakeFile("loaded.gif");
  g_picture = Picture{};
  ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 4), 0);
  g_picture.width = g_picture.height = 2;
  g_picture.colorCount = 1;
  g_picture.loadName.Set(file);
  platform_.SetStatusTitle("Pixavue V1.22a - loaded.gif");
  EXPECT_EQ(IconifyCommand({}).log, "Iconified File");
  std::vector<uint8_t> attribute;
  EXPECT_TRUE(test::RunTool("getfattr --only-values --absolute-names -n user.pixavue.icon " + file,
                            attribute));
  EXPECT_EQ(attribute.size(), 3968u);
  EXPECT_EQ(UnIconifyCommand().log, "UnIconified File");
  EXPECT_FALSE(test::RunTool("getfattr --only-values --absolute-names -n user.pixavue.icon " + file,
                             attribute));
  EXPECT_EQ(platform_.Titles(),
            (std::vector<std::string>{"Pixavue V1.22a - loaded.gif", "Iconifying",
                                      "Pixavue V1.22a - loaded.gif", "UnIconifying",
                                      "Pixavue V1.22a - loaded.gif"}));
  EXPECT_TRUE(platform_.Messages().empty());
  g_picture = Picture{};
}

}  // namespace
}  // namespace pixavue
