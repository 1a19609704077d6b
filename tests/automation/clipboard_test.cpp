#include "automation/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "color/system_dither.h"
#include "transform/selection.h"
#include "core/operations.h"
#include "core/picture_size.h"
#include "formats/bmp_reader.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// A clipboard in memory.
class FakeClipboard : public ClipboardPort {
 public:
  bool Put(const ClipboardData& data) override {
    if (broken) return false;
    held = data;
    return true;
  }
  ClipboardData Get() override { return held; }
  ClipboardData held;
  bool broken = false;
};

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}

// A bitmap as another program might put it: a Windows header with the given fields, `table`
// colour entries and `bits` after them.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height, int bitCount, uint32_t colorsUsed,
                            int tableEntries, const std::vector<uint8_t>& bits,
                            bool fileHeader = true) {
  std::vector<uint8_t> out;
  const uint32_t offset = (fileHeader ? 14 : 0) + 40 + 4 * tableEntries;
  if (fileHeader) {
    out = {'B', 'M'};
    PutLE(out, offset + static_cast<uint32_t>(bits.size()), 4);
    PutLE(out, 0, 4);
    PutLE(out, offset, 4);
  }
  PutLE(out, 40, 4);
  PutLE(out, static_cast<uint32_t>(width), 4);
  PutLE(out, static_cast<uint32_t>(height), 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<uint32_t>(bitCount), 2);
  PutLE(out, 0, 4);
  PutLE(out, 0, 12);
  PutLE(out, colorsUsed, 4);
  PutLE(out, 0, 4);
  for (int i = 0; i < tableEntries; ++i) PutLE(out, 0x00102030u * static_cast<uint32_t>(i + 1), 4);
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

class ClipboardTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    g_picture = Picture{};
    ClearOperationList();
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }
  // An 8 x 6 picture of 12 colours in columns and rows.
  static void MakePicture(int32_t w = 8, int32_t h = 6) {
    g_picture.pixels = AllocatePicture(w, h);
    g_picture.width = w;
    g_picture.height = h;
    g_picture.colorCount = 12;
    for (int i = 0; i < 12; ++i) {
      g_picture.red[i] = static_cast<uint8_t>(20 * i);
      g_picture.green[i] = static_cast<uint8_t>(250 - 20 * i);
      g_picture.blue[i] = static_cast<uint8_t>(i % 2 ? 200 : 40);
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        g_picture.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + 3 * y) % 12);
    g_picture.loadName.Set("/pics/start.gif");
  }
  static test::RgbImage Current() {
    return test::ExpandPicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                               g_picture.red, g_picture.green, g_picture.blue);
  }
  static test::RgbImage Decoded(const std::vector<uint8_t>& bmp) {
    PasteSource s;
    EXPECT_TRUE(DecodeClipboardBmp(bmp, s));
    return test::ExpandPicture(s.pixels.data(), s.width, s.height, s.red, s.green, s.blue);
  }
  FakeClipboard clipboard_;
  test::ScratchDir dir_;
};

TEST_F(ClipboardTest, BitmapAndPaletteBytes) {
  MakePicture(5, 3);  // rows of 5 bytes: padded to 8
  auto bmp = MakeBmp8(g_picture.pixels.data(), 5, 3, 5, g_picture.red, g_picture.green,
                      g_picture.blue, 12);
  ASSERT_EQ(bmp.size(), 14u + 40 + 12 * 4 + 3 * 8);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[28], 8);   // bits per pixel
  EXPECT_EQ(bmp[46], 12);  // colours used
  // Entry 1 as blue, green, red, 0.
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 58, bmp.begin() + 62),
            (std::vector<uint8_t>{200, 230, 20, 0}));
  // An independent decoder reads the picture.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("c.bmp"), bmp));
  PIXAVUE_REQUIRE_TOOL("bmptopnm");
  test::RgbImage theirs;
  std::string error;
  ASSERT_TRUE(test::DecodeWithTool("bmptopnm " + dir_.File("c.bmp"), theirs, &error)) << error;
  EXPECT_EQ(test::CountDifferentPixels(theirs, Current()), 0);
  EXPECT_EQ(test::CountDifferentPixels(Decoded(bmp), Current()), 0);

  // 0x00RRGGBB, little-endian: blue, green, red, 0.
  auto palette = MakePaletteBytes(g_picture.red, g_picture.green, g_picture.blue, 2);
  EXPECT_EQ(palette, (std::vector<uint8_t>{40, 250, 0, 0, 200, 230, 20, 0}));
  uint8_t r[256] = {}, g[256] = {}, b[256] = {};
  EXPECT_EQ(ReadPaletteBytes(palette, r, g, b), 2);
  EXPECT_EQ(r[1], 20);
  EXPECT_EQ(g[1], 230);
  EXPECT_EQ(b[1], 200);
  // At most 256 entries are read, whatever the clipboard holds.
  EXPECT_EQ(ReadPaletteBytes(std::vector<uint8_t>(4 * 300 + 3, 7), r, g, b), 256);
}

