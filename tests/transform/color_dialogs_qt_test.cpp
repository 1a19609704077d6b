// The "Smoothing" dialog and the "Pixavue Color Manipulations" workbench, driven by their control
// ids on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/app_paths.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/control_ids_qt.h"
#include "settings/settings.h"
#include "support/qt_application.h"
#include "support/test_support.h"
#include "transform/color_manipulation_dialog_qt.h"
#include "transform/smooth_dialog_qt.h"

namespace pixavue {
namespace {

using Dialog = ColorManipulationDialog;
using namespace std::chrono_literals;

// Each test starts from default settings, a fresh 16 by 16 picture of 8 colours in g_picture, and
// TEMP pointing at a scratch folder, so the workbench's backup files land there and a test can
// check that the folder is empty once the dialogs are gone.
class ColorDialogsTest : public test::PixavueTest {
 protected:
  // One Qt application serves the whole suite, since no widget can be made without one.
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    PublishSettings(Settings{});
    const char* temp = std::getenv("TEMP");
    // Whether TEMP was set is kept apart from its value, so TearDown can unset it again rather
    // than leave it set to an empty string.
    hadTemp_ = temp != nullptr;
    if (temp) oldTemp_ = temp;
    setenv("TEMP", scratch_.path().c_str(), 1);
    oldDitherTable_ = g_paths.ditherTable;
    g_paths.ditherTable = scratch_.File("none.dth");  // no table: the full search, slow enough
    MakePicture(16, 16);
  }
  void TearDown() override {
    // Both worker slots are stopped first, waiting up to 60 seconds each, so no background
    // smoothing or dither is still writing g_picture when it is reset below.
    g_smoothingSlot.StopAndWait(60s);
    g_systemColorSlot.StopAndWait(60s);
    g_picture = Picture{};
    g_paths.ditherTable = oldDitherTable_;
    if (hadTemp_) {
      setenv("TEMP", oldTemp_.c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
    PixavueTest::TearDown();
  }
  // width x height pixels over 8 colours, one of them grey.
  static void MakePicture(int32_t width, int32_t height) {
    g_picture = Picture{};
    const size_t n = static_cast<size_t>(width) * height;
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, n), 0);
    // Pixel i takes entry (7i + row) mod 8; at width 16, pixel 17 lies in row 1 and gets (119 + 1)
    // mod 8 = 0.
    for (size_t i = 0; i < n; ++i) g_picture.pixels[i] = static_cast<uint8_t>((i * 7 + i / width) % 8);
    g_picture.width = width;
    g_picture.height = height;
    g_picture.colorCount = 8;
    // Entries 4 and 7 have equal channels, and the tests that shift hues treat both as grey.
    const uint8_t colours[8][3] = {{10, 20, 30},  {200, 40, 40}, {40, 200, 40}, {40, 40, 200},
                                   {128, 128, 128}, {250, 250, 0}, {0, 90, 180}, {255, 255, 255}};
    for (int i = 0; i < 8; ++i) {
      g_picture.red[i] = colours[i][0];
      g_picture.green[i] = colours[i][1];
      g_picture.blue[i] = colours[i][2];
    }
  }
  // The hooks only record what the workbench asks of the main program: recolours_ counts redraws,
  // mainVisible_ lists each show or hide, and helpPanels_ lists the help panels asked for. The FS
  // dither confirmation always answers yes.
  ColorManipulationHooks Hooks() {
    ColorManipulationHooks hooks;
    hooks.recolour = [this] { ++recolours_; };
    hooks.showMainWindow = [this](bool visible) { mainVisible_.push_back(visible); };
    hooks.showHelp = [this](int panel) { helpPanels_.push_back(panel); };
    hooks.confirmFsDither = [] { return true; };
    return hooks;
  }
  static std::vector<uint8_t> Pixels() { return test::PicturePixels(); }
  static std::vector<uint8_t> Palette() { return test::PicturePalette(); }
  // The enabled check comes before the click because Qt ignores a click on a disabled button, and
  // the test would go on as if the click had happened.
  static void Click(QWidget* dialog, int id) {
    auto* b = FindControl<QAbstractButton>(dialog, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Types `text` into a spin button and leaves the field, as a user does.
  static void Type(QWidget* dialog, int id, const char* text) {
    auto* spin = FindControl<QSpinBox>(dialog, id);
    ASSERT_NE(spin, nullptr) << id;
    // Focus and selection come first, so the typed text replaces the value instead of joining it;
    // Return then commits it as leaving the field would.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
  static int Spin(QWidget* dialog, int id) { return FindControl<QSpinBox>(dialog, id)->value(); }
  static int Slider(QWidget* dialog, int id) { return FindControl<QSlider>(dialog, id)->value(); }

  test::ScratchDir scratch_;
  bool hadTemp_ = false;
  std::string oldTemp_, oldDitherTable_;
  int recolours_ = 0;
  std::vector<bool> mainVisible_;
  std::vector<int> helpPanels_;
};

TEST_F(ColorDialogsTest, SmoothingDialogRemembersItsValues) {
  // The remembered choice is reset so that the first dialog shows the defaults of 50 and a ticked
  // box.
  LastSmoothingChoice() = SmoothingChoice{};
  {
    SmoothingDialog dialog(LastSmoothingChoice());
    EXPECT_EQ(dialog.property("dialogId").toInt(), 1800);
    EXPECT_EQ(dialog.windowTitle(), QString("Smoothing"));
    EXPECT_EQ(FindControl<QLabel>(&dialog, 1801)->text(), QString("Enter a weighting factor."));
    EXPECT_EQ(FindControl<QLabel>(&dialog, 1802)->text(), QString("0-100, 0 is no weight."));
    auto* spin = FindControl<QSpinBox>(&dialog, 1803);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(spin->value(), 50);
    EXPECT_TRUE(FindControl<QCheckBox>(&dialog, 1804)->isChecked());
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {1805, "Help"}})
      EXPECT_EQ(FindControl<QPushButton>(&dialog, id)->text(), QString(text)) << id;
  }
  // RunSmoothingDialog blocks in the dialog's own event loop, so the answers are queued with a
  // zero timer. The queued code runs once that loop starts, finds the dialog as the active modal
  // widget, types the factor and presses the button by id: 1 for OK, 2 for Cancel.
  auto run = [](const char* factor, bool untick, int button) {
    QTimer::singleShot(0, [=] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      auto* spin = FindControl<QSpinBox>(d, 1803);
      spin->setFocus();
      spin->selectAll();
      QTest::keyClicks(spin, factor);
      if (untick) FindControl<QCheckBox>(d, 1804)->click();
      QTest::mouseClick(FindControl<QPushButton>(d, button), Qt::LeftButton);
    });
    return RunSmoothingDialog(nullptr);
  };
  std::optional<SmoothingChoice> choice = run("20", true, 1);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->factor, 20);
  EXPECT_FALSE(choice->ninePoints);
  EXPECT_EQ(choice->ThreadFactor(), 101);
  EXPECT_EQ(LastSmoothingChoice().factor, 20);
  // Cancel keeps the last values; the next opening shows them.
  EXPECT_FALSE(run("77", false, 2));
  EXPECT_EQ(LastSmoothingChoice().factor, 20);
  SmoothingDialog again(LastSmoothingChoice());
  EXPECT_EQ(FindControl<QSpinBox>(&again, 1803)->value(), 20);
  EXPECT_FALSE(FindControl<QCheckBox>(&again, 1804)->isChecked());
}

