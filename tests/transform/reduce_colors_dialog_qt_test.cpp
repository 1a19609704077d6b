// The "Reduce Colors" dialog, driven by its control ids on Qt's offscreen platform.
#include "transform/reduce_colors_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "support/test_support.h"
#include "platform/control_ids_qt.h"
#include "support/qt_application.h"

namespace pixavue {
namespace {

// Gives every test an 8 x 8 picture whose pixels are i mod 16, with 16 colours and red and green
// entries rising as i * 17 from 0 to 255. The picture is cleared again on teardown.
class ReduceColorsDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
  }
  void SetUp() override {
    PixavueTest::SetUp();
    g_picture = Picture{};
    // 8 x 8 pixels using all of 16 colours.
    ASSERT_EQ(CheckSwapperSpace(g_picture.pixels, 64), 0);
    for (int i = 0; i < 64; ++i) g_picture.pixels[i] = static_cast<uint8_t>(i % 16);
    g_picture.width = g_picture.height = 8;
    g_picture.colorCount = 16;
    for (int i = 0; i < 16; ++i) g_picture.red[i] = g_picture.green[i] = static_cast<uint8_t>(i * 17);
  }
  void TearDown() override {
    g_picture = Picture{};
    PixavueTest::TearDown();
  }
  // Queues `drive` to run once the modal dialog opened by RunReduceColors is active, then returns
  // that command's outcome.
  static CommandOutcome RunWith(const std::function<void(QDialog&)>& drive) {
    QTimer::singleShot(0, [drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      drive(*dialog);
    });
    return RunReduceColors(nullptr);
  }
};

TEST_F(ReduceColorsDialogTest, OffersTwoToTheColourCount) {
  // The argument is the current colour count: it becomes the spin maximum and the starting value,
  // with a minimum of 2.
  ReduceColorsDialog dialog(16);
  EXPECT_EQ(dialog.windowTitle(), QString("Reduce Colors"));
  EXPECT_EQ(dialog.property("dialogId").toInt(), 700);
  EXPECT_EQ(FindControl<QLabel>(&dialog, 701)->text(), QString("Enter the number of colors"));
  EXPECT_EQ(FindControl<QLabel>(&dialog, 702)->text(), QString("you want, >= 2"));
  QSpinBox* spin = FindControl<QSpinBox>(&dialog, 703);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->property("controlId").toInt(), 703);
  EXPECT_EQ(spin->minimum(), 2);
  EXPECT_EQ(spin->maximum(), 16);
  EXPECT_EQ(spin->value(), 16);
  for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {704, "Help"}})
    EXPECT_EQ(FindControl<QPushButton>(&dialog, id)->text(), QString(text)) << id;
}

TEST_F(ReduceColorsDialogTest, OkReducesThePictureToTheChosenCount) {
  CommandOutcome outcome = RunWith([](QDialog& d) {
    QSpinBox* spin = FindControl<QSpinBox>(&d, 703);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "1");  // below the limit: kept at 2
    QTest::mouseClick(FindControl<QPushButton>(&d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(outcome.log, "Reduced colors to: 2");
  EXPECT_EQ(outcome.update, DisplayUpdate::kRecolour);
  EXPECT_EQ(g_picture.colorCount, 2);
  for (int i = 0; i < 64; ++i) ASSERT_LT(g_picture.pixels[i], 2);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait pointer is gone again
}

TEST_F(ReduceColorsDialogTest, CancelEscapeAndHelpChangeNothing) {
  // Key 0 stands for clicking Cancel, otherwise Esc is pressed in the spin box. Both dismissals
  // follow setValue(4) and must end with result 2, no log and the colour count still 16.
  for (int key : {0, int{Qt::Key_Escape}}) {
    CommandOutcome outcome = RunWith([key](QDialog& d) {
      QSpinBox* spin = FindControl<QSpinBox>(&d, 703);
      spin->setValue(4);
      if (key)
        QTest::keyClick(spin, Qt::Key(key));
      else
        QTest::mouseClick(FindControl<QPushButton>(&d, 2), Qt::LeftButton);
      EXPECT_EQ(d.result(), 2);
    });
    EXPECT_TRUE(outcome.log.empty());
    EXPECT_EQ(g_picture.colorCount, 16);
  }

  ReduceColorsDialog dialog(16);
  // Shown without exec: Help emits helpRequested with 967 and does not close the dialog.
  dialog.show();
  QSignalSpy help(&dialog, &ReduceColorsDialog::helpRequested);
  QTest::mouseClick(FindControl<QPushButton>(&dialog, 704), Qt::LeftButton);
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toInt(), 967);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace pixavue
