// What the PCX, Targa, PBM family, X11 bitmap, Sun raster and PNG writers share, checked over a
// table of every writer and variant: the output is read back by our own reader and decoded by
// an independent one (netpbm), both giving the picture that was written; failures (a missing
// folder, a full disk, a device target, bad arguments) are reported with the file's name and
// the system's reason and never replace an existing file; random pictures of any shape write
// and read back cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/pcx_reader.h"
#include "formats/pcx_writer.h"
#include "formats/png_reader.h"
#include "formats/png_writer.h"
#include "formats/pnm_reader.h"
#include "formats/pnm_writer.h"
#include "formats/reader.h"
#include "formats/sun_reader.h"
#include "formats/sun_writer.h"
#include "formats/targa_reader.h"
#include "formats/targa_writer.h"
#include "formats/writer.h"
#include "formats/x11_reader.h"
#include "formats/x11_writer.h"
#include "settings/settings.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture as the save worker hands it to a writer: rows top row first.
struct Pic {
  // The palette size handed to the writer; MakePicture keeps pixel values below it, while the
  // random-shape test deliberately writes values beyond it.
  int32_t width = 0, height = 0, colors = 256;
  // One palette index per pixel, row y starting at offset y * width; MakePicture sizes it to
  // exactly width * height.
  Bytes pixels;
  // Left uninitialised here; MakePicture fills all 256 entries, so even indices at or beyond
  // colors have a defined colour.
  uint8_t red[256], green[256], blue[256];
};

// What a correct decoder shows for a pixel value.
enum class Shows { kPalette, kGrey, kBlackWhite };

// One row of the writer table: how to write the picture, which reader and outside tool decode it,
// and what a decoder should show.
struct Variant {
  std::string name;
  std::string file;    // file name, with the extension the save dialog gives
  std::string title;   // title of the writer's error box
  // MakePicture draws pixel values from 0 to colors - 1, so this also sets which bit depth or
  // plane count the writer picks.
  int32_t colors;      // colour count of the test pictures
  // When true, red, green and blue of every palette entry are equal, giving a palette of distinct
  // greys.
  bool greyPalette;    // the test pictures get a grey palette
  // Applied through ChangeSettings in WritersTest::Write just before each write, because several
  // writers take the settings snapshot.
  int saveColors;      // SettingsSnapshot()->saveColors while writing
  Shows shows;
  // Returns 0 on success; the failure tests compare against kWriteOpenFailed and kWriteFailed.
  std::function<int(const std::string& path, const Pic&)> write;
  // Called by ReadBack with the same path the writer wrote.
  ReaderFn reader;
  std::string tool;  // independent decoder; the file's path is appended
};

// Passes the picture's own colour count and the current settings snapshot, so saveColors must be
// set beforehand.
int Pcx(const std::string& path, const Pic& p) {
  return WritePCX(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                  p.colors, *SettingsSnapshot());
}
// Captures the rle flag; the table uses 0 for the plain rows and 1 for the RLE rows.
std::function<int(const std::string&, const Pic&)> Targa(int rle) {
  return [rle](const std::string& path, const Pic& p) {
    return WriteTarga(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                      p.colors, *SettingsSnapshot(), rle);
  };
}
// choice is passed directly instead of being read from settings; raw 0 gives the table's P3, P2
// and P1 rows and raw 1 gives P6, P5 and P4.
std::function<int(const std::string&, const Pic&)> Pnm(int choice, int raw) {
  return [choice, raw](const std::string& path, const Pic& p) {
    return WritePBM(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green, p.blue,
                    p.colors, choice, raw);
  };
}
// Only pixels and size reach this writer, with no palette or colour count, so its table row is
// checked as black and white.
int X11(const std::string& path, const Pic& p) {
  return WriteX11(p.pixels.data(), p.width, p.height, path.c_str());
}
// choice selects full colour, grey or dithered black and white per table row; the last argument is
// fixed at 1 for every variant.
std::function<int(const std::string&, const Pic&)> Sun(int choice) {
  return [choice](const std::string& path, const Pic& p) {
    return WriteSunRaster(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green,
                          p.blue, p.colors, choice, 1);
  };
}

// Like Pcx, this reads the settings snapshot, so Write sets saveColors first.
int Png(const std::string& path, const Pic& p) {
  return WritePNG(path.c_str(), p.pixels.data(), p.width, p.height, p.red, p.green, p.blue, p.colors, *SettingsSnapshot());
}

