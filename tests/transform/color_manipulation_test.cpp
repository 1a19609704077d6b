// The workbench's arithmetic: slider and spin coupling, hexcone HSV both ways, "Test", and the
// backup file with every way its writing and reading can fail.
#include "transform/color_manipulation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixavue {
namespace {

// The rows fit spin = 5 x (p - 51) for the RGB controls and 2 x (p - 50) for the percent controls,
// so position 102 gives 255 and 104 respectively.
TEST(ColorCoupling, SlidersAndSpinButtonsAsTabled) {
  struct Row {
    int p, rgb, hue, percent;
  };
  // Slider position to spin value for the three kinds of control.
  const Row rows[] = {
      {0, -255, -360, -100}, {1, -250, -353, -98}, {49, -10, -8, -2}, {50, -5, 0, 0},
      {51, 0, 8, 2},         {52, 5, 15, 4},       {100, 245, 360, 100}, {102, 255, 375, 104},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RgbSpinFromSlider(r.p), r.rgb) << r.p;
    EXPECT_EQ(HueSpinFromSlider(r.p), r.hue) << r.p;
    EXPECT_EQ(PercentSpinFromSlider(r.p), r.percent) << r.p;
  }
  // Spin value to slider position.
  EXPECT_EQ(RgbSliderFromSpin(-255), 0);
  EXPECT_EQ(RgbSliderFromSpin(0), 51);    // 255 x 103 / 510 = 51.5
  EXPECT_EQ(RgbSliderFromSpin(255), 103);
  EXPECT_EQ(RgbSliderFromSpin(-6), 50);   // 249 x 103 / 510 = 50.3
  EXPECT_EQ(HueSliderFromSpin(-360), 0);
  EXPECT_EQ(HueSliderFromSpin(7), 50);    // 367 x 100 / 720 = 50.97
  EXPECT_EQ(HueSliderFromSpin(360), 100);
  EXPECT_EQ(PercentSliderFromSpin(-100), 0);
  EXPECT_EQ(PercentSliderFromSpin(-1), 49);
  EXPECT_EQ(PercentSliderFromSpin(100), 100);
}

TEST(Hexcone, ConvertsBothWays) {
  struct Case {
    uint8_t r, g, b;
    double hue, saturation, value;
  };
  // A hue of -1 marks a colour with no saturation, as with black and the greys. The value is the
  // largest channel over 255, so 128 gives 0.502 and 200 gives 0.784.
  const Case cases[] = {
      {255, 0, 0, 0, 1, 1},        {0, 255, 0, 120, 1, 1},      {0, 0, 255, 240, 1, 1},
      {255, 255, 0, 60, 1, 1},     {255, 0, 255, 300, 1, 1},    {255, 0, 128, 329.882, 1, 1},
      {128, 64, 64, 0, 0.5, 0.502}, {0, 0, 0, -1, 0, 0},        {200, 200, 200, -1, 0, 0.784},
  };
  for (const Case& c : cases) {
    const Hsv hsv = RgbToHsv(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.hue, c.hue, 1e-3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(hsv.saturation, c.saturation, 1e-3);
    EXPECT_NEAR(hsv.value, c.value, 1e-3);
  }
  // Every colour of a coarse cube comes back exactly.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 19) {
        uint8_t r2, g2, b2;
        // The loops sample 18 reds, 16 greens and 14 blues, 4032 colours in all, and each must
        // come back from HSV to RGB with no rounding loss.
        HsvToRgb(RgbToHsv(r, g, b), r2, g2, b2);
        ASSERT_EQ(r2, r);
        ASSERT_EQ(g2, g);
        ASSERT_EQ(b2, b);
      }
  // A hue of 360 is red; no saturation gives the value's grey whatever the hue.
  uint8_t r, g, b;
  HsvToRgb({360, 1, 1}, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
  HsvToRgb({-1, 0, 0.5}, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{128, 128, 128}));  // 127.5 + 0.5
}

// Green wraps at 256 because i x 7 is cast to eight bits. The outputs start filled with 0xAB so
// that entries a call did not write stay recognisable.
class ColorTestButton : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 256; ++i) {
      red_[i] = static_cast<uint8_t>(i);
      green_[i] = static_cast<uint8_t>(i * 7);
      blue_[i] = static_cast<uint8_t>(255 - i);
    }
    red_[5] = green_[5] = blue_[5] = 90;  // one grey entry
    base_.Fill(red_, green_, blue_);
    std::memset(outR_, 0xAB, 256);
    std::memset(outG_, 0xAB, 256);
    std::memset(outB_, 0xAB, 256);
  }
  uint8_t red_[256], green_[256], blue_[256];
  uint8_t outR_[256], outG_[256], outB_[256];
  BasePalette base_;
};

