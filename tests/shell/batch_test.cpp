// The batch conversion, run as the real program in a child process without any display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/bmp_reader.h"
#include "platform/system_palette.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class BatchTest : public test::PixavueTest {
 protected:
  // Runs pixavue with the given arguments; returns its exit status.
  int Run(const std::string& args) {
    std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixavue";
    if (!std::filesystem::exists(program)) return -1;
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PIXAVUEINI=" +
                      dir_.path() + " timeout 120 " + program + " " + args + " 2>" +
                      dir_.File("stderr.txt");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the last run wrote to standard error.
  std::string Said() {
    std::vector<uint8_t> bytes = test::ReadFileBytes(dir_.File("stderr.txt"));
    return std::string(bytes.begin(), bytes.end());
  }
  test::ScratchDir dir_;
};

TEST_F(BatchTest, ConvertsWithoutADisplayToAnOs2BitmapInTheSystemColours) {
  PIXAVUE_REQUIRE_TESTDATA();
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string out = dir_.File("out.bmp");
  for (const char* mode : {"-b", "-bs"}) {
    std::filesystem::remove(out);
    ASSERT_EQ(Run(std::string(mode) + " " + test::TestDataPath("bmp/bmpsuite_g_pal8.bmp") + " " + out), 0)
        << mode;
    // Nothing about the table is asked or advised, on the first start or after it.
    EXPECT_EQ(Said().find("Pixavue.dth"), std::string::npos) << mode << ": " << Said();
    auto bytes = test::ReadFileBytes(out);
    ASSERT_GT(bytes.size(), 78u);
    EXPECT_EQ(bytes[14], 64);  // OS/2 2.x information header
    EXPECT_EQ(bytes[28], 8);   // 8 bits per pixel
    EXPECT_EQ(bytes[30], 0);   // not run-length encoded

    int32_t w = 0, h = 0, count = 256;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    Block px = LoadBMP(out.c_str(), &w, &h, r, g, b, &count, &info);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 127);
    EXPECT_EQ(h, 64);
    // Every colour of the written palette is one of the system palette's.
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(uint32_t(r[i] << 16 | g[i] << 8 | b[i]), kSystemRealColors[i]) << i;
    // Dithered to fixed colours, the picture still looks like the original.
    test::RgbImage ref;
    ASSERT_TRUE(test::ReadPpm(test::TestDataPath("bmp/bmpsuite_g_pal8.bmp.ref.ppm"), ref));
    EXPECT_GT(test::Psnr(test::ExpandPicture(px.data(), w, h, r, g, b), ref), 18.0);
  }
  // The first start wrote the palette snapshot and a settings file, and the first dither made
  // the table and kept it beside them.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Pixavue.pal")));
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.ini")), 2852u);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.dth")), 131584u);
}

// A batch run where an earlier one left the palette snapshot but no table (as older versions
// did) makes the table quietly too, instead of advising to delete a file.
TEST_F(BatchTest, APaletteWithoutATableGetsItsTableQuietly) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string in = dir_.File("in.ppm");
  ASSERT_TRUE(test::WriteFileBytes(in, {'P', '6', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n',
                                        200, 30, 40, 10, 90, 250}));
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("Pixavue.pal"), std::vector<uint8_t>(768, 0x80)));
  ASSERT_EQ(Run("-b " + in + " " + dir_.File("out.bmp")), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.dth")), 131584u);
  EXPECT_EQ(Said().find("Pixavue.dth"), std::string::npos) << Said();
}

TEST_F(BatchTest, AnUnreadableInputWritesNothingAndFails) {
  if (!std::filesystem::exists(std::string(PIXAVUE_BINARY_DIR) + "/pixavue"))
    GTEST_SKIP() << "the program was not built";
  std::string out = dir_.File("out.bmp");
  EXPECT_EQ(Run("-b " + dir_.File("missing.gif") + " " + out), 1);
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("junk.gif"), {'G', 'I', 'F', '8', '9', 'a', 1}));
  EXPECT_EQ(Run("-b " + dir_.File("junk.gif") + " " + out), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace pixavue
