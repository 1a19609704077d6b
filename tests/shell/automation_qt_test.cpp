// Slide shows, pipes and scripts in the program, on Qt's offscreen platform: started and
// controlled through the real dispatcher, with their threads driving the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "browse/open_file_dialog_qt.h"
#include "browse/slide_show.h"
#include "core/app_paths.h"
#include "core/operations.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/control_ids_qt.h"
#include "platform/platform_qt.h"
#include "print/print_dialog_qt.h"
#include "settings/settings.h"
#include "shell/automation_qt.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "support/qt_application.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A binary PGM of width x height with grey levels that differ from pixel to pixel.
void WritePgm(const std::string& path, int width, int height) {
  std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i) bytes += static_cast<char>((i * 37) & 255);
  ASSERT_TRUE(test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

test::RgbImage Shown() {
  std::lock_guard lock(PictureMutex());
  return test::ExpandPicture(g_picture.pixels.data(), g_picture.width, g_picture.height,
                             g_picture.red, g_picture.green, g_picture.blue);
}

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class AutomationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    Settings settings;
    settings.sortOrder = kSortByName;
    PublishSettings(settings);
    PublishSlideShowOptions(SlideShowOptions{});
    g_warnings = true;
    g_loadCancel = false;
    g_zoom = ZoomBackup{};
    platform_.SetMessageHook([this](const MessageRequest& r) {
      // Boxes are asked on the thread that shows them: the script's, the load's, the GUI's.
      std::function<int(const MessageRequest&)> answer;
      {
        std::lock_guard lock(messagesMutex_);
        messages_.push_back(r);
        answer = answer_;
      }
      return answer ? answer(r) : r.defaultAnswer;
    });
    SetPlatform(&platform_);
    ClearOperationList();
    g_paths.settings = dir_.File("Pixavue.ini");
    g_paths.palette = dir_.File("Pixavue.pal");
    g_paths.ditherTable = dir_.File("Pixavue.dth");
    g_paths.pipeList = dir_.File("Pixavue.pip");
    ASSERT_TRUE(test::WriteFileBytes(g_paths.palette, std::vector<uint8_t>(768, 90)));
    window_ = std::make_unique<MainWindow>(&platform_);
    window_->SetMenuState(kMenuStartUp);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    {
      std::lock_guard lock(messagesMutex_);
      messages_.clear();
    }
  }
  void TearDown() override {
    for (ThreadSlot* slot : {&g_slidePlayerSlot, &g_scriptSlot, &g_pipeSlot}) {
      slot->RequestStop();
      slot->Resume();
    }
    SlideShowAdvance().Post();
    EXPECT_TRUE(WaitFor([] {
      return !g_slidePlayerSlot.Busy() && !g_scriptSlot.Busy() && !g_pipeSlot.Busy() &&
             !g_loadSlot.Busy() && !g_saveSlot.Busy();
    }));
    window_.reset();
    SetPlatform(nullptr);
  }
  // Loads a picture as the command line does and waits until it is shown.
  void Open(const std::string& path) {
    SetCurrentFileText(path, LoadOrigin::kCommandLine);
    window_->Dispatch(kCmdLoad);
    ASSERT_TRUE(WaitFor([&] { return !g_loadSlot.Busy() && g_picture.loadName.Get() == path; }));
  }
  bool InMenus(int id) const { return window_->menuModel().Contains(id); }
  std::string MenuText(int id) const {
    const MenuItem* item = window_->menuModel().Find(id);
    return item ? item->text : "";
  }
  int Count(const std::string& title) const {
    int n = 0;
    for (const MessageRequest& m : Messages()) n += m.title == title;
    return n;
  }

  test::ScratchDir dir_;
  QtPlatform platform_;
  std::unique_ptr<MainWindow> window_;
  std::vector<MessageRequest> Messages() const {
    std::lock_guard lock(messagesMutex_);
    return messages_;
  }
  void Answer(std::function<int(const MessageRequest&)> answer) {
    std::lock_guard lock(messagesMutex_);
    answer_ = std::move(answer);
  }

 private:
  mutable std::mutex messagesMutex_;
  std::vector<MessageRequest> messages_;
  std::function<int(const MessageRequest&)> answer_;
};

// ---- Slide shows -------------------------------------------------------------------------

