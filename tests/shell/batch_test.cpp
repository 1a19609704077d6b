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
  // The first start wrote the palette snapshot and a settings file; the dither-table question
  // was answered No, so no table exists and the dither said so on standard error.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Pixavue.pal")));
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Pixavue.ini")), 2852u);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Pixavue.dth")));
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
