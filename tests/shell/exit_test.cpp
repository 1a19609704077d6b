#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/program.h"
#include "core/thread_slots.h"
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

TEST_F(ExitTest, NoStopsTheSave) {
  ASSERT_TRUE(g_saveSlot.Start([](WorkerControl& c) {
    while (!c.CheckPoint()) std::this_thread::sleep_for(5ms);
  }));
  g_saveSlot.Pause();
  platform_.QueueAnswer(kAnswerNo);
  ConfirmExitWhileSaving(10ms, 100, 50ms);
  EXPECT_FALSE(g_saveSlot.Busy());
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

}  // namespace
}  // namespace pixavue
