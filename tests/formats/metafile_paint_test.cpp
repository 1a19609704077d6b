// Metafiles drawn with the QPainter canvas (Qt Gui, no application object): the pixels where
// lines, boxes, areas, arcs and images are drawn, the margins, the palette, and pixdump.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "formats/metafile_reader.h"
#include "formats/metafile_test_writer.h"
#include "platform/canvas.h"
#include "platform/canvas_qt.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::MetafileWriter;
using test::SampleDrawing;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct Picture8 {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info{};
  test::RgbImage rgb;  // top row first

  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb.rgb[(static_cast<size_t>(y) * rgb.width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  std::set<uint32_t> Colors() const {
    std::set<uint32_t> all;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) all.insert(At(x, y));
    return all;
  }
};

Picture8 Play(const Bytes& file) {
  Picture8 p;
  ByteSource src;
  src.OpenMemory(file.data(), file.size());
  p.pixels =
      LoadMetaFileFromSource(src, "mem.met", &p.width, &p.height, p.red, p.green, p.blue, &p.info,
                             *SettingsSnapshot());
  if (p.pixels)
    p.rgb = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
  return p;
}

// Where a unit lands: the drawing's boundary widened by 5 units a side, fitted by the rule the
// reader follows (16.16 scale less one unit, centred), unit centres at half units.
struct Fit {
  double s, offX, offY, left, top;
  Fit(int w, int h, int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax) {
    const int64_t spanW = xmax - xmin + 11, spanH = ymax - ymin + 11;
    s = (std::min(w * 65536 / spanW, h * 65536 / spanH) - 1) / 65536.0;
    offX = static_cast<double>((w - static_cast<int64_t>(spanW * s)) / 2);
    offY = static_cast<double>((h - static_cast<int64_t>(spanH * s)) / 2);
    left = static_cast<double>(xmin) - 5.5;
    top = static_cast<double>(ymax) + 5.5;
  }
  int X(double x) const { return static_cast<int>(std::floor(offX + (x - left) * s)); }
  int Y(double y) const { return static_cast<int>(std::floor(offY + (top - y) * s)); }
};

// True when the colour is within one pixel of (x, y) (lines: exact pixels are the
// rasteriser's business).
bool Near(const Picture8& p, int x, int y, uint32_t color) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int xx = x + dx, yy = y + dy;
      if (xx >= 0 && yy >= 0 && xx < p.width && yy < p.height && p.At(xx, yy) == color) return true;
    }
  return false;
}

class MetafilePaintTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    InstallQtCanvas();
    SetDrawingArea(0, 0);
  }
  void TearDown() override {
    SetCanvasFactory(nullptr);
    PixavueTest::TearDown();
  }
};

TEST_F(MetafilePaintTest, SampleDrawingLandsWhereTheFitPutsIt) {
  const Picture8 p = Play(SampleDrawing().Build());
  ASSERT_FALSE(p.pixels.empty());
  ASSERT_EQ(p.width, 181);
  ASSERT_EQ(p.height, 71);
  // Not anti-aliased: exactly the colours drawn.
  EXPECT_EQ(p.Colors(), (std::set<uint32_t>{kWhite, kRed, kGreen, kBlue}));
  // A margin of at least four pixels all round stays white.
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (x < 4 || y < 4 || x >= p.width - 4 || y >= p.height - 4) {
        ASSERT_EQ(p.At(x, y), kWhite) << x << "," << y;
      }
    }
  }

  const Fit f(181, 71, 10, 190, 10, 80);
  const struct {
    double x, y;
    uint32_t color;
    bool exact;  // else within a pixel
  } probes[] = {
      {12, 10, kRed, false},   {100, 10, kRed, false},  {188, 10, kRed, false},   // line
      {20, 50, kBlue, false},  {100, 50, kBlue, false}, {60, 80, kBlue, false},   // box edges
      {60, 50, kWhite, true},  {60, 15, kWhite, true},                            // inside, below
      {150, 40, kGreen, true}, {140, 25, kGreen, true}, {160, 25, kGreen, true},  // triangle
      {125, 70, kWhite, true}, {175, 70, kWhite, true},                           // beside its tip
  };
  for (const auto& q : probes) {
    SCOPED_TRACE(testing::Message() << q.x << "," << q.y);
    if (q.exact) {
      EXPECT_EQ(p.At(f.X(q.x), f.Y(q.y)), q.color);
    } else {
      EXPECT_TRUE(Near(p, f.X(q.x), f.Y(q.y), q.color));
    }
  }
  // The palette holds the drawn colours; the rest is black.
  EXPECT_EQ(p.red[255], 0);
  EXPECT_STREQ(p.info.note, "");
}

