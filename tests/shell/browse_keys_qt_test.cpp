// The keys beyond the original tables, on Qt's offscreen platform through the real main window
// and its key tables: Right, Left, Page Down, Page Up, Home, End and the wheel walk the folder
// of the picture on screen in the Open File dialog's order and mask (also for a picture named
// on the command line, with the dialog never shown); F11 and Escape switch full screen; Ctrl+Q
// asks to close; F1 shows the main window's help; none of them acts while the program is busy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/open_file_dialog_qt.h"
#include "core/app_paths.h"
#include "core/help_panels.h"
#include "core/menu_states.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/platform_qt.h"
#include "settings/settings.h"
#include "shell/help_qt.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A grey PGM of width x 10 (the width tells the pictures apart).
void WritePgm(const std::string& path, int width) {
  std::string bytes = "P5\n" + std::to_string(width) + " 10\n255\n";
  for (int i = 0; i < width * 10; ++i) bytes += static_cast<char>((i * 37) & 255);
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

void SetDay(const std::string& path, int day) {
  struct tm t = {};
  t.tm_year = 2020 - 1900;
  t.tm_mon = 0;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string out = real ? real : path;
  free(real);
  return out;
}

// Records close requests and keeps the window open (a real close ends the program).
class CloseCatcher : public QObject {
 public:
  int closes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    ++closes;
    event->ignore();
    return true;
  }
};

class BrowseKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    startDir_ = CurrentDirectory();
    Settings settings;
    std::strcpy(settings.fileMask, "*.pgm");
    settings.sortOrder = kSortByName;
    PublishSettings(settings);
    g_warnings = true;
    g_loadCancel = false;
    platform_.SetMessageHook([this](const MessageRequest& r) {
      messages_.push_back(r);
      return r.defaultAnswer;
    });
    SetPlatform(&platform_);
    g_paths.settings = paths_.File("Pixavue.ini");
    g_paths.palette = paths_.File("Pixavue.pal");
    g_paths.ditherTable = paths_.File("Pixavue.dth");
    ASSERT_TRUE(test::WriteFileBytes(g_paths.palette, std::vector<uint8_t>(768, 0x40)));
    // Three pictures, a file the mask leaves out, and a subfolder.
    WritePgm(dir_.File("a.pgm"), 20);
    WritePgm(dir_.File("b.pgm"), 30);
    WritePgm(dir_.File("c.pgm"), 40);
    WritePgm(dir_.File("b2.ppm"), 50);
    ASSERT_EQ(mkdir(dir_.File("sub").c_str(), 0755), 0);
    // The program starts elsewhere: the folder is known only from the picture's name.
    ASSERT_EQ(chdir("/"), 0);
  }
  void TearDown() override {
    g_loadSlot.Wait(std::chrono::seconds(10));
    window_.reset();
    SetPlatform(nullptr);
    if (chdir(startDir_.c_str()) != 0) ADD_FAILURE() << startDir_;
  }
  MainWindow& Window() {
    if (!window_) {
      window_ = std::make_unique<MainWindow>(&platform_);
      window_->SetMenuState(kMenuStartUp);
      window_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    return *window_;
  }
  // Opens a file as the command line does: its name in "Current File", then the load command.
  void OpenAsCommandLine(const std::string& path, int width) {
    SetCurrentFileText(path);
    platform_.PostCommand(kCmdLoad);
    ASSERT_TRUE(WaitForPicture(width)) << path;
  }
  bool WaitForPicture(int width) {
    return WaitFor([&] {
      return !g_loadSlot.Busy() && !g_loading && g_picture.width == width &&
             Window().keyTable() != 3;
    });
  }
  // Lets a load that may have been started run out, then reports the picture's width.
  int WidthAfterAnyLoad() {
    QTest::qWait(50);
    WaitFor([] { return !g_loadSlot.Busy() && !g_loading; });
    QCoreApplication::processEvents();
    return g_picture.width;
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(Window().client(), &press);
    QCoreApplication::processEvents();
  }
  void Wheel(int angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* client = Window().client();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, client->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &wheel);
    QCoreApplication::processEvents();
  }

  test::ScratchDir paths_;
  test::ScratchDir dir_;
  std::string startDir_;
  QtPlatform platform_;
  std::vector<MessageRequest> messages_;
  std::unique_ptr<MainWindow> window_;
};

