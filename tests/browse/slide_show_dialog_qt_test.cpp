// The "Slide Show" and "Side Show Options" dialogs, driven by their control ids on Qt's
// offscreen platform.
#include "browse/slide_show_dialog_qt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "browse/slide_show_file.h"
#include "platform/control_ids_qt.h"
#include "settings/settings.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

// Each test starts from default Settings and SlideShowOptions, which are published before any
// dialog is built, because the dialogs write their changes into the published options at once and
// would otherwise carry one test's clicks into the next.
class SlideShowDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    PublishSettings(Settings{});
    PublishSlideShowOptions(SlideShowOptions{});
    // The four names differ in case and extension, and one has a blank, so the mask, "*.gif",
    // "*.jpg" and "*.*" each pick out a different set. The subfolder appears in the folder list,
    // not the file list.
    for (const char* name : {"mypic.gif", "b photo.JPG", "c.jpg", "notes.txt"})
      test::WriteFileBytes(dir_.File(name), {0});
    mkdir(dir_.File("sub").c_str(), 0700);
    // chooseFile stands in for the file dialog: it records whether a save or an open was asked for
    // and hands back nextFile_. A test can then check both that a file dialog was requested and
    // what the dialog did with the answer.
    hooks_.chooseFile = [this](bool save) {
      chosen_.push_back(save ? "save" : "open");
      return nextFile_;
    };
    // The settings path points into the scratch folder, so the options test can save into a file
    // it has made itself.
    hooks_.settingsPath = dir_.File("Pixavue.ini");
  }
  template <class T>
  static T* Control(QWidget& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static void Click(QWidget& dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
  // A row index is mapped to a name through FileNames(), so this assumes that list's order matches
  // the rows of the file list.
  static std::vector<std::string> SelectedNames(QListWidget* list, const SlideShowDialog& d) {
    std::vector<std::string> names = d.FileNames(), out;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) out.push_back(names[static_cast<size_t>(i)]);
    return out;
  }

  test::ScratchDir dir_;
  SlideShowDialogHooks hooks_;
  std::vector<std::string> chosen_;
  std::string nextFile_;
};

TEST_F(SlideShowDialogTest, SelectAddAndRemove) {
  SlideShowDialog dialog(hooks_);
  EXPECT_EQ(dialog.windowTitle(), QString("Slide Show"));
  EXPECT_EQ(dialog.property("dialogId").toInt(), 400);
  dialog.GoTo(dir_.path());
  auto* files = Control<QListWidget>(dialog, 153);
  // Four rows for the four files; "sub" is not among them.
  ASSERT_EQ(files->count(), 4);

  // "Mask->" lower-cases its text and looks for it anywhere in the lower-cased name.
  Control<QLineEdit>(dialog, 412)->setText("PIC");
  // "pic" is found only inside "mypic.gif", so exactly one row is selected.
  Click(dialog, 404);
  EXPECT_EQ(SelectedNames(files, dialog), (std::vector<std::string>{"mypic.gif"}));
  Click(dialog, 409);  // "*.jpg" adds to the selection, whatever the name's case
  // "b photo.JPG" and "c.jpg" join "mypic.gif"; "notes.txt" stays unselected.
  EXPECT_EQ(SelectedNames(files, dialog).size(), 3u);

  Click(dialog, 401);  // "Add ->": full paths, in list order; the lines are deselected
  std::vector<std::string> added = dialog.SelectedFiles();
  // Sorting makes the check independent of the order the rows happened to be listed in.
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{dir_.File("b photo.JPG"), dir_.File("c.jpg"),
                                             dir_.File("mypic.gif")}));
  EXPECT_TRUE(SelectedNames(files, dialog).empty());

  auto* selected = Control<QListWidget>(dialog, 415);
  // Removing rows 0 and 2 of the three added paths leaves one.
  selected->item(0)->setSelected(true);
  selected->item(2)->setSelected(true);
  Click(dialog, 403);  // "<- Remove"
  EXPECT_EQ(dialog.SelectedFiles().size(), 1u);

  // Unlike the masks, "*.*" also selects "notes.txt".
  Click(dialog, 407);  // "*.*"
  EXPECT_EQ(SelectedNames(files, dialog).size(), 4u);
}

