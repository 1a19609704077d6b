/*
 * Checks the picture commands (fixed and custom resize, crop, zoom in and out, auto-crop and
 * colour reduction) that change the global picture, zoom backup and selection. Each returns a
 * CommandOutcome with log text, a display update kind and, on failure, an error title and text
 * that also reach the test platform as a message. ViewGeometry arguments give the displayed
 * picture size followed by the client area size. Each test starts from Reset, builds a picture,
 * runs a command and checks sizes, pixels, palette, resolution text and recorded menu states.
 */
#include "transform/picture_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/reader.h"
#include "transform/crop.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const Block& b) { return {b.data(), b.data() + b.size()}; }

// The commands change g_picture, g_zoom and g_selection, so every test and every loop case begins
// and ends with Reset.
class PictureCommandsTest : public test::PixavueTest {
 protected:
  void SetUp() override {
    PixavueTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    PixavueTest::TearDown();
  }
  static void Reset() {
    g_picture = Picture{};
    // The backup's pixel block is released first, then the whole backup and the selection are set
    // back to their defaults.
    g_zoom.pixels.Reset();
    g_zoom = ZoomBackup{};
    g_selection = SelectionRect{};
  }
  // The current picture: w x h pixels from `pixel`, a palette of 16 distinct colours.
  static void SetPicture(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)>& pixel) {
    // Allocates w * h bytes through CheckSwapperSpace and fills them row by row from `pixel`.
    // Palette entries 0 to 15 get red i * 16, green 255 - i * 16 and blue i * 5, which are all
    // distinct.
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, static_cast<size_t>(w) * h), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) g_picture.pixels[static_cast<size_t>(y) * w + x] = pixel(x, y);
    g_picture.width = w;
    g_picture.height = h;
    g_picture.colorCount = 16;
    for (int i = 0; i < 16; ++i) {
      g_picture.red[i] = static_cast<uint8_t>(i * 16);
      g_picture.green[i] = static_cast<uint8_t>(255 - i * 16);
      g_picture.blue[i] = static_cast<uint8_t>(i * 5);
    }
  }
  static void SetCounting(int32_t w, int32_t h) {
    // Index (y * w + x) mod 16, so colours 0 to 15 repeat along the row-major order.
    SetPicture(w, h, [w](int32_t x, int32_t y) { return static_cast<uint8_t>((y * w + x) % 16); });
  }
  static Bytes Palette() {
    // Takes all 256 entries of each channel, not just colorCount of them, so the unused entries
    // are compared too.
    Bytes p(g_picture.red, g_picture.red + 256);
    p.insert(p.end(), g_picture.green, g_picture.green + 256);
    p.insert(p.end(), g_picture.blue, g_picture.blue + 256);
    return p;
  }
};

// ---- Resize ----------------------------------------------------------------------------------

TEST_F(PictureCommandsTest, EveryResizeCommandLogsItsTextAndKeepsThePalette) {
  struct Case {
    FixedResize resize;
    int32_t w, h;
    const char* log;
  };
  // A 20 x 10 picture shown at 33 x 17.
  const ViewGeometry view{33, 17, 40, 20};
  for (const Case& c : {Case{FixedResize::kDouble, 40, 20, "Image Doubled"},
                        Case{FixedResize::kHalf, 10, 5, "Image Halved"},
                        Case{FixedResize::kTriple, 60, 30, "Image Tripled"},
                        Case{FixedResize::kThird, 6, 3, "Image Resized One Third"},
                        Case{FixedResize::kTimes4, 80, 40, "Image Times 4"},
                        Case{FixedResize::kFourth, 5, 2, "Image Resized One Fourth"},
                        Case{FixedResize::kPlus10, 22, 11, "Image Resized +10%"},
                        Case{FixedResize::kMinus10, 18, 9, "Image Resized -10%"},
                        Case{FixedResize::kFit640, 640, 320, "Image fits a 640 x 480 screen"},
                        Case{FixedResize::kFit800, 800, 400, "Image fits a 800 x 600 screen"},
                        Case{FixedResize::kFit1024, 1024, 512, "Image fits a 1024 x 768 screen"},
                        Case{FixedResize::kFitDisplayed, 33, 17, "Image fits current screen"}}) {
    Reset();
    SetCounting(20, 10);
    const Bytes palette = Palette();
    const CommandOutcome outcome = ResizeCommand(c.resize, view);
    EXPECT_EQ(outcome.log, c.log) << c.log;
    EXPECT_EQ(outcome.update, DisplayUpdate::kRelayout) << c.log;
    EXPECT_TRUE(outcome.errorTitle.empty()) << c.log;
    EXPECT_EQ(g_picture.width, c.w) << c.log;
    EXPECT_EQ(g_picture.height, c.h) << c.log;
    EXPECT_EQ(g_picture.pixels.size(), static_cast<size_t>(c.w) * c.h) << c.log;
    // The resolution text is rewritten as "w x h" after every resize.
    EXPECT_EQ(std::string(g_picture.info.resolution),
              std::to_string(c.w) + " x " + std::to_string(c.h))
        << c.log;
    EXPECT_EQ(Palette(), palette) << c.log;
    EXPECT_EQ(g_picture.colorCount, 16) << c.log;
  }
  // No message is shown for any successful resize.
  EXPECT_TRUE(platform_.Messages().empty());
}