// A step of the walk: the input (a key, or the wheel when key is 0) and the picture it shows.
struct Step {
  int key;
  int wheel;
  int width;
};
constexpr int kDown = -120, kUp = 120;

TEST_F(BrowseKeysTest, KeysAndWheelWalkTheFolderOfAPictureNamedOnTheCommandLine) {
  // Name order, mask *.pgm: a (20), b (30), c (40); b2.ppm is left out.
  const Step walk[] = {
      {Qt::Key_Right, 0, 40},   {Qt::Key_Right, 0, 20},  // round from the last to the first
      {Qt::Key_Left, 0, 40},    {Qt::Key_PageUp, 0, 30}, {Qt::Key_PageDown, 0, 40},
      {0, kDown, 20},           {0, kUp, 40},            {Qt::Key_Home, 0, 20},
      {Qt::Key_End, 0, 40},
  };
  for (int browseMode : {1, 0}) {
    SCOPED_TRACE(browseMode ? "Browse Mode" : "no Browse Mode");
    ChangeSettings([browseMode](Settings& s) { s.browseMode = browseMode; });
    window_.reset();
    ASSERT_EQ(chdir("/"), 0);
    MainWindow& window = Window();
    OpenAsCommandLine(dir_.File("b.pgm"), 30);
    // N itself still needs the Open File dialog on screen.
    Key(Qt::Key_N);
    EXPECT_EQ(WidthAfterAnyLoad(), 30);
    for (const Step& step : walk) {
      if (step.key)
        Key(step.key);
      else
        Wheel(step.wheel);
      ASSERT_TRUE(WaitForPicture(step.width))
          << "key " << step.key << " wheel " << step.wheel << ": width " << g_picture.width;
    }
    EXPECT_FALSE(window.openFileDialog()->isVisible());
    // The lists followed the picture's folder, which is now the current one.
    EXPECT_EQ(CurrentDirectory(), RealPath(dir_.path()));
    EXPECT_TRUE(messages_.empty());
    // A small turn of a fine wheel is not a step yet; with Ctrl held the wheel does nothing.
    Wheel(-60);
    EXPECT_EQ(WidthAfterAnyLoad(), 40);
    Wheel(-60, Qt::ControlModifier);
    EXPECT_EQ(WidthAfterAnyLoad(), 40);
    Wheel(-60);
    EXPECT_TRUE(WaitForPicture(20));
  }
}

TEST_F(BrowseKeysTest, DateOrderAndAFileThatFailsToLoadIsPassedOver) {
  // By date: c (day 1), a (day 2), b (day 3); b is damaged.
  SetDay(dir_.File("c.pgm"), 1);
  SetDay(dir_.File("a.pgm"), 2);
  const std::string damaged = "P5\n0 10\n255\n";
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("b.pgm"),
                                   std::vector<uint8_t>(damaged.begin(), damaged.end())));
  ChangeSettings([](Settings& s) { s.sortOrder = kSortByDate; });
  SetDay(dir_.File("b.pgm"), 3);
  Window();
  OpenAsCommandLine(dir_.File("c.pgm"), 40);
  Key(Qt::Key_Right);
  ASSERT_TRUE(WaitForPicture(20));
  // b fails to load: a message, the picture stays, and the next step goes on past b.
  Key(Qt::Key_Right);
  EXPECT_EQ(WidthAfterAnyLoad(), 20);
  ASSERT_FALSE(messages_.empty());
  EXPECT_NE(messages_.back().text.find("b.pgm"), std::string::npos) << messages_.back().text;
  const size_t afterOneFailure = messages_.size();
  Key(Qt::Key_Right);
  ASSERT_TRUE(WaitForPicture(40));
  Key(Qt::Key_Left);
  EXPECT_EQ(WidthAfterAnyLoad(), 40);
  EXPECT_EQ(messages_.size(), 2 * afterOneFailure);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitForPicture(20));
}

