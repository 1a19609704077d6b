// The "Custom Resizing" and "Custom Cropping" dialogs, driven by their control ids on Qt's
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "settings/settings.h"
#include "support/test_support.h"
#include "platform/control_ids_qt.h"
#include "transform/crop_dialog_qt.h"
#include "transform/resize_dialog_qt.h"
#include "support/qt_application.h"

namespace pixavue {
namespace {

// Shares one Qt application across the suite and clears the global picture before and after each
// test. RunCustomResizing and RunCustomCropping act on g_picture, so each test starts from an
// empty picture and leaves none behind.
class GeometryDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() {
    // Widgets need an application object before any dialog is constructed, so it is made once per
    // suite.
    test::EnsureQtApplication();
  }
  void SetUp() override {
    PixavueTest::SetUp();
    g_picture = Picture{};
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }

  // Shows the dialog and makes it the active window, as exec() would.
  static void Open(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    // Key clicks only reach the dialog once it is the active window. The ASSERT aborts only this
    // helper, not the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  // Replaces the spin button's text by `text` as the user types it.
  static void Type(QSpinBox* spin, const QString& text) {
    // Focus and a full selection make keyClicks replace the old text instead of adding to it. No
    // Return or Tab is sent, so a test adds the committing key itself when it needs one.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
  }
  template <class T>
  static T* Control(const QWidget& dialog, int id) {
    // Reports a missing id by number. It also checks that the found widget's controlId property
    // matches, and returns null when the control is absent.
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    if (control) {
      EXPECT_EQ(control->property("controlId").toInt(), id);
    }
    return control;
  }
  // Runs `drive` on the modal dialog once `run` has opened it.
  template <class Run>
  static auto WithModal(const std::function<void(QDialog&)>& drive, Run run) {
    // A zero-delay timer runs `drive` only once the event loop spins. That happens inside the
    // modal loop that `run` starts, so the active modal widget is the dialog it opened. The ASSERT
    // inside the lambda leaves only the lambda.
    QTimer::singleShot(0, [drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      drive(*dialog);
    });
    return run();
  }
  static void SetPicture(int32_t w, int32_t h, uint8_t (*pixel)(int32_t, int32_t)) {
    // Allocates w * h bytes and fills them row by row from `pixel(x, y)`. It sets 16 colours but
    // no palette entries.
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, static_cast<size_t>(w) * h), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) g_picture.pixels[static_cast<size_t>(y) * w + x] = pixel(x, y);
    g_picture.width = w;
    g_picture.height = h;
    g_picture.colorCount = 16;
  }
};

// ---- Custom Resizing -----------------------------------------------------------------------

TEST_F(GeometryDialogTest, ResizingOpensWithThePicturesNameAndSize) {
  CustomResizeDialog dialog("/pics/photo.gif", 640, 480);
  EXPECT_EQ(dialog.windowTitle(), QString("Custom Resizing"));
  EXPECT_EQ(dialog.property("dialogId").toInt(), 360);
  // The label shows only the file name, without the directory part of the path.
  EXPECT_EQ(Control<QLabel>(dialog, 361)->text(), QString("photo.gif"));
  EXPECT_EQ(Control<QLabel>(dialog, 362)->text(), QString("640"));
  EXPECT_EQ(Control<QLabel>(dialog, 363)->text(), QString("480"));
  for (auto [id, value] : {std::pair{364, 640}, {365, 480}}) {
    QSpinBox* spin = Control<QSpinBox>(dialog, id);
    EXPECT_EQ(spin->value(), value);
    EXPECT_EQ(spin->minimum(), 5);
    EXPECT_EQ(spin->maximum(), 4000);
  }
  QCheckBox* lock = Control<QCheckBox>(dialog, 366);
  EXPECT_EQ(lock->text(), QString("Keep aspect ratio true"));
  EXPECT_TRUE(lock->isChecked());
  EXPECT_EQ(Control<QLabel>(dialog, 367)->text(), QString("100%"));
  EXPECT_EQ(Control<QLabel>(dialog, 368)->text(), QString("100%"));
  EXPECT_EQ(Control<QPushButton>(dialog, 1)->text(), QString("OK"));
  EXPECT_EQ(Control<QPushButton>(dialog, 2)->text(), QString("Cancel"));
  EXPECT_EQ(Control<QPushButton>(dialog, 370)->text(), QString("Help"));
  // Control 369 is created, so FindControl finds it, but it is never shown.
  EXPECT_FALSE(Control<QPushButton>(dialog, 369)->isVisible());
}

