// The end of the program, run as main runs it (application object, RunProgram, then exit with
// its code) on Qt's offscreen platform, each case in a child process of its own: closing the
// window at any moment of a long load, "Terminate Pixavue ?" answered Yes on the load thread,
// and a first start whose table build runs while the file named on the command line loads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/command_ids.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/platform_qt.h"
#include "core/memory.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/program_qt.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Clock = std::chrono::steady_clock;

// A 24-bit Windows BMP of width x height with many colours (so it is quantized, then dithered
// to the system colours).
bool WriteTrueColorBmp(const std::string& path, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(height);
  auto u16 = [&](uint32_t v) { out.put(char(v & 255)).put(char(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out.write("BM", 2);
  u32(54 + dataBytes), u32(0), u32(54);
  u32(40), u32(width), u32(height), u16(1), u16(24), u32(0), u32(dataBytes), u32(2835), u32(2835);
  u32(0), u32(0);
  std::vector<char> row(rowBytes, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[3 * x] = char((x ^ y) & 255);               // blue
      row[3 * x + 1] = char(y * 255 / height);        // green
      row[3 * x + 2] = char(x * 255 / width);         // red
    }
    out.write(row.data(), rowBytes);
  }
  return static_cast<bool>(out);
}

QWidget* MainWindowWidget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Viewer")) return w;
  return nullptr;
}

class ProgramExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    ini_ = dir_.File("Pixavue.ini");
  }

  // A settings file with "Display Using System Palette" and "Show Load Progress" on, and
  // optionally the swapper check; a palette snapshot so that nothing is asked at start.
  void WriteSettings(int32_t swapperCheck, bool withPalette = true) {
    ASSERT_EQ(LoadSettings(ini_, 1), 0);  // writes the defaults
    Settings settings = *SettingsSnapshot();
    settings.displaySystemPalette = 1;
    settings.showLoadProgress = 1;
    ASSERT_EQ(WriteOptionBlock(ini_, swapperCheck, settings), 0);
    if (withPalette) {
      ASSERT_TRUE(test::WriteFileBytes(dir_.File("Pixavue.pal"), std::vector<uint8_t>(768, 0x40)));
    }
  }

  // Runs the program as main does with `file` as its only argument and `tick` called on the
  // GUI thread every 2 ms; then ends the process as main's return would, with the program's
  // code. Writes "returned N" to standard error first. Only for the child of a death test.
  [[noreturn]] void RunAsMain(const std::string& file, const std::function<void()>& tick) {
    setenv("PIXAVUEINI", dir_.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char program[] = "pixavue";
    std::vector<char> name(file.begin(), file.end());
    name.push_back('\0');
    char* argv[] = {program, name.data(), nullptr};
    int argc = 2;
    int code;
    {
      QApplication app(argc, argv);
      QTimer timer;
      QObject::connect(&timer, &QTimer::timeout, tick);
      timer.start(2);
      code = RunProgram(ParseCommandLine({file}, CurrentDirectory()), program);
    }
    std::fprintf(stderr, "returned %d\n", code);
    std::exit(code);
  }

  test::ScratchDir dir_;
  std::string ini_;
};

// Closing the window while a 17.9-megapixel true-colour picture loads with "Display Using
// System Palette" on: right away, while the file is read, while it is quantized and while it
// is dithered to the system colours. Every worker stops, the program ends with code 0 and
// nothing is touched after it is gone (the sanitizer build checks the last part).
TEST_F(ProgramExitTest, ClosingTheWindowAtAnyMomentOfALoadEndsCleanly) {
  WriteSettings(0);
  const std::string big = dir_.File("big.bmp");
  ASSERT_TRUE(WriteTrueColorBmp(big, 5184, 3456));
  // Title prefixes of the phases, in the order the load passes them.
  const std::vector<std::string> phases = {"", "BMP ", "Dithered", "FS Dither"};
  for (size_t phase = 0; phase < phases.size(); ++phase) {
    SCOPED_TRACE(phases[phase]);
    EXPECT_EXIT(
        {
          size_t reached = 0;
          RunAsMain(big, [&] {
            std::string title = CurrentPlatform().StatusTitle();
            for (size_t k = 1; k < phases.size(); ++k)
              if (title.rfind(phases[k], 0) == 0 && k > reached) reached = k;
            QWidget* window = MainWindowWidget();
            if (window && window->isVisible() && reached >= phase) {
              std::fprintf(stderr, "closed at \"%s\"\n", title.c_str());
              window->close();
            }
          });
        },
        ::testing::ExitedWithCode(0), "closed at \"" + phases[phase] + "[^\n]*\"\nreturned 0");
  }
}

