// What is particular to the PNG writer: the colour type and the smallest bit depth it picks, and
// its files as Pillow reads them. (Reading back by our reader and pngtopnm, and the failure
// cases, are in writers_test.cpp with every other writer.)
#include "formats/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decode_tool.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using test::PixavueTest;

// Holds what Header reads back from a written file: the IHDR bit depth and colour type, and the
// palette size.
struct Written {
  int depth, colorType;
  uint32_t paletteEntries;  // 0 when there is no PLTE
};

// Bytes 24 and 25 are IHDR's bit depth and colour type, after the 8-byte signature, the chunk's
// length and type, and the 4-byte width and height. A file of 25 bytes or fewer gives -1 for both.
// The PLTE chunk holds at most 256 entries (768 bytes), so only the low two bytes of its length
// field can be non-zero. For example, a length of 123 gives 41 entries.
Written Header(const std::vector<uint8_t>& png) {
  Written w{png.size() > 25 ? png[24] : -1, png.size() > 25 ? png[25] : -1, 0};
  const size_t plte = test::FindPngChunk(png, "PLTE");
  if (plte != std::string::npos) w.paletteEntries = ((png[plte + 2] << 8) | png[plte + 3]) / 3;
  return w;
}

// Expected IHDR values for one palette; colour type 3 is indexed, 0 is grey.
struct DepthCase {
  const char* name;
  std::vector<std::array<uint8_t, 3>> palette;  // its size is the colour count
  int depth, colorType;
};

// The expected depths follow the colour count: 2 gives 1 bit, 3 to 4 give 2, 5 to 16 give 4, and
// 17 or more give 8. Grey palettes are written as type 0 at the depth whose levels they all sit
// on: multiples of 85 fit 2 bits and multiples of 17 fit 4. Entry order does not matter.
TEST_F(PixavueTest, PngWriterPicksTheColourTypeAndSmallestDepth) {
  // Entries with equal red, green and blue; colours() varies only red against fixed green and
  // blue, so its palettes are never grey.
  auto greys = [](std::vector<int> levels) {
    std::vector<std::array<uint8_t, 3>> p;
    for (int l : levels) p.push_back({static_cast<uint8_t>(l), static_cast<uint8_t>(l), static_cast<uint8_t>(l)});
    return p;
  };
  auto colours = [](int n) {
    std::vector<std::array<uint8_t, 3>> p;
    for (int i = 0; i < n; ++i) p.push_back({static_cast<uint8_t>(i), 10, 20});
    return p;
  };
  const DepthCase cases[] = {
      {"2 colours", colours(2), 1, 3},         {"3 colours", colours(3), 2, 3},
      {"4 colours", colours(4), 2, 3},         {"5 colours", colours(5), 4, 3},
      {"16 colours", colours(16), 4, 3},       {"17 colours", colours(17), 8, 3},
      {"256 colours", colours(256), 8, 3},     {"black and white", greys({0, 255}), 1, 0},
      {"white and black", greys({255, 0}), 1, 0},
      {"grey quarters", greys({170, 0, 85, 255}), 2, 0},
      {"grey sixteenths", greys({17, 34, 255}), 4, 0},
      {"other greys", greys({0, 1, 2}), 8, 0},
  };
  test::ScratchDir dir;
  const std::string path = dir.File("a.png");
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.palette.size());
    uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
    for (int i = 0; i < n; ++i) red[i] = c.palette[i][0], green[i] = c.palette[i][1], blue[i] = c.palette[i][2];
    std::vector<uint8_t> pixels;
    // The picture is n wide and 3 high, and each row holds every index once; with n = 3 it reads 0
    // 1 2 / 0 1 2 / 0 1 2.
    for (int i = 0; i < 3 * n; ++i) pixels.push_back(static_cast<uint8_t>(i % n));
    ASSERT_EQ(WritePNG(path.c_str(), pixels.data(), n, 3, red, green, blue, n, *SettingsSnapshot()), 0);
    const std::vector<uint8_t> png = test::ReadFileBytes(path);
    const Written w = Header(png);
    EXPECT_EQ(w.depth, c.depth);
    EXPECT_EQ(w.colorType, c.colorType);
    // Only the indexed type carries a PLTE, with exactly one entry per colour.
    EXPECT_EQ(w.paletteEntries, c.colorType == 3 ? static_cast<uint32_t>(n) : 0u);

    PIXAVUE_REQUIRE_TOOL("pngtopnm");
    test::RgbImage theirs;
    std::string error;
    ASSERT_TRUE(test::DecodeWithTool("pngtopnm " + path, theirs, &error)) << error;
    // Every pixel must decode to its own palette entry, so grey levels must survive scaling to and
    // from the chosen depth exactly.
    for (int i = 0; i < 3 * n; ++i) {
      const int v = pixels[i];
      ASSERT_EQ(theirs.rgb[3 * i], red[v]) << i;
      ASSERT_EQ(theirs.rgb[3 * i + 1], green[v]) << i;
      ASSERT_EQ(theirs.rgb[3 * i + 2], blue[v]) << i;
    }
  }
}