TEST_F(ClipboardTest, CopyAtDisplaySizeOrTheSelectionAtFullSize) {
  MakePicture(8, 6);
  // Shown at half size, no selection: a 4 x 3 bitmap; Yes: with the palette.
  platform_.QueueAnswer(kAnswerYes);
  ViewGeometry view{4, 3, 10, 9};
  ASSERT_TRUE(CopyToClipboard(clipboard_, view, SelectionRect{}));
  auto boxes = platform_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.title, "Pixavue Clipboard");
  EXPECT_EQ(boxes[0].request.text,
            "Should I copy this image's palette into the clipboard?  Other apps might not be able "
            "to read it and the image colors will distort.");
  test::RgbImage half = Decoded(clipboard_.held.bmp);
  ASSERT_EQ(half.width, 4);
  ASSERT_EQ(half.height, 3);
  const test::RgbImage full = Current();
  // Buffer row j of the copy is row 2j of the picture: from the top, row y is row 1 + 2y.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(half.rgb[(y * 4 + x) * 3 + c], full.rgb[((1 + 2 * y) * 8 + 2 * x) * 3 + c]);
  EXPECT_EQ(clipboard_.held.palette.size(), 12u * 4);

  // A selection: the part under it at full size, whatever the display size.
  platform_.QueueAnswer(kAnswerYes);
  const ViewGeometry shown{8, 6, 10, 8};
  const SelectionRect rect{3, 2, 7, 5};
  const CropCuts cuts = SelectionCuts(rect, shown, 8, 6);
  ASSERT_TRUE(CopyToClipboard(clipboard_, shown, rect));
  test::RgbImage part = Decoded(clipboard_.held.bmp);
  EXPECT_EQ(part.width, 8 - cuts.left - cuts.right);
  EXPECT_EQ(part.height, 6 - cuts.top - cuts.bottom);
  EXPECT_LT(part.width, 8);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      EXPECT_EQ(part.rgb[(y * part.width + x) * 3], full.rgb[((cuts.top + y) * 8 + cuts.left + x) * 3]);

  // No: the copy is in the system colours, the picture keeps its own.
  const test::RgbImage before = Current();
  ASSERT_TRUE(CopyToClipboard(clipboard_, ViewGeometry{8, 6, 8, 6}, SelectionRect{}));
  EXPECT_TRUE(clipboard_.held.palette.empty());
  PasteSource copied;
  ASSERT_TRUE(DecodeClipboardBmp(clipboard_.held.bmp, copied));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(copied.red[i], g_systemPaletteSnapshot.rgb[i][0]) << i;
    EXPECT_EQ(copied.blue[i], g_systemPaletteSnapshot.rgb[i][2]) << i;
  }
  EXPECT_EQ(test::CountDifferentPixels(Current(), before), 0);
  EXPECT_EQ(g_picture.colorCount, 12);

  clipboard_.broken = true;
  EXPECT_FALSE(CopyToClipboard(clipboard_, view, SelectionRect{}));
  EXPECT_EQ(MessageTexts("Clipboard Error"), std::vector<std::string>{"Problem opening Clipboard"});
}