TEST_F(AutomationTest, ASlideShowFileLoopsWithoutPauseUntilStopped) {
  WritePgm(dir_.File("a.pgm"), 24, 10);
  WritePgm(dir_.File("b.pgm"), 36, 10);
  // Loop, timed with 0 seconds, Auto Resize with Constant Width and a fixed window.
  const std::string show = dir_.File("two.sls");
  WriteText(show, "Pixavue SlideShow File\n2\n" + dir_.File("a.pgm") + "\n" + dir_.File("b.pgm") +
                      "\n1 1 0 1 0 504 0 0");
  const int32_t sizing = window_->sizingMode();
  const bool fixed = window_->fixedWindow();
  SetCurrentFileText(show);
  window_->Dispatch(kCmdLoad);  // posts 1003 for a file that begins "Pixavue"

  // Round and round: each picture more than once.
  for (const char* name : {"a.pgm", "b.pgm", "a.pgm", "b.pgm"})
    ASSERT_TRUE(WaitFor([&] { return g_picture.loadName.Get() == dir_.File(name); })) << name;
  EXPECT_TRUE(g_slidePlayerSlot.Busy());
  EXPECT_TRUE(InMenus(kCmdPauseSlideShow));
  EXPECT_TRUE(InMenus(kCmdStopSlideShow));
  EXPECT_FALSE(window_->menuModel().IsEnabled(kCmdFilesMenu));
  EXPECT_EQ(window_->keyTable(), 2);
  EXPECT_FALSE(g_warnings);
  EXPECT_EQ(window_->sizingMode(), 504);
  EXPECT_TRUE(window_->fixedWindow());

  window_->Dispatch(kCmdPauseSlideShow);
  EXPECT_EQ(MenuText(kCmdPauseSlideShow), "Restart SlideShow");
  window_->Dispatch(kCmdPauseSlideShow);
  EXPECT_EQ(MenuText(kCmdPauseSlideShow), "Pause SlideShow");

  window_->Dispatch(kCmdStopSlideShow);
  ASSERT_TRUE(WaitFor([] { return !g_slidePlayerSlot.Busy(); }, 5000));
  // Everything as before the show.
  EXPECT_TRUE(WaitFor([&] { return !InMenus(kCmdPauseSlideShow); }, 2000));
  EXPECT_FALSE(InMenus(kCmdStopSlideShow));
  EXPECT_TRUE(window_->menuModel().IsEnabled(kCmdFilesMenu));
  EXPECT_EQ(window_->keyTable(), 1);
  EXPECT_TRUE(g_warnings);
  EXPECT_FALSE(g_loadCancel);
  EXPECT_EQ(window_->sizingMode(), sizing);
  EXPECT_EQ(window_->fixedWindow(), fixed);
  EXPECT_EQ(SlideShowSnapshot()->loop, 1);  // the file's options stay the show options
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AutomationTest, NextAndStopEndALongWaitAtOnce) {
  WritePgm(dir_.File("a.pgm"), 24, 10);
  WritePgm(dir_.File("b.pgm"), 36, 10);
  SlideShowOptions slow;
  slow.seconds = 300;
  PublishSlideShowOptions(slow);
  // A file without an options line plays with the options in force. The Open File dialog was
  // open: it steps aside for the show and comes back after it.
  const std::string show = dir_.File("two.sls");
  WriteText(show, "Pixavue SlideShow File\n2\n" + dir_.File("a.pgm") + "\n" + dir_.File("b.pgm") + "\n");
  window_->Dispatch(kCmdOpen);
  ASSERT_TRUE(window_->openFileDialog()->isVisible());
  SetCurrentFileText(show, LoadOrigin::kChosen);
  window_->Dispatch(kCmdLoad);
  ASSERT_TRUE(WaitFor([&] { return g_picture.loadName.Get() == dir_.File("a.pgm"); }));
  EXPECT_FALSE(window_->openFileDialog()->isVisible());
  const auto start = std::chrono::steady_clock::now();
  window_->Dispatch(kCmdNext);
  ASSERT_TRUE(WaitFor([&] { return g_picture.loadName.Get() == dir_.File("b.pgm"); }, 5000));
  window_->Dispatch(kCmdStopSlideShow);
  ASSERT_TRUE(WaitFor([] { return !g_slidePlayerSlot.Busy(); }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(WaitFor([&] { return window_->openFileDialog()->isVisible(); }, 2000));
}

TEST_F(AutomationTest, ACommandLineShowPassesOverFilesItCannotRead) {
  WritePgm(dir_.File("a.pgm"), 24, 10);
  WritePgm(dir_.File("c.pgm"), 28, 10);
  WriteText(dir_.File("run.pix"), "PixScript\ngrayscale\n");
  SlideShowOptions loop;
  loop.loop = 1;
  loop.seconds = 0;
  PublishSlideShowOptions(loop);
  const std::vector<std::string> names = {dir_.File("a.pgm"), dir_.File("missing.gif"),
                                          dir_.File("run.pix"), dir_.File("c.pgm")};
  ASSERT_TRUE(StartSlideShow(*window_, names, false, true));
  for (const char* name : {"a.pgm", "c.pgm", "a.pgm", "c.pgm"})
    ASSERT_TRUE(WaitFor([&] { return g_picture.loadName.Get() == dir_.File(name); })) << name;
  window_->Dispatch(kCmdStopSlideShow);
  ASSERT_TRUE(WaitFor([] { return !g_slidePlayerSlot.Busy(); }, 5000));
  EXPECT_FALSE(g_scriptSlot.Busy());
  EXPECT_TRUE(Messages().empty());
  // A list of which nothing can be shown ends by itself, although it loops.
  ASSERT_TRUE(StartSlideShow(*window_, {dir_.File("missing.gif"), dir_.File("run.pix")}, false,
                             true));
  EXPECT_TRUE(WaitFor([] { return !g_slidePlayerSlot.Busy(); }, 5000));
  EXPECT_EQ(g_picture.loadName.Get(), dir_.File("c.pgm"));
}

// ---- Pipes -----------------------------------------------------------------------------------

TEST_F(AutomationTest, APipeThroughPnminvertReplacesThePicture) {
  if (!HaveProgram("pnminvert")) GTEST_SKIP() << "pnminvert (netpbm) not installed";
  WritePgm(dir_.File("a.pgm"), 24, 10);
  Open(dir_.File("a.pgm"));
  const test::RgbImage before = Shown();
  // The dialog runs modally while the pipe thread waits: fill it in from inside its loop.
  bool menusWhileRunning = false;
  QTimer fill;
  QObject::connect(&fill, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->property("dialogId").toInt() != 1700) continue;
      menusWhileRunning = InMenus(kCmdStopPipes) && window_->menuModel().IsChecked(kCmdPipesPriority);
      FindControl<QLineEdit>(w, 1705)->setText("pnminvert");
      FindControl<QAbstractButton>(w, 1)->click();
      fill.stop();
    }
  });
  fill.start(20);
  window_->Dispatch(kCmdPipes);
  ASSERT_TRUE(WaitFor([] { return !g_pipeSlot.Busy(); }));
  ASSERT_TRUE(WaitFor([&] { return !InMenus(kCmdStopPipes); }, 2000)) << "menus not back";
  EXPECT_TRUE(menusWhileRunning);
  const test::RgbImage after = Shown();
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  for (size_t i = 0; i < before.rgb.size(); ++i)
    ASSERT_EQ(after.rgb[i], 255 - before.rgb[i]) << "sample " << i;
  EXPECT_EQ(g_picture.loadName.Get(), dir_.File("a.pgm"));  // the name stays
  EXPECT_EQ(OperationList(), std::vector<std::string>{"Piped Something"});
  EXPECT_TRUE(Messages().empty());
}

