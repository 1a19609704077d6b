// The "Pixavue Help" window on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "shell/help_pages.h"
#include "shell/help_qt.h"
#include "shell/key_tables.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class HelpWindowTest : public ::testing::Test {
 protected:
  // One QApplication serves the whole suite; each test still gets a new window in SetUp, so no
  // history or current panel carries over.
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
  }
  void SetUp() override { window_ = std::make_unique<HelpWindow>(); }
  // This is the title of the shown page's document, which differs from the fixed window title.
  QString Title() const { return window_->browser()->documentTitle(); }
  QPushButton* Button(const char* name) const {
    return window_->findChild<QPushButton*>(name);
  }

  std::unique_ptr<HelpWindow> window_;
};

TEST_F(HelpWindowTest, OpensAtThePageOfThePanel) {
  EXPECT_EQ(window_->windowTitle(), "Pixavue Help");
  // A new window stays hidden until ShowHelp shows it.
  EXPECT_TRUE(window_->isHidden());
  for (int panel : {950, 10010, 10029, 984, 300, 604, 603}) {
    window_->ShowHelp(panel);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->currentPanel(), panel);
    EXPECT_EQ(Title(), QString::fromStdString(HelpPageTitle(panel))) << panel;
    EXPECT_FALSE(window_->browser()->toPlainText().isEmpty());
  }
}

TEST_F(HelpWindowTest, UnknownPanelShowsTheContents) {
  window_->ShowHelp(4242);
  EXPECT_EQ(window_->currentPanel(), kHelpContents);
  EXPECT_EQ(Title(), "Pixavue Help Contents");
  // 955 has no page of its own, so it lands on the flip page, as 954 does in the page tests.
  window_->ShowHelp(955);  // a command without a page of its own: the page that covers it
  EXPECT_EQ(window_->currentPanel(), kHelpFlip);
}

TEST_F(HelpWindowTest, FreeShowHelpUsesTheNewestWindow) {
  // The free function goes to the newest HelpWindow. Once that window is destroyed none is left,
  // and it returns false.
  EXPECT_TRUE(ShowHelp(967));
  EXPECT_EQ(window_->currentPanel(), 967);
  EXPECT_TRUE(window_->isVisible());
  window_.reset();
  EXPECT_FALSE(ShowHelp(967));
}

TEST_F(HelpWindowTest, LinksButtonsAndHistory) {
  window_->ShowHelp(kHelpContents);
  // Follow the first link of the contents with the keyboard, as a user can.
  window_->browser()->setFocus();
  // Tab moves the focus to the first link and Return follows it; the contents page's first link
  // leads to the main window page.
  QTest::keyClick(window_->browser(), Qt::Key_Tab);
  QTest::keyClick(window_->browser(), Qt::Key_Return);
  EXPECT_EQ(window_->currentPanel(), kHelpMainWindow);
  ASSERT_NE(Button(HelpWindow::kBackButton), nullptr);
  // Back is enabled only because the link above added a step to the history.
  EXPECT_TRUE(Button(HelpWindow::kBackButton)->isEnabled());
  QTest::mouseClick(Button(HelpWindow::kBackButton), Qt::LeftButton);
  EXPECT_EQ(window_->currentPanel(), kHelpContents);
  QTest::mouseClick(Button(HelpWindow::kForwardButton), Qt::LeftButton);
  EXPECT_EQ(window_->currentPanel(), kHelpMainWindow);
  QTest::mouseClick(Button(HelpWindow::kKeysButton), Qt::LeftButton);
  EXPECT_EQ(window_->currentPanel(), kHelpKeys);
  QTest::mouseClick(Button(HelpWindow::kIndexButton), Qt::LeftButton);
  EXPECT_EQ(window_->currentPanel(), kHelpIndex);
  QTest::mouseClick(Button(HelpWindow::kContentsButton), Qt::LeftButton);
  EXPECT_EQ(window_->currentPanel(), kHelpContents);
}

TEST_F(HelpWindowTest, KeysPageShowsTheTablesGiven) {
  window_->ShowHelp(kHelpKeys);
  EXPECT_TRUE(window_->browser()->toPlainText().contains("Aggressive on Palette"));
  window_->SetKeyTables({{1, "Only table", {{"Ctrl+Q", 109, "Leave at once"}}}});
  // SetKeyTables rebuilds the keys page that is already open, so the new text shows without
  // calling ShowHelp again.
  EXPECT_TRUE(window_->browser()->toPlainText().contains("Leave at once"));  // reloaded
  EXPECT_FALSE(window_->browser()->toPlainText().contains("Aggressive on Palette"));
}

// Every page is compiled into the program, and as it is in the source tree.
TEST_F(HelpWindowTest, EveryPageIsCompiledIn) {
  for (int panel : HelpPanels()) {
    const std::string compiled = HelpPageHtml(panel);
    EXPECT_FALSE(HelpPageTitle(panel).empty()) << panel;
    EXPECT_NE(compiled.find("<h1>"), std::string::npos) << panel;
  }
  // The compiled pages are gathered first, because the reader is then switched to the source tree
  // for the comparison.
  std::vector<std::string> compiled;
  for (int panel : HelpPanels()) compiled.push_back(HelpPageHtml(panel));
  SetHelpPageReader(test::ReadSourceHelpPage);
  for (size_t i = 0; i < compiled.size(); ++i)
    EXPECT_EQ(HelpPageHtml(HelpPanels()[i]), compiled[i]) << HelpPanels()[i];
  // This switches back to the compiled pages, so later tests in the same process do not read from
  // the source tree.
  UseCompiledHelpPages();
}

// The main window builds its shortcuts from the same texts, so each must be one key that Qt
// reads back unchanged.
TEST(KeyTablesQt, EveryKeyIsOneQtKeySequence) {
  for (const KeyTable& table : DefaultKeyTables()) {
    for (const KeyBinding& b : table.bindings) {
      const QString text = QString::fromStdString(b.keys);
      // PortableText parses the same way on every platform. A count of 1 means a single chord, not
      // a sequence of several keys.
      const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
      EXPECT_EQ(sequence.count(), 1) << "table " << table.number << " key " << b.keys;
      EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << b.keys;
      // The round trip must give back the same text, so each table entry uses Qt's own spelling of
      // its key.
      EXPECT_EQ(sequence.toString(QKeySequence::PortableText), text)
          << "table " << table.number << " key " << b.keys;
    }
  }
}

}  // namespace
}  // namespace pixavue