// Rebuilt on each call. Rows of one format share a file name, so successive writes in a test
// overwrite the same scratch file.
std::vector<Variant> Variants() {
  // Short names for the save-colour constants, used both as the saveColors setting and as the
  // choice argument of Pnm and Sun.
  const int full = kSaveFullColor, grey = kSaveGrayscale, bw = kSaveBwDithered;
  return {
      {"PCX 2 colours, 1 plane", "a.pcx", "PCX Save Error", 2, false, full, Shows::kPalette, Pcx, LoadPCX, "pcxtoppm"},
      {"PCX 4 colours, 2 planes", "a.pcx", "PCX Save Error", 4, false, full, Shows::kPalette, Pcx, LoadPCX, "pcxtoppm"},
      {"PCX 7 colours, 3 planes", "a.pcx", "PCX Save Error", 7, false, full, Shows::kPalette, Pcx, LoadPCX, "pcxtoppm"},
      {"PCX 16 colours, 4 planes", "a.pcx", "PCX Save Error", 16, false, full, Shows::kPalette, Pcx, LoadPCX, "pcxtoppm"},
      {"PCX 200 colours, 8 bits", "a.pcx", "PCX Save Error", 200, false, full, Shows::kPalette, Pcx, LoadPCX, "pcxtoppm"},
      {"Targa colour", "a.tga", "Targa Error", 200, false, full, Shows::kPalette, Targa(0), LoadTarga, "tgatoppm"},
      {"Targa colour RLE", "a.tga", "Targa Error", 200, false, full, Shows::kPalette, Targa(1), LoadTarga, "tgatoppm"},
      {"Targa grey palette", "a.tga", "Targa Error", 100, true, full, Shows::kPalette, Targa(0), LoadTarga, "tgatoppm"},
      {"Targa grey palette RLE", "a.tga", "Targa Error", 100, true, full, Shows::kPalette, Targa(1), LoadTarga, "tgatoppm"},
      {"Targa Grayscale", "a.tga", "Targa Error", 50, false, grey, Shows::kGrey, Targa(0), LoadTarga, "tgatoppm"},
      {"Targa Grayscale RLE", "a.tga", "Targa Error", 50, false, grey, Shows::kGrey, Targa(1), LoadTarga, "tgatoppm"},
      {"P3", "a.pbm", "PBM Save Error", 200, false, full, Shows::kPalette, Pnm(full, 0), LoadPBM, "pnmtopnm"},
      {"P6", "a.pbm", "PBM Save Error", 200, false, full, Shows::kPalette, Pnm(full, 1), LoadPBM, "pnmtopnm"},
      {"P2", "a.pbm", "PBM Save Error", 200, false, grey, Shows::kGrey, Pnm(grey, 0), LoadPBM, "pnmtopnm"},
      {"P5", "a.pbm", "PBM Save Error", 200, false, grey, Shows::kGrey, Pnm(grey, 1), LoadPBM, "pnmtopnm"},
      {"P1", "a.pbm", "PBM Save Error", 2, false, bw, Shows::kBlackWhite, Pnm(bw, 0), LoadPBM, "pnmtopnm"},
      {"P4", "a.pbm", "PBM Save Error", 2, false, bw, Shows::kBlackWhite, Pnm(bw, 1), LoadPBM, "pnmtopnm"},
      {"P4 from 5 colours", "a.pbm", "PBM Save Error", 5, false, bw, Shows::kBlackWhite, Pnm(bw, 1), LoadPBM, "pnmtopnm"},
      {"X11 bitmap", "a.x11", "X11 Save Error", 2, false, full, Shows::kBlackWhite, X11, LoadX11, "xbmtopbm"},
      {"Sun depth 8", "a.ras", "SUN Save Error", 200, false, full, Shows::kPalette, Sun(full), LoadSunRaster, "rasttopnm"},
      {"Sun depth 8 Grayscale", "a.ras", "SUN Save Error", 200, false, grey, Shows::kGrey, Sun(grey), LoadSunRaster, "rasttopnm"},
      {"Sun depth 1", "a.ras", "SUN Save Error", 2, false, full, Shows::kBlackWhite, Sun(full), LoadSunRaster, "rasttopnm"},
      {"Sun depth 1, B/W from 9 colours", "a.ras", "SUN Save Error", 9, false, bw, Shows::kBlackWhite, Sun(bw), LoadSunRaster, "rasttopnm"},
      {"PNG 2 colours, 1 bit", "a.png", "PNG Save Error", 2, false, full, Shows::kPalette, Png, LoadPNG, "pngtopnm"},
      {"PNG 3 colours, 2 bits", "a.png", "PNG Save Error", 3, false, full, Shows::kPalette, Png, LoadPNG, "pngtopnm"},
      {"PNG 16 colours, 4 bits", "a.png", "PNG Save Error", 16, false, full, Shows::kPalette, Png, LoadPNG, "pngtopnm"},
      {"PNG 200 colours, 8 bits", "a.png", "PNG Save Error", 200, false, full, Shows::kPalette, Png, LoadPNG, "pngtopnm"},
      {"PNG grey palette, grey 8 bits", "a.png", "PNG Save Error", 100, true, full, Shows::kPalette, Png, LoadPNG, "pngtopnm"},
  };
}