TEST_F(ColorTestButton, ZeroOffsetsReproduceTheBaseInBothModes) {
  for (ColorMode mode : {ColorMode::kRgb, ColorMode::kHsv}) {
    // {} sets all offsets to zero, and only the first 200 entries are converted.
    ApplyColorOffsets(base_, mode, {}, 200, outR_, outG_, outB_);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(outR_[i], red_[i]) << i;
      ASSERT_EQ(outG_[i], green_[i]) << i;
      ASSERT_EQ(outB_[i], blue_[i]) << i;
    }
    EXPECT_EQ(outR_[200], 0xAB);  // entries from the colour count up are left alone
  }
}

TEST_F(ColorTestButton, OffsetsMoveChannelsAndClamp) {
  ColorOffsets bright;
  bright.bright = 255;
  // Adding a brightness of 255 to every channel clamps each one to 255, whatever its starting
  // value.
  ApplyColorOffsets(base_, ColorMode::kRgb, bright, 256, outR_, outG_, outB_);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(outR_[i] == 255 && outG_[i] == 255 && outB_[i] == 255);

  ColorOffsets rgb;
  rgb.red = 10;
  rgb.green = -300;
  rgb.bright = -5;
  ApplyColorOffsets(base_, ColorMode::kRgb, rgb, 256, outR_, outG_, outB_);
  // For entry 100, red is 100 + 10 - 5 = 105, green 700 mod 256 = 188 minus 300 clamps to 0, and
  // blue is 155 - 5 = 150; entry 0's red is 0 + 10 - 5 = 5.
  EXPECT_EQ(outR_[100], 105);
  EXPECT_EQ(outR_[0], 5);
  EXPECT_EQ(outG_[100], 0);
  EXPECT_EQ(outB_[100], 150);

  // Hue +360: every coloured entry turns to hue 360 = red hues; greys stay grey.
  ColorOffsets hue;
  hue.hue = 360;
  ApplyColorOffsets(base_, ColorMode::kHsv, hue, 256, outR_, outG_, outB_);
  for (int i = 0; i < 256; ++i) {
    // Greys are found through the base palette's hue, which is negative when there is no
    // saturation.
    if (base_.hsv[i].hue < 0) {
      EXPECT_TRUE(outR_[i] == outG_[i] && outG_[i] == outB_[i]) << i;
      continue;
    }
    // Red hue: red is the largest channel, green and blue are equal.
    EXPECT_GE(outR_[i], outG_[i]) << i;
    EXPECT_EQ(outG_[i], outB_[i]) << i;
  }
  // Entry 5, the grey of 90, keeps its value.
  EXPECT_EQ(outR_[5], 90);

  // Saturation -100 greys everything; value +100 with saturation kept brightens to full value.
  ColorOffsets grey;
  grey.saturation = -100;
  ApplyColorOffsets(base_, ColorMode::kHsv, grey, 256, outR_, outG_, outB_);
  // Saturation -100 leaves each entry with no saturation, so its three channels come out equal.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(outR_[i] == outG_[i] && outG_[i] == outB_[i]);
}

// ---- Backup -------------------------------------------------------------------------------------

class ColorBackupTest : public test::PixavueTest {
 protected:
  // TEMP, TMP and TMPDIR are saved along with whether each was set, because the tests change them
  // and the backup consults them in turn.
  void SetUp() override {
    PixavueTest::SetUp();
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? v : "", v != nullptr});
    }
    setenv("TEMP", scratch_.path().c_str(), 1);
    for (int i = 0; i < 256; ++i) red_[i] = green_[i] = blue_[i] = static_cast<uint8_t>(i);
    // Pixel i holds i x 31 mod 256, so bytes read back out of order would not match.
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = static_cast<uint8_t>(i * 31);
  }
  void TearDown() override {
    for (const auto& s : saved_) {
      if (s.set) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
    PixavueTest::TearDown();
  }
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
  test::ScratchDir scratch_;
  uint8_t red_[256], green_[256], blue_[256];
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(5000);
};