TEST_F(PictureCommandsTest, CustomResizeLogsTheNewSize) {
  SetCounting(640, 480);
  CommandOutcome outcome = CustomResizeCommand(100, 75);
  EXPECT_EQ(outcome.log, "Image resized to 100 x 75");
  EXPECT_EQ(g_picture.width, 100);
  EXPECT_EQ(g_picture.height, 75);
}

TEST_F(PictureCommandsTest, HalvingToNothingOrBeyondTheLimitFailsWithoutLogging) {
  SetCounting(3, 3);
  // Halving truncates: 3 / 2 = 1 on each side.
  EXPECT_EQ(ResizeCommand(FixedResize::kHalf, {}).log, "Image Halved");  // 3 x 3 -> 1 x 1
  EXPECT_EQ(g_picture.width, 1);

  const Bytes before = ToBytes(g_picture.pixels);
  // A 0 x 0 result is reported as a memory failure. The command logs nothing, asks for no update,
  // shows the error once under "Viewer", and leaves the 1 x 1 picture's bytes as they were.
  CommandOutcome outcome = ResizeCommand(FixedResize::kHalf, {});  // 1 x 1 -> 0 x 0
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_EQ(outcome.update, DisplayUpdate::kNone);
  EXPECT_EQ(outcome.errorTitle, "Viewer");
  EXPECT_EQ(outcome.errorText, "Unable to allocate enough memory for resizing, sorry.");
  EXPECT_EQ(MessageTexts("Viewer"), std::vector<std::string>{outcome.errorText});
  EXPECT_EQ(g_picture.width, 1);
  EXPECT_EQ(ToBytes(g_picture.pixels), before);

  Reset();
  // Lowering the pixel limit to 1000 makes 40 x 40 = 1600 too large. The message names both the
  // 32768 side limit and the 1000-pixel limit, and the width stays 20.
  SetPixelLimit(1000);
  SetCounting(20, 20);
  outcome = ResizeCommand(FixedResize::kDouble, {});  // 40 x 40 = 1600 pixels
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_EQ(outcome.errorText,
            "Picture too large: 40 x 40 pixels (the limit is 32768 a side and 1000 pixels)");
  EXPECT_EQ(g_picture.width, 20);
}

// ---- Crop and zoom -------------------------------------------------------------------------