TEST_F(GeometryDialogTest, TheAspectLockSetsTheOtherSideWhenAValueIsCommitted) {
  CustomResizeDialog dialog("photo.gif", 640, 480);
  Open(dialog);
  QSpinBox* width = Control<QSpinBox>(dialog, 364);
  QSpinBox* height = Control<QSpinBox>(dialog, 365);
  QLabel* wScale = Control<QLabel>(dialog, 367);
  QLabel* hScale = Control<QLabel>(dialog, 368);

  // Typing alone commits nothing; Enter commits (and does not close the dialog).
  Type(width, "100");
  EXPECT_EQ(height->value(), 480);
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(width->value(), 100);
  EXPECT_EQ(height->value(), 75);  // 100 x 480 / 640 = 75, plus 0.999, truncated
  // Scale labels are truncated percentages: 100 / 640 is 15.6 % and 75 / 480 is 15.6 %, both shown
  // as 15%.
  EXPECT_EQ(wScale->text(), QString("15%"));
  EXPECT_EQ(hScale->text(), QString("15%"));

  // An arrow step on the height sets the width: trunc(76 x 640 / 480 + 0.999) = 102.
  height->setFocus();
  // An arrow step changes the value by one and commits it at once, without Enter or Tab.
  QTest::keyClick(height, Qt::Key_Up);
  EXPECT_EQ(height->value(), 76);
  EXPECT_EQ(width->value(), 102);

  // Leaving a field commits it too.
  Type(height, "240");
  // Tab commits 240, and the lock gives 240 x 640 / 480 = 320 exactly; adding 0.999 and truncating
  // still gives 320.
  QTest::keyClick(height, Qt::Key_Tab);
  EXPECT_FALSE(height->hasFocus());
  EXPECT_EQ(width->value(), 320);
  EXPECT_EQ(wScale->text(), QString("50%"));
  EXPECT_EQ(hScale->text(), QString("50%"));

  // Unlocked, the sides change on their own.
  QTest::mouseClick(Control<QCheckBox>(dialog, 366), Qt::LeftButton);
  EXPECT_FALSE(Control<QCheckBox>(dialog, 366)->isChecked());
  // With the lock off, 1280 / 640 shows 200% while the height and its 50% stay as they were.
  Type(width, "1280");
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(width->value(), 1280);
  EXPECT_EQ(height->value(), 240);
  EXPECT_EQ(wScale->text(), QString("200%"));
  EXPECT_EQ(hScale->text(), QString("50%"));

  QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
  // The result is the id of the closing button, 1 for OK. widthValue and heightValue can still be
  // read after the dialog has closed.
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.widthValue(), 1280);
  EXPECT_EQ(dialog.heightValue(), 240);
}

TEST_F(GeometryDialogTest, LockedSidesStayWithinTheSpinLimits) {
  CustomResizeDialog dialog("tall.gif", 10, 1000);
  Open(dialog);
  QSpinBox* width = Control<QSpinBox>(dialog, 364);
  // Trace: 50 x 1000 / 10 = 5000, which is above the spin maximum, so the height is held at 4000.
  Type(width, "50");  // would give a height of 5000
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(Control<QSpinBox>(dialog, 365)->value(), 4000);
}

TEST_F(GeometryDialogTest, CancelEscapeAndHelp) {
  // Three ways to dismiss the dialog, each run on a fresh dialog. All must close it with result 2,
  // the Cancel id, even when Esc is pressed inside a spin box.
  struct Case {
    const char* what;
    std::function<void(CustomResizeDialog&)> act;
  };
  for (const Case& c :
       {Case{"Cancel", [](CustomResizeDialog& d) {
               QTest::mouseClick(FindControl<QPushButton>(&d, 2), Qt::LeftButton);
             }},
        Case{"Esc", [](CustomResizeDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        Case{"Esc in a field", [](CustomResizeDialog& d) {
               QTest::keyClick(FindControl<QSpinBox>(&d, 364), Qt::Key_Escape);
             }}}) {
    CustomResizeDialog dialog("a.gif", 64, 48);
    Open(dialog);
    c.act(dialog);
    EXPECT_FALSE(dialog.isVisible()) << c.what;
    EXPECT_EQ(dialog.result(), 2) << c.what;
  }

  CustomResizeDialog dialog("a.gif", 64, 48);
  Open(dialog);
  // Help emits helpRequested with one integer argument and leaves the dialog open.
  QSignalSpy help(&dialog, &CustomResizeDialog::helpRequested);
  QTest::mouseClick(Control<QPushButton>(dialog, 370), Qt::LeftButton);
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toInt(), 963);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(GeometryDialogTest, RunCustomResizingResizesThePictureOnOkOnly) {
  // Fills the 640 x 480 picture with (x + y) mod 16 so that it holds real pixels to resize.
  SetPicture(640, 480, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + y) % 16); });
  g_picture.loadName.Set("/pics/photo.gif");

  // First run: the typed width is abandoned by Esc in the field, so nothing is logged and the
  // width stays 640.
  CommandOutcome outcome = WithModal(
      [](QDialog& d) {
        EXPECT_EQ(FindControl<QLabel>(&d, 361)->text(), QString("photo.gif"));
        Type(FindControl<QSpinBox>(&d, 364), "100");
        QTest::keyClick(FindControl<QSpinBox>(&d, 364), Qt::Key_Escape);
      },
      [] { return RunCustomResizing(nullptr); });
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_EQ(g_picture.width, 640);

  outcome = WithModal(
      [](QDialog& d) {
        QSpinBox* width = FindControl<QSpinBox>(&d, 364);
        Type(width, "100");
        // OK straight after typing: the typed width counts, with its locked height.
        QTest::mouseClick(FindControl<QPushButton>(&d, 1), Qt::LeftButton);
      },
      [] { return RunCustomResizing(nullptr); });
  // The OK run logs the new size, asks for a relayout, and leaves g_picture at 100 x 75.
  EXPECT_EQ(outcome.log, "Image resized to 100 x 75");
  EXPECT_EQ(outcome.update, DisplayUpdate::kRelayout);
  EXPECT_EQ(g_picture.width, 100);
  EXPECT_EQ(g_picture.height, 75);
}