TEST_F(ColorDialogsTest, WorkbenchControlsAndLayouts) {
  // The four widths show screens up to 800 pixels wide getting the 2000 layout and wider screens
  // getting the 1400 layout; both layouts carry the same controls.
  EXPECT_EQ(Dialog::LayoutForScreenWidth(640), 2000);
  EXPECT_EQ(Dialog::LayoutForScreenWidth(800), 2000);
  EXPECT_EQ(Dialog::LayoutForScreenWidth(1024), 1400);
  EXPECT_EQ(Dialog::LayoutForScreenWidth(1920), 1400);
  for (int layout : {1400, 2000}) {
    Dialog d(layout, Hooks());
    d.show();
    EXPECT_EQ(d.property("dialogId").toInt(), layout);
    EXPECT_EQ(d.windowTitle(), QString("Pixavue Color Manipulations"));
    const char* labels[] = {"Red", "Green", "Blue", "Hue", "Sat.", "Value", "Bright or Dim"};
    // Control ids run per channel: the label at 1431 + c, the slider at 1401 + 2c and its spin one
    // above.
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(FindControl<QLabel>(&d, 1431 + c)->text(), QString(labels[c]));
      EXPECT_EQ(Spin(&d, 1402 + 2 * c), 0);
      ASSERT_NE(FindControl<QSlider>(&d, 1401 + 2 * c), nullptr);
      // Only the RGB set and the brightness are visible at first.
      EXPECT_EQ(FindControl<QSlider>(&d, 1401 + 2 * c)->isVisible(), c < 3 || c == 6) << c;
    }
    const std::pair<int, const char*> buttons[] = {
        {1416, "Test"},        {1, "Make it So"},       {2, "Forget It"},  {1419, "Reset"},
        {1420, "HSV"},         {1421, "RGB"},           {1422, "BW Dither"}, {1423, "Grayscale"},
        {1424, "Reduce Colors"}, {1425, "Smooth"},      {1426, "FS Dither"},
        {1428, "Cancel Dither"}, {1429, "Distance Method"}, {1430, "Help"}};
    for (auto [id, text] : buttons)
      EXPECT_EQ(FindControl<QPushButton>(&d, id)->text(), QString(text)) << id;
    EXPECT_EQ(FindControl<QCheckBox>(&d, 1415)->text(), QString("Dynamic "));
    EXPECT_EQ(FindControl<QCheckBox>(&d, 1427)->text(), QString("Dither at Low Priority"));
    EXPECT_FALSE(FindControl<QPushButton>(&d, 1428)->isVisible());
    EXPECT_FALSE(FindControl<QCheckBox>(&d, 1427)->isVisible());
    Click(&d, 1420);  // HSV
    EXPECT_FALSE(FindControl<QSlider>(&d, 1401)->isVisible());
    EXPECT_TRUE(FindControl<QSlider>(&d, 1407)->isVisible());
    Click(&d, 1430);
    // Its backup exists while it is open and goes with it.
    EXPECT_EQ(access(d.BackupPath().c_str(), F_OK), 0);
  }
  // Help was clicked once in each layout, and both report panel 1021.
  EXPECT_EQ(helpPanels_, (std::vector<int>{1021, 1021}));
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

