#include "formats/pcx_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/test_support.h"

// Designated initializers leave the remaining members at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pixavue {
namespace {

using test::PixavueTest;

// A PCX file built in the test: header fields, raw scan lines (height x planes x bytesPerLine,
// run-length encoded on output) and what follows the image data.
struct PcxFile {
  int bits = 8, planes = 1, width = 1, height = 1, bytesPerLine = 0;  // 0: as few as the width needs
  int manufacturer = 10, encoding = 1;
  int xmin = 0, ymin = 0;
  std::vector<uint8_t> headerPalette = std::vector<uint8_t>(48, 0);
  std::vector<uint8_t> lines;
  std::vector<uint8_t> tail;  // e.g. the 256-colour map

  int Bpl() const { return bytesPerLine ? bytesPerLine : (width * bits + 7) / 8; }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(128, 0);
    auto le16 = [&](size_t at, int v) {
      out[at] = static_cast<uint8_t>(v);
      out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    out[0] = static_cast<uint8_t>(manufacturer);
    out[1] = 5;
    out[2] = static_cast<uint8_t>(encoding);
    out[3] = static_cast<uint8_t>(bits);
    le16(4, xmin);
    le16(6, ymin);
    le16(8, xmin + width - 1);
    le16(10, ymin + height - 1);
    std::memcpy(out.data() + 16, headerPalette.data(), 48);
    out[65] = static_cast<uint8_t>(planes);
    le16(66, Bpl());
    // Runs of equal bytes within a row; bytes of 0xC0 and above always go as a run.
    size_t rowBytes = static_cast<size_t>(planes) * Bpl();
    for (size_t row = 0; row * rowBytes < lines.size(); ++row) {
      size_t end = std::min(lines.size(), (row + 1) * rowBytes);
      for (size_t i = row * rowBytes; i < end;) {
        size_t n = 1;
        while (i + n < end && n < 63 && lines[i + n] == lines[i]) ++n;
        if (n > 1 || lines[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
        out.push_back(lines[i]);
        i += n;
      }
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

// The 256-colour map: signature 12, then entry i = (i, 255 - i, i / 2).
std::vector<uint8_t> ColorMap() {
  std::vector<uint8_t> map{12};
  for (int i = 0; i < 256; ++i) {
    map.push_back(static_cast<uint8_t>(i));
    map.push_back(static_cast<uint8_t>(255 - i));
    map.push_back(static_cast<uint8_t>(i / 2));
  }
  return map;
}

// A header palette whose entry i is (16 i, 16 i + 1, 16 i + 2).
std::vector<uint8_t> HeaderPalette() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) p.push_back(static_cast<uint8_t>(16 * i + c));
  return p;
}

// Scan lines of several 1-bit planes for one row of pixel values (plane k holds bit k).
std::vector<uint8_t> PlanarRow(const std::vector<int>& values, int planes) {
  int bpl = (static_cast<int>(values.size()) + 7) / 8;
  std::vector<uint8_t> line(static_cast<size_t>(planes) * bpl, 0);
  for (size_t x = 0; x < values.size(); ++x)
    for (int k = 0; k < planes; ++k)
      if (values[x] & (1 << k)) line[k * bpl + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return line;
}

struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  int At(int x, int y) const { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
  std::vector<int> Row(int y) const {
    std::vector<int> row;
    for (int x = 0; x < width; ++x) row.push_back(At(x, y));
    return row;
  }
  std::vector<int> Color(int i) const { return {red[i], green[i], blue[i]}; }
};

class PcxReaderTest : public PixavueTest {
 protected:
  Loaded Load(const std::vector<uint8_t>& bytes) {
    Loaded out;
    std::memset(out.red, 0x5A, 256);
    std::memset(out.green, 0x5A, 256);
    std::memset(out.blue, 0x5A, 256);
    ByteSource src;
    src.OpenMemory(bytes.data(), bytes.size());
    out.pixels = LoadPCXFromSource(src, "mem.pcx", &out.width, &out.height, out.red, out.green,
                                   out.blue, &out.info, *SettingsSnapshot());
    return out;
  }
  Loaded LoadFile(const std::string& path, int32_t* colors = nullptr) {
    Loaded out;
    int32_t count = 256;
    out.pixels = LoadPCX(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue,
                         colors ? colors : &count, &out.info, *SettingsSnapshot());
    return out;
  }
  std::string OnlyMessage() {
    auto shown = platform_.Messages();
    if (shown.empty()) return "";
    EXPECT_EQ(shown.size(), 1u);
    return shown[0].request.title + ": " + shown[0].request.text;
  }
};

TEST_F(PcxReaderTest, EveryAcceptedLayoutUnpacksItsPixels) {
  struct Case {
    const char* name;
    PcxFile file;
    std::vector<int> row;  // the picture's top row
  } cases[] = {
      {"1 bit", {.bits = 1, .width = 10, .lines = {0xA5, 0xC0}}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
      {"2 bits", {.bits = 2, .width = 5, .lines = {0x1B, 0x80}}, {0, 1, 2, 3, 2}},
      {"4 bits", {.bits = 4, .width = 3, .lines = {0x5F, 0xA0}}, {5, 15, 10}},
      {"8 bits", {.bits = 8, .width = 4, .lines = {7, 200, 0xC5, 7}, .tail = ColorMap()}, {7, 200, 0xC5, 7}},
      {"1 bit, 2 planes", {.bits = 1, .planes = 2, .width = 4, .lines = PlanarRow({3, 2, 1, 0}, 2)}, {3, 2, 1, 0}},
      {"1 bit, 3 planes",
       {.bits = 1, .planes = 3, .width = 9, .lines = PlanarRow({0, 1, 2, 3, 4, 5, 6, 7, 5}, 3)},
       {0, 1, 2, 3, 4, 5, 6, 7, 5}},
      {"1 bit, 4 planes (EGA)",
       {.bits = 1, .planes = 4, .width = 16,
        .lines = PlanarRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4)},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.file.headerPalette = HeaderPalette();
    auto bytes = c.file.Bytes();
    Loaded p = Load(bytes);
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, c.file.width);
    EXPECT_EQ(p.height, 1);
    EXPECT_EQ(p.Row(0), c.row);
    EXPECT_EQ(std::string(p.info.format), "PCX (" + std::to_string(bytes.size()) + " bytes)");
    EXPECT_EQ(std::string(p.info.resolution), std::to_string(c.file.width) + " x 1");
    EXPECT_STREQ(p.info.fileName, "mem.pcx");
    EXPECT_STREQ(p.info.note, "");
    if (c.file.bits == 8) {
      EXPECT_EQ(p.Color(200), std::vector<int>({200, 55, 100}));
    } else {
      EXPECT_EQ(p.Color(15), std::vector<int>({240, 241, 242}));  // the header palette
      EXPECT_EQ(p.red[16], 0x5A);
    }
  }
  EXPECT_EQ(OnlyMessage(), "");
}

TEST_F(PcxReaderTest, RowsRunBottomFirstAndRunsMayCrossPlanes) {
  // Three 1-bit planes of one byte each, runs encoded by hand: the top row is a literal 0 for
  // plane 0 and one run of 0xFF over planes 1 and 2; the next row is one run over all planes.
  std::vector<uint8_t> bytes = PcxFile{.bits = 1, .planes = 3, .width = 8, .height = 2}.Bytes();
  for (uint8_t b : {0x00, 0xC2, 0xFF, 0xC3, 0x00}) bytes.push_back(b);
  Loaded p = Load(bytes);
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Row(0), std::vector<int>(8, 6));
  EXPECT_EQ(p.Row(1), std::vector<int>(8, 0));
  EXPECT_EQ(p.pixels[0], 0);  // the buffer's first row is the bottom one
  EXPECT_STREQ(p.info.note, "");
}

TEST_F(PcxReaderTest, MonochromeWithEqualColoursIsBlackOnWhite) {
  PcxFile f{.bits = 1, .width = 8, .lines = {0x0F}};
  f.headerPalette.assign(48, 0x40);  // entries 0 and 1 the same grey
  Loaded p = Load(f.Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Color(0), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(p.Color(1), std::vector<int>({255, 255, 255}));
  EXPECT_EQ(p.Color(2), std::vector<int>({0x40, 0x40, 0x40}));
  EXPECT_EQ(p.Row(0), std::vector<int>({0, 0, 0, 0, 1, 1, 1, 1}));

  f.headerPalette[5] = 0x41;  // entry 1 differs in blue only: the header colours stay
  p = Load(f.Bytes());
  EXPECT_EQ(p.Color(0), std::vector<int>({0x40, 0x40, 0x40}));
  EXPECT_EQ(p.Color(1), std::vector<int>({0x40, 0x40, 0x41}));
}

TEST_F(PcxReaderTest, RefusedFilesSayWhyInViewerAlerts) {
  auto repeatTooLong = PcxFile{.width = 10, .tail = {0xFF, 0x00}}.Bytes();  // 63 of 10 missing
  auto badSignature = PcxFile{.width = 2, .lines = {1, 2}, .tail = {11}}.Bytes();
  auto planarMultiBit = [](int bits) {
    return PcxFile{.bits = bits, .planes = 3, .width = 4, .lines = std::vector<uint8_t>(6, 0)}.Bytes();
  };
  struct Case {
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {PcxFile{.manufacturer = 9}.Bytes(), "mem.pcx is not a PCX file"},
      {{}, "mem.pcx is not a PCX file"},
      {PcxFile{.encoding = 0}.Bytes(), "PCX Error: mem.pcx has unknown encoding scheme"},
      {PcxFile{.bits = 1, .planes = 5}.Bytes(), "PCX Error: Can't handle image with more than 4 planes"},
      {PcxFile{.bits = 2, .planes = 2}.Bytes(), "PCX Error: Can't handle 2 bits per pixel image with 2 planes"},
      {PcxFile{.bits = 8, .planes = 4}.Bytes(), "PCX Error: Can't handle 8 bits per pixel image with 4 planes"},
      {PcxFile{.bits = 5, .planes = 4}.Bytes(), "PCX Error: Can't handle 5 bits per pixel image with 4 planes"},
      {PcxFile{.bits = 1, .planes = 0}.Bytes(), "PCX Error: Can't handle 1 bits per pixel image with 0 planes"},
      {planarMultiBit(2), "PCX Error: Can't handle more than 1 bit per pixel"},
      {planarMultiBit(4), "PCX Error: Can't handle more than 1 bit per pixel"},
      {repeatTooLong, "PCX Error: repeat count spans end of image, count = 63, nbytes = 10"},
      {badSignature, "PCX Error: bad color map signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform_.Clear();
    g_warnings = true;
    EXPECT_FALSE(Load(c.file).pixels);
    EXPECT_EQ(OnlyMessage(), "Viewer: " + c.message);
    platform_.Clear();
    g_warnings = false;
    EXPECT_FALSE(Load(c.file).pixels);
    EXPECT_EQ(OnlyMessage(), "");
  }
}

// The size checks speak through the viewer alert, like every other message of this reader.
// A few hundred bytes claiming a picture near the pixel limit are refused before anything is
// allocated.
TEST_F(PcxReaderTest, PictureSizeIsCheckedBeforeAllocating) {
  const std::vector<uint8_t> tail(200, 0x11);
  const std::string tooShort = "Viewer: File too short for a 16384 x 8191 picture (200 bytes of data)";
  struct Case {
    PcxFile file;
    std::string message;
  } cases[] = {
      {{.width = 0, .xmin = 1}, "Viewer: Invalid picture size: 0 x 1"},
      {{.width = 1, .xmin = 100}, ""},  // xmin and xmax both offset: fine
      {{.width = 65535, .height = 65535},
       "Viewer: Picture too large: 65535 x 65535 pixels (the limit is 32768 a side and 134217728 pixels)"},
      {{.width = 16384, .height = 8191, .tail = tail}, tooShort},
      {{.planes = 3, .width = 16384, .height = 8191, .tail = tail}, tooShort},
      {{.bits = 1, .planes = 4, .width = 16384, .height = 8191, .tail = tail}, tooShort},
      // Scan lines shorter than the width needs do not make the claim smaller.
      {{.width = 16384, .height = 8191, .bytesPerLine = 1, .tail = tail}, tooShort},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    platform_.Clear();
    Loaded p = Load(c.file.Bytes());
    EXPECT_EQ(static_cast<bool>(p.pixels), c.message.empty());
    EXPECT_EQ(OnlyMessage(), c.message);
  }

  // The most a real file can pack: rows of 1024 equal bytes, 17 runs each (63 bytes from 2 at
  // best), for a claim above the size that always passes.
  PcxFile solid{.width = 1024, .height = 1032, .tail = ColorMap()};
  solid.lines.assign(1024 * 1032, 5);
  platform_.Clear();
  Loaded p = Load(solid.Bytes());
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Row(1031)[1023], 5);
  EXPECT_EQ(OnlyMessage(), "");
}

TEST_F(PcxReaderTest, ShortFilesStillGiveAPicture) {
  // Cut inside the image data: full size, missing pixels 0, the truncation note.
  PcxFile packed{.bits = 4, .width = 4, .height = 3, .lines = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
  auto bytes = packed.Bytes();
  bytes.resize(bytes.size() - 3);
  Loaded p = Load(bytes);
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(p.Row(0), std::vector<int>({1, 2, 3, 4}));
  EXPECT_EQ(p.Row(1), std::vector<int>({5, 6, 0, 0}));
  EXPECT_EQ(p.Row(2), std::vector<int>({0, 0, 0, 0}));
  EXPECT_STREQ(p.info.note, "File appears to be truncated");

  // 256-colour files whose colour map is cut off, or missing altogether, show grey levels.
  PcxFile eight{.width = 2, .lines = {3, 250}, .tail = ColorMap()};
  for (size_t cut : {size_t{300}, size_t{768}, size_t{769}}) {
    SCOPED_TRACE(cut);
    auto b = eight.Bytes();
    b.resize(b.size() - cut);
    platform_.Clear();
    p = Load(b);
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.Row(0), std::vector<int>({3, 250}));
    EXPECT_EQ(p.Color(3), std::vector<int>({3, 3, 3}));
    EXPECT_EQ(p.Color(250), std::vector<int>({250, 250, 250}));
    EXPECT_STREQ(p.info.note, "Error reading PCX colormap.  Using grayscale");
    EXPECT_EQ(OnlyMessage(), "");
  }
}

// Writes an 8-bit file of about 160 KB whose data does not compress (every byte a literal).
std::string WriteLargePcx(const test::ScratchDir& dir) {
  PcxFile f{.width = 400, .height = 400, .tail = ColorMap()};
  for (int i = 0; i < 400 * 400; ++i) f.lines.push_back(static_cast<uint8_t>((i * 7 + i / 400) % 191));
  std::string path = dir.File("large.pcx");
  EXPECT_TRUE(test::WriteFileBytes(path, f.Bytes()));
  return path;
}

TEST_F(PcxReaderTest, ProgressFollowsTheReadBufferRefills) {
  test::ScratchDir dir;
  std::string path = WriteLargePcx(dir);
  int32_t colors = 77;
  Loaded p = LoadFile(path, &colors);
  ASSERT_TRUE(p.pixels);
  EXPECT_EQ(colors, 77);  // left as it was
  EXPECT_EQ(std::string(p.info.fileName), path);
  // 160,897 bytes: three whole 50,000-byte blocks, four refills.
  EXPECT_EQ(platform_.Titles(),
            std::vector<std::string>({"PCX 0% read.", "PCX 33% read.", "PCX 66% read.", "PCX 100% read."}));

  // A file smaller than one block shows 0 once.
  platform_.Clear();
  std::string small = dir.File("small.pcx");
  ASSERT_TRUE(test::WriteFileBytes(small, PcxFile{.bits = 1, .width = 8, .lines = {0x55}}.Bytes()));
  ASSERT_TRUE(LoadFile(small).pixels);
  EXPECT_EQ(platform_.Titles(), std::vector<std::string>({"PCX 0% read."}));

  platform_.Clear();
  ChangeSettings([&](Settings& s) { s.showLoadProgress = 0; });
  ASSERT_TRUE(LoadFile(path).pixels);
  EXPECT_TRUE(platform_.Titles().empty());

  std::string missing = dir.File("gone.pcx");
  EXPECT_FALSE(LoadFile(missing).pixels);
  EXPECT_NE(OnlyMessage().find(missing), std::string::npos);
}

// Stops the load at the second refill.
class CancellingPlatform : public HeadlessPlatform {
 public:
  void SetStatusTitle(const std::string& text) override {
    HeadlessPlatform::SetStatusTitle(text);
    if (text == "PCX 33% read.") g_loadCancel = true;
  }
};

TEST_F(PcxReaderTest, CancelGivesNoPicture) {
  test::ScratchDir dir;
  std::string path = WriteLargePcx(dir);
  CancellingPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  EXPECT_FALSE(LoadFile(path).pixels);
  EXPECT_TRUE(g_loadCancel);
  EXPECT_EQ(platform.Titles().back(), "PCX 33% read.");  // no further refill
  EXPECT_TRUE(platform.Messages().empty());
  SetPlatform(&platform_);
}

TEST_F(PcxReaderTest, TrueColourTakesEachComponentFromItsPlane) {
  // Odd width with one byte of padding per plane; the padding must not be read as a colour.
  PcxFile f{.bits = 8, .planes = 3, .width = 3, .height = 2, .bytesPerLine = 4};
  f.lines = {10, 40, 70, 0xEE, 20, 50, 80, 0xEE, 30, 60, 90, 0xEE,   // top row
             1, 2, 3, 0xEE, 4, 5, 6, 0xEE, 7, 8, 9, 0xEE};           // bottom row
  Loaded p = Load(f.Bytes());
  ASSERT_TRUE(p.pixels);
  test::RgbImage got = test::ExpandPicture(p.pixels.data(), 3, 2, p.red, p.green, p.blue);
  EXPECT_EQ(got.rgb, std::vector<uint8_t>({10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 4, 7, 2, 5, 8, 3, 6, 9}));
  for (const std::string& title : platform_.Titles())  // no phase text of the reader's own
    EXPECT_EQ(title.find("Quantizing"), std::string::npos) << title;
}

// ---- The reference pictures ----------------------------------------------------------------

// Lower bounds of the PSNR of reduced true-colour pictures against their references (Quick
// measured 21.7-24.2 dB, Best 34.7-40.8 dB on the photographs; the others have few colours and
// are mapped exactly).
constexpr double kQuickPsnr = 20.0;
constexpr double kBestPsnr = 30.0;

TEST_F(PcxReaderTest, ReferencePicturesDecodeAsTheirReferences) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& entry : test::ManifestFor("PCX")) {
    if (entry.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(entry.file);
    Loaded p = LoadFile(test::TestDataPath(entry.file));
    ASSERT_TRUE(p.pixels);
    EXPECT_STREQ(p.info.note, "");
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath(entry.file + ".ref.ppm"), ref));
    if (entry.file == "pcx/zig_test-bpp1.pcx") {
      // The reference (Pillow, GraphicsMagick) draws this monochrome file black and white;
      // its header palette holds two different colours, which are the file's colours.
      for (size_t i = 0; i < ref.rgb.size(); i += 3) {
        int index = ref.rgb[i] ? 1 : 0;
        ref.rgb[i] = p.red[index];
        ref.rgb[i + 1] = p.green[index];
        ref.rgb[i + 2] = p.blue[index];
      }
      EXPECT_EQ(p.Color(0), std::vector<int>({0x66, 0x5A, 0x9B}));
      EXPECT_EQ(p.Color(1), std::vector<int>({0x73, 0x89, 0x6A}));
    }
    test::RgbImage got = test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    // True colour by the header (8 bits, 3 planes): ga_photo_im.pcx is one too, whatever its
    // variant says.
    std::vector<uint8_t> bytes = test::ReadFileBytes(test::TestDataPath(entry.file));
    ASSERT_GE(bytes.size(), 128u);
    if (bytes[3] == 8 && bytes[65] == 3) {
      // Reduced to 256 colours: with the default Quick method (fixed 3-3-2 palette, error
      // diffusion) and with Best (median cut).
      double quick = test::Psnr(got, ref);
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherBest; });
      Loaded best = LoadFile(test::TestDataPath(entry.file));
      ChangeSettings([&](Settings& s) { s.ditherMethod = kDitherQuick; });
      ASSERT_TRUE(best.pixels);
      double bestPsnr = test::Psnr(
          test::ExpandPicture(best.pixels.data(), best.width, best.height, best.red, best.green, best.blue), ref);
      std::printf("%-36s PSNR Quick %6.2f dB, Best %6.2f dB\n", entry.file.c_str(), quick, bestPsnr);
      EXPECT_GE(quick, kQuickPsnr);
      EXPECT_GE(bestPsnr, kBestPsnr);
    } else {
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 19);
  EXPECT_EQ(OnlyMessage(), "");
}

TEST_F(PcxReaderTest, DamagedReferenceFiles) {
  PIXAVUE_REQUIRE_TESTDATA();
  Loaded cut = LoadFile(test::TestDataPath("damaged/ga_pcx24_trunc.pcx"));
  ASSERT_TRUE(cut.pixels);
  EXPECT_EQ(cut.width, 96);
  EXPECT_EQ(cut.height, 60);
  EXPECT_STREQ(cut.info.note, "File appears to be truncated");

  Loaded map = LoadFile(test::TestDataPath("damaged/ga_pcx8_trunc_in_palette.pcx"));
  ASSERT_TRUE(map.pixels);
  EXPECT_EQ(map.width, 157);
  EXPECT_EQ(map.height, 98);
  EXPECT_STREQ(map.info.note, "Error reading PCX colormap.  Using grayscale");
  EXPECT_EQ(map.Color(77), std::vector<int>({77, 77, 77}));
  EXPECT_EQ(OnlyMessage(), "");

  EXPECT_FALSE(LoadFile(test::TestDataPath("damaged/ga_pcx_badhdr.pcx")).pixels);
  EXPECT_EQ(OnlyMessage(), "Viewer: PCX Error: Can't handle 5 bits per pixel image with 4 planes");
}

}  // namespace
}  // namespace pixavue
