// The metafile player without Qt: what it hands a recording canvas (device coordinates,
// colours, fill rules), the sizing and fitting of the picture, the messages for bad files, and
// the work limits.
#include "formats/metafile_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/metafile_test_writer.h"
#include "platform/canvas.h"
#include "shell/loader.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::MetafileWriter;
using test::SampleDrawing;
using Bytes = std::vector<uint8_t>;

// What the player asked the canvas to draw.
struct Drawn {
  // True for a FillPolygons call, false for a StrokePolyline call; the sizes and rule fields are
  // read by that split.
  bool fill = false;
  // Every point of the call in one flat run. For a fill, the figures follow one another and sizes
  // says where each ends.
  std::vector<CanvasPoint> points;
  // For a stroke, one entry equal to points.size(). For a fill, one count per figure, summing to
  // points.size().
  std::vector<size_t> sizes;
  // Strokes have no rule, so their records always carry Alternate. Only fill records say what the
  // player asked for.
  FillRule rule = FillRule::Alternate;
  uint32_t rgb = 0;
};
// Global because the canvas factory receives only a width and a height, so the canvas cannot be
// handed the fixture's vector. SetUp points it at drawn_ and TearDown nulls it, so a canvas made
// outside a fixture test would write through null.
std::vector<Drawn>* g_drawn = nullptr;

// Canvas that draws nothing and records each stroke and fill call in order. The tests can then
// check device coordinates, colours and fill rules without a rasteriser.
class RecordingCanvas final : public Canvas {
 public:
  explicit RecordingCanvas(int32_t width) : width_(width) {}
  // The background colour is not recorded, so the tests see only strokes and fills.
  void Clear(uint32_t) override {}
  void StrokePolyline(const CanvasPoint* points, size_t count, uint32_t rgb) override {
    // A stroke is recorded as one figure of count points.
    g_drawn->push_back({false, {points, points + count}, {count}, FillRule::Alternate, rgb});
  }
  void FillPolygons(const CanvasPoint* points, const size_t* sizes, size_t figures, FillRule rule,
                    uint32_t rgb) override {
    // The points arrive as one array holding all figures end to end, so its length is the sum of
    // the figure sizes. For example, sizes {4, 3} means 7 points are copied.
    size_t total = 0;
    for (size_t i = 0; i < figures; ++i) total += sizes[i];
    g_drawn->push_back({true, {points, points + total}, {sizes, sizes + figures}, rule, rgb});
  }
  // Every row read back is white. The loaded picture then exists with the width the factory was
  // given, whatever was drawn; width_ is kept only for this.
  void ReadRow(int32_t, uint32_t* out) override { std::fill(out, out + width_, 0xFFFFFFu); }

 private:
  int32_t width_;
};

// Matches the factory signature that SetCanvasFactory takes; the height is not needed by the
// recorder.
std::unique_ptr<Canvas> MakeRecordingCanvas(int32_t width, int32_t) {
  return std::make_unique<RecordingCanvas>(width);
}

// The out-parameters of LoadMetaFileFromSource gathered in one place. An empty pixels block means
// the load failed.
struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
};

class MetafileReaderTest : public test::PixavueTest {
 protected:
  // Each test starts with the recorder installed and with the drawing area and step budget that
  // TearDown also restores. Tests that change them therefore do not leak into later tests.
  void SetUp() override {
    PixavueTest::SetUp();
    g_drawn = &drawn_;
    SetCanvasFactory(MakeRecordingCanvas);
    SetDrawingArea(0, 0);
    SetMetafileStepBudget(0);
  }
  // The factory is removed before g_drawn is nulled, so no recording canvas can be made against a
  // null vector.
  void TearDown() override {
    SetCanvasFactory(nullptr);
    SetDrawingArea(0, 0);
    SetMetafileStepBudget(0);
    g_drawn = nullptr;
    PixavueTest::TearDown();
  }