// ---- Scripts ------------------------------------------------------------------------------

// The Open File dialog: browsing with N never runs a script, "Open" asks first (No is the
// default), and a Yes runs it through the real dispatcher with the script menus.
TEST_F(AutomationTest, TheOpenFileDialogRunsAScriptOnlyAfterAYes) {
  const std::string folder = dir_.File("files");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string script = folder + "/a.pix", picture = folder + "/b.pgm";
  WriteText(script, "PixScript\njpeg_qual 12\ninvert_colors\n");
  WritePgm(picture, 24, 10);
  const std::string here = CurrentDirectory();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  Open(picture);
  const test::RgbImage colour = Shown();
  window_->Dispatch(kCmdOpen);
  OpenFileDialog* dialog = window_->openFileDialog();
  ASSERT_TRUE(dialog->isVisible());
  // The dialog shows the folder typed into its mask.
  auto* mask = FindControl<QLineEdit>(dialog, 305);
  mask->setText(QString::fromStdString(folder + "/*.*"));
  QTest::keyClick(mask, Qt::Key_Return);

  dialog->PressNext();  // the first file: the script, browsed to
  ASSERT_TRUE(WaitFor([&] { return CurrentFileText() == script && !g_loadSlot.Busy(); }));
  QTest::qWait(200);
  EXPECT_EQ(Count("Run Script"), 0);
  EXPECT_FALSE(g_scriptSlot.Busy());
  // Taken for a picture of an unknown format, which keeps the picture on screen.
  EXPECT_EQ(Count("Warning Error"), 1);
  EXPECT_EQ(g_picture.loadName.Get(), picture);
  // Walking the folder with the keys (Home: its first file) is browsing too.
  window_->Dispatch(kCmdFolderFirst);
  ASSERT_TRUE(WaitFor([&] { return Count("Warning Error") == 2 && !g_loadSlot.Busy(); }, 5000));
  EXPECT_EQ(Count("Run Script"), 0);
  EXPECT_FALSE(g_scriptSlot.Busy());

  FindControl<QAbstractButton>(dialog, 1)->click();  // "Open": the default answer is No
  ASSERT_TRUE(WaitFor([&] { return Count("Run Script") == 1; }, 5000));
  EXPECT_EQ(Messages().back().text, "Run the script " + script + "?");
  EXPECT_EQ(Messages().back().defaultAnswer, kAnswerNo);
  QTest::qWait(200);
  EXPECT_FALSE(g_scriptSlot.Busy());
  EXPECT_EQ(Shown().rgb, colour.rgb);

  bool scriptMenus = false;
  Answer([](const MessageRequest& r) {
    return r.title == "Run Script" ? kAnswerYes : r.defaultAnswer;
  });
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout,
                   [&] { scriptMenus = scriptMenus || InMenus(kCmdStopScript); });
  watch.start(1);
  FindControl<QAbstractButton>(dialog, 1)->click();
  ASSERT_TRUE(WaitFor([&] { return Count("Run Script") == 2; }, 5000));
  ASSERT_TRUE(WaitFor([] { return !g_scriptSlot.Busy(); }));
  ASSERT_TRUE(WaitFor([&] { return !InMenus(kCmdStopScript); }, 2000));
  const test::RgbImage inverted = Shown();
  ASSERT_EQ(inverted.rgb.size(), colour.rgb.size());
  for (size_t i = 0; i < colour.rgb.size(); ++i) ASSERT_EQ(inverted.rgb[i], 255 - colour.rgb[i]);
  EXPECT_EQ(OperationList(), std::vector<std::string>{"Inverted Colors"});
  EXPECT_TRUE(scriptMenus);
  EXPECT_EQ(SettingsSnapshot()->jpegQuality, 75);  // the script's option did not outlive it
  EXPECT_TRUE(dialog->isVisible());                // back after the script
  EXPECT_EQ(chdir(here.c_str()), 0);
}

