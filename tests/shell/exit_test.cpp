#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "core/atomic_file.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "shell/save_worker.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using namespace std::chrono_literals;

class ExitTest : public test::PixavueTest {};

// A save worker that finishes its work when resumed or stops when asked.
void CooperativeSave(WorkerControl& control) {
  for (int i = 0; i < 20; ++i) {
    if (control.CheckPoint()) return;
    std::this_thread::sleep_for(10ms);
  }
}

TEST_F(ExitTest, YesLetsThePausedSaveFinish) {
  ASSERT_TRUE(g_saveSlot.Start(CooperativeSave));
  g_saveSlot.Pause();
  platform_.QueueAnswer(kAnswerYes);
  ConfirmExitWhileSaving(10ms, 100, 10ms);
  EXPECT_FALSE(g_saveSlot.Busy());
  auto shown = platform_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.title, "Pixavue: Save Warning");
  EXPECT_EQ(shown[0].request.text, "File Save not completed, complete before termination?");
}

// The question answers itself once the save has ended: a box left on the screen after the
// save would ask about nothing.
TEST_F(ExitTest, TheQuestionSettlesWhenTheSaveEnds) {
  std::atomic<bool> finish{false};
  ASSERT_TRUE(g_saveSlot.Start([&](WorkerControl&) {
    while (!finish) std::this_thread::sleep_for(1ms);
  }));
  // A box that stays open until its question settles.
  struct AskingPlatform : HeadlessPlatform {
    std::function<int(const MessageRequest&)> ask;
    int ShowMessage(const MessageRequest& request) override { return ask(request); }
  } asking;
  bool settledWhileSaving = true;
  MessageRequest asked;
  asking.ask = [&](const MessageRequest& request) {
    asked = request;
    settledWhileSaving = request.settled && request.settled();
    finish = true;  // the save ends while the box is open
    while (!request.settled()) std::this_thread::sleep_for(1ms);
    return request.settledAnswer;
  };
  SetPlatform(&asking);
  ConfirmExitWhileSaving(10ms, 100, 10ms);
  SetPlatform(&platform_);
  EXPECT_FALSE(settledWhileSaving);
  EXPECT_EQ(asked.settledAnswer, kAnswerYes);
  EXPECT_FALSE(g_saveSlot.Busy());
}

TEST_F(ExitTest, NoStopsTheSave) {
  ASSERT_TRUE(g_saveSlot.Start([](WorkerControl& c) {
    while (!c.CheckPoint()) std::this_thread::sleep_for(5ms);
  }));
  g_saveSlot.Pause();
  platform_.QueueAnswer(kAnswerNo);
  ConfirmExitWhileSaving(10ms, 100, 50ms);
  EXPECT_FALSE(g_saveSlot.Busy());
}

// The same with a real save over an existing file: it stops at its next row, the file keeps its
// bytes and no temporary file is left beside it.
TEST_F(ExitTest, NoStopsARealSaveAndKeepsTheOldFile) {
  test::ScratchDir dir;
  const std::string target = dir.File("photo.tga");
  const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(test::WriteFileBytes(target, old));
  g_picture.width = g_picture.height = 1000;
  g_picture.colorCount = 2;
  g_picture.pixels = Block::Adopt(static_cast<uint8_t*>(std::calloc(1000000, 1)), 1000000);
  ChangeSettings([](Settings& s) { s.saveFormat = kSaveTarga; });
  AtomicFile::SetNamedTemporaryForTesting(true);
  {
    // The window pauses the save when it is closed; here before the writer's first row.
    std::lock_guard lock(PictureMutex());
    ASSERT_TRUE(StartSaveWorker({target}));
    g_saveSlot.Pause();
  }
  platform_.QueueAnswer(kAnswerNo);
  ConfirmExitWhileSaving(10ms, 100, 1000ms);
  EXPECT_FALSE(g_saveSlot.Busy());
  EXPECT_EQ(test::ReadFileBytes(target), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  AtomicFile::SetNamedTemporaryForTesting(false);
  g_picture.pixels.Reset();
}

TEST_F(ExitTest, ASaveThatNeverStopsEndsTheProcessWithCodeEight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> forever{true};
        g_saveSlot.Start([&](WorkerControl&) {
          while (forever) std::this_thread::sleep_for(5ms);
        });
        platform_.QueueAnswer(kAnswerNo);
        ConfirmExitWhileSaving(1ms, 1, 1ms);
        std::exit(0);
      },
      ::testing::ExitedWithCode(8), "");
}

// However the program ends, a save that cannot be stopped ends the process with code 8; any other
// worker that will not stop leaves the code the program ended with.
TEST_F(ExitTest, AtTheEndASaveThatWillNotStopGivesCodeEight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (ThreadSlot* slot : {&g_saveSlot, &g_loadSlot}) {
    EXPECT_EXIT(
        {
          std::atomic<bool> forever{true};
          slot->Start([&](WorkerControl&) {
            while (forever) std::this_thread::sleep_for(5ms);
          });
          EndWorkers(3, 50ms);
          std::exit(0);
        },
        ::testing::ExitedWithCode(slot == &g_saveSlot ? 8 : 3), "");
  }
}

}  // namespace
}  // namespace pixavue