TEST_F(SlideShowDialogTest, FoldersAreBrowsedWithoutChangingTheCurrentOne) {
  const std::string before = CurrentDirectory();
  SlideShowDialog dialog(hooks_);
  dialog.GoTo(dir_.path());
  auto* tree = Control<QListWidget>(dialog, 151);
  // The test takes the last row of the folder list to be "sub".
  QListWidgetItem* sub = tree->item(tree->count() - 1);
  emit tree->itemActivated(sub);
  EXPECT_EQ(dialog.Folder(), dir_.File("sub"));
  // The subfolder holds no files, so the file list is refilled empty. CurrentDirectory is then
  // checked to show the browsing never changed the process's own directory.
  EXPECT_EQ(Control<QListWidget>(dialog, 153)->count(), 0);
  EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(SlideShowDialogTest, TimedManualAndLoopChangeTheOptionsAtOnce) {
  SlideShowDialog dialog(hooks_);
  EXPECT_TRUE(Control<QRadioButton>(dialog, 411)->isChecked());  // default: timed
  EXPECT_FALSE(Control<QCheckBox>(dialog, 450)->isChecked());
  // No OK is needed: each click changes the published options immediately.
  Click(dialog, 405);
  EXPECT_EQ(SlideShowSnapshot()->timed, 0);
  Click(dialog, 450);
  EXPECT_EQ(SlideShowSnapshot()->loop, 1);
  Click(dialog, 411);
  EXPECT_EQ(SlideShowSnapshot()->timed, 1);
}

TEST_F(SlideShowDialogTest, SaveAndLoad) {
  SlideShowDialog dialog(hooks_);
  // With no selected files there is nothing to save, so chooseFile must not be called.
  Click(dialog, 416);  // nothing selected: no file dialog
  EXPECT_TRUE(chosen_.empty());

  dialog.GoTo(dir_.path());
  Click(dialog, 408);  // "*.gif"
  // "*.gif" plus "*.jpg" select three rows. Deselecting row 0 then leaves two for "Add ->".
  Click(dialog, 409);
  Control<QListWidget>(dialog, 153)->item(0)->setSelected(false);
  Click(dialog, 401);
  ASSERT_EQ(dialog.SelectedFiles().size(), 2u);
  nextFile_ = dir_.File("show.sls");
  Click(dialog, 416);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(nextFile_);
  const std::string text(bytes.begin(), bytes.end());
  // The last line holds the default options, the same text WriteSlideShowFile gives for defaults.
  EXPECT_EQ(text, "Pixavue SlideShow File\n2\n" + dialog.SelectedFiles()[0] + "\n" +
                      dialog.SelectedFiles()[1] + "\n0 1 0 0 0 504 300 0");

  // The folder does not exist, so the write fails and the failure is shown under "Save Error".
  nextFile_ = dir_.File("no/such/folder.sls");
  Click(dialog, 416);
  EXPECT_EQ(MessageTexts("Save Error"), (std::vector<std::string>{"Couldn't open file"}));

  // "Load" appends the names and takes the options.
  test::WriteFileBytes(dir_.File("other.sls"), [] {
    // In the options line the first field is loop and the second is timed. "1 0" therefore means
    // loop on, manual, and 9 is the seconds value, which the checks below confirm on the radio
    // button, the checkbox and the snapshot.
    std::string t = "Pixavue SlideShow File\n1\n/x/with blank.gif\n1 0 0 0 0 603 9 0";
    return std::vector<uint8_t>(t.begin(), t.end());
  }());
  nextFile_ = dir_.File("other.sls");
  Click(dialog, 417);
  ASSERT_EQ(dialog.SelectedFiles().size(), 3u);
  EXPECT_EQ(dialog.SelectedFiles()[2], "/x/with blank.gif");
  EXPECT_TRUE(Control<QRadioButton>(dialog, 405)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, 450)->isChecked());
  EXPECT_EQ(SlideShowSnapshot()->seconds, 9);

  nextFile_ = dir_.File("missing.sls");
  Click(dialog, 417);
  EXPECT_EQ(MessageTexts("Open Error"), (std::vector<std::string>{"Couldn't open file"}));
}