  // drawn_ is cleared first, so after each call it holds only the calls of this load. The fixed
  // name "mem.met" is what shows up in info.fileName.
  Loaded Load(const Bytes& bytes) {
    drawn_.clear();
    Loaded out;
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    out.pixels = LoadMetaFileFromSource(src, "mem.met", &out.width, &out.height, out.red, out.green,
                                        out.blue, &out.info, *SettingsSnapshot());
    return out;
  }

  // A file whose only drawing is the given orders followed by a line (10,10)-(50,10).
  static Bytes WithLine(const Bytes& orders, std::vector<Bytes> colorTable = {}) {
    MetafileWriter w;
    w.Raw(orders).Line({{10, 10}, {50, 10}});
    MetafileWriter::Options o;
    o.colorTable = std::move(colorTable);
    return w.Build(o);
  }

  std::vector<Drawn> drawn_;
};

// Compares fill, colour, figure sizes and every point to within 1e-9; the fill rule is not
// compared.
void ExpectSameDrawing(const std::vector<Drawn>& got, const std::vector<Drawn>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].fill, want[i].fill) << i;
    EXPECT_EQ(got[i].rgb, want[i].rgb) << i;
    EXPECT_EQ(got[i].sizes, want[i].sizes) << i;
    ASSERT_EQ(got[i].points.size(), want[i].points.size()) << i;
    for (size_t k = 0; k < got[i].points.size(); ++k) {
      EXPECT_NEAR(got[i].points[k].x, want[i].points[k].x, 1e-9) << i << "/" << k;
      EXPECT_NEAR(got[i].points[k].y, want[i].points[k].y, 1e-9) << i << "/" << k;
    }
  }
}

// Checks the sample's size from its boundary, its info fields, the three calls made, and where the
// fitted points land.
TEST_F(MetafileReaderTest, SampleIsSizedByItsBoundaryAndFittedWithAFiveUnitMarginCentred) {
  const Bytes file = SampleDrawing().Build();
  Loaded p = Load(file);
  ASSERT_FALSE(p.pixels.empty());
  // Boundary x 10..190, y 10..80: the natural size fits the drawing area.
  EXPECT_EQ(p.width, 181);
  EXPECT_EQ(p.height, 71);
  EXPECT_STREQ(p.info.resolution, "181 x 71");
  EXPECT_EQ(std::string(p.info.format),
            "OS2 MetaFile, (" + std::to_string(file.size()) + " bytes)");
  EXPECT_STREQ(p.info.fileName, "mem.met");
  EXPECT_STREQ(p.info.note, "");
  EXPECT_TRUE(platform_.Messages().empty());

  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_FALSE(drawn_[0].fill);
  EXPECT_EQ(drawn_[0].rgb, 0xFF0000u);
  EXPECT_EQ(drawn_[0].points.size(), 2u);
  EXPECT_FALSE(drawn_[1].fill);
  EXPECT_EQ(drawn_[1].rgb, 0x0000FFu);
  EXPECT_EQ(drawn_[1].points.size(), 5u);  // closed outline
  EXPECT_TRUE(drawn_[2].fill);
  EXPECT_EQ(drawn_[2].rgb, 0x00FF00u);
  EXPECT_EQ(drawn_[2].sizes, std::vector<size_t>{4});
  EXPECT_EQ(drawn_[2].rule, FillRule::Alternate);

  // The boundary widened by 5 units a side (191 x 81 units) is scaled uniformly by the smaller
  // ratio in 16.16 fixed point, less one unit; the height limits here.
  const double s = (std::min(181 * 65536 / 191, 71 * 65536 / 81) - 1) / 65536.0;
  // The bounding box of every point handed to the canvas.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Drawn& d : drawn_)
    for (const CanvasPoint& c : d.points) {
      x0 = std::min(x0, c.x);
      x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y);
      y1 = std::max(y1, c.y);
    }
  // Unit centres run from 10 to 190, so the outermost points are 180 units apart, scaled by s.
  EXPECT_NEAR(x1 - x0, 180 * s, 1e-9);
  EXPECT_NEAR(y1 - y0, 70 * s, 1e-9);
  // Unit centres: the outermost lie 5.5 units inside the widened boundary.
  EXPECT_NEAR(y0, 5.5 * s, 1e-9);
  // 81 units at s is 4652964/65536 ≈ 70.9986 pixels. The rounded-down scale leaves about 0.0014 of
  // a pixel at the top.
  EXPECT_NEAR(71 - y1, 71 - 81 * s + 5.5 * s, 1e-9);  // what the rounded-down scale leaves
  EXPECT_LE(std::fabs(x0 - (181 - x1)), 1.0);         // centred across
  // y grows upwards: the line at y 10 is at the bottom.
  EXPECT_NEAR(drawn_[0].points[0].y, y1, 1e-9);
}

