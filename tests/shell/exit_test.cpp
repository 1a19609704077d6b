#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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