// "Terminate Pixavue ?" answered Yes while the load thread allocates the picture: the program
// ends through the main window's close path on the main thread (RunProgram returns), with
// exit code 1; the thread that asked just sees its allocation fail.
TEST_F(ProgramExitTest, SwapperYesOnTheLoadThreadEndsThroughTheMainWindowWithCodeOne) {
  WriteSettings(0x10003);  // swapper check on
  const std::string picture = dir_.File("two-megapixel.bmp");
  ASSERT_TRUE(WriteTrueColorBmp(picture, 2000, 1000));
  EXPECT_EXIT(
      {
        SetCommittableMemoryQueryForTesting([](uint64_t& bytes) {
          bytes = 0;
          return true;
        });
        ProgramPlatform().SetMessageHook([](const MessageRequest& r) {
          if (r.title != "Allocation Warning") return r.defaultAnswer;
          std::fprintf(stderr, "asked on %s\n",
                       QThread::currentThread() == qApp->thread() ? "the GUI thread" : "a worker");
          return kAnswerYes;
        });
        RunAsMain(picture, [] {});
      },
      ::testing::ExitedWithCode(1), "asked on a worker(.|\n)*returned 1");
}

// A first start whose table build was accepted, with a file named on the command line: the
// file is loaded and shown while the table is still being built; closing then stops the build.
TEST_F(ProgramExitTest, FirstStartWithTheTableBuildStillShowsTheNamedFile) {
  WriteSettings(0, /*withPalette=*/false);
  const std::string picture = dir_.File("small.bmp");
  ASSERT_TRUE(WriteTrueColorBmp(picture, 64, 48));
  EXPECT_EXIT(
      {
        ProgramPlatform().SetMessageHook([](const MessageRequest& r) {
          return r.title == "Install or Pixavue.dth message" ? kAnswerYes : r.defaultAnswer;
        });
        const auto start = Clock::now();
        RunAsMain(picture, [&] {
          QWidget* window = MainWindowWidget();
          if (!window || !window->isVisible()) return;
          // The picture is looked at only while no load runs (the load thread writes it).
          const bool shown = !g_loadSlot.Busy() && !g_loading &&
                             g_picture.loadName.Is(picture.c_str()) && g_picture.width == 64;
          if (shown || Clock::now() - start > std::chrono::seconds(20)) {
            std::fprintf(stderr, "%s\n", shown ? "file shown" : "file not shown");
            window->close();
          }
        });
      },
      ::testing::ExitedWithCode(0), "file shown\nreturned 0\n");
  EXPECT_FALSE(std::ifstream(dir_.File("Pixavue.dth")).good());  // stopped before it was done
}

// The program ends while the colour workbench is open, after an operation or while its FS
// Dither runs: the dither stops, the program ends with code 0 and the workbench's backup file
// is gone.
TEST_F(ProgramExitTest, EndingWithTheColourWorkbenchOpenLeavesNoBackup) {
  ASSERT_EQ(LoadSettings(ini_, 1), 0);  // the defaults: the load quantizes only
  ASSERT_TRUE(test::WriteFileBytes(dir_.File("Pixavue.pal"), std::vector<uint8_t>(768, 0x40)));
  const std::string picture = dir_.File("workbench.bmp");
  ASSERT_TRUE(WriteTrueColorBmp(picture, 1500, 1500));  // no dither table: a slow full search
  const std::string temp = dir_.File("temp");
  ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
  auto backups = [&temp] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      count += entry.path().filename().string().rfind("Pixavue", 0) == 0;
    return count;
  };
  for (const bool dithering : {false, true}) {
    SCOPED_TRACE(dithering ? "while dithering" : "after BW Dither");
    EXPECT_EXIT(
        {
          setenv("TEMP", temp.c_str(), 1);
          ProgramPlatform().SetMessageHook([](const MessageRequest& r) {
            return r.title == "Duh?" ? kAnswerYes : r.defaultAnswer;
          });
          int step = 0;
          RunAsMain(picture, [&] {
            QWidget* window = MainWindowWidget();
            if (!window || (step == 0 && !window->isVisible())) return;
            QWidget* bench = QApplication::activeModalWidget();
            auto press = [bench](const char* id) {
              if (auto* b = bench->findChild<QAbstractButton*>(id)) b->click();
            };
            if (step == 0 && !g_loadSlot.Busy() && !g_loading && g_picture.width == 1500) {
              step = 1;
              CurrentPlatform().PostCommand(kCmdColorControlCenter);
            } else if (step == 1 && bench && bench->windowTitle() == "Pixavue Color Manipulations") {
              step = 2;
              press(dithering ? "1426" : "1422");
            } else if (step == 2 && (!dithering || g_systemColorSlot.Busy())) {
              step = 3;
              std::fprintf(stderr, "backups %d\n", backups());
              window->close();
            }
          });
        },
        ::testing::ExitedWithCode(0), "backups 1\nreturned 0\n");
    EXPECT_EQ(backups(), 0);
  }
}

}  // namespace
}  // namespace pixavue
