// The dialog kit: button rows with their ids, order and default button, and the spin button
// that follows its slider (and back) through the dialog's own mapping.
#include "platform/dialog_kit_qt.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "support/qt_application.h"

namespace pixavue {
namespace {

class DialogKitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
};

TEST_F(DialogKitTest, ButtonRowKeepsOrderIdsAndOneDefaultButton) {
  QDialog dialog;
  const ButtonRow row(&dialog, {{"OK", 1}, {"Help", 7}, {"Cancel", 2}}, 1, /*stretch=*/true);
  ASSERT_EQ(row.layout()->count(), 4);  // three buttons and the stretch
  const int ids[] = {1, 7, 2};
  const char* texts[] = {"OK", "Help", "Cancel"};
  for (int i = 0; i < 3; ++i) {
    auto* button = qobject_cast<QPushButton*>(row.layout()->itemAt(i)->widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, row.button(ids[i]));
    EXPECT_EQ(button, FindControl<QPushButton>(&dialog, ids[i]));
    EXPECT_EQ(button->text(), QString(texts[i]));
    EXPECT_EQ(button->isDefault(), ids[i] == 1);
    EXPECT_FALSE(button->autoDefault());
  }
  EXPECT_EQ(row.button(3), nullptr);

  // Enter presses the default button even while another button has the focus.
  dialog.setLayout(row.layout());
  QSignalSpy okClicks(row.button(1), &QPushButton::clicked);
  QSignalSpy helpClicks(row.button(7), &QPushButton::clicked);
  dialog.show();
  row.button(7)->setFocus();
  QTest::keyClick(row.button(7), Qt::Key_Return);
  EXPECT_EQ(okClicks.count(), 1);
  EXPECT_EQ(helpClicks.count(), 0);
}

// The colour dialog's coupling of "Red": the slider's 0..103 stand for -255..255 in steps of 5.
TEST_F(DialogKitTest, SpinSliderFollowsBothWaysThroughItsMapping) {
  QDialog dialog;
  SpinSlider& red = *SpinSlider::Make(&dialog, 1401, 1402, {-255, 255, 0, 103},
                                      {[](int p) { return 5 * p - 255; },
                                       [](int v) { return (v + 255) * 103 / 510; }, {}});
  EXPECT_EQ(FindControl<QSpinBox>(&dialog, 1401), red.spin());
  EXPECT_EQ(FindControl<QSlider>(&dialog, 1402), red.slider());
  QSignalSpy committed(&red, &SpinSlider::valueCommitted);

  red.slider()->setValue(60);  // as a drag does
  EXPECT_EQ(red.value(), 45);
  red.spin()->setValue(-100);  // as the arrows or committed text do
  EXPECT_EQ(red.slider()->value(), (155 * 103) / 510);
  ASSERT_EQ(committed.count(), 2);  // once each: no echo from the other control
  EXPECT_EQ(committed[0][0].toInt(), 45);
  EXPECT_EQ(committed[1][0].toInt(), -100);

  // Showing a value moves both without counting as a change.
  red.setValue(255);
  EXPECT_EQ(red.slider()->value(), 103);
  EXPECT_EQ(committed.count(), 2);

  // Typed text counts only once committed.
  red.spin()->findChild<QLineEdit*>()->setText("10");
  EXPECT_EQ(committed.count(), 2);
  red.spin()->interpretText();
  EXPECT_EQ(committed.count(), 3);
  EXPECT_EQ(red.slider()->value(), (265 * 103) / 510);
}

// A dialog's own spin button and its rule for committed values: here a typed value beyond the
// range becomes 0, slider and all.
TEST_F(DialogKitTest, SpinSliderTakesCommittedValuesThroughTheDialogsRule) {
  QDialog dialog;
  auto* spin = new QSpinBox(&dialog);
  spin->setRange(-999, 999);
  auto* slider = new QSlider(Qt::Horizontal, &dialog);
  slider->setRange(0, 200);
  SpinSlider pair(spin, slider,
                  {[](int p) { return p - 100; }, [](int v) { return v + 100; },
                   [](int v) { return v < -100 || v > 100 ? 0 : v; }});
  QSignalSpy committed(&pair, &SpinSlider::valueCommitted);
  spin->setValue(150);
  EXPECT_EQ(spin->value(), 0);
  EXPECT_EQ(slider->value(), 100);
  spin->setValue(-40);
  EXPECT_EQ(slider->value(), 60);
  ASSERT_EQ(committed.count(), 2);
  EXPECT_EQ(committed[0][0].toInt(), 0);
  EXPECT_EQ(committed[1][0].toInt(), -40);
}

}  // namespace
}  // namespace pixavue
