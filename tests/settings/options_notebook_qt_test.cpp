// The options notebook driven by its control ids on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "core/memory.h"
#include "platform/control_ids_qt.h"
#include "settings/options_notebook.h"
#include "settings/options_notebook_qt.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using N = OptionsNotebook;

// Reads four bytes at `offset` as a little-endian signed 32-bit number, and needs offset + 3
// inside the buffer. The top byte is widened to uint32_t before its 24-bit shift so that a byte of
// 128 or more does not shift into the sign bit of an int.
int32_t WordAt(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<int32_t>(b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
                              (static_cast<uint32_t>(b[offset + 3]) << 24));
}

// Resets both the published settings and g_swapperCheck before and after every test, because the
// notebook reads and writes these globals and one test would otherwise leak into the next.
class OptionsNotebookQtTest : public test::PixavueTest {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    PixavueTest::SetUp();
    PublishSettings(Settings{});
    g_swapperCheck = 0;
  }
  void TearDown() override {
    g_swapperCheck = 0;
    PublishSettings(Settings{});
    PixavueTest::TearDown();
  }
  // Each hook records its calls in the fixture so tests can check the notebook's side effects in
  // order. showOpenDialog also updates openVisible_, so later openDialogVisible queries see the
  // last visibility set.
  OptionsNotebookHooks Hooks() {
    OptionsNotebookHooks hooks;
    hooks.settingsPath = dir_.File("Pixavue.ini");
    hooks.openDialogVisible = [this] { return openVisible_; };
    hooks.showOpenDialog = [this](bool visible) {
      openVisible_ = visible;
      visibility_.push_back(visible);
    };
    hooks.updateOpenDialog = [this](const Settings& before, const Settings& after, bool was) {
      updates_.push_back({before.browseMode, after.browseMode, was});
    };
    hooks.applied = [this] { ++applied_; };
    hooks.showHelp = [this](int panel) { help_.push_back(panel); };
    return hooks;
  }
  // Uses EXPECT_NE rather than ASSERT_NE because an ASSERT cannot return from a function that
  // returns a value.
  template <class T>
  static T* Control(const QWidget& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  static void Click(const QWidget& d, int id) { Control<QAbstractButton>(d, id)->click(); }

  // The Open File dialog counts as visible unless a test sets this to false before building a
  // notebook.
  bool openVisible_ = true;
  std::vector<bool> visibility_;
  struct Update {
    int32_t before, after;
    bool wasVisible;
  };
  std::vector<Update> updates_;
  int applied_ = 0;
  std::vector<int> help_;
  test::ScratchDir dir_;
};