TEST_F(PictureCommandsTest, CropAndZoomWithoutASelectionShowTheirBoxes) {
  SetCounting(8, 8);
  struct Case {
    std::function<CommandOutcome()> run;
    const char* title;
    const char* text;
  };
  // After Reset there is no selection, so both commands show an error box with the error icon.
  // They change neither the picture nor the zoom state and record no menu states.
  for (const Case& c : {Case{[] { return CropCommand({8, 8, 8, 8}); }, "Cropping Error",
                             "Need to set a cropping rectangle"},
                        Case{[] { return ZoomInCommand({8, 8, 8, 8}); }, "Zoom Error",
                             "Need to set a zoom rectangle"}}) {
    platform_.Clear();
    CommandOutcome outcome = c.run();
    EXPECT_TRUE(outcome.log.empty());
    EXPECT_EQ(outcome.errorTitle, c.title);
    EXPECT_EQ(outcome.errorText, c.text);
    ASSERT_EQ(platform_.Messages().size(), 1u);
    EXPECT_EQ(platform_.Messages()[0].request.title, c.title);
    EXPECT_EQ(platform_.Messages()[0].request.text, c.text);
    EXPECT_EQ(platform_.Messages()[0].request.icon, MsgIcon::Error);
  }
  EXPECT_EQ(g_picture.width, 8);
  EXPECT_FALSE(g_zoom.zoomed);
  EXPECT_TRUE(platform_.MenuStates().empty());
}

TEST_F(PictureCommandsTest, CropCutsToTheSelectionAndStoresItInOrder) {
  // A 10 x 10 picture shown at twice its size, centred in a 30 x 20 client (offset (5, 0)).
  SetPicture(10, 10, [](int32_t x, int32_t y) { return static_cast<uint8_t>(y * 10 + x); });
  // The view is 20 x 20 pixels drawn at offset (5, 0) in a 30 x 20 client.
  const ViewGeometry view{20, 20, 30, 20};
  // The corners are given right-to-left and bottom-to-top. Trace: screen x 9 to 14 minus the
  // offset of 5 is 4 to 9, which halved is 2 to 4; screen y 4 to 9 halved is also 2 to 4.
  g_selection = {14, 9, 9, 4};  // picture columns 2..4, rows 2..4
  CommandOutcome outcome = CropCommand(view);
  EXPECT_EQ(outcome.log, "Cropped Image");
  EXPECT_EQ(outcome.update, DisplayUpdate::kRelayout);
  // After the crop the selection is stored with x1 and y1 as the smaller corner.
  EXPECT_TRUE(g_selection.x1 == 9 && g_selection.y1 == 4 && g_selection.x2 == 14 &&
              g_selection.y2 == 9);
  ASSERT_EQ(g_picture.width, 3);
  ASSERT_EQ(g_picture.height, 3);
  // Source pixel (x, y) holds y * 10 + x, so the 3 x 3 cut begins with 22, 23, 24.
  EXPECT_EQ(ToBytes(g_picture.pixels), (Bytes{22, 23, 24, 32, 33, 34, 42, 43, 44}));
  EXPECT_STREQ(g_picture.info.resolution, "3 x 3");
}

TEST_F(PictureCommandsTest, ZoomingInTwiceKeepsTheFirstPictureAndZoomOutReturnsToIt) {
  SetCounting(40, 30);
  const Bytes original = ToBytes(g_picture.pixels);
  const ViewGeometry view{40, 30, 40, 30};

  // The view matches the picture one to one, so x 10 to 29 and y 10 to 24 give a 20 x 15 picture.
  g_selection = {10, 10, 29, 24};
  EXPECT_EQ(ZoomInCommand(view).log, "Zoomed In");
  EXPECT_EQ(g_picture.width, 20);
  EXPECT_EQ(g_picture.height, 15);
  EXPECT_TRUE(g_zoom.zoomed);

  g_selection = {0, 0, 9, 4};
  // Zooms again inside the 20 x 15 zoomed picture. Its origin is original pixel (10, 10), so that
  // is the new first pixel. The backup still holds the 40 x 30 original, not the first zoom.
  EXPECT_EQ(ZoomInCommand({20, 15, 20, 15}).log, "Zoomed In");
  EXPECT_EQ(g_picture.width, 10);
  EXPECT_EQ(g_picture.height, 5);
  EXPECT_EQ(g_picture.pixels[0], original[10 * 40 + 10]);
  EXPECT_EQ(g_zoom.width, 40);
  EXPECT_EQ(g_zoom.height, 30);
  EXPECT_EQ(ToBytes(g_zoom.pixels), original);

  CommandOutcome out = ZoomOutCommand();
  EXPECT_EQ(out.log, "Zoomed Out");
  EXPECT_EQ(out.update, DisplayUpdate::kRelayout);
  EXPECT_FALSE(g_zoom.zoomed);
  EXPECT_EQ(g_picture.width, 40);
  EXPECT_EQ(g_picture.height, 30);
  EXPECT_EQ(ToBytes(g_picture.pixels), original);
  EXPECT_STREQ(g_picture.info.resolution, "40 x 30");
  // The menus switch to the zoomed state once, and back once.
  EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{0, 1}));

  // Not zoomed: nothing to do.
  out = ZoomOutCommand();
  // A second zoom out finds nothing to restore: it logs nothing, asks for no update and records no
  // menu state.
  EXPECT_TRUE(out.log.empty());
  EXPECT_EQ(out.update, DisplayUpdate::kNone);
  EXPECT_EQ(platform_.MenuStates().size(), 2u);
}

