// The main window on Qt's offscreen platform: title and displayed size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "color/display_palette.h"
#include "platform/platform_qt.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "core/app_paths.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "core/picture.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "main_window_qt_test";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    g_settings = Settings{};
    platform_.SetMessageHook([](const MessageRequest& r) { return r.defaultAnswer; });
    SetPlatform(&platform_);
  }
  void TearDown() override { SetPlatform(nullptr); }
  QtPlatform platform_;
};

TEST_F(MainWindowTest, StartsWithTheBuiltInPictureAtItsOwnSize) {
  MainWindow window(&platform_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), QString("Pixavue V1.22a"));
  EXPECT_EQ(window.objectName(), QString("Viewer"));
  EXPECT_EQ(window.displaySize(), QSize(320, 200));
  EXPECT_STREQ(g_picture.info.displayResolution, "320 x 200");
}

TEST_F(MainWindowTest, KeepAspectModeScalesIntoTheClientAndCentres) {
  MainWindow window(&platform_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(160, 160);
  QTRY_COMPARE(window.client()->size(), QSize(160, 160));
  window.RebuildDisplay();
  EXPECT_EQ(window.displaySize(), QSize(160, 100));
  EXPECT_EQ(window.displayOffset(), QPoint(0, 30));
  // The centred picture has black bars above and below.
  QImage shot = window.client()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(80, 5), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(80, 155), QColor(Qt::black));
}

TEST_F(MainWindowTest, LayoutAndShowFitsTheWindowToThePicture) {
  MainWindow window(&platform_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(500, 400);
  window.LayoutAndShow();
  EXPECT_EQ(window.client()->size(), QSize(320, 200));
  EXPECT_EQ(window.displaySize(), QSize(320, 200));
  EXPECT_FALSE(g_loading);
}

TEST_F(MainWindowTest, SavedPositionBringsTheWindowBackToTheSameTopEdge) {
  test::ScratchDir dir;
  g_paths.settings = dir.File("Pixavue.ini");
  ASSERT_EQ(LoadSettings(g_paths.settings, 1), 0);
  {
    MainWindow window(&platform_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.RestoreWindowPositions();  // never saved: centred
    QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.frameGeometry().center().x(), screen.center().x());
    window.move(50, 60);
    window.Dispatch(1002);
  }
  MainWindow again(&platform_);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  again.RestoreWindowPositions();
  EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(50, 60));
}

}  // namespace
}  // namespace pixavue