TEST_F(MetafilePaintTest, FilledShapes) {
  MetafileWriter rounded;  // rx = ry = 40
  rounded.Color(2).Box(0x40, {0, 0}, {200, 100}, 80, 80);
  MetafileWriter circle;  // radius 50 about (100,100), filled as an area with a red boundary
  circle.Color(1).BeginArea(0x80).FullArc({100, 100}, 50 << 16).EndArea();
  MetafileWriter ring;  // two circles in one area: the alternate rule leaves the middle empty
  ring.Color(4)
      .BeginArea(0x80)
      .FullArc({100, 100}, 50 << 16)
      .FullArc({100, 100}, 20 << 16)
      .EndArea();
  MetafileWriter pie;  // a partial arc closed in an area: the quarter from 0 to 90 degrees
  pie.Color(2)
      .BeginArea(0x80)
      .Move({100, 100})
      .PartialArc({100, 100}, 50 << 16, 0, 90)
      .LineOn({{100, 100}})
      .EndArea()
      .Line({{50, 50}, {51, 50}});

  const struct {
    const char* name;
    Bytes file;
    int64_t xmin, xmax, ymin, ymax;
    std::vector<std::pair<MetafileWriter::P, uint32_t>> probes;
  } cases[] = {
      {"rounded box",
       rounded.Build(),
       0,
       200,
       0,
       100,
       {{{100, 50}, kRed},
        {{100, 2}, kRed},
        {{2, 50}, kRed},
        {{3, 3}, kWhite},
        {{197, 97}, kWhite}}},
      {"circle",
       circle.Build(),
       50,
       150,
       50,
       150,
       {{{100, 100}, kBlue},
        {{145, 100}, kBlue},
        {{100, 55}, kBlue},
        {{140, 140}, kWhite},
        {{58, 58}, kWhite}}},
      {"ring",
       ring.Build(),
       50,
       150,
       50,
       150,
       {{{100, 100}, kWhite}, {{130, 100}, kGreen}, {{100, 65}, kGreen}, {{145, 145}, kWhite}}},
      {"pie",
       pie.Build(),
       50,
       150,
       50,
       150,
       {{{120, 120}, kRed}, {{80, 120}, kWhite}, {{120, 80}, kWhite}, {{140, 140}, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture8 p = Play(c.file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(p.width, c.xmax - c.xmin + 1);
    EXPECT_EQ(p.height, c.ymax - c.ymin + 1);
    const Fit f(p.width, p.height, c.xmin, c.xmax, c.ymin, c.ymax);
    for (const auto& [at, color] : c.probes)
      EXPECT_EQ(p.At(f.X(at.x), f.Y(at.y)), color) << at.x << "," << at.y;
  }
}

TEST_F(MetafilePaintTest, ImagesAndBitBltPlaceholders) {
  // A 16 x 16 one-bit image at (0,15): left half set, right half clear; a BitBlt target
  // (20,0)-(40,15) that becomes a grey box.
  auto file = [](const Bytes& before) {
    MetafileWriter w;
    w.Raw(before).Color(2);
    Bytes begin = w.Points({{0, 15}});
    MetafileWriter::Append(begin, {0, 0, 0, 16, 0, 16});
    w.Order(0xD1, begin);
    for (int row = 0; row < 16; ++row) w.Order(0x92, {0xFF, 0x00});
    w.Order(0x93, {});
    Bytes blt(12, 0);
    MetafileWriter::Append(blt, w.Points({{20, 0}, {40, 15}}));
    MetafileWriter::Append(blt, Bytes(16, 0));
    w.Order(0xD6, blt);
    return w.Build();
  };
  const struct {
    const char* name;
    Bytes before;
    uint32_t clearBits;
  } cases[] = {
      {"clear bits leave the background", {}, kWhite},
      {"clear bits paint the background colour", {0x25, 2, 0x01, 0xFF, 0x0D, 0x02}, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture8 p = Play(file(c.before));
    ASSERT_FALSE(p.pixels.empty());
    ASSERT_EQ(p.width, 41);
    ASSERT_EQ(p.height, 16);
    const Fit f(41, 16, 0, 40, 0, 15);
    EXPECT_EQ(p.At(f.X(4), f.Y(8)), kRed);
    EXPECT_EQ(p.At(f.X(12), f.Y(8)), c.clearBits);
    EXPECT_EQ(p.At(f.X(30), f.Y(8)), 0xC0C0C0u);
    EXPECT_EQ(p.At(f.X(17), f.Y(8)), kWhite);
  }
}

TEST_F(MetafilePaintTest, SameMetafileSamePictureIn16And32BitsAndOnAWorkerThread) {
  const Picture8 a = Play(SampleDrawing(true).Build());
  const Picture8 b = Play(SampleDrawing(false).Build());
  Picture8 c;
  std::thread worker([&] { c = Play(SampleDrawing(true).Build()); });
  worker.join();
  ASSERT_FALSE(a.pixels.empty());
  ASSERT_FALSE(b.pixels.empty());
  ASSERT_FALSE(c.pixels.empty());
  EXPECT_EQ(test::CountDifferentPixels(a.rgb, b.rgb), 0);
  EXPECT_EQ(test::CountDifferentPixels(a.rgb, c.rgb), 0);
}

TEST_F(MetafilePaintTest, MoreThan256ColoursAreReduced) {
  // 300 lines, each in its own RGB colour, one a row.
  MetafileWriter w;
  for (int i = 0; i < 300; ++i) {
    const uint32_t rgb = (static_cast<uint32_t>(i) * 0x010305u) & 0xFFFFFF;
    w.Order(0xA6, {0, static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                   static_cast<uint8_t>(rgb >> 16)});
    w.Line({{0, i}, {99, i}});
  }
  MetafileWriter::Options o;
  o.colorTable = {MetafileWriter::RgbElement()};
  const Picture8 p = Play(w.Build(o));
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.width, 100);
  EXPECT_EQ(p.height, 300);
  EXPECT_LE(p.Colors().size(), 256u);
  EXPECT_GT(p.Colors().size(), 100u);
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(MetafilePaintTest, PixdumpReadsMetafiles) {
  test::ScratchDir dir;
  const Bytes file = SampleDrawing().Build();
  ASSERT_TRUE(test::WriteFileBytes(dir.File("sample.met"), file));
  const std::string cmd = "env -u PIXAVUEINI " + std::string(PIXAVUE_BINARY_DIR) + "/pixdump '" +
                          dir.File("sample.met") + "' >" + dir.File("out.ppm") + " 2>" +
                          dir.File("err.txt");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(dir.File("err.txt"));
  const std::string err((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(err.rfind("181\t71\t", 0), 0u) << err;
  EXPECT_NE(err.find("\tOS2 MetaFile, (" + std::to_string(file.size()) + " bytes)\t"),
            std::string::npos)
      << err;
  test::RgbImage out;
  ASSERT_TRUE(test::ReadPpm(dir.File("out.ppm"), out));
  EXPECT_EQ(test::CountDifferentPixels(out, Play(file).rgb), 0);
}

// The tools load the canvas from libpixavue-canvas.so beside them (or in the installation's
// lib/pixavue). A copy of pixdump on its own says what is missing instead of drawing.
TEST_F(MetafilePaintTest, ToolWithoutTheCanvasLibrarySaysWhatIsMissing) {
  test::ScratchDir dir;
  ASSERT_TRUE(test::WriteFileBytes(dir.File("sample.met"), SampleDrawing().Build()));
  const std::string copy = dir.File("pixdump");
  ASSERT_EQ(std::system(("cp " + std::string(PIXAVUE_BINARY_DIR) + "/pixdump " + copy).c_str()), 0);
  const std::string cmd = "env -u PIXAVUEINI " + copy + " '" + dir.File("sample.met") + "' >" +
                          dir.File("out.ppm") + " 2>" + dir.File("err.txt");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(dir.File("err.txt"));
  const std::string err((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(err.find("pixdump: metafiles are drawn by libpixavue-canvas.so: libpixavue-canvas.so "
                     "was found neither in " + dir.path()),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace pixavue