// A test picture: rows of runs, of noise and of one value in turn, values below the colour
// count, palette entries all different (red alone tells them apart).
Pic MakePicture(int32_t w, int32_t h, const Variant& v, std::mt19937& rng) {
  Pic p;
  p.width = w;
  p.height = h;
  p.colors = v.colors;
  for (int i = 0; i < 256; ++i) {
    // 37 is odd, so i * 37 taken modulo 256 differs for all 256 values of i; for example 7 * 37 =
    // 259 wraps to 3.
    p.red[i] = static_cast<uint8_t>(i * 37);
    // A grey palette copies red into green and blue, so the greys stay distinct as well.
    p.green[i] = v.greyPalette ? p.red[i] : static_cast<uint8_t>(255 - i);
    p.blue[i] = v.greyPalette ? p.red[i] : static_cast<uint8_t>(i * 11 + 3);
  }
  // Widened before multiplying; every pixel is then assigned in the loop below.
  p.pixels.resize(static_cast<size_t>(w) * h);
  // Declared outside both loops, so a run can carry on across pixels and across rows.
  uint8_t value = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& px = p.pixels[static_cast<size_t>(y) * w + x];
      // Rows cycle through three patterns: runs (y % 3 == 0), noise (1), and one value for the
      // whole row (2).
      switch (y % 3) {
        case 0:
          // One chance in five per pixel of drawing a new value, so runs tend to be several pixels
          // long.
          if (rng() % 5 == 0) value = static_cast<uint8_t>(rng() % v.colors);
          px = value;
          break;
        case 1: px = static_cast<uint8_t>(rng() % v.colors); break;
        // y % colors stays below the colour count; for example y = 5 with colors = 2 gives 1.
        default: px = static_cast<uint8_t>(y % v.colors);
      }
    }
  }
  return p;
}

// The picture a correct decoder shows, top row first.
test::RgbImage Expected(const Pic& p, Shows shows) {
  test::RgbImage img;
  img.width = p.width;
  img.height = p.height;
  // Pixels are walked in stored order, so the image keeps the picture's top-row-first order.
  for (uint8_t v : p.pixels) {
    uint8_t rgb[3] = {p.red[v], p.green[v], p.blue[v]};
    // Grey variants expect the grey GreyOf derives from the palette colour, not the colour itself.
    if (shows == Shows::kGrey) rgb[0] = rgb[1] = rgb[2] = GreyOf(p.red[v], p.green[v], p.blue[v]);
    // Every non-zero index shows white, so in "P4 from 5 colours" indices 1 to 4 are all expected
    // white.
    if (shows == Shows::kBlackWhite) rgb[0] = rgb[1] = rgb[2] = v == 0 ? 0 : 255;
    img.rgb.insert(img.rgb.end(), rgb, rgb + 3);
  }
  return img;
}

// Reads a file with our reader of the format, expanded to RGB top row first.
bool ReadBack(const Variant& v, const std::string& path, test::RgbImage& out, Block* indices = nullptr,
              uint8_t* palette = nullptr) {
  int32_t w = 0, h = 0, count = 256;
  // Zeroed so any entry the reader leaves unset shows as black.
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  PictureInfo info{};
  Block px = v.reader(path.c_str(), &w, &h, red, green, blue, &count, &info, *SettingsSnapshot());
  // A failed read yields an empty Block; callers ASSERT on the false result.
  if (!px) return false;
  out = test::ExpandPicture(px.data(), w, h, red, green, blue);
  // The caller's buffer must hold 768 bytes: three per entry for all 256 entries.
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      palette[3 * i] = red[i];
      palette[3 * i + 1] = green[i];
      palette[3 * i + 2] = blue[i];
    }
  }
  // The block is moved out only after ExpandPicture has read from it; moving it first would leave
  // nothing to expand.
  if (indices) *indices = std::move(px);
  return true;
}

