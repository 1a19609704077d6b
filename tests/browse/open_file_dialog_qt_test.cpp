// The Open File dialog on Qt's offscreen platform, driven through its controls by their
// numbers: masks with folders, choosing and opening files, Browse Mode, Delete with its
// question and messages, Cancel and Esc, "P" and "N", the directory list and the boxes.
#include "browse/open_file_dialog_qt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/picture.h"
#include "settings/settings.h"
#include "support/test_support.h"
#include "support/qt_application.h"

// Qt's font set-up leaves fontconfig's caches allocated at exit; the leak checker of the
// sanitizer build is told to pass over them (the hook is only read when it runs).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pixavue {
namespace {

class OpenFileDialogTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
  }

  void SetUp() override {
    PixavueTest::SetUp();
    saved_ = CurrentDirectory();
    // root: a.gif (1 byte), b.gif (2), c.jpg (3); pics/: x.gif, y.gif, z.png; pics/deeper/
    Write("a.gif", 1);
    Write("b.gif", 2);
    Write("c.jpg", 3);
    ASSERT_EQ(mkdir(dir_.File("pics").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.File("pics/deeper").c_str(), 0755), 0);
    for (const char* name : {"pics/x.gif", "pics/y.gif", "pics/z.png"}) Write(name, 4);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    root_ = CurrentDirectory();
    ChangeSettings([&](Settings& s) { s.sortOrder = kSortByName; });
    g_picture.loadName.Set(kInternalImageName);

    hooks_.openFile = [this](const std::string& path, bool chosen) {
      opened_.push_back(path);
      chosen_.push_back(chosen);
    };
    hooks_.loadRunning = [this] { return loading_; };
    hooks_.setLoadCancel = [this](bool cancel) { cancels_.push_back(cancel); };
    hooks_.setLoadPriority = [this](bool idle) { priorities_.push_back(idle); };
    hooks_.minimizeMain = [this] { ++minimized_; };
    hooks_.activateMain = [] {};
  }

  void TearDown() override {
    dialog_.reset();
    EXPECT_EQ(chdir(saved_.c_str()), 0);
    PixavueTest::TearDown();
  }

  void Write(const std::string& name, size_t size) {
    ASSERT_TRUE(test::WriteFileBytes(dir_.File(name), std::vector<uint8_t>(size, 'x')));
  }

  OpenFileDialog& Open() {
    dialog_ = std::make_unique<OpenFileDialog>(hooks_);
    dialog_->Reinitialize();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return *dialog_;
  }

  template <typename W>
  W* Get(int id) {
    auto* widget = qobject_cast<W*>(dialog_->Control(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    EXPECT_EQ(widget ? widget->property("controlId").toInt() : 0, id);
    return widget;
  }
  QListWidget* Files() { return Get<QListWidget>(153); }
  QListWidget* Dirs() { return Get<QListWidget>(151); }
  std::string CurrentFile() { return Get<QLabel>(308)->text().toStdString(); }

  static QStringList Lines(QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  static int RowOf(QListWidget* list, const QString& prefix) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith(prefix)) return i;
    return -1;
  }
  static QPoint Centre(QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
  }
  static void Click(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Centre(list, row));
  }
  static void DoubleClick(QListWidget* list, int row) {
    // An item view takes a double click only after the press that selects the item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Centre(list, row));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, row));
  }
  void TypeMask(const QString& text) {
    auto* mask = Get<QLineEdit>(305);
    mask->setFocus();
    mask->clear();
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
      QTest::keyClicks(mask, text);
    else
      mask->setText(text);  // QTest types ASCII keys only
    QTest::keyClick(mask, Qt::Key_Return);
  }

  test::ScratchDir dir_;
  std::string saved_;
  std::string root_;
  OpenFileHooks hooks_;
  std::unique_ptr<OpenFileDialog> dialog_;
  std::vector<std::string> opened_;
  std::vector<bool> chosen_;  // per opened file: chosen (Open, Enter, double click), not browsed
  std::vector<bool> cancels_;
  std::vector<bool> priorities_;
  bool loading_ = false;
  int minimized_ = 0;
};