TEST_F(ColorBackupTest, WritesReadsAndRemovesItsFile) {
  ColorBackup backup;
  std::string error;
  ASSERT_TRUE(backup.Create(77, red_, green_, blue_, pixels_.data(), pixels_.size(), &error))
      << error;
  EXPECT_EQ(backup.Path().rfind(scratch_.path() + "/Pixavue", 0), 0u) << backup.Path();
  const std::vector<uint8_t> file = test::ReadFileBytes(backup.Path());
  // The file is a 4-byte colour count, then 768 palette bytes laid out as all red, all green, then
  // all blue, then the pixels: 4 + 768 + 5000 = 5772 bytes here.
  ASSERT_EQ(file.size(), 4 + 768 + pixels_.size());
  // The count is stored low byte first, so 77 appears as 77, 0, 0, 0.
  EXPECT_EQ((std::vector<uint8_t>(file.begin(), file.begin() + 4)),
            (std::vector<uint8_t>{77, 0, 0, 0}));
  EXPECT_EQ(file[4 + 256 + 9], 9);  // green[9]

  int32_t count = 0;
  uint8_t r[256], g[256], b[256];
  Block pixels;
  ASSERT_TRUE(backup.Read(count, r, g, b, pixels, &error)) << error;
  EXPECT_EQ(count, 77);
  EXPECT_EQ(std::memcmp(b, blue_, 256), 0);
  ASSERT_EQ(pixels.size(), pixels_.size());
  EXPECT_EQ(std::memcmp(pixels.data(), pixels_.data(), pixels_.size()), 0);

  // Its name deleted behind its back: the open file still gives the picture back.
  const std::string path = backup.Path();
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(backup.Read(count, r, g, b, pixels, &error)) << error;
  // Remove ends the backup even though its name was already deleted.
  backup.Remove();
  EXPECT_FALSE(backup.Exists());
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  std::string name;
  {
    ColorBackup scoped;  // every way out of the workbench ends its backup
    ASSERT_TRUE(scoped.Create(2, red_, green_, blue_, pixels_.data(), 10, &error));
    name = scoped.Path();
    ASSERT_EQ(access(name.c_str(), F_OK), 0);
  }
  EXPECT_NE(access(name.c_str(), F_OK), 0);
}

TEST_F(ColorBackupTest, ATruncatedFileIsReportedAndNothingIsReturned) {
  ColorBackup backup;
  std::string error;
  ASSERT_TRUE(backup.Create(77, red_, green_, blue_, pixels_.data(), pixels_.size(), &error));
  // The sizes are one byte short, 100 bytes and empty; each read fails, leaves count and pixels
  // untouched, names the file and says it is shorter.
  for (off_t size : {off_t(4 + 768 + 4999), off_t(100), off_t(0)}) {
    ASSERT_EQ(truncate(backup.Path().c_str(), size), 0);
    int32_t count = -5;
    uint8_t r[256], g[256], b[256];
    Block pixels;
    EXPECT_FALSE(backup.Read(count, r, g, b, pixels, &error)) << size;
    EXPECT_EQ(count, -5);
    EXPECT_FALSE(pixels);
    EXPECT_NE(error.find(backup.Path()), std::string::npos) << error;
    EXPECT_NE(error.find("shorter"), std::string::npos) << error;
  }
  // A colour count that no picture has.
  ASSERT_TRUE(backup.Create(77, red_, green_, blue_, pixels_.data(), pixels_.size(), &error));
  std::vector<uint8_t> bytes = test::ReadFileBytes(backup.Path());
  // Setting the second byte to 1 adds 256 to the low-byte-first count, giving 77 + 256 = 333, more
  // entries than a 256-colour palette holds.
  bytes[1] = 1;  // 333 colours
  ASSERT_TRUE(test::WriteFileBytes(backup.Path(), bytes));
  int32_t count;
  uint8_t r[256], g[256], b[256];
  Block pixels;
  EXPECT_FALSE(backup.Read(count, r, g, b, pixels, &error));
}

TEST_F(ColorBackupTest, FailuresToWriteLeaveNoFileAndSayWhy) {
  std::string error;
  // A temporary folder that does not exist.
  setenv("TEMP", scratch_.File("missing").c_str(), 1);
  ColorBackup backup;
  EXPECT_FALSE(backup.Create(2, red_, green_, blue_, pixels_.data(), pixels_.size(), &error));
  EXPECT_FALSE(backup.Exists());
  // The error names the missing folder along with the system's text for the failure.
  EXPECT_NE(error.find(scratch_.File("missing")), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  // A write that fails half-way (the file size limit of the process).
  setenv("TEMP", scratch_.path().c_str(), 1);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Past 1000 bytes the process may not grow a file, and this backup needs 5772.
  small.rlim_cur = 1000;
  // SIGXFSZ is ignored, so the write past the limit fails with EFBIG, "File too large", instead of
  // ending the test process.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool created =
      backup.Create(2, red_, green_, blue_, pixels_.data(), pixels_.size(), &error);
  // The limit and the signal handler are restored before any expectation is checked, so later
  // tests run without them whatever the outcome.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(created);
  EXPECT_FALSE(backup.Exists());
  EXPECT_NE(error.find("Couldn't write the backup file " + scratch_.path() + "/Pixavue"),
            std::string::npos) << error;
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));  // no half-written backup left

  // Without TEMP the next variables are asked.
  unsetenv("TEMP");
  setenv("TMP", scratch_.path().c_str(), 1);
  ASSERT_TRUE(backup.Create(2, red_, green_, blue_, pixels_.data(), 10, &error));
  EXPECT_EQ(backup.Path().rfind(scratch_.path() + "/Pixavue", 0), 0u);
}

}  // namespace
}  // namespace pixavue