TEST_F(ColorDialogsTest, SlidersSpinsAndTypedValues) {
  Dialog d(1400, Hooks());
  d.show();
  // Slider to spin and back.
  FindControl<QSlider>(&d, 1401)->setValue(52);
  // Slider and spin follow the coupling tabled in ColorCoupling: slider 52 gives spin 5, spin -6
  // gives slider 50, and spin 0 gives slider 51.
  EXPECT_EQ(Spin(&d, 1402), 5);
  Type(&d, 1402, "-6");
  EXPECT_EQ(Slider(&d, 1401), 50);
  // Typing 300 into "Red": out of range, reset to 0.
  Type(&d, 1402, "300");
  EXPECT_EQ(Spin(&d, 1402), 0);
  EXPECT_EQ(Slider(&d, 1401), 51);
  // The arrows stop at the range's end.
  Type(&d, 1402, "254");
  auto* red = FindControl<QSpinBox>(&d, 1402);
  red->stepBy(5);
  EXPECT_EQ(red->value(), 255);
  Click(&d, 1420);
  FindControl<QSlider>(&d, 1407)->setValue(49);
  // In HSV mode the hue pair is 1407 and 1408: slider 49 gives -8, a typed 7 gives slider 50, and
  // -361 lies outside ±360 and is reset to 0.
  EXPECT_EQ(Spin(&d, 1408), -8);
  Type(&d, 1408, "7");
  EXPECT_EQ(Slider(&d, 1407), 50);
  Type(&d, 1408, "-361");
  EXPECT_EQ(Spin(&d, 1408), 0);
  // Slider 1409 is a percent control, two units per step either side of 50: (30 - 50) x 2 = -40.
  FindControl<QSlider>(&d, 1409)->setValue(30);
  EXPECT_EQ(Spin(&d, 1410), -40);
  Type(&d, 1412, "-1");
  EXPECT_EQ(Slider(&d, 1411), 49);
}