// ---- Auto-crop -----------------------------------------------------------------------------

TEST_F(PictureCommandsTest, AutoCropCommandsLogEvenWhenNothingIsRemoved) {
  struct Case {
    int mode;
    const char* log;
  };
  for (const Case& c : {Case{kAutoCropRegular, "Regular Auto-cropping"},
                        Case{kAutoCropStrict, "Strict Auto-cropping"},
                        Case{kAutoCropAverage, "Average Auto-cropping"},
                        Case{kAutoCropLoose, "Loose Auto-cropping"}}) {
    Reset();
    // A picture of one colour leaves nothing to remove, yet every mode still logs its name and
    // asks for a relayout.
    SetPicture(12, 12, [](int32_t, int32_t) { return uint8_t{3}; });
    const CommandOutcome outcome = AutoCropCommand(c.mode, {});
    EXPECT_EQ(outcome.log, c.log);
    EXPECT_EQ(outcome.update, DisplayUpdate::kRelayout);
    EXPECT_EQ(g_picture.width, 12);
  }
}

TEST_F(PictureCommandsTest, CustomAutoCropUsesItsValueAsThreshold) {
  // Rows 0..4 of colour 0, row 5 with 7 of 11 pixels of colour 0 (70 %), content above.
  auto set = [] {
    SetPicture(11, 20, [](int32_t x, int32_t y) -> uint8_t {
      if (y < 5) return 0;
      if (y == 5) return x < 7 ? 0 : 9;
      return static_cast<uint8_t>(1 + (x + y) % 4);
    });
  };
  set();
  // Threshold 69 removes rows 0 to 5 (20 rows to 14); threshold 70 keeps row 5 (20 rows to 15).
  // Reset and rebuild are needed between the runs because the first crop changes the picture.
  EXPECT_EQ(CustomAutoCropCommand(69, {}).log, "Custom cropping, 69");
  EXPECT_EQ(g_picture.height, 14);
  Reset();
  set();
  EXPECT_EQ(CustomAutoCropCommand(70, {}).log, "Custom cropping, 70");
  EXPECT_EQ(g_picture.height, 15);
}

// ---- Reduce colours ------------------------------------------------------------------------

TEST_F(PictureCommandsTest, ReduceColorsMapsThePictureAndTheZoomBackup) {
  // Zooming to the top half first means a backup exists. The reduction must map both pixel sets to
  // the new indices, so the picture restored by ZoomOutCommand is also within 0 and 1.
  SetCounting(8, 8);  // indices 0..15
  g_selection = {0, 0, 7, 3};
  ASSERT_EQ(ZoomInCommand({8, 8, 8, 8}).log, "Zoomed In");
  CommandOutcome outcome = ReduceColorsCommand(2);
  EXPECT_EQ(outcome.log, "Reduced colors to: 2");
  // A colour reduction asks for kRecolour, not the relayout that size changes request.
  EXPECT_EQ(outcome.update, DisplayUpdate::kRecolour);
  EXPECT_EQ(g_picture.colorCount, 2);
  for (uint8_t v : ToBytes(g_picture.pixels)) ASSERT_LT(v, 2);
  for (uint8_t v : ToBytes(g_zoom.pixels)) ASSERT_LT(v, 2);
  ZoomOutCommand();
  for (uint8_t v : ToBytes(g_picture.pixels)) ASSERT_LT(v, 2);
}

}  // namespace
}  // namespace pixavue