// Each variant must produce exactly the same calls as the plain sample.
TEST_F(MetafileReaderTest, FramingVariantsDrawTheSame) {
  Load(SampleDrawing().Build());
  const std::vector<Drawn> base = drawn_;
  ASSERT_EQ(base.size(), 3u);

  // Orders the player skips, one of each framing: no-op, two-byte, one-byte length, long
  // orders with the length either way round, polygons, and orders it does not play (call
  // segment, model transform, an unknown code).
  MetafileWriter skipped;
  // Raw framing bytes followed by orders built by the writer. The sample's own orders come last,
  // so only they should draw.
  skipped.Raw({0x00, 0x3E, 0x00, 0x01, 2, 'h', 'i', 0xFE, 0x01, 0x00, 0x02, 0xAA, 0xBB})
      .Raw({0xFE, 0x01, 0x03, 0x00, 1, 2, 3, 0xF3, 0x00, 0x04, 1, 2, 3, 4})
      .Order(0x07, {0, 0, 0, 0, 0, 0})
      .Order(0x24, Bytes(12, 0))
      .Order(0x9C, {1, 2, 3})
      .Raw(SampleDrawing().OrderBytes());

  MetafileWriter::Options split;
  // Byte offsets into the order data where a new field is started.
  split.splitAt = {3, 13, 40};  // in the middle of orders
  MetafileWriter::Options unknownFields;
  unknownFields.extraFields = {MetafileWriter::Field(0xA8C7, {}), MetafileWriter::Field(0xA9C7, {}),
                               MetafileWriter::Field(0x1234, {1, 2, 3}),
                               MetafileWriter::Field(0xEEFB, {0, 0, 0})};
  MetafileWriter::Options noDescriptor;  // 32-bit coordinates are assumed
  noDescriptor.descriptor = false;
  MetafileWriter::Options noSegment;
  noSegment.beginSegment = false;

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"16-bit coordinates", SampleDrawing(false).Build()},
      {"orders split across fields", SampleDrawing().Build(split)},
      {"unknown fields", SampleDrawing().Build(unknownFields)},
      {"no descriptor", SampleDrawing().Build(noDescriptor)},
      {"no begin segment", SampleDrawing().Build(noSegment)},
      {"skipped orders", skipped.Build()},
  };
  // Every variant must keep the 181 x 71 size, the same calls and no messages.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(c.file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(p.width, 181);
    EXPECT_EQ(p.height, 71);
    ExpectSameDrawing(drawn_, base);
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