class WritersTest : public test::PixavueTest {
 protected:
  // saveColors is set before every call because Pcx, Targa and Png read the settings snapshot
  // inside the writer.
  int Write(const Variant& v, const std::string& path, const Pic& p) {
    ChangeSettings([&](Settings& s) { s.saveColors = v.saveColors; });
    return v.write(path, p);
  }
  // Lists bare file names only; the failure tests use it to show no extra or partial file is left
  // behind.
  std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }
  test::ScratchDir dir_;
};

// Widths 7, 8, 9, 17, 33 and 129 sit on or next to multiples of 8, where packed bit rows end
// exactly on a byte or partway through one.
const std::pair<int32_t, int32_t> kSizes[] = {{1, 1}, {7, 3},  {8, 2},  {9, 5},   {10, 4},
                                              {17, 3}, {33, 7}, {129, 3}, {300, 5}, {1, 9}};

TEST_F(WritersTest, OurReadersReadEveryVariantBack) {
  // A fixed seed makes every picture reproducible from run to run.
  std::mt19937 rng(1);
  for (const Variant& v : Variants()) {
    for (auto [w, h] : kSizes) {
      SCOPED_TRACE(testing::Message() << v.name << ", " << w << " x " << h);
      Pic p = MakePicture(w, h, v, rng);
      std::string path = dir_.File(v.file);
      ASSERT_EQ(Write(v, path, p), 0);
      test::RgbImage got;
      Block indices;
      uint8_t palette[768];
      ASSERT_TRUE(ReadBack(v, path, got, &indices, palette));
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, Expected(p, v.shows), &where), 0) << where;
      // The PCX reader's index block is stored bottom row first, hence the h - 1 - y row in the
      // comparison.
      if (v.reader == LoadPCX) {
        // PCX keeps the pixel values and the palette as they were.
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(indices[static_cast<size_t>(h - 1 - y) * w + x], p.pixels[static_cast<size_t>(y) * w + x]);
        // Only the entries the picture uses are compared; entries from colors upward are not
        // checked.
        for (int i = 0; i < v.colors; ++i)
          ASSERT_EQ(Bytes(palette + 3 * i, palette + 3 * i + 3), (Bytes{p.red[i], p.green[i], p.blue[i]}));
      }
    }
  }
  // No message box may appear over the whole table of writes.
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(WritersTest, NetpbmDecodesEveryVariantAsWritten) {
  // Each missing tool skips the test instead of failing it.
  for (const char* tool : {"pcxtoppm", "tgatoppm", "pnmtopnm", "xbmtopbm", "rasttopnm", "pngtopnm"})
    PIXAVUE_REQUIRE_TOOL(tool);
  std::mt19937 rng(2);
  for (const Variant& v : Variants()) {
    for (auto [w, h] : kSizes) {
      SCOPED_TRACE(testing::Message() << v.name << ", " << w << " x " << h);
      Pic p = MakePicture(w, h, v, rng);
      std::string path = dir_.File(v.file);
      ASSERT_EQ(Write(v, path, p), 0);
      test::RgbImage got;
      std::string error;
      // The file's path is appended after a space, and the tool's error text is shown if decoding
      // fails.
      ASSERT_TRUE(test::DecodeWithTool(v.tool + " " + path, got, &error)) << error;
      std::string where;
      EXPECT_EQ(test::CountDifferentPixels(got, Expected(p, v.shows), &where), 0) << where;
    }
  }
}

TEST_F(WritersTest, AMissingFolderIsReportedWithTheNameAndReason) {
  std::mt19937 rng(3);
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    Pic p = MakePicture(5, 2, v, rng);
    // The parent folder does not exist, so opening fails with "No such file or directory".
    std::string path = dir_.File("no-such-folder/" + v.file);
    platform_.Clear();
    // g_warnings decides whether the failure is shown in a message box; the return code is the
    // same either way.
    g_warnings = true;
    EXPECT_EQ(Write(v, path, p), kWriteOpenFailed);
    ASSERT_EQ(platform_.Messages().size(), 1u);
    EXPECT_EQ(platform_.Messages()[0].request.title, v.title);
    // The expected text has three lines: the fixed message, the full path, and the system's
    // reason.
    EXPECT_EQ(platform_.Messages()[0].request.text,
              "Couldn't open save file.\n" + path + "\nNo such file or directory");
    // With warnings off the failure is silent but still returned.
    platform_.Clear();
    g_warnings = false;
    EXPECT_EQ(Write(v, path, p), kWriteOpenFailed);
    EXPECT_TRUE(platform_.Messages().empty());
  }
}