TEST_F(ColorDialogsTest, TestButtonAdjustsThePalette) {
  const std::vector<uint8_t> base = Palette();
  Dialog d(1400, Hooks());
  d.show();
  // Opening the workbench redraws at least once, so later counts are taken relative to this one.
  const int opened = recolours_;
  EXPECT_GE(opened, 1);  // the main window is drawn with the current palette at once
  Click(&d, 1416);
  EXPECT_EQ(Palette(), base);  // zero offsets: the base palette exactly
  EXPECT_EQ(recolours_, opened + 1);

  // Hue +360 in HSV mode: coloured entries become red hues, the grey entry stays grey.
  Click(&d, 1420);
  Type(&d, 1408, "360");
  // Entries 4 and 7 have no saturation, so a hue offset cannot colour them; the other entries land
  // on hue 360, which is red with green equal to blue.
  Click(&d, 1416);
  for (int i = 0; i < 8; ++i) {
    if (i == 4 || i == 7) {
      EXPECT_TRUE(g_picture.red[i] == g_picture.green[i] && g_picture.green[i] == g_picture.blue[i]);
      continue;
    }
    EXPECT_GE(g_picture.red[i], g_picture.green[i]) << i;
    EXPECT_EQ(g_picture.green[i], g_picture.blue[i]) << i;
  }
  EXPECT_EQ(g_picture.red[4], 128);

  // Brightness +255 (the slider at its end) in RGB mode: every channel 255.
  Click(&d, 1421);
  // The hue spin goes back to 0 first, so only the brightness acts on the next Test.
  Type(&d, 1408, "0");
  FindControl<QSlider>(&d, 1413)->setValue(102);
  EXPECT_EQ(Spin(&d, 1414), 255);
  Click(&d, 1416);
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(g_picture.red[i] == 255 && g_picture.green[i] == 255 && g_picture.blue[i] == 255);
  EXPECT_EQ(g_picture.red[8], 0);  // beyond the colour count nothing changes

  // Reset: the picture as it was, offsets back to 0.
  Click(&d, 1419);
  EXPECT_EQ(Palette(), base);
  EXPECT_EQ(Spin(&d, 1414), 0);
}

TEST_F(ColorDialogsTest, DynamicTestsAtOnceAndIsRemembered) {
  const std::vector<uint8_t> base = Palette();
  {
    Dialog d(1400, Hooks());
    d.show();
    FindControl<QCheckBox>(&d, 1415)->setChecked(true);
    // With Dynamic ticked, the offset applies as it is typed, without Test: entry 0's blue of 30 -
    // 40 clamps to 0, and entry 3's 200 becomes 160.
    Type(&d, 1406, "-40");  // "Blue"
    EXPECT_EQ(g_picture.blue[0], 0);
    EXPECT_EQ(g_picture.blue[3], 160);
    Click(&d, 2);  // Forget It
  }
  EXPECT_EQ(Palette(), base);
  Dialog again(1400, Hooks());
  // The Dynamic tick outlives the dialog, so it is cleared again before this test ends.
  EXPECT_TRUE(FindControl<QCheckBox>(&again, 1415)->isChecked());
  FindControl<QCheckBox>(&again, 1415)->setChecked(false);
}

TEST_F(ColorDialogsTest, ForgetItAfterBwDitherAndTestRestoresEverything) {
  const std::vector<uint8_t> pixels = Pixels(), palette = Palette();
  std::string backup;
  // The dialog is modal and gone before RunColorManipulations returns, so its backup path is
  // copied inside the queued code and checked afterwards.
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    backup = static_cast<Dialog*>(d)->BackupPath();
    Click(d, 1422);  // BW Dither
    EXPECT_EQ(g_picture.colorCount, 2);
    Type(d, 1402, "30");
    Click(d, 1416);  // Test
    EXPECT_EQ(g_picture.red[0], 30);
    Click(d, 2);
  });
  // Forget It undoes both the BW dither, which had cut the palette to 2 colours, and the tested
  // offset: pixels, palette and count come back, nothing is logged, and the backup file is gone.
  CommandOutcome outcome = RunColorManipulations(nullptr, Hooks(), 1024);
  EXPECT_EQ(outcome.log, "");
  EXPECT_EQ(outcome.update, DisplayUpdate::kRecolour);
  EXPECT_EQ(Pixels(), pixels);
  EXPECT_EQ(Palette(), palette);
  EXPECT_EQ(g_picture.colorCount, 8);
  ASSERT_FALSE(backup.empty());
  EXPECT_NE(access(backup.c_str(), F_OK), 0);
}