// ---- Custom Cropping -----------------------------------------------------------------------

TEST_F(GeometryDialogTest, CroppingDialogStoresItsValueOnOkOnly) {
  {
    // The constructor argument sets the starting spin value. The stored cropValue is checked
    // before and after each dismissal.
    CustomCropDialog dialog(80);
    EXPECT_EQ(dialog.windowTitle(), QString("Custom Cropping"));
    EXPECT_EQ(dialog.property("dialogId").toInt(), 200);
    EXPECT_EQ(Control<QLabel>(dialog, 201)->text(), QString("Select a cropping value"));
    QSpinBox* spin = Control<QSpinBox>(dialog, 203);
    EXPECT_EQ(spin->value(), 80);
    EXPECT_EQ(spin->minimum(), 5);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(Control<QPushButton>(dialog, 202)->text(), QString("Help"));
    Open(dialog);
    Type(spin, "55");
    QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 2);
    // Cancel leaves the stored cropValue at 80 even though 55 was typed.
    EXPECT_EQ(SettingsSnapshot()->cropValue, 80);
  }
  {
    CustomCropDialog dialog(80);
    Open(dialog);
    Type(Control<QSpinBox>(dialog, 203), "55");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 2);
    // Esc also leaves cropValue at 80, so only OK writes it.
    EXPECT_EQ(SettingsSnapshot()->cropValue, 80);
  }
  {
    CustomCropDialog dialog(80);
    Open(dialog);
    QSignalSpy help(&dialog, &CustomCropDialog::helpRequested);
    QTest::mouseClick(Control<QPushButton>(dialog, 202), Qt::LeftButton);
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toInt(), 974);
    // Out-of-range text is kept within the limits; Enter presses OK.
    Type(Control<QSpinBox>(dialog, 203), "3");
    QTest::keyClick(Control<QSpinBox>(dialog, 203), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 1);
    // The typed 3 is below the minimum of 5, so 5 is stored; Enter in the spin box accepts the
    // dialog with result 1.
    EXPECT_EQ(SettingsSnapshot()->cropValue, 5);
  }
}

TEST_F(GeometryDialogTest, RunCustomCroppingAutoCropsWithTheNewValue) {
  // Rows 0..4 of colour 0, row 5 with 7 of 11 pixels of colour 0 (70 %), content above.
  SetPicture(11, 20, [](int32_t x, int32_t y) -> uint8_t {
    if (y < 5) return 0;
    if (y == 5) return x < 7 ? 0 : 9;
    return static_cast<uint8_t>(1 + (x + y) % 4);
  });
  CommandOutcome outcome = WithModal(
      [](QDialog& d) {
        Type(FindControl<QSpinBox>(&d, 203), "69");
        QTest::mouseClick(FindControl<QPushButton>(&d, 1), Qt::LeftButton);
      },
      [] { return RunCustomCropping(nullptr, {}); });
  // OK both stores the new value in the settings and runs the crop with it.
  EXPECT_EQ(SettingsSnapshot()->cropValue, 69);
  EXPECT_EQ(outcome.log, "Custom cropping, 69");
  EXPECT_EQ(g_picture.height, 14);

  // Esc cancels: nothing is logged and the height stays at 14 from the first run.
  outcome = WithModal([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                      [] { return RunCustomCropping(nullptr, {}); });
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_EQ(g_picture.height, 14);
}

}  // namespace
}  // namespace pixavue