TEST_F(WritersTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  std::mt19937 rng(4);
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    std::string path = dir_.File(v.file);
    // A known old content lets the test see whether the failed write replaced it.
    ASSERT_TRUE(test::WriteFileBytes(path, Bytes{'o', 'l', 'd'}));
    Pic p = MakePicture(700, 300, v, rng);  // more than the 10,000 bytes allowed below
    platform_.Clear();
    // A file size limit makes the writes fail with EFBIG (the signal is ignored).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays as it was so it can be restored.
    small.rlim_cur = 10000;
    // Ignoring SIGXFSZ keeps the process alive, so the oversized write fails with EFBIG instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = Write(v, path, p);
    // The limit and the handler are restored straight after the write, before any assertion can
    // return from the test.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kWriteFailed);
    ASSERT_EQ(platform_.Messages().size(), 1u);
    EXPECT_EQ(platform_.Messages()[0].request.title, v.title);
    // "File too large" is the system's text for EFBIG.
    EXPECT_EQ(platform_.Messages()[0].request.text, "Couldn't write save file.\n" + path + "\nFile too large");
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
    // Only the target name remains in the folder, so no partial or temporary file is left.
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{v.file});
    // Removed so the next variant starts by writing a fresh "old" file.
    std::filesystem::remove(path);
  }
}

TEST_F(WritersTest, AFullDeviceIsReported) {
  const std::string path = test::DeviceForTest(dir_.path(), "full");
  // DeviceForTest returns an empty path when no such device is available here.
  if (path.empty()) GTEST_SKIP() << "no full device to write to here";
  std::mt19937 rng(5);
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    Pic p = MakePicture(200, 100, v, rng);
    platform_.Clear();
    int result = Write(v, path, p);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The target must still be a character device after the write, not a regular file put in its
    // place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Any non-zero result counts, since the exact failure code is not checked for a device.
    EXPECT_NE(result, 0);
    ASSERT_EQ(platform_.Messages().size(), 1u);
    EXPECT_EQ(platform_.Messages()[0].request.title, v.title);
    EXPECT_NE(platform_.Messages()[0].request.text.find(path), std::string::npos);
  }
}

TEST_F(WritersTest, BadArgumentsAreRefused) {
  std::mt19937 rng(6);
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    Pic p = MakePicture(4, 4, v, rng);
    std::string path = dir_.File(v.file);
    // Zero and negative sides, and a width of 40000, must each be refused.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}, std::pair{40000, 1}}) {
      Pic bad = p;
      bad.width = w;
      bad.height = h;
      platform_.Clear();
      EXPECT_NE(Write(v, path, bad), 0);
      // Each refusal produces exactly one message.
      EXPECT_EQ(platform_.Messages().size(), 1u);
    }
    // No refused write may create a file, so the folder stays empty across all variants.
    EXPECT_TRUE(FilesIn(dir_.path()).empty());
  }
}

// Random pictures of every shape, random colour counts and pixel values (also beyond the colour
// count), written by every writer; run under the sanitizers this shows that no writer reaches
// outside its buffers. The longest sides the picture limit allows are included.
TEST_F(WritersTest, RandomPicturesOfAnyShapeWriteAndReadBack) {
  std::mt19937 rng(7);
  // The longest sides the picture limit allows, in both orientations.
  std::vector<std::pair<int32_t, int32_t>> sizes = {{32768, 1}, {1, 32768}, {32768, 2}};
  for (int i = 0; i < 30; ++i)
    sizes.emplace_back(1 + static_cast<int32_t>(rng() % 80), 1 + static_cast<int32_t>(rng() % 12));
  for (const Variant& v : Variants()) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << v.name << ", " << w << " x " << h);
      Pic p = MakePicture(w, h, v, rng);
      // A random colour count from 1 to 256, while the pixels below take any byte, so many values
      // exceed the count.
      p.colors = 1 + static_cast<int32_t>(rng() % 256);
      for (uint8_t& px : p.pixels) px = static_cast<uint8_t>(rng());
      std::string path = dir_.File(v.file);
      ASSERT_EQ(Write(v, path, p), 0);
      test::RgbImage got;
      // Only the size is compared, since values beyond the colour count have no expected colour.
      ASSERT_TRUE(ReadBack(v, path, got));
      EXPECT_EQ(got.width, w);
      EXPECT_EQ(got.height, h);
    }
  }
  // No writer or reader may have shown a message for any of these pictures.
  EXPECT_TRUE(platform_.Messages().empty());
}

}  // namespace
}  // namespace pixavue