// A pixel beyond the colour count still finds its palette entry.
TEST_F(PixavueTest, PngWriterWritesEveryEntryThePixelsUse) {
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) red[i] = static_cast<uint8_t>(i), green[i] = 0, blue[i] = 7;
  const uint8_t pixels[4] = {0, 1, 2, 40};
  test::ScratchDir dir;
  ASSERT_EQ(WritePNG(dir.File("a.png").c_str(), pixels, 4, 1, red, green, blue, 3, *SettingsSnapshot()), 0);
  // The colour count is 3, but pixel 40 makes the palette run to 41 entries, which needs 8-bit
  // indices.
  const Written w = Header(test::ReadFileBytes(dir.File("a.png")));
  EXPECT_EQ(w.depth, 8);
  EXPECT_EQ(w.paletteEntries, 41u);
}

// Pillow, a decoder that is neither libspng nor libpng's pngtopnm, reads the files as written.
TEST_F(PixavueTest, PngWriterOutputAsPillowReadsIt) {
  PIXAVUE_REQUIRE_TOOL("/usr/bin/python3");
  test::ScratchDir dir;
  const std::string script = dir.File("to_ppm.py");
  auto writeText = [](const std::string& path, const std::string& text) {
    return test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  };
  ASSERT_TRUE(writeText(script,
                        "import sys\n"
                        "from PIL import Image\n"
                        "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')\n"));
  // Importing PIL on its own tells a missing Pillow apart from a failure to read our file.
  ASSERT_TRUE(writeText(dir.File("probe.py"), "import PIL\n"));
  std::vector<uint8_t> probe;
  if (!test::RunTool("/usr/bin/python3 " + dir.File("probe.py"), probe))
    GTEST_SKIP() << "Pillow not installed (see scripts/install-deps.sh)";

  // Colour counts 2, 4, 13 and 200 reach depths 1, 2, 4 and 8. Grey ramps of i * 255 / (colors -
  // 1) fit depth 1 for 2 levels and depth 2 for 4 levels. The 13-level ramp (0, 21, 42...) is not
  // on the 17-step grid, so it is written at 8 bits.
  for (int colors : {2, 4, 13, 200}) {
    for (bool grey : {false, true}) {
      SCOPED_TRACE(testing::Message() << colors << (grey ? " greys" : " colours"));
      uint8_t red[256], green[256], blue[256];
      for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<uint8_t>(grey ? (i * 255 / (colors - 1)) : i * 37);
        green[i] = grey ? red[i] : static_cast<uint8_t>(255 - i);
        blue[i] = grey ? red[i] : static_cast<uint8_t>(i * 11);
      }
      const int w = 23, h = 9;
      std::vector<uint8_t> pixels(w * h);
      // Adding the row number shifts the pattern from row to row, so a row mix-up would show.
      for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / w) % colors);
      const std::string png = dir.File("a.png"), ppm = dir.File("a.ppm");
      ASSERT_EQ(WritePNG(png.c_str(), pixels.data(), w, h, red, green, blue, colors, *SettingsSnapshot()), 0);
      test::RgbImage theirs;
      std::string error;
      // The script saves its PPM at the path passed last, and the decoded pixels are read from
      // there.
      ASSERT_TRUE(test::DecodeWithTool("/usr/bin/python3 " + script + " " + png + " " + ppm, theirs,
                                       &error, ppm))
          << error;
      ASSERT_EQ(theirs.rgb.size(), static_cast<size_t>(3 * w * h));
      for (int i = 0; i < w * h; ++i) {
        const int v = pixels[i];
        ASSERT_EQ(theirs.rgb[3 * i], red[v]) << i;
        ASSERT_EQ(theirs.rgb[3 * i + 1], green[v]) << i;
        ASSERT_EQ(theirs.rgb[3 * i + 2], blue[v]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace pixavue