// The tab order, each page's "Page n of 10" label and the controls are checked against a settings
// block published beforehand.
TEST_F(OptionsNotebookQtTest, TenPagesShowTheOptionsInForce) {
  Settings live;
  live.ditherMethod = kDitherBest;
  live.jpegDither = kDitherSlow;
  live.windowSizing = kSizeOwnSize;  // shown by no button
  live.cropValue = 42;
  live.fixedWindowSize = 1;
  SetSettingsText(live.quickDirs[2], "/b");
  SetSettingsText(live.quickDirs[5], "/a");
  SetSettingsText(live.fileMask, "*.gif");
  PublishSettings(live);
  // 0x20000 + 26 is above 65535, so the swapper box is checked, and the low part 26 shows as the
  // drive letter Z.
  g_swapperCheck = 0x20000 + 26;
  N n(Hooks());
  EXPECT_EQ(n.windowTitle(), "Pixavue Options");
  auto* notebook = Control<QTabWidget>(n, N::kNotebook);
  ASSERT_EQ(notebook->count(), 10);
  const char* tabs[10] = {"Palette", "Display", "Dither", "Jpeg", "Cropping",
                          "Directories", "Saves", "Open", "Swapper", "Misc"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(notebook->tabText(i), tabs[i]);
    // Each page numbers itself.
    bool numbered = false;
    for (QLabel* label : notebook->widget(i)->findChildren<QLabel*>())
      numbered |= label->text() == QString("Page %1 of 10").arg(i + 1);
    EXPECT_TRUE(numbered) << tabs[i];
  }
  EXPECT_TRUE(Control<QRadioButton>(n, 609)->isChecked());  // Dither: Best
  EXPECT_TRUE(Control<QRadioButton>(n, 639)->isChecked());  // Jpeg: Slow
  EXPECT_FALSE(Control<QRadioButton>(n, 603)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(n, 604)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(n, 628)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(n, 611)->isChecked());  // default on
  EXPECT_TRUE(Control<QCheckBox>(n, N::kUpright)->isChecked());  // the word 0 means on
  // Spin box 203 holds cropValue and does not go below 5.
  EXPECT_EQ(Control<QSpinBox>(n, 203)->value(), 42);
  EXPECT_EQ(Control<QSpinBox>(n, 203)->minimum(), 5);
  EXPECT_EQ(Control<QLineEdit>(n, N::kFileMask)->text(), "*.gif");
  EXPECT_TRUE(Control<QCheckBox>(n, N::kSwapperCheck)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(n, N::kSwapperDrive)->text(), "Z");
  auto* quick = Control<QComboBox>(n, N::kQuickDir);
  // The two set slots (2 and 5) come first, in slot order, followed by the empty slots, so the
  // list always has ten entries.
  ASSERT_EQ(quick->count(), 10);
  EXPECT_EQ(quick->itemText(0), "/b");
  EXPECT_EQ(quick->itemText(1), "/a");
  EXPECT_EQ(quick->currentText(), "/b");
  // The Open File dialog was shown: hidden while the notebook is open, "Browse Mode" usable.
  EXPECT_EQ(visibility_, std::vector<bool>{false});
  EXPECT_TRUE(Control<QCheckBox>(n, N::kBrowseMode)->isEnabled());
  // Index 3 is the Jpeg page, and Help reports the panel for the page shown.
  notebook->setCurrentIndex(3);
  Click(n, N::kHelp);
  EXPECT_EQ(help_, std::vector<int>{2213});

  // Built while the Open File dialog is hidden, the notebook disables Browse Mode.
  openVisible_ = false;
  N hidden(Hooks());
  EXPECT_FALSE(Control<QCheckBox>(hidden, N::kBrowseMode)->isEnabled());
}

// Changes made in the notebook stay in its working copy until Apply, which publishes them as one
// new block and then runs the hooks.
TEST_F(OptionsNotebookQtTest, ApplyPublishesTheWholeNewBlock) {
  const auto before = SettingsSnapshot();
  N n(Hooks());
  Click(n, 601);                                 // Overide System Colors on
  Click(n, 604);                                 // perspective can change
  Click(n, 635);                                 // Dither: Gray
  Click(n, 638);                                 // Jpeg: Best
  Click(n, 519);                                 // BW Dithered
  Click(n, 155);                                 // Sort by Name
  Click(n, N::kBrowseMode);                      // off
  Control<QSpinBox>(n, 610)->setValue(90);      // quality
  Control<QLineEdit>(n, N::kFileMask)->setText("*.jpg");
  Control<QLineEdit>(n, N::kSwapperDrive)->setText("d");
  Click(n, N::kSwapperCheck);
  // Quick dirs: add one, delete it again, add another.
  auto* quick = Control<QComboBox>(n, N::kQuickDir);
  quick->setEditText(QString::fromStdString(dir_.path()));
  // Add puts the typed directory at the front and clears the edit text. Delete then brings the
  // list back to ten entries.
  Click(n, N::kAdd);
  EXPECT_EQ(quick->itemText(0).toStdString(), dir_.path());
  EXPECT_EQ(quick->currentText(), "");
  quick->setCurrentIndex(0);
  Click(n, N::kDelete);
  EXPECT_EQ(quick->count(), 10);
  quick->setEditText("/");
  Click(n, N::kAdd);
  // Nothing changed in force yet.
  EXPECT_EQ(SettingsSnapshot(), before);

  Click(n, N::kApply);
  EXPECT_EQ(n.result(), N::kApply);
  const auto after = SettingsSnapshot();
  EXPECT_NE(after, before);
  EXPECT_EQ(after->overrideSystemColors, 1);
  EXPECT_EQ(after->windowSizing, kSizeStretch);
  EXPECT_EQ(after->ditherMethod, kDitherGray);
  EXPECT_EQ(after->jpegDither, kDitherBest);
  EXPECT_EQ(after->saveColors, kSaveBwDithered);
  EXPECT_EQ(after->sortOrder, kSortByName);
  EXPECT_EQ(after->browseMode, 0);
  EXPECT_EQ(after->jpegQuality, 90);
  EXPECT_STREQ(after->fileMask, "*.jpg");
  EXPECT_STREQ(after->quickDirs[0], "/");
  // The scratch directory was deleted, so only "/" remains and the next slot is empty.
  EXPECT_STREQ(after->quickDirs[1], "");
  // Drive "d" gives 4, and the newly checked box adds 131072 (0x20000).
  EXPECT_EQ(g_swapperCheck.load(), 4 + 131072);
  // The Open File dialog is shown again and told what changed; the caller is told.
  EXPECT_EQ(visibility_, (std::vector<bool>{false, true}));
  ASSERT_EQ(updates_.size(), 1u);
  // Settings{} has browseMode 1, so turning Browse Mode off reports 1 to 0 while the Open File
  // dialog had been visible.
  EXPECT_EQ(updates_[0].before, 1);
  EXPECT_EQ(updates_[0].after, 0);
  EXPECT_TRUE(updates_[0].wasVisible);
  EXPECT_EQ(applied_, 1);
}