TEST_F(BrowseKeysTest, FullScreenFitsThePictureToTheScreenAndEscapeLeavesIt) {
  MainWindow& window = Window();
  OpenAsCommandLine(dir_.File("c.pgm"), 40);
  const QSize normal = window.client()->size();
  const QSize screen = window.screen()->geometry().size();
  Key(Qt::Key_F11);
  ASSERT_TRUE(WaitFor([&] { return window.client()->size() == screen; }, 3000));
  EXPECT_TRUE(window.fullScreen());
  // Keep Aspect Ratio: 40 x 10 as large as the screen allows, centred, black around it.
  const double scale = std::min(screen.width() / 40.0, screen.height() / 10.0);
  EXPECT_EQ(window.displaySize(), QSize(static_cast<int>(40 * scale + 0.9999),
                                        static_cast<int>(10 * scale + 0.9999)));
  const QImage shown = window.client()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(screen.width() / 2, screen.height() - 1), QColor(Qt::black));
  // The next picture stays full screen, fitted again.
  Key(Qt::Key_Home);
  ASSERT_TRUE(WaitForPicture(20));
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_EQ(window.client()->size(), screen);
  const double scale20 = std::min(screen.width() / 20.0, screen.height() / 10.0);
  EXPECT_EQ(window.displaySize().width(), static_cast<int>(20 * scale20 + 0.9999));
  // Escape leaves full screen, and the window fits the picture again.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !window.isFullScreen(); }, 3000));
  EXPECT_FALSE(window.fullScreen());
  EXPECT_LT(window.client()->width(), screen.width());
  EXPECT_EQ(window.client()->size(), normal);  // 20 and 40 wide both get the smallest client
  // F11 toggles; Escape does nothing when not full screen.
  Key(Qt::Key_F11);
  EXPECT_TRUE(WaitFor([&] { return window.isFullScreen(); }, 3000));
  Key(Qt::Key_F11);
  EXPECT_TRUE(WaitFor([&] { return !window.isFullScreen(); }, 3000));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(window.isFullScreen());
}

TEST_F(BrowseKeysTest, CtrlQAsksToCloseAndF1ShowsTheMainWindowHelp) {
  MainWindow& window = Window();
  CloseCatcher catcher;
  window.installEventFilter(&catcher);
  Key(Qt::Key_F1);
  EXPECT_TRUE(window.helpWindow()->isVisible());
  EXPECT_EQ(window.helpWindow()->currentPanel(), kHelpMainWindow);
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return catcher.closes == 1; }, 3000));
  window.removeEventFilter(&catcher);
}

// While busy none of the additions acts; a slide show keeps F11, F1 and Ctrl+Q but not the
// browsing; a save lets browsing go on.
TEST_F(BrowseKeysTest, NoAdditionActsWhileBusy) {
  MainWindow& window = Window();
  OpenAsCommandLine(dir_.File("b.pgm"), 30);
  CloseCatcher catcher;
  window.installEventFilter(&catcher);
  struct Input {
    int key;
    Qt::KeyboardModifiers mods;
    int wheel;
  };
  const Input inputs[] = {
      {Qt::Key_Right, {}, 0}, {Qt::Key_PageDown, {}, 0}, {Qt::Key_Left, {}, 0},
      {Qt::Key_PageUp, {}, 0}, {Qt::Key_Home, {}, 0},    {Qt::Key_End, {}, 0},
      {0, {}, kDown},          {0, {}, kUp},             {Qt::Key_F11, {}, 0},
      {Qt::Key_F1, {}, 0},     {Qt::Key_Q, Qt::ControlModifier, 0},
  };
  window.SetMenuState(kMenuBusy);
  for (const Input& in : inputs) {
    if (in.key)
      Key(in.key, in.mods);
    else
      Wheel(in.wheel);
  }
  EXPECT_EQ(WidthAfterAnyLoad(), 30);
  EXPECT_FALSE(window.fullScreen());
  EXPECT_FALSE(window.helpWindow()->isVisible());
  EXPECT_EQ(catcher.closes, 0);
  window.SetMenuState(kMenuIdle);

  window.SetMenuState(kMenuSlideShowStarted);
  Key(Qt::Key_Right);
  Wheel(kDown);
  EXPECT_EQ(WidthAfterAnyLoad(), 30);
  Key(Qt::Key_F1);
  EXPECT_TRUE(window.helpWindow()->isVisible());
  window.SetMenuState(kMenuSlideShowEnded);

  window.SetMenuState(kMenuSaveStarted);
  Key(Qt::Key_Right);
  EXPECT_TRUE(WaitFor([] { return !g_loadSlot.Busy() && g_picture.width == 40; }));
  window.SetMenuState(kMenuSaveEnded);
  window.removeEventFilter(&catcher);
}

}  // namespace
}  // namespace pixavue