TEST_F(ClipboardTest, PasteReplacesThePictureAndAsksAboutThePalette) {
  MakePicture(8, 6);
  AddOperation("Flipped vertically");
  platform_.QueueAnswer(kAnswerYes);
  ASSERT_TRUE(CopyToClipboard(clipboard_, ViewGeometry{8, 6, 8, 6}, SelectionRect{}));
  const test::RgbImage original = Current();
  g_picture = Picture{};
  MakePicture(3, 3);
  // Change the palette on the clipboard: No keeps the bitmap's own colour table.
  clipboard_.held.palette = std::vector<uint8_t>(12 * 4, 0x11);
  platform_.QueueAnswer(kAnswerNo);
  PasteOutcome outcome = PasteFromClipboard(clipboard_);
  ASSERT_TRUE(outcome.changed);
  EXPECT_TRUE(outcome.displayPalette);
  EXPECT_EQ(test::CountDifferentPixels(Current(), original), 0);
  EXPECT_EQ(g_picture.colorCount, 12);
  EXPECT_EQ(g_picture.loadName.Get(), "ClipBoard Image");
  EXPECT_STREQ(g_picture.info.fileName, "ClipBoard Image");
  EXPECT_STREQ(g_picture.info.format, "ClipBoard Pasted");
  EXPECT_STREQ(g_picture.info.resolution, "8 x 6");
  EXPECT_EQ(platform_.StatusTitle(), "Pixavue V1.22a - ClipBoard Image");
  EXPECT_TRUE(OperationList().empty());
  EXPECT_EQ(MessageTexts("Pixavue Clipboard").back(), "A palette was found, should I use it?");
  // Yes takes the palette.
  platform_.QueueAnswer(kAnswerYes);
  ASSERT_TRUE(PasteFromClipboard(clipboard_).changed);
  for (int i = 0; i < g_picture.colorCount; ++i) EXPECT_EQ(g_picture.red[i], 0x11);

  // Nothing there: the picture stays.
  clipboard_.held = ClipboardData{};
  EXPECT_FALSE(PasteFromClipboard(clipboard_).changed);
  EXPECT_EQ(MessageTexts("Clipboard Error"), std::vector<std::string>{"No Bitmap in the Clipboard"});
  EXPECT_EQ(g_picture.width, 8);

  // Another program's image, 24-bit: reduced (exactly, it has few colours), top row first.
  clipboard_.held.rgbWidth = 2;
  clipboard_.held.rgbHeight = 2;
  clipboard_.held.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  ASSERT_TRUE(PasteFromClipboard(clipboard_).changed);
  test::RgbImage got = Current();
  EXPECT_EQ(got.rgb, clipboard_.held.rgb);
}

TEST_F(ClipboardTest, UntrustedBitmapsAreBoundedBeforeAllocating) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
    int32_t width, height;
  };
  const std::vector<uint8_t> fourPixels = {0, 1, 2, 3};  // one 4-pixel row, 8 bits
  const Case cases[] = {
      {"colours used beyond 256", Bitmap(4, 1, 8, 1000000000u, 256, fourPixels), true, 4, 1},
      {"without file header", Bitmap(4, 1, 8, 4, 4, fourPixels, false), true, 4, 1},
      {"top row first", Bitmap(4, -1, 8, 4, 4, fourPixels), true, 4, 1},
      {"huge size", Bitmap(1000000, 1000000, 8, 0, 0, fourPixels), false, 0, 0},
      {"no width", Bitmap(0, 5, 8, 0, 0, fourPixels), false, 0, 0},
      {"claims far more bits than it has", Bitmap(4000, 4000, 8, 2, 2, fourPixels), false, 0, 0},
      {"header size of nothing", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}, false,
       0, 0},
      {"cut in the header", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 4}, false, 0,
       0},
      {"empty", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    PasteSource s;
    EXPECT_EQ(DecodeClipboardBmp(c.bytes, s), c.decodes) << c.what;
    if (c.decodes) {
      EXPECT_EQ(s.width, c.width) << c.what;
      EXPECT_EQ(s.height, c.height) << c.what;
      EXPECT_EQ(s.pixels[3], 3) << c.what;
      EXPECT_EQ(s.red[3], 0x40) << c.what;  // entry 3 of the table: 0x004080c0
    }
  }
  // The refusals were told.
  EXPECT_FALSE(MessageTexts("Clipboard Error").empty());
}