TEST_F(ColorDialogsTest, MakeItSoKeepsTheChangesAndEscRestores) {
  const std::vector<uint8_t> palette = Palette();
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    Click(d, 1423);  // Grayscale
    Click(d, 1);     // Make it So
  });
  CommandOutcome outcome = RunColorManipulations(nullptr, Hooks(), 800);
  EXPECT_EQ(outcome.log, "Color Manipulations");
  for (int i = 0; i < 8; ++i) {
    // Grey weights red, green and blue by 11, 16 and 5 out of 32; entry 1 (200, 40, 40) gives
    // (2200 + 640 + 200) >> 5 = 95. Palette() holds red first, green from index 256 and blue from
    // index 512.
    EXPECT_EQ(g_picture.red[i], (11 * palette[i] + 16 * palette[256 + i] + 5 * palette[512 + i]) >> 5);
    EXPECT_EQ(g_picture.green[i], g_picture.red[i]);
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));

  const std::vector<uint8_t> grey = Palette();
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    Click(d, 1429);  // Distance Method
    EXPECT_EQ(g_picture.colorCount, 256);
    // Escape closes the workbench as Forget It does: the 256-colour result of Distance Method is
    // undone, back to the 8-colour grey palette kept before.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  outcome = RunColorManipulations(nullptr, Hooks(), 800);
  EXPECT_EQ(outcome.log, "");
  EXPECT_EQ(Palette(), grey);
  EXPECT_EQ(g_picture.colorCount, 8);
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

TEST_F(ColorDialogsTest, FsDitherRunsAndCancelDitherRestores) {
  // Small: the dither runs to its end and the workbench takes the new palette.
  {
    Dialog d(1400, Hooks());
    d.show();
    Click(&d, 1426);
    EXPECT_TRUE(d.WorkerRunning());
    // The worker runs apart from the dialog, so qWaitFor keeps processing events for up to 30
    // seconds until the dialog reports it finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.WorkerRunning(); }, 30000));
    EXPECT_EQ(g_picture.colorCount, 256);
    EXPECT_EQ(std::memcmp(d.Base().red, g_picture.red, 256), 0);
    EXPECT_TRUE(FindControl<QPushButton>(&d, 1416)->isEnabled());
    EXPECT_FALSE(FindControl<QPushButton>(&d, 1428)->isVisible());
    EXPECT_EQ(d.windowTitle(), QString("Pixavue Color Manipulations"));
    Click(&d, 2);
  }
  // The main window was hidden once and then shown once, in that order.
  EXPECT_EQ(mainVisible_, (std::vector<bool>{false, true}));

  // Large: cancelled half-way, the picture comes back from the backup.
  MakePicture(1500, 1500);
  const std::vector<uint8_t> pixels = Pixels(), palette = Palette();
  mainVisible_.clear();
  Dialog d(1400, Hooks());
  d.show();
  FindControl<QCheckBox>(&d, 1415)->setChecked(true);
  Click(&d, 1426);
  EXPECT_FALSE(FindControl<QCheckBox>(&d, 1415)->isChecked());  // "Dynamic " switched off
  EXPECT_FALSE(FindControl<QPushButton>(&d, 1416)->isEnabled());
  EXPECT_FALSE(FindControl<QPushButton>(&d, 1)->isEnabled());
  EXPECT_TRUE(FindControl<QPushButton>(&d, 1428)->isVisible());
  EXPECT_TRUE(FindControl<QCheckBox>(&d, 1427)->isChecked());
  // The click waits until the system colour slot is busy, plus 50 ms more, so the cancel meets a
  // dither in progress.
  ASSERT_TRUE(QTest::qWaitFor([] { return g_systemColorSlot.Busy(); }, 5000));
  QTest::qWait(50);
  Click(&d, 1428);
  // Busy is already false right after the click, and the picture is already restored from the
  // backup.
  EXPECT_FALSE(g_systemColorSlot.Busy());
  EXPECT_EQ(Pixels(), pixels);
  EXPECT_EQ(Palette(), palette);
  EXPECT_EQ(g_picture.colorCount, 8);
  EXPECT_FALSE(FindControl<QPushButton>(&d, 1428)->isVisible());
  EXPECT_TRUE(FindControl<QPushButton>(&d, 1416)->isEnabled());
  EXPECT_EQ(mainVisible_, (std::vector<bool>{false, true}));
  QTest::qWait(20);  // a late notification of the stopped dither changes nothing
  EXPECT_EQ(Pixels(), pixels);
}

