/*
 * Checks the X11 bitmap reader against in-memory texts, files on disk and the full load pipeline,
 * covering decoded rows, the two-entry palette, the info strings and the exact error box each
 * refused text raises. Load feeds a memory ByteSource to LoadX11FromSource under the name mem.xbm,
 * and LoadFile goes through LoadX11 with the current settings snapshot. Shown gathers the boxes
 * the test platform recorded, so a case can assert that a load stayed silent or raised exactly one
 * message.
 */
#include "formats/x11_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/loader.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Holds what one load returns; the palette arrays take 256 entries, though the tests check only
// entries 0 and 1.
struct Loaded {
  Block pixels;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  // Row y from the top, as 0/1 values.
  std::string Row(int y) const {
    std::string row;
    for (int x = 0; x < width; ++x)
      row += static_cast<char>('0' + pixels[static_cast<size_t>(height - 1 - y) * width + x]);
    return row;
  }
};

class X11ReaderTest : public test::PixavueTest {
 protected:
  Loaded Load(const std::string& text) {
    Loaded out;
    ByteSource src;
    src.OpenMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    out.pixels = LoadX11FromSource(src, "mem.xbm", &out.width, &out.height, out.red, out.green,
                                   out.blue, &out.info);
    return out;
  }
  Loaded LoadFile(const std::string& path) {
    Loaded out;
    out.pixels = LoadX11(path.c_str(), &out.width, &out.height, out.red, out.green, out.blue,
                         nullptr, &out.info, *SettingsSnapshot());
    return out;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    // Joined as "title: text", the form the expected messages below are written in.
    for (const auto& m : platform_.Messages()) out.push_back(m.request.title + ": " + m.request.text);
    return out;
  }
};