TEST_F(OpenFileDialogTest, ShowsTheCurrentFolderWithItsTreeAndSettings) {
  OpenFileDialog& dialog = Open();
  EXPECT_TRUE(dialog.ListsFilled());
  EXPECT_EQ(Lines(Files()), (QStringList{"a.gif <1>", "b.gif <2>", "c.jpg <3>"}));
  QStringList tree = Lines(Dirs());
  std::vector<std::string> parts = PathComponents(root_);
  ASSERT_EQ(tree.size(), static_cast<qsizetype>(parts.size() + 2));
  EXPECT_EQ(tree.front(), "/");
  EXPECT_EQ(tree[static_cast<qsizetype>(parts.size())],
            QString(2 * static_cast<int>(parts.size()), ' ') + QString::fromUtf8(kCurrentDirMarker) +
                QString::fromStdString(parts.back()));
  EXPECT_EQ(tree.back(), QString(2 * static_cast<int>(parts.size()) + 4, ' ') + "pics");
  EXPECT_EQ(Get<QLineEdit>(305)->text(), "*.*");
  EXPECT_EQ(CurrentFile(), kInternalImageName);
  EXPECT_TRUE(Get<QCheckBox>(303)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(306)->isChecked());
  EXPECT_FALSE(Get<QCheckBox>(315)->isChecked());
  EXPECT_TRUE(Get<QRadioButton>(155)->isChecked());
  EXPECT_EQ(dialog.History(), std::vector<std::string>{root_});
  auto* drives = Get<QComboBox>(152);
  ASSERT_GT(drives->count(), 0);
  EXPECT_EQ(drives->itemText(0), "/");
  EXPECT_GE(drives->currentIndex(), 0);
  for (int id : {1, 2, 304, 301, 313, 314, 1101, 310, 317, 316, 150}) EXPECT_NE(dialog.Control(id), nullptr) << id;
  EXPECT_FALSE(Get<QPushButton>(1101)->isVisible());
}

TEST_F(OpenFileDialogTest, MaskWithAFolderChangesThereAndKeepsTheMask) {
  OpenFileDialog& dialog = Open();
  TypeMask(QString::fromStdString(root_) + "/pics/*.gif");
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics");
  EXPECT_EQ(Get<QLineEdit>(305)->text(), "*.gif");
  EXPECT_EQ(Lines(Files()), (QStringList{"x.gif <4>", "y.gif <4>"}));
  EXPECT_TRUE(Lines(Dirs()).back().endsWith("deeper"));
  EXPECT_EQ(dialog.History(), (std::vector<std::string>{root_, root_ + "/pics"}));
  EXPECT_TRUE(opened_.empty());

  // Several masks, relative folder, and back up through the tree's path line.
  TypeMask("deeper/*.png *.gif");
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics/deeper");
  EXPECT_EQ(Files()->count(), 0);
  DoubleClick(Dirs(), static_cast<int>(PathComponents(root_).size()) + 1);  // the "pics" line
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics");
  EXPECT_EQ(Lines(Files()), (QStringList{"x.gif <4>", "y.gif <4>", "z.png <4>"}));
  // A folder that does not exist leaves the directory alone; the mask still applies.
  TypeMask("/no/such/folder/*.png");
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics");
  EXPECT_EQ(Lines(Files()), QStringList{"z.png <4>"});
}