TEST_F(SlideShowDialogTest, StartGivesThePlayList) {
  for (int button : {1, 2}) {
    // Queued before the modal call, the zero-delay timer fires inside the dialog's own event loop,
    // when it is the active modal widget. Button 1 returns the four added paths; button 2 returns
    // none.
    QTimer::singleShot(0, [this, button] {
      auto* dialog = qobject_cast<SlideShowDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->GoTo(dir_.path());
      FindControl<QPushButton>(dialog, 407)->click();
      FindControl<QPushButton>(dialog, 401)->click();
      FindControl<QPushButton>(dialog, button)->click();
    });
    EXPECT_EQ(RunSlideShowDialog(nullptr, hooks_).size(), button == 1 ? 4u : 0u) << button;
  }
}

TEST_F(SlideShowDialogTest, OptionsDialog) {
  // A settings file to save into.
  const std::string ini = hooks_.settingsPath;
  // The zero-filled file has the full settings size, so Save can overwrite the slide-show block at
  // its offset.
  test::WriteFileBytes(ini, std::vector<uint8_t>(kSettingsFileSize, 0));
  SlideShowOptionsDialog dialog(ini);
  EXPECT_EQ(dialog.windowTitle(), QString("Side Show Options"));
  EXPECT_EQ(Control<QLineEdit>(dialog, 525)->text(), QString("300"));
  EXPECT_TRUE(Control<QRadioButton>(dialog, 504)->isChecked());
  // The defaults are 300 seconds and sizing radio 504; 602 is present but hidden.
  EXPECT_TRUE(Control<QRadioButton>(dialog, 602)->isHidden());

  Click(dialog, 521);
  Click(dialog, 522);
  Click(dialog, 524);
  Click(dialog, 603);
  Click(dialog, 405);
  // Between them, the three checkbox clicks set fixedWindow, randomize and systemColors. 603
  // becomes the sizing mode, and 405 makes the show manual.
  SlideShowOptions o = *SlideShowSnapshot();
  EXPECT_EQ(o.fixedWindow, 1);
  EXPECT_EQ(o.randomize, 1);
  EXPECT_EQ(o.systemColors, 1);
  EXPECT_EQ(o.sizingMode, 603);
  EXPECT_EQ(o.timed, 0);

  // "  42 s" is read as 42: the leading blanks are skipped and the text after the digits is
  // ignored.
  Control<QLineEdit>(dialog, 525)->setText("  42 s");
  Click(dialog, 416);  // "Save": the time converted, the block written, the dialog still open
  EXPECT_EQ(SlideShowSnapshot()->seconds, 42);
  const std::vector<uint8_t> file = test::ReadFileBytes(ini);
  uint8_t block[kSlideShowBlockSize];
  PackSlideShowBlock(*SlideShowSnapshot(), block);
  ASSERT_EQ(file.size(), static_cast<size_t>(kSettingsFileSize));
  // Only the packed block changes; the file keeps its full size.
  EXPECT_TRUE(std::equal(block, block + kSlideShowBlockSize, file.begin() + kSlideShowBlockOffset));

  Control<QLineEdit>(dialog, 525)->setText("x");
  // Text with no digits gives 0 seconds, and "OK" closes the dialog with result 1.
  Click(dialog, 1);  // "OK": no digits give 0
  EXPECT_EQ(SlideShowSnapshot()->seconds, 0);
  EXPECT_EQ(dialog.result(), 1);
}

}  // namespace
}  // namespace pixavue