TEST_F(X11ReaderTest, DecodesCharAndShortDataLowBitFirst) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // from the top
  } cases[] = {
      // 10 pixels need two bytes; the second byte gives its two lowest bits.
      {"10 x 1", "#define r_width 10\n#define r_height 1\nstatic char r_bits[] = {\n 0xa5,0x02};\n",
       {"1010010101"}},
      {"upper and lower case digits",
       "#define u_width 8\n#define u_height 2\nstatic unsigned char u_bits[] = {0xFF, 0xff, };\n",
       {"11111111", "11111111"}},
      // X10: 16 pixels a value, low byte first; a 17-pixel row takes two values.
      {"X10 short data",
       "#define s_width 17\n#define s_height 2\nstatic short s_bits[] = {\n"
       "   0x8001, 0x0001, 0x00ff, 0x0000};\n",
       {"10000000000000011", "11111111000000000"}},
      // "0x" inside the array's name is not data; one-digit values read as C reads them.
      {"name holding 0x, short values",
       "#define a10x10_width 3\r\n#define a10x10_height 2\r\n#define a10x10_x_hot 1\r\n"
       "static char a10x10_bits[] = {\r\n0x5,0X3\r\n};\r\n",
       {"101", "110"}},
      // No braces at all: the data start at the first "0x" after the height.
      {"bare values", "#define w 4\n#define h 1\n0x0e", {"0111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p = Load(c.text);
    ASSERT_TRUE(p.pixels);
    ASSERT_EQ(p.height, static_cast<int32_t>(c.rows.size()));
    // Width comes from the first expected row, so every case must list at least one row.
    ASSERT_EQ(p.width, static_cast<int32_t>(c.rows[0].size()));
    for (int y = 0; y < p.height; ++y) EXPECT_EQ(p.Row(y), c.rows[y]) << "row " << y;
    // Entry 0 white, entry 1 black.
    EXPECT_EQ((std::vector<int>{p.red[0], p.green[0], p.blue[0], p.red[1], p.green[1], p.blue[1]}),
              (std::vector<int>{255, 255, 255, 0, 0, 0}));
    // The byte count is the length of the whole text, header included, not of the data alone.
    EXPECT_EQ(std::string(p.info.format), "X11 Bitmap, (" + std::to_string(c.text.size()) + " bytes)");
    EXPECT_EQ(std::string(p.info.resolution),
              std::to_string(p.width) + " x " + std::to_string(p.height));
    EXPECT_STREQ(p.info.fileName, "mem.xbm");
    EXPECT_STREQ(p.info.note, "");
  }
  // A successful decode raises no box, so after all cases the recorded list must still be empty.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(X11ReaderTest, RefusedFilesSayWhy) {
  // Declares 16 x 2 pixels: two bytes a row, four in all, against which the truncated case gives
  // only three.
  const std::string head = "#define b_width 16\n#define b_height 2\nstatic char b_bits[] = {\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "EOF reached in header info."},
      {"/* no defines */\nstatic char x[] = {0x00};\n", "EOF reached in header info."},
      {"#define b_width\n#define b_height 2\n", "Unable to read 'width'"},
      {"#define b_width 16\nstatic char b[] = {0x00};\n", "EOF reached in header info."},
      {"#define b_width 16\n#define b_height two\n0x00", "Unable to read 'height'"},
      {head + "};\n", "No bitmap data found"},
      // The data stop one byte short.
      {head + "0x01, 0x02, 0x03};\n", "The file would appear to be truncated."},
      {"#define w 0\n#define h 5\n{0x00}", "Invalid picture size: 0 x 5"},
      {"#define w -3\n#define h 5\n{0x00}", "Invalid picture size: -3 x 5"},
      {"#define w 40000\n#define h 1\n{0x00}",
       "Picture too large: 40000 x 1 pixels (the limit is 32768 a side and 134217728 pixels)"},
      {"#define w 99999999999999999999\n#define h 1\n{0x00}",
       "Picture too large: 9999999999999 x 1 pixels (the limit is 32768 a side and 134217728 pixels)"},
      // A tiny text cannot stand for 10000 x 10000 pixels (12.5 MB of bits).
      {"#define w 10000\n#define h 10000\n{0x00}",
       "File too short for a 10000 x 10000 picture (5 bytes of data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case so that exactly one box, with the "X11 Bitmap Error" title, is matched
    // per text.
    platform_.Clear();
    EXPECT_FALSE(Load(c.text).pixels);
    EXPECT_EQ(Shown(), std::vector<std::string>{"X11 Bitmap Error: " + c.message});
  }
  // With warnings off the same files fail silently.
  g_warnings = false;
  // With g_warnings false, none of the twelve refused texts may add a box, though each still gives
  // no picture.
  platform_.Clear();
  for (const Case& c : cases) EXPECT_FALSE(Load(c.text).pixels);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(X11ReaderTest, MissingFileAndCancelGiveNoPicture) {
  // A file that cannot be opened gives no picture and, by this check, no box either.
  EXPECT_FALSE(LoadFile("/nonexistent/pic.xbm").pixels);
  EXPECT_TRUE(Shown().empty());

  // With the cancel flag set, even a valid text gives no picture and no message.
  g_loadCancel = true;
  EXPECT_FALSE(Load("#define w 8\n#define h 1\n{0x01}").pixels);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(X11ReaderTest, ReferencePicturesDecodeAsTheirReferences) {
  PIXAVUE_REQUIRE_TESTDATA();
  int checked = 0;
  for (const auto& entry : test::ManifestFor("XBM")) {
    // Damaged files are left out here and one of them is checked separately at the end.
    if (entry.file.rfind("damaged/", 0) == 0) continue;
    SCOPED_TRACE(entry.file);
    Loaded p = LoadFile(test::TestDataPath(entry.file));
    ASSERT_TRUE(p.pixels);
    EXPECT_EQ(p.width, entry.width);
    EXPECT_EQ(p.height, entry.height);
    test::RgbImage ref;
    // Each reference picture sits next to its file with ".ref.ppm" added to the name.
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath(entry.file + ".ref.ppm"), ref));
    test::RgbImage got =
        test::ExpandPicture(p.pixels.data(), p.width, p.height, p.red, p.green, p.blue);
    std::string where;
    // The palette-expanded RGB result must match the reference in every pixel; where names the
    // first difference on failure.
    EXPECT_EQ(test::CountDifferentPixels(got, ref, &where), 0) << where;
    ++checked;
  }
  // The manifest must yield fifteen undamaged XBM entries, so a missing or extra entry fails even
  // when every decode matched.
  EXPECT_EQ(checked, 15);
  EXPECT_TRUE(Shown().empty());

  // Cut at 60% of its text: refused.
  EXPECT_FALSE(LoadFile(test::TestDataPath("damaged/ga_xbm_trunc.xbm")).pixels);
  // A truncated file raises the same message as the in-memory truncated text.
  EXPECT_EQ(Shown(), std::vector<std::string>{"X11 Bitmap Error: The file would appear to be truncated."});
}

TEST_F(X11ReaderTest, ThePipelineLoadsABitmapWithTwoColours) {
  test::ScratchDir dir;
  std::string path = dir.File("flag.xbm");
  std::string text = "#define flag_width 3\n#define flag_height 1\nstatic char flag_bits[] = {0x05};\n";
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
  // The pipeline reads its path from g_picture.loadName and fills g_picture, so results are
  // checked there and not through a returned block.
  g_picture.loadName.Set(path);
  LoadPictureFile(*SettingsSnapshot());
  EXPECT_EQ(g_picture.width, 3);
  EXPECT_EQ(g_picture.height, 1);
  // A bitmap gives a two-colour picture, matching the white and black palette entries.
  EXPECT_EQ(g_picture.colorCount, 2);
  EXPECT_EQ(std::string(g_picture.info.format),
            "X11 Bitmap, (" + std::to_string(text.size()) + " bytes)");
  ASSERT_FALSE(platform_.Titles().empty());
  // The first title set during the load is the loading title for this format.
  EXPECT_EQ(platform_.Titles().front(), "Loading a X bitmap");
}

}  // namespace
}  // namespace pixavue
