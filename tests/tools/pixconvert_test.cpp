// pixconvert, run as a program: one conversion per process, exit 0 only for a complete file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bmp_writer.h"
#include "settings/settings.h"
#include "support/decode_tool.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class PixconvertTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    std::filesystem::create_directories(dir_.File("config"));
    // A 40 x 30 picture of 6 colours in bands, as a Windows bitmap.
    std::vector<uint8_t> px(40 * 30);
    for (int i = 0; i < 40 * 30; ++i) px[i] = static_cast<uint8_t>((i % 40) / 7);
    uint8_t r[256] = {0, 255, 0, 0, 255, 128}, g[256] = {0, 0, 255, 0, 255, 128},
            b[256] = {0, 0, 0, 255, 255, 128};
    ChangeSettings([&](Settings& s) { s.saveFormat = kSaveWinBmp; });
    ASSERT_EQ(WriteBMP(dir_.File("in.bmp").c_str(), px.data(), 40, 30, r, g, b, 6,
                       *SettingsSnapshot()), 0);
    original_ = test::ExpandPicture(px.data(), 40, 30, r, g, b);
  }

  // Runs pixconvert with the settings folder of the test (empty unless a test fills it).
  int Run(const std::string& arguments) {
    const std::string program = std::string(PIXAVUE_BINARY_DIR) + "/pixconvert";
    const std::string cmd = "PIXAVUEINI=" + dir_.File("config") + " timeout 30 " + program + " " +
                            arguments + " >" + dir_.File("out.txt") + " 2>" + dir_.File("err.txt");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Text(const std::string& name) {
    std::ifstream in(dir_.File(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Decodes a file with pixdump, which reads every format Pixavue writes.
  test::RgbImage Decode(const std::string& path) {
    test::RgbImage image;
    std::string error;
    EXPECT_TRUE(test::DecodeWithTool(std::string(PIXAVUE_BINARY_DIR) + "/pixdump " + path, image,
                                     &error))
        << error;
    return image;
  }
  static bool Grey(const test::RgbImage& image, bool twoLevels) {
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
      const uint8_t v = image.rgb[i];
      if (image.rgb[i + 1] != v || image.rgb[i + 2] != v) return false;
      if (twoLevels && v != 0 && v != 255) return false;
    }
    return !image.rgb.empty();
  }

  test::ScratchDir dir_;
  test::RgbImage original_;
};

TEST_F(PixconvertTest, ConvertsToTheFormatTheWordNames) {
  const struct {
    const char* word;
    const char* file;
  } kCases[] = {{"gif", "a.gif"}, {"pcx", "a.pcx"}, {"targa_rle", "a.tga"},
                {"tiff_lzw", "a.tif"}, {"os2_rle", "a.bmp"}, {"pbm_raw", "a.ppm"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    const std::string out = dir_.File(c.file);
    ASSERT_EQ(Run(dir_.File("in.bmp") + " " + out + " " + c.word), 0) << Text("err.txt");
    EXPECT_EQ(Text("err.txt"), "");
    std::string where;
    EXPECT_EQ(test::CountDifferentPixels(Decode(out), original_, &where), 0) << where;
  }
  // JPEG with a quality: lossy and with halved colour resolution, so saturated 7-pixel bands
  // come back blurred; they must come back where they were, not mirrored.
  ASSERT_EQ(Run(dir_.File("in.bmp") + " " + dir_.File("a.jpg") + " jpeg --quality 95"), 0);
  test::RgbImage mirrored = original_;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c)
        mirrored.rgb[(y * 40 + x) * 3 + c] = original_.rgb[(y * 40 + 39 - x) * 3 + c];
  const test::RgbImage jpeg = Decode(dir_.File("a.jpg"));
  EXPECT_GT(test::Psnr(jpeg, original_), 15.0);
  EXPECT_GT(test::Psnr(jpeg, original_), test::Psnr(jpeg, mirrored) + 5.0);
}

TEST_F(PixconvertTest, ColourChoices) {
  ASSERT_EQ(Run(dir_.File("in.bmp") + " " + dir_.File("g.gif") + " gif --colors gray"), 0);
  EXPECT_TRUE(Grey(Decode(dir_.File("g.gif")), false));
  ASSERT_EQ(Run("--colors bw " + dir_.File("in.bmp") + " " + dir_.File("b.gif") + " gif"), 0);
  EXPECT_TRUE(Grey(Decode(dir_.File("b.gif")), true));
}

TEST_F(PixconvertTest, FailuresNameTheFileAndTheCause) {
  // An output folder that does not exist.
  const std::string out = dir_.File("missing/out.gif");
  EXPECT_EQ(Run(dir_.File("in.bmp") + " " + out + " gif"), 1);
  std::string err = Text("err.txt");
  EXPECT_NE(err.find(out + "\nNo such file or directory"), std::string::npos) << err;
  EXPECT_NE(err.find("pixconvert: " + out + " was not written"), std::string::npos) << err;
  // An input that cannot be read: nothing is written.
  EXPECT_EQ(Run(dir_.File("nothing.gif") + " " + dir_.File("x.gif") + " gif"), 1);
  EXPECT_NE(Text("err.txt").find("pixconvert: " + dir_.File("nothing.gif") + " was not read"),
            std::string::npos)
      << Text("err.txt");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.gif")));
  // A file that is no picture is not converted into the built-in one.
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("text.txt"), {'h', 'e', 'l', 'l', 'o', '\n'}));
  EXPECT_EQ(Run(dir_.File("text.txt") + " " + dir_.File("y.gif") + " gif"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("y.gif")));
}

TEST_F(PixconvertTest, UsageHelpAndVersion) {
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(Text("out.txt").find("Usage: pixconvert IN OUT WORD"), std::string::npos);
  EXPECT_EQ(Run("--version"), 0);
  EXPECT_EQ(Text("out.txt"), "Pixavue V1.22a\n");
  const char* kBad[] = {"", "a b", "a b bmp", "a b gif --quality 0", "a b gif --colors red",
                        "a b gif --quality", "a b gif --fast", "a b c d"};
  for (const char* args : kBad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(Text("err.txt").find("Usage: pixconvert"), std::string::npos);
  }
}

// Runs share nothing but the settings file, which none of them writes: many at once all
// succeed, and the settings folder stays as it was.
TEST_F(PixconvertTest, ManyConversionsRunAtOnce) {
  std::string script = "for i in 0 1 2 3 4 5 6 7 8 9 10 11; do PIXAVUEINI=" + dir_.File("config") +
                       " " + std::string(PIXAVUE_BINARY_DIR) + "/pixconvert " + dir_.File("in.bmp") +
                       " " + dir_.File("p") + "$i.gif gif & done; fail=0; for j in $(jobs -p); do "
                       "wait $j || fail=1; done; exit $fail";
  const int status = std::system(("timeout 60 bash -c '" + script + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(test::CountDifferentPixels(Decode(dir_.File("p" + std::to_string(i) + ".gif")),
                                         original_),
              0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("config")));
}

}  // namespace
}  // namespace pixavue