// Each case sets the colour in a different way before the line, and the line must always come out
// red.
TEST_F(MetafileReaderTest, EveryColourFormGivesRed) {
  const struct {
    const char* name;
    Bytes orders;
    std::vector<Bytes> table;
  } cases[] = {
      {"set colour 2", {0x0A, 0x02}, {}},
      {"extended colour FF02", {0x26, 2, 0x02, 0xFF}, {}},
      {"extended colour value 2", {0x26, 2, 0x02, 0x00}, {}},
      {"indexed colour 2", {0xA6, 4, 0, 2, 0, 0}, {}},
      {"indexed entry of a list",
       {0xA6, 4, 0, 20, 0, 0},
       {MetafileWriter::ListElement(19, {0x00FF00, 0xFF0000})}},
      {"list replaces a default entry", {0x0A, 0x05}, {MetafileWriter::ListElement(5, {0xFF0000})}},
      {"RGB value with a type 2 element",
       {0xA6, 4, 0, 0x00, 0x00, 0xFF},
       {MetafileWriter::RgbElement()}},
      {"value beyond every entry is RGB", {0xA6, 4, 0, 0x00, 0x00, 0xFF}, {}},
      {"individual line colour", {0x14, 6, 1, 1, 0, 2, 0, 0}, {}},
      {"background colour leaves lines alone", {0x0A, 0x02, 0x25, 2, 0x01, 0xFF}, {}},
      // Blue pushed, red set; a pushed line width is popped, not the colour.
      {"pop takes back the last push", {0x0A, 0x01, 0x4A, 0x02, 0x59, 0x03, 0x3F, 0x00}, {}},
      {"pop restores", {0x0A, 0x02, 0x4A, 0x01, 0x3F, 0x00}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(WithLine(c.orders, c.table));
    ASSERT_FALSE(p.pixels.empty());
    // Only the line is drawn; none of the colour orders draws anything.
    ASSERT_EQ(drawn_.size(), 1u);
    EXPECT_EQ(drawn_[0].rgb, 0xFF0000u);
  }
}

TEST_F(MetafileReaderTest, BoxesAreasAndTheirAttributes) {
  // The flags byte picks fill, outline or both, as the cases below show. The before orders come
  // ahead of the colour order, so they set the state the box is drawn with.
  auto box = [](uint8_t flags, int32_t rounding, Bytes before = {}) {
    MetafileWriter w;
    w.Raw(before).Color(2).Box(flags, {0, 0}, {100, 60}, rounding, rounding);
    return w.Build();
  };
  auto area = [](uint8_t flags, Bytes before = {}) {
    MetafileWriter w;
    // Three points with no closing segment: the fill closes the figure.
    w.Raw(before).Color(4).BeginArea(flags).Line({{0, 0}, {100, 0}, {50, 60}}).EndArea();
    return w.Build();
  };
  const struct {
    const char* name;
    Bytes file;
    std::vector<bool> fills;  // the calls in order: fill (true) or stroke (false)
    // A minimum, since a rounded box adds an unknown number of points per corner.
    size_t firstPoints;       // points of the first call
  } cases[] = {
      {"box outline", box(0x20, 0), {false}, 5},
      {"box fill", box(0x40, 0), {true}, 4},
      {"box fill and outline", box(0x60, 0), {true, false}, 4},
      {"box without flags is outlined", box(0x00, 0), {false}, 5},
      {"rounded box", box(0x40, 20), {true}, 4 * 3},  // at least a few points per corner
      {"blank pattern leaves the fill", box(0x60, 0, {0x28, 64}), {false}, 5},
      {"invisible lines leave the outline", box(0x60, 0, {0x18, 8}), {true}, 4},
      {"leave-alone mix draws nothing but measures", box(0x60, 0, {0x0C, 5, 0x00, 0x00}), {}, 0},
      {"area", area(0x80), {true}, 3},
      {"area with boundary", area(0xC0), {true, false}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(c.file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(p.width, 101);
    EXPECT_EQ(p.height, 61);
    ASSERT_EQ(drawn_.size(), c.fills.size());
    for (size_t i = 0; i < drawn_.size(); ++i) EXPECT_EQ(drawn_[i].fill, c.fills[i]) << i;
    // The leave-alone case makes no calls but still sizes the picture to 101 x 61.
    if (!drawn_.empty()) {
      EXPECT_GE(drawn_[0].points.size(), c.firstPoints);
    }
  }
  // Winding flag of an area.
  Load(area(0xA0));
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].rule, FillRule::Winding);
}

TEST_F(MetafileReaderTest, ArcsAreMeasuredByTheirExtent) {
  // Sets the four arc parameters, then draws a full arc of radius 15 in 16.16 fixed point about
  // (100,100).
  auto full = [](int32_t p, int32_t q, int32_t r, int32_t s) {
    MetafileWriter w;
    w.ArcParams(p, q, r, s).FullArc({100, 100}, 15 << 16);
    return w.Build();
  };
  MetafileWriter threePoint;  // through (0,0), (50,50) and (100,0): half a circle
  // The move supplies the first of the three points; order 0x86 carries the other two.
  threePoint.Move({0, 0}).Order(0x86, threePoint.Points({{50, 50}, {100, 0}}));
  const struct {
    const char* name;
    Bytes file;
    int width, height;
  } cases[] = {
      {"circle of radius 15", full(1, 1, 0, 0), 31, 31},
      {"ellipse stretched across", full(2, 1, 0, 0), 61, 31},
      {"sheared ellipse", full(1, 1, 1, 0),
       1 + 2 * static_cast<int>(std::ceil(15 * std::sqrt(2.0))), 31},
      {"three-point arc", threePoint.Build(), 101, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(c.file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }

  // A partial arc draws a line from the current position to its start and leaves the
  // current position at its end: a quarter circle from (150,0) to (100,50).
  MetafileWriter partial;
  // The arc about (100,0) with radius 50 runs from (150,0) to (100,50). With the move to (0,0) and
  // the line to (100,100), the extent is 0..150 by 0..100.
  partial.Move({0, 0}).PartialArc({100, 0}, 50 << 16, 0, 90).LineOn({{100, 100}});
  Loaded p = Load(partial.Build());
  ASSERT_FALSE(p.pixels.empty());
  EXPECT_EQ(p.width, 151);
  EXPECT_EQ(p.height, 101);
  // One polyline from (0,0) through the arc, then the line drawn from where the arc ended.
  ASSERT_EQ(drawn_.size(), 2u);
  ASSERT_GT(drawn_[0].points.size(), 4u);
  const CanvasPoint end = drawn_[0].points.back(), next = drawn_[1].points.front();
  EXPECT_NEAR(end.x, next.x, 1e-6);
  EXPECT_NEAR(end.y, next.y, 1e-6);
  // The arc's points keep their distance from the centre.
  const CanvasPoint a = drawn_[0].points[1], b = drawn_[0].points.back();
  // A point from the middle of the arc, whose distance from the centre must equal the radius.
  const CanvasPoint mid = drawn_[0].points[drawn_[0].points.size() / 2 + 1];
  const double cx = b.x, cy = a.y;  // centre (100,0): below the end, level with the start
  EXPECT_NEAR(std::hypot(mid.x - cx, mid.y - cy), std::hypot(a.x - cx, a.y - cy), 1e-6);
}

TEST_F(MetafileReaderTest, BadFilesGiveTheirMessages) {
  const Bytes good = SampleDrawing().Build();
  // A copy of the good file with one byte replaced.
  auto patched = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  MetafileWriter::Options shortElement, zeroEntrySize, badCoordinates;
  shortElement.colorTable = {{9, 1, 0, 1, 0, 0, 0, 8, 8}};
  zeroEntrySize.colorTable = {MetafileWriter::ListElement(0, {0xFF0000})};
  // Byte 10 of the list element holds the entry size, here set to 0.
  zeroEntrySize.colorTable[0][10] = 0;
  badCoordinates.descriptor = false;
  badCoordinates.extraFields = {
      MetafileWriter::Field(0xA6BB, {0xF7, 7, 0xB0, 0, 0, 0x23, 1, 1, 7})};
  MetafileWriter cutOrder;
  cutOrder.Color(2).Raw({0xC1, 0x10, 0, 0, 0, 0});
  MetafileWriter attributesOnly;
  attributesOnly.Color(2).Move({10, 10});

  const struct {
    const char* name;
    Bytes file;
    // Load errors and play errors give different message texts and different notes.
    bool loadError;  // else a play error
  } cases[] = {
      {"first field is not Begin Document", patched(4, 0xBB), true},
      {"field shorter than its header", patched(17, 4), true},  // second field's length
      {"identifier not starting D3", patched(18, 0xD4), true},
      {"field past the end of the file", Bytes(good.begin(), good.end() - 3), true},
      {"header cut short", Bytes(good.begin(), good.begin() + 20), true},
      {"colour table element too short", SampleDrawing().Build(shortElement), true},
      {"colour table entries of 0 bytes", SampleDrawing().Build(zeroEntrySize), true},
      {"unknown coordinate type", SampleDrawing().Build(badCoordinates), true},
      {"order past the end of the data", cutOrder.Build(), false},
      {"nothing drawn", attributesOnly.Build(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages are cleared per case, so each case sees only the one message of its own load.
    platform_.Clear();
    Loaded p = Load(c.file);
    EXPECT_TRUE(p.pixels.empty());
    EXPECT_TRUE(drawn_.empty());
    EXPECT_EQ(MessageTexts("MetaFile Error"),
              std::vector<std::string>{c.loadError ? "Error in loading metafile"
                                                   : "Error in playing metafile"});
    EXPECT_STREQ(p.info.note, c.loadError ? "Couldn't Load MetaFile." : "Couldn't play MetaFile.");
  }

  // Warnings off: the note only.
  g_warnings = false;
  platform_.Clear();
  Loaded quiet = Load(cutOrder.Build());
  EXPECT_TRUE(quiet.pixels.empty());
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_STREQ(quiet.info.note, "Couldn't play MetaFile.");
}

// The canvas is missing before play starts, so this is a load error rather than a play error.
TEST_F(MetafileReaderTest, WithoutACanvasMetafilesCannotBeLoaded) {
  SetCanvasFactory(nullptr);
  Loaded p = Load(SampleDrawing().Build());
  EXPECT_TRUE(p.pixels.empty());
  EXPECT_EQ(MessageTexts("MetaFile Error"), std::vector<std::string>{"Error in loading metafile"});
  EXPECT_STREQ(p.info.note, "Couldn't Load MetaFile.");
}

TEST_F(MetafileReaderTest, SizingRule) {
  auto line = [](MetafileWriter::P a, MetafileWriter::P b) {
    MetafileWriter w;
    w.Line({a, b});
    return w.Build();
  };
  const struct {
    const char* name;
    int areaWidth, areaHeight;
    Bytes file;
    int width, height;
  } cases[] = {
      {"natural size when it fits", 1024, 768, line({0, 0}, {99, 49}), 100, 50},
      {"never scaled up", 4000, 4000, line({0, 0}, {99, 49}), 100, 50},
      {"width limits", 1000, 800, line({0, 0}, {3999, 1999}), 1000, 500},
      {"height limits", 1000, 800, line({0, 0}, {999, 3999}), 200, 800},
      {"a single point", 1024, 768, line({5, 5}, {5, 5}), 1, 1},
      {"a hair-thin drawing keeps a pixel", 1024, 768, line({0, 0}, {99999, 0}), 1024, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawingArea(c.areaWidth, c.areaHeight);
    Loaded p = Load(c.file);
    ASSERT_FALSE(p.pixels.empty());
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_TRUE(platform_.Messages().empty());
    // Everything drawn lies within the picture.
    for (const Drawn& d : drawn_)
      for (const CanvasPoint& q : d.points) {
        EXPECT_GE(q.x, 0);
        EXPECT_LE(q.x, c.width);
        EXPECT_GE(q.y, 0);
        EXPECT_LE(q.y, c.height);
      }
  }
}

TEST_F(MetafileReaderTest, ABoundaryBeyondTheFixedPointScaleIsATransformError) {
  MetafileWriter w;
  // The span is close to 2^32 units, too large for the 16.16 scale computation.
  w.Line({{INT32_MIN, 0}, {INT32_MAX, 0}});
  Loaded p = Load(w.Build());
  ASSERT_FALSE(p.pixels.empty());  // the reader goes on, drawing unscaled
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.height, 1);
  EXPECT_EQ(MessageTexts("Viewer"), std::vector<std::string>{"Transform error"});
  // Coordinates were clamped before they reached the canvas.
  ASSERT_EQ(drawn_.size(), 1u);
  // Every x stays far inside ±5000, although the file spans the whole int32 range.
  for (const CanvasPoint& q : drawn_[0].points) EXPECT_LT(std::fabs(q.x), 5000);
}

TEST_F(MetafileReaderTest, WorkIsBounded) {
  // 100,000 boxes filling the whole picture: the budget stops playing after a few thousand.
  MetafileWriter fills;
  fills.Color(3);
  for (int i = 0; i < 100000; ++i) fills.Box(0x40, {0, 0}, {1000, 700});
  Loaded p = Load(fills.Build());
  EXPECT_TRUE(p.pixels.empty());
  EXPECT_EQ(MessageTexts("MetaFile Error"), std::vector<std::string>{"Error in playing metafile"});
  // Calls stop somewhere between these bounds, so playing neither ended at once nor ran to
  // 100,000.
  EXPECT_GT(drawn_.size(), 1000u);
  EXPECT_LT(drawn_.size(), 20000u);

  // An area of 12,000 large circles collects more points than an area may hold.
  platform_.Clear();
  MetafileWriter circles;
  circles.BeginArea();
  // Radius 1000 in 16.16 fixed point; the area never reaches the canvas because collecting its
  // points fails first.
  for (int i = 0; i < 12000; ++i) circles.FullArc({0, 0}, 1000u << 16);
  circles.EndArea();
  p = Load(circles.Build());
  EXPECT_TRUE(p.pixels.empty());
  EXPECT_EQ(MessageTexts("MetaFile Error"), std::vector<std::string>{"Error in playing metafile"});
  EXPECT_TRUE(drawn_.empty());

  // Orders count against the budget too: 300 lines play within 10,000 steps, 3000 do not.
  for (int lines : {300, 3000}) {
    SCOPED_TRACE(lines);
    platform_.Clear();
    // The budget is set again for each case.
    SetMetafileStepBudget(10000);
    MetafileWriter w;
    for (int i = 0; i < lines; ++i) w.Line({{0, i % 50}, {10, i % 50}});
    p = Load(w.Build());
    // Only the 3000-line file runs out of steps, and only it gives the one play message.
    EXPECT_EQ(p.pixels.empty(), lines == 3000);
    EXPECT_EQ(MessageTexts("MetaFile Error").size(), lines == 3000 ? 1u : 0u);
  }
}

TEST_F(MetafileReaderTest, CancelStopsWithoutAMessage) {
  MetafileWriter w;
  for (int i = 0; i < 600; ++i) w.Line({{0, i}, {10, i}});
  // Set before loading and cleared right after, so later tests load normally.
  g_loadCancel = true;
  Loaded p = Load(w.Build());
  g_loadCancel = false;
  EXPECT_TRUE(p.pixels.empty());
  EXPECT_TRUE(platform_.Messages().empty());
  // Cancelled before any call reached the canvas, and with no error message.
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(MetafileReaderTest, LoadingPipelineReadsAMetafile) {
  test::ScratchDir dir;
  const std::string path = dir.File("drawing.met");
  ASSERT_TRUE(test::WriteFileBytes(path, SampleDrawing().Build()));
  g_picture.loadName.Set(path);
  LoadPictureFile(*SettingsSnapshot());
  EXPECT_EQ(g_picture.loadName.Get(), std::string(path.c_str()));
  EXPECT_EQ(g_picture.width, 181);
  EXPECT_EQ(g_picture.height, 71);
  const std::vector<std::string> titles = platform_.Titles();
  const std::vector<std::string> phases = {"Loading a Meta file", "Calculating Boundaries",
                                           "Playing MetaFile"};
  // Each search starts where the previous phase was found, so the three titles must appear in this
  // order.
  auto at = titles.begin();
  for (const std::string& phase : phases) {
    at = std::find(at, titles.end(), phase);
    EXPECT_NE(at, titles.end()) << phase;
  }

  // Without a canvas the pipeline falls back to the built-in picture.
  SetCanvasFactory(nullptr);
  g_picture.loadName.Set(path);
  LoadPictureFile(*SettingsSnapshot());
  EXPECT_EQ(g_picture.loadName.Get(), std::string(kInternalImageName));
  EXPECT_EQ(std::string(g_picture.info.note), "Problem loading " + path + ".");
}

}  // namespace
}  // namespace pixavue
