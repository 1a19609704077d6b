// The "Pixavue Pipeing" dialog, driven by its control ids on Qt's offscreen platform.
#include "automation/pipe_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/control_ids_qt.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Each test gets a list file in a scratch folder holding three unsorted lines.
class PipeDialogTest : public test::PixavueTest {
 protected:
  // The dialogs are widgets, so a Qt application must exist before the first test.
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    list_ = dir_.File("Pixavue.pip");
    test::WriteFileBytes(list_, Bytes("beta\nalpha\ngamma -x\n"));
  }
  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  // Finds a control by its id; when it is missing the failure names the id, and null is returned.
  template <class T>
  static T* Control(QWidget& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static void Click(QWidget& dialog, int id) { Control<QPushButton>(dialog, id)->click(); }

  test::ScratchDir dir_;
  std::string list_;
};

TEST_F(PipeDialogTest, OpensWithTheListDescendingAndPpmRaw) {
  PipeDialog dialog(list_);
  EXPECT_EQ(dialog.windowTitle(), QString("Pixavue Pipeing"));
  EXPECT_EQ(dialog.property("dialogId").toInt(), 1700);
  // The dialog shows the lines sorted descending: "gamma -x" before "beta" before "alpha".
  EXPECT_EQ(dialog.Entries(), (std::vector<std::string>{"gamma -x", "beta", "alpha"}));
  EXPECT_EQ(Control<QLineEdit>(dialog, 1705)->maxLength(), 250);
  // Control 1701 is the PPM button and 1710 the raw box; both start checked.
  EXPECT_TRUE(Control<QRadioButton>(dialog, 1701)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, 1710)->isChecked());
  // Every button, field, list and radio id the dialog is driven by must exist.
  for (int id : {312, 619, 1707, 416, 1, 2, 1706, 1702, 1704, 1703}) EXPECT_NE(FindControl<QWidget>(&dialog, id), nullptr) << id;
}

TEST_F(PipeDialogTest, AddDeleteSelectAndSave) {
  PipeDialog dialog(list_);
  auto* field = Control<QLineEdit>(dialog, 1705);
  field->setText("delta $in");
  // "delta $in" sorts between "gamma -x" and "beta" in descending order.
  Click(dialog, 312);  // Add: in its sorted place
  EXPECT_EQ(dialog.Entries(), (std::vector<std::string>{"gamma -x", "delta $in", "beta", "alpha"}));
  auto* list = Control<QListWidget>(dialog, 1703);
  // Row 2 is "beta" after the add.
  list->setCurrentRow(2);
  Click(dialog, 619);  // Delete "beta"
  EXPECT_EQ(dialog.Entries(), (std::vector<std::string>{"gamma -x", "delta $in", "alpha"}));
  list->setCurrentRow(0);
  Click(dialog, 1707);  // Select copies into "Pipe To Run:"
  EXPECT_EQ(field->text(), QString("gamma -x"));
  Click(dialog, 416);  // Save
  // The list is saved in the order shown, one line each, ending in a newline.
  EXPECT_EQ(test::ReadFileBytes(list_), Bytes("gamma -x\ndelta $in\nalpha\n"));

  // The folder does not exist, so the save fails and the error is shown under the title "Viewer".
  PipeDialog unsaved(dir_.File("no/such/folder/Pixavue.pip"));
  Click(unsaved, 416);
  EXPECT_EQ(MessageTexts("Viewer"), (std::vector<std::string>{"Couldn't open Pixavue.pip file to save"}));
}

TEST_F(PipeDialogTest, RunGivesTheChoice) {
  PipeChoice choice;
  // `RunPipeDialog` blocks in its modal loop; a zero timer fires once that loop runs, and finds
  // the dialog as the active modal widget.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    FindControl<QLineEdit>(dialog, 1705)->setText("pnmflip -lr");
    FindControl<QRadioButton>(dialog, 1704)->click();  // PBM
    FindControl<QCheckBox>(dialog, 1710)->click();      // not raw
    // Id 1 is Run, and it ends the dialog with the choice filled in.
    FindControl<QPushButton>(dialog, 1)->click();
  });
  ASSERT_TRUE(RunPipeDialog(nullptr, list_, choice));
  EXPECT_EQ(choice.command, "pnmflip -lr");
  EXPECT_EQ(choice.format, PipeFormat::kPbm);
  EXPECT_FALSE(choice.raw);

  // Cancel, and Run with an empty command line, run nothing.
  for (int button : {2, 1}) {
    // A failed `ASSERT` inside the lambda only leaves the lambda; the dialog is then not closed by
    // it.
    QTimer::singleShot(0, [button] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      FindControl<QPushButton>(dialog, button)->click();
    });
    EXPECT_FALSE(RunPipeDialog(nullptr, list_, choice)) << button;
  }
}

}  // namespace
}  // namespace pixavue