TEST_F(OpenFileDialogTest, SelectingSetsCurrentFileAndDoubleClickOpensIt) {
  OpenFileDialog& dialog = Open();
  Click(Files(), 1);
  EXPECT_EQ(CurrentFile(), root_ + "/b.gif");
  EXPECT_EQ(dialog.CurrentFileText(), root_ + "/b.gif");
  EXPECT_TRUE(opened_.empty());
  DoubleClick(Files(), 2);
  EXPECT_EQ(opened_, std::vector<std::string>{root_ + "/c.jpg"});
  EXPECT_TRUE(dialog.isVisible());  // Browse Mode keeps it open
  // Enter on a line opens it as well.
  Files()->setFocus();
  Files()->setCurrentRow(0);
  QTest::keyClick(Files(), Qt::Key_Return);
  EXPECT_EQ(opened_.back(), root_ + "/a.gif");
  EXPECT_EQ(opened_.size(), 2u);
  // "Open" on the selected line.
  QTest::mouseClick(Get<QPushButton>(1), Qt::LeftButton);
  EXPECT_EQ(opened_.back(), root_ + "/a.gif");
  EXPECT_EQ(chosen_, (std::vector<bool>{true, true, true}));
  // Typing into the mask copies it into "Current File:" and drops the selection.
  QTest::keyClicks(Get<QLineEdit>(305), "x");
  EXPECT_EQ(CurrentFile(), "*.*x");
  EXPECT_TRUE(Files()->selectedItems().isEmpty());
}

TEST_F(OpenFileDialogTest, PlainNameTypedIntoTheMaskOpensFromTheCurrentFolder) {
  Open();
  TypeMask("c.jpg");
  EXPECT_EQ(opened_, std::vector<std::string>{root_ + "/c.jpg"});
  EXPECT_EQ(CurrentFile(), root_ + "/c.jpg");
  // A folder typed by name is entered instead.
  TypeMask("pics");
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics");
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(OpenFileDialogTest, WithoutBrowseModeOpeningHidesAndOpenRescans) {
  OpenFileDialog& dialog = Open();
  QTest::mouseClick(Get<QCheckBox>(303), Qt::LeftButton);
  EXPECT_EQ(SettingsSnapshot()->browseMode, 0);
  DoubleClick(Files(), 0);
  EXPECT_EQ(opened_, std::vector<std::string>{root_ + "/a.gif"});
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.ListsFilled());
  EXPECT_EQ(Files()->count(), 0);

  Write("d.gif", 5);
  g_picture.loadName.Set((root_ + "/a.gif").c_str());
  dialog.Reinitialize();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Lines(Files()), (QStringList{"a.gif <1>", "b.gif <2>", "c.jpg <3>", "d.gif <5>"}));
  EXPECT_EQ(CurrentFile(), root_ + "/a.gif");

  // "Cancel" without Browse Mode hides the dialog and empties the lists.
  QTest::mouseClick(Get<QPushButton>(2), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.ListsFilled());
  EXPECT_TRUE(cancels_.empty());
}

TEST_F(OpenFileDialogTest, MinimisedDialogHidesN) {
  OpenFileDialog& dialog = Open();
  auto* next = Get<QPushButton>(314);
  EXPECT_TRUE(next->isVisible());
  dialog.setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(next->isVisibleTo(&dialog));
  dialog.setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(next->isVisibleTo(&dialog));
}