TEST_F(ColorDialogsTest, SmoothFromTheWorkbench) {
  LastSmoothingChoice() = SmoothingChoice{};
  Dialog d(1400, Hooks());
  d.show();
  Click(&d, 1425);
  // While smoothing runs, the title changes and Make it So is disabled; both return once the
  // worker ends.
  EXPECT_EQ(d.windowTitle(), QString("Pixavue Smoothing"));
  EXPECT_FALSE(FindControl<QPushButton>(&d, 1)->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d.WorkerRunning(); }, 30000));
  EXPECT_EQ(d.windowTitle(), QString("Pixavue Color Manipulations"));
  EXPECT_EQ(std::memcmp(d.Base().red, g_picture.red, 256), 0);
  EXPECT_TRUE(FindControl<QPushButton>(&d, 1416)->isEnabled());
  EXPECT_EQ(mainVisible_, (std::vector<bool>{false, true}));
  EXPECT_EQ(platform_.MenuStates(), (std::vector<int>{4, 5}));
}

TEST_F(ColorDialogsTest, ABackupThatCannotBeWrittenOrReadIsSaid) {
  // Not written: the message, and nothing offers an undo.
  setenv("TEMP", scratch_.File("missing").c_str(), 1);
  {
    Dialog d(1400, Hooks());
    d.show();
    // With TEMP pointing at a missing folder, the backup cannot be made: one error message says it
    // is not available, and Forget It, Reset and Cancel Dither stay disabled even after an
    // operation.
    ASSERT_EQ(MessageTexts("Color Manipulations Error").size(), 1u);
    EXPECT_NE(MessageTexts("Color Manipulations Error")[0].find("not available"),
              std::string::npos);
    EXPECT_FALSE(d.CanUndo());
    for (int id : {2, 1419, 1428}) EXPECT_FALSE(FindControl<QPushButton>(&d, id)->isEnabled()) << id;
    Click(&d, 1422);  // the operations still work
    EXPECT_FALSE(FindControl<QPushButton>(&d, 2)->isEnabled());
  }
  // Cut short behind the workbench's back: "Forget It" says so and changes nothing.
  setenv("TEMP", scratch_.path().c_str(), 1);
  MakePicture(16, 16);
  Dialog d(1400, Hooks());
  d.show();
  Click(&d, 1423);
  const std::vector<uint8_t> grey = Palette();
  // Cutting the backup to 100 bytes makes it shorter than the picture it holds, so Forget It
  // reports that, keeps the dialog open with the grey palette, and disables itself.
  ASSERT_EQ(truncate(d.BackupPath().c_str(), 100), 0);
  Click(&d, 2);
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(MessageTexts("Color Manipulations Error").size(), 2u);
  EXPECT_NE(MessageTexts("Color Manipulations Error")[1].find("shorter"), std::string::npos);
  EXPECT_EQ(Palette(), grey);
  EXPECT_FALSE(FindControl<QPushButton>(&d, 2)->isEnabled());
  // The cut backup is deleted all the same, which leaves the folder empty.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

TEST_F(ColorDialogsTest, MinimisingHidesTheMainWindowAndMakeItSo) {
  Dialog d(1400, Hooks());
  d.show();
  d.showMinimized();
  QApplication::processEvents();
  // The test is skipped where the window system does not report the dialog as minimised.
  if (!d.isMinimized()) GTEST_SKIP() << "this platform does not minimise windows";
  // isVisibleTo asks whether the button would show if the dialog were visible, so it answers for
  // the button itself while the window is minimised.
  EXPECT_FALSE(FindControl<QPushButton>(&d, 1)->isVisibleTo(&d));
  d.showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(FindControl<QPushButton>(&d, 1)->isVisibleTo(&d));
  EXPECT_EQ(mainVisible_, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace pixavue