// The additions: Fine on both dither pages (value 641), photos upright stored inverted.
TEST_F(OptionsNotebookQtTest, FineAndUprightAreOfferedAndApplied) {
  N n(Hooks());
  Click(n, 641);             // Dither: Fine
  Click(n, 642);             // Jpeg: Fine
  // Upright is stored inverted: unchecking it sets ignoreExifOrientation to 1.
  Click(n, N::kUpright);     // off
  Click(n, N::kApply);
  const auto after = SettingsSnapshot();
  EXPECT_EQ(after->ditherMethod, kDitherFine);
  EXPECT_EQ(after->jpegDither, kDitherFine);
  EXPECT_EQ(after->ignoreExifOrientation, 1);

  // A new notebook reads the block Apply published, so the choices carry over.
  N again(Hooks());
  EXPECT_TRUE(Control<QRadioButton>(again, 641)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(again, 642)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(again, N::kUpright)->isChecked());
}

// "pics" is not an absolute folder, so Apply and Save are both refused. The notebook stays open,
// the applied hook never runs, and nothing is saved, so there are no beeps.
TEST_F(OptionsNotebookQtTest, ARefusedDirectoryKeepsTheNotebookOpen) {
  N n(Hooks());
  n.show();
  Control<QLineEdit>(n, N::kStartupDir)->setText("pics");
  Click(n, N::kApply);
  EXPECT_TRUE(n.isVisible());
  EXPECT_EQ(applied_, 0);
  Click(n, N::kSave);
  EXPECT_TRUE(n.isVisible());
  const auto texts = MessageTexts("Statup Error");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], texts[0] + ".");
  EXPECT_TRUE(platform_.Beeps().empty());
}

// Save writes the file and beeps, but publishes nothing. Cancel then drops the working copy and
// shows the Open File dialog again.
TEST_F(OptionsNotebookQtTest, SaveThenCancelLeavesTheFileNewAndTheProgramOld) {
  const auto before = SettingsSnapshot();
  N n(Hooks());
  n.show();
  Control<QSpinBox>(n, 203)->setValue(61);
  Click(n, 3303);
  Control<QLineEdit>(n, N::kSwapperDrive)->setText("");
  Click(n, N::kSwapperCheck);
  Click(n, N::kSave);
  EXPECT_TRUE(n.isVisible());
  EXPECT_EQ(platform_.Beeps(), (std::vector<std::pair<int, int>>{{300, 50}, {600, 50}}));
  Click(n, N::kCancel);
  EXPECT_EQ(n.result(), N::kCancel);
  EXPECT_EQ(SettingsSnapshot(), before);
  EXPECT_EQ(applied_, 0);
  EXPECT_EQ(visibility_, (std::vector<bool>{false, true}));
  // The option block starts at byte 80 of the 2852-byte file, and the swapper word is at byte 8.
  auto bytes = test::ReadFileBytes(dir_.File("Pixavue.ini"));
  ASSERT_EQ(bytes.size(), 2852u);
  EXPECT_EQ(WordAt(bytes, 80 + 92), 61);  // cropValue
  EXPECT_EQ(WordAt(bytes, 80 + 68), 1);   // noTitleBarOnStartup
  // The empty drive text gives 3, and the box, off after the fixture reset, is turned on by the
  // click, adding 131072.
  EXPECT_EQ(WordAt(bytes, 8), 3 + 131072);
}

}  // namespace
}  // namespace pixavue