TEST_F(OpenFileDialogTest, DeleteAsksAndRemovesTheLine) {
  Open();
  Click(Files(), 1);
  const std::string b = root_ + "/b.gif";
  platform_.QueueAnswer(kAnswerNo);
  QTest::mouseClick(Get<QPushButton>(304), Qt::LeftButton);
  ASSERT_EQ(platform_.Messages().size(), 1u);
  EXPECT_EQ(platform_.Messages()[0].request.title, "Delete");
  EXPECT_EQ(platform_.Messages()[0].request.text, "Delete " + b);
  EXPECT_EQ(platform_.Messages()[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(platform_.Messages()[0].request.icon, MsgIcon::Question);
  EXPECT_EQ(access(b.c_str(), F_OK), 0);

  platform_.QueueAnswer(kAnswerYes);
  QTest::mouseClick(Get<QPushButton>(304), Qt::LeftButton);
  EXPECT_NE(access(b.c_str(), F_OK), 0);
  EXPECT_EQ(CurrentFile(), "");
  EXPECT_EQ(Lines(Files()), (QStringList{"a.gif <1>", "c.jpg <3>"}));
  EXPECT_EQ(dialog_->Entries().size(), 2u);

  // Without confirmation the file goes at once.
  QTest::mouseClick(Get<QCheckBox>(306), Qt::LeftButton);
  EXPECT_EQ(SettingsSnapshot()->confirmOnDelete, 0);
  Click(Files(), 0);
  platform_.Clear();
  QTest::mouseClick(Get<QPushButton>(304), Qt::LeftButton);
  EXPECT_TRUE(platform_.Messages().empty());
  EXPECT_EQ(Lines(Files()), QStringList{"c.jpg <3>"});
}

TEST_F(OpenFileDialogTest, DeleteErrorsFollowTheWarningsSwitch) {
  Open();
  auto* del = Get<QPushButton>(304);
  ChangeSettings([&](Settings& s) { s.confirmOnDelete = 0; });
  dialog_->SetCurrentFileText(root_ + "/*.gif");
  QTest::mouseClick(del, Qt::LeftButton);
  dialog_->SetCurrentFileText(root_ + "/gone.gif");
  QTest::mouseClick(del, Qt::LeftButton);
  dialog_->SetCurrentFileText(root_ + "/pics");  // a folder is not deleted
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_EQ(MessageTexts("Delete Error"),
            (std::vector<std::string>{"Invalide Filename for delete", "Couldn't delete file.",
                                      "Couldn't delete file."}));
  EXPECT_EQ(platform_.Messages()[0].request.icon, MsgIcon::Error);
  struct stat st;
  EXPECT_EQ(stat((root_ + "/pics").c_str(), &st), 0);

  platform_.Clear();
  g_warnings = false;
  dialog_->SetCurrentFileText("*");
  QTest::mouseClick(del, Qt::LeftButton);
  dialog_->SetCurrentFileText(root_ + "/gone.gif");
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_TRUE(platform_.Messages().empty());
  // A file listed under two masks loses both lines.
  g_warnings = true;
  TypeMask("*.jpg;c.*");
  EXPECT_EQ(Lines(Files()), (QStringList{"c.jpg <3>", "c.jpg <3>"}));
  Click(Files(), 0);
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_EQ(Files()->count(), 0);
}

TEST_F(OpenFileDialogTest, CancelAndEscape) {
  OpenFileDialog& dialog = Open();
  auto* cancel = Get<QPushButton>(2);
  QTest::mouseClick(cancel, Qt::LeftButton);  // no load: the flag is cleared
  loading_ = true;
  QTest::mouseClick(cancel, Qt::LeftButton);  // a load runs: the flag is set
  EXPECT_EQ(cancels_, (std::vector<bool>{false, true}));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.ListsFilled());

  QTest::keyClick(Get<QLineEdit>(305), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(cancels_, (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(dialog.ListsFilled());  // Browse Mode keeps the lists
  dialog.Reinitialize();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Files()->count(), 3);
}

TEST_F(OpenFileDialogTest, NextAndPreviousWrapAround) {
  OpenFileDialog& dialog = Open();
  dialog.PressNext();  // nothing selected: the first file
  EXPECT_EQ(opened_.back(), root_ + "/a.gif");
  dialog.PressPrevious();  // from the first to the last
  EXPECT_EQ(opened_.back(), root_ + "/c.jpg");
  dialog.PressNext();  // from the last to the first
  EXPECT_EQ(opened_.back(), root_ + "/a.gif");
  EXPECT_EQ(Files()->currentRow(), 0);
  EXPECT_EQ(CurrentFile(), root_ + "/a.gif");

  // The dialog's own keys.
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(Files(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(opened_.back(), root_ + "/b.gif");
  QTest::keyClick(Files(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(opened_.back(), root_ + "/a.gif");
  EXPECT_EQ(opened_.size(), 5u);
  // Browsing is never a choice to run a script.
  EXPECT_EQ(chosen_, std::vector<bool>(5, false));

  // While a load runs the buttons are off and pressing them does nothing.
  dialog.EnableOpenButtons(false);
  EXPECT_FALSE(Get<QPushButton>(1)->isEnabled());
  dialog.PressNext();
  QTest::keyClick(Files(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(opened_.size(), 5u);
  dialog.EnableOpenButtons(true);
  // Without its keys (the menus' busy state) Ctrl+N does nothing; the button still works.
  dialog.SetKeysEnabled(false);
  QTest::keyClick(Files(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(opened_.size(), 5u);
  dialog.SetKeysEnabled(true);
  // A hidden dialog ignores the main window's next command.
  dialog.hide();
  dialog.PressNext();
  EXPECT_EQ(opened_.size(), 5u);
}

TEST_F(OpenFileDialogTest, EnableOpenButtonsFromAnotherThread) {
  OpenFileDialog& dialog = Open();
  std::thread([&dialog] { dialog.EnableOpenButtons(false); }).join();
  QTRY_VERIFY(!Get<QPushButton>(313)->isEnabled());
  EXPECT_FALSE(Get<QPushButton>(314)->isEnabled());
  EXPECT_FALSE(Get<QPushButton>(1)->isEnabled());
}

TEST_F(OpenFileDialogTest, SortOrderButtonsResortWithoutRescanning) {
  struct tm t = {};
  t.tm_year = 120;
  t.tm_mon = 4;
  t.tm_mday = 6;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir_.File("c.jpg").c_str(), times, 0), 0);
  Open();
  QTest::mouseClick(Get<QRadioButton>(150), Qt::LeftButton);
  EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByDate);
  QStringList lines = Lines(Files());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "5/6 c.jpg <3>");  // the oldest first
  Write("new.gif", 1);                   // not rescanned
  QTest::mouseClick(Get<QRadioButton>(155), Qt::LeftButton);
  EXPECT_EQ(SettingsSnapshot()->sortOrder, kSortByName);
  EXPECT_EQ(Lines(Files()), (QStringList{"a.gif <1>", "b.gif <2>", "c.jpg <3>"}));

  // The options notebook changed the order.
  ChangeSettings([&](Settings& s) {
    s.sortOrder = kSortByDate;
    s.browseMode = 0;
  });
  dialog_->ApplySettings();
  EXPECT_EQ(Lines(Files())[0], "5/6 c.jpg <3>");
  EXPECT_TRUE(Get<QRadioButton>(150)->isChecked());
  EXPECT_FALSE(Get<QCheckBox>(303)->isChecked());
}

TEST_F(OpenFileDialogTest, NonAsciiNamesAreShownAndOpenedByTheirBytes) {
  const std::string name = "\xC3\x9C" "ber \xE6\x97\xA5\xE6\x9C\xAC.gif";  // "Über 日本.gif"
  const std::string folder = "\xC3\xA9t\xC3\xA9";                           // "été"
  ASSERT_EQ(mkdir(dir_.File(folder).c_str(), 0755), 0);
  Write(folder + "/" + name, 6);
  const std::string longName = std::string(120, 'L') + ".gif";
  Write(folder + "/" + longName, 7);
  Open();
  int row = RowOf(Dirs(), QString(2 * static_cast<int>(PathComponents(root_).size()) + 4, ' ') +
                              QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  ASSERT_GE(row, 0);
  DoubleClick(Dirs(), row);
  EXPECT_EQ(CurrentDirectory(), root_ + "/" + folder);
  EXPECT_EQ(Lines(Files()),
            (QStringList{QString::fromStdString(longName) + " <7>", QString::fromUtf8("\xC3\x9C" "ber \xE6\x97\xA5\xE6\x9C\xAC.gif <6>")}));
  DoubleClick(Files(), 1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], root_ + "/" + folder + "/" + name);
  EXPECT_EQ(access(opened_[0].c_str(), R_OK), 0);
  DoubleClick(Files(), 0);
  EXPECT_EQ(opened_.back(), root_ + "/" + folder + "/" + longName);
  // Typed in as a mask with its folder.
  TypeMask(QString::fromUtf8((root_ + "/" + folder + "/\xC3\x9C*").c_str()));
  EXPECT_EQ(Files()->count(), 1);

  // A name that is not UTF-8 at all (Latin-1 "caf\xE9") is shown as best it can be and still
  // opened by its own bytes.
  const std::string latin1 = "caf\xE9.gif";
  Write(folder + "/" + latin1, 8);
  TypeMask("caf*");
  ASSERT_EQ(Files()->count(), 1);
  EXPECT_TRUE(Files()->item(0)->text().startsWith("caf"));
  DoubleClick(Files(), 0);
  EXPECT_EQ(opened_.back(), root_ + "/" + folder + "/" + latin1);
  EXPECT_EQ(access(opened_.back().c_str(), R_OK), 0);
}

TEST_F(OpenFileDialogTest, QuickDirHistoryAndDriveBoxes) {
  ChangeSettings([&](Settings& s) {
    std::snprintf(s.quickDirs[0], sizeof s.quickDirs[0], "%s", (root_ + "/pics").c_str());
    std::snprintf(s.quickDirs[3], sizeof s.quickDirs[3], "%s", root_.c_str());
  });
  OpenFileDialog& dialog = Open();
  auto* quick = Get<QComboBox>(310);
  ASSERT_EQ(quick->count(), 2);
  EXPECT_EQ(quick->itemText(0).toStdString(), root_ + "/pics");  // descending order
  EXPECT_EQ(quick->currentIndex(), 0);                              // the first quick dir
  quick->activated(0);
  EXPECT_EQ(CurrentDirectory(), root_ + "/pics");
  EXPECT_EQ(dialog.History(), (std::vector<std::string>{root_, root_ + "/pics"}));

  auto* history = Get<QComboBox>(317);
  ASSERT_EQ(history->count(), 2);
  EXPECT_EQ(history->currentIndex(), 1);
  history->activated(0);
  EXPECT_EQ(CurrentDirectory(), root_);
  EXPECT_EQ(Files()->count(), 3);

  // The drive box goes to a mount point's top.
  auto* drives = Get<QComboBox>(152);
  drives->activated(0);
  EXPECT_EQ(CurrentDirectory(), "/");
  EXPECT_EQ(Lines(Dirs()).front(), "/");
  EXPECT_EQ(dialog.History().front(), "/");

  // "H Dir:" hides the drive box and widens the history list.
  int width = history->width();
  QTest::mouseClick(Get<QCheckBox>(316), Qt::LeftButton);
  EXPECT_FALSE(drives->isVisible());
  EXPECT_EQ(history->width(), 2 * width);
  QTest::mouseClick(Get<QCheckBox>(316), Qt::LeftButton);
  EXPECT_TRUE(drives->isVisible());
  EXPECT_EQ(history->width(), width);
}

TEST_F(OpenFileDialogTest, LowPriorityOpenMovesARunningLoadAndSpaceMinimises) {
  Open();
  auto* low = Get<QCheckBox>(315);
  QTest::mouseClick(low, Qt::LeftButton);  // no load runs
  EXPECT_EQ(SettingsSnapshot()->lowPriorityRead, 1);
  EXPECT_TRUE(priorities_.empty());
  loading_ = true;
  QTest::mouseClick(low, Qt::LeftButton);
  QTest::mouseClick(low, Qt::LeftButton);
  EXPECT_EQ(priorities_, (std::vector<bool>{false, true}));
  EXPECT_EQ(SettingsSnapshot()->lowPriorityRead, 1);

  QTest::keyClick(Files(), Qt::Key_Space);
  EXPECT_EQ(minimized_, 1);
  dialog_->SetKeysEnabled(false);
  QTest::keyClick(Files(), Qt::Key_Space);
  EXPECT_EQ(minimized_, 1);
  QTest::keyClick(Get<QLineEdit>(305), Qt::Key_Space);  // a blank in the mask
  EXPECT_EQ(minimized_, 1);
  EXPECT_EQ(Get<QLineEdit>(305)->text(), "*.* ");
}

}  // namespace
}  // namespace pixavue