TEST(PastePlacementTest, FitsMovesAndScalesInsideThePicture) {
  // A 400 x 100 source into a 200 x 200 picture shown at 100 x 100: scale 0.5 fits it.
  PastePlacement p(400, 100, 200, 200, 100, 100);
  EXPECT_DOUBLE_EQ(p.scale(), 0.5);
  EXPECT_EQ(p.width(), 100);
  EXPECT_EQ(p.height(), 25);
  EXPECT_EQ(p.x(), 0);
  EXPECT_EQ(p.y(), 38);  // 50 - 12
  // "+" can never make the box larger than the displayed picture.
  p.ScaleUp();
  EXPECT_DOUBLE_EQ(p.scale(), 0.5);
  EXPECT_EQ(p.width(), 100);
  // j at x = 0 keeps 0; l stops at the right edge; i and k likewise.
  p.MoveLeft(1);
  EXPECT_EQ(p.x(), 0);
  p.ScaleDown();
  EXPECT_NEAR(p.width(), 98, 1);
  p.MoveRight(5);
  p.MoveRight(5);
  EXPECT_EQ(p.x(), 100 - p.width());
  p.MoveUp(50);
  EXPECT_EQ(p.y(), 100 - p.height());
  p.MoveDown(500);
  EXPECT_EQ(p.y(), 0);
  // "-" stops at 0.01.
  for (int i = 0; i < 100; ++i) p.ScaleDown();
  EXPECT_NEAR(p.scale(), 0.01, 1e-9);
  // Growing pulls the box back inside.
  PastePlacement q(10, 10, 100, 100, 100, 100);
  EXPECT_EQ(q.x(), 45);
  q.MoveRight(200);
  EXPECT_EQ(q.x(), 90);
  q.ScaleUp();
  q.ScaleUp();
  EXPECT_EQ(q.width(), 10);  // 1.02 x 10 truncated
  for (int i = 0; i < 20; ++i) q.ScaleUp();
  EXPECT_EQ(q.width(), 12);
  EXPECT_EQ(q.x(), 88);
  // The box in a client larger than the picture: centred like the picture.
  const SelectionRect box = q.Box(120, 100);
  EXPECT_EQ(box.x1, 98);
  EXPECT_EQ(box.x2, 110);
  EXPECT_EQ(box.y1, q.y());
  EXPECT_EQ(box.y2, q.y() + 12);
}

TEST_F(ClipboardTest, PasteIntoMergesThroughTwentyFourBitsAndCancelChangesNothing) {
  MakePicture(8, 6);
  // A 2 x 2 source of two new colours, pasted at picture column 3, row 2 (display = picture).
  PasteSource source;
  source.pixels = AllocatePicture(2, 2);
  source.width = source.height = 2;
  source.colorCount = 2;
  source.red[0] = 1, source.green[0] = 2, source.blue[0] = 3;
  source.red[1] = 250, source.green[1] = 251, source.blue[1] = 252;
  source.pixels[1] = source.pixels[2] = 1;
  const test::RgbImage before = Current();
  std::string file = dir_.File("small.bmp");
  int placed = 0;
  PasteHooks hooks;
  hooks.chooseFile = [&] { return file; };
  hooks.loadFile = [&](const std::string& path, PasteSource& out) {
    EXPECT_EQ(path, file);
    out.pixels = AllocatePicture(2, 2);
    std::memcpy(out.pixels.data(), source.pixels.data(), 4);
    out.width = out.height = 2;
    out.colorCount = 2;
    std::memcpy(out.red, source.red, 256);
    std::memcpy(out.green, source.green, 256);
    std::memcpy(out.blue, source.blue, 256);
    return true;
  };
  // Cancel in the dialog, and no file chosen: nothing changes.
  hooks.place = [&](PastePlacement&) { return ++placed, false; };
  EXPECT_FALSE(PasteIntoFromFile(ViewGeometry{8, 6, 8, 6}, hooks).changed);
  hooks.chooseFile = [] { return std::string(); };
  EXPECT_FALSE(PasteIntoFromFile(ViewGeometry{8, 6, 8, 6}, hooks).changed);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(test::CountDifferentPixels(Current(), before), 0);
  EXPECT_EQ(g_picture.colorCount, 12);
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/start.gif");

  hooks.chooseFile = [&] { return file; };
  hooks.place = [&](PastePlacement& p) {
    EXPECT_EQ(p.width(), 2);
    EXPECT_EQ(p.x(), 3);  // centred: 4 - 1
    EXPECT_EQ(p.y(), 2);  // 3 - 1
    return true;
  };
  PasteOutcome outcome = PasteIntoFromFile(ViewGeometry{8, 6, 8, 6}, hooks);
  ASSERT_TRUE(outcome.changed);
  test::RgbImage want = before;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const uint8_t v = source.pixels[static_cast<size_t>(j) * 2 + i];
      uint8_t* d = &want.rgb[((5 - (2 + j)) * 8 + 3 + i) * 3];
      d[0] = source.red[v], d[1] = source.green[v], d[2] = source.blue[v];
    }
  std::string where;
  EXPECT_EQ(test::CountDifferentPixels(Current(), want, &where), 0) << where;
  EXPECT_EQ(g_picture.colorCount, 14);
  EXPECT_EQ(g_picture.loadName.Get(), "/pics/start.gif");
}

}  // namespace
}  // namespace pixavue