TEST_F(AutomationTest, PauseRestartAndStopScriptThroughTheMenus) {
  WritePgm(dir_.File("b.pgm"), 24, 10);
  Open(dir_.File("b.pgm"));
  const test::RgbImage colour = Shown();
  // A long pause, then a command that must never run.
  WriteText(dir_.File("slow.pix"), "PixScript\npause 600\ngrayscale\n");
  SetCurrentFileText(dir_.File("slow.pix"), LoadOrigin::kCommandLine);
  window_->Dispatch(kCmdLoad);
  ASSERT_TRUE(WaitFor([&] { return InMenus(kCmdPauseScript); }, 5000));
  EXPECT_EQ(window_->keyTable(), 0);  // no key works during a script
  window_->Dispatch(kCmdPauseScript);
  EXPECT_EQ(MenuText(kCmdPauseScript), "Restart Script");
  window_->Dispatch(kCmdPauseScript);
  EXPECT_EQ(MenuText(kCmdPauseScript), "Pause Script");
  const auto start = std::chrono::steady_clock::now();
  window_->Dispatch(kCmdStopScript);
  ASSERT_TRUE(WaitFor([] { return !g_scriptSlot.Busy(); }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(WaitFor([&] { return !InMenus(kCmdPauseScript); }, 2000));
  EXPECT_EQ(window_->keyTable(), 1);
  EXPECT_EQ(Shown().rgb, colour.rgb);
}

// "print" fills in the printing dialog by its control ids; without "print_it" it is cancelled.
TEST_F(AutomationTest, PrintWordsFillInThePrintingDialog) {
  PrintDialog::ResetFixedChoicesForTesting();
  WritePgm(dir_.File("b.pgm"), 24, 10);
  Open(dir_.File("b.pgm"));
  WriteText(dir_.File("print.pix"), "PixScript\nprint fixed_width fixed_base landscape_on\n");
  SetCurrentFileText(dir_.File("print.pix"), LoadOrigin::kCommandLine);
  window_->Dispatch(kCmdLoad);
  ASSERT_TRUE(WaitFor([&] { return g_scriptSlot.Busy(); }, 5000));
  ASSERT_TRUE(WaitFor([] { return !g_scriptSlot.Busy(); }));
  EXPECT_EQ(PrintDialog::HFixed(), 2);  // "Image Width" (1125), the third choice
  EXPECT_EQ(PrintDialog::VFixed(), 1);  // "Base Margin" (1127), the second
  EXPECT_EQ(OperationList(), std::vector<std::string>{"Printed Image"});
  QTest::qWait(100);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->property("dialogId").toInt() == PrintDialog::kDialogId);
}

}  // namespace
}  // namespace pixavue
