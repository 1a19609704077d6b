#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pixavue {
namespace {

using namespace std::chrono_literals;

TEST(EventSemaphore, PostWakesWaitersAndResetReturnsTheCount) {
  EventSemaphore sem;
  EXPECT_FALSE(sem.WaitFor(10ms));
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    sem.Post();
  });
  EXPECT_TRUE(sem.WaitFor(5s));
  poster.join();
  sem.Post();
  EXPECT_EQ(sem.PostCount(), 2);
  EXPECT_EQ(sem.Reset(), 2);
  EXPECT_EQ(sem.PostCount(), 0);
  EventSemaphore posted(true);
  EXPECT_TRUE(posted.WaitFor(0ms));
}

TEST(ThreadSlot, OneWorkerAtATimeAndTheSlotClearsItself) {
  ThreadSlot slot("test");
  std::atomic<bool> release{false};
  ASSERT_TRUE(slot.Start([&](WorkerControl&) {
    while (!release) std::this_thread::sleep_for(1ms);
  }));
  EXPECT_TRUE(slot.Busy());
  EXPECT_FALSE(slot.Start([](WorkerControl&) {}));  // refused while busy
  release = true;
  EXPECT_TRUE(slot.Wait(5s));
  EXPECT_FALSE(slot.Busy());
}

TEST(ThreadSlot, PauseHoldsTheWorkerAtItsCheckPointAndStopEndsIt) {
  ThreadSlot slot("test");
  std::atomic<int> rounds{0};
  ASSERT_TRUE(slot.Start([&](WorkerControl& c) {
    while (!c.CheckPoint()) {
      ++rounds;
      std::this_thread::sleep_for(1ms);
    }
  }));
  std::this_thread::sleep_for(20ms);
  slot.Pause();
  std::this_thread::sleep_for(20ms);
  int paused = rounds;
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(rounds - paused, 1);  // at most the round that was running
  EXPECT_TRUE(slot.StopAndWait(5s));
  EXPECT_FALSE(slot.Busy());
}

TEST(Priorities, IdleClassIsNiceNineteen) {
  ThreadSlot slot("test");
  std::atomic<int> nice{-100};
  std::atomic<bool> go{false};
  ASSERT_TRUE(slot.Start([&](WorkerControl&) {
    while (!go) std::this_thread::sleep_for(1ms);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()));
  }));
  // The id is known when Start returns, so the priority can be set at once.
  ASSERT_GT(slot.Id(), 0);
  slot.SetPriority(PriorityClass::Idle, 31);
  go = true;
  ASSERT_TRUE(slot.Wait(5s));
  EXPECT_EQ(nice, 19);
}

TEST(IdleStarvationGuard, EndsWhenTheWatchedWorkerEnds) {
  std::atomic<pid_t> id{CurrentTid()};
  std::thread ender([&] {
    std::this_thread::sleep_for(100ms);
    id = 0;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(IdleStarvationGuard(id, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ender.join();
}

// The end of the program stops every worker, in a slot (even behind a closed pause gate) or
// not, the starvation guard included, and starts none afterwards. A worker that never reaches a
// safe point is reported once the time is up.
TEST(Shutdown, StopsEveryWorkerAndStartsNoneAfterwards) {
  // Workers of earlier tests deregister just after their slot has cleared.
  for (int i = 0; i < 1000 && RunningWorkers() > 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(RunningWorkers(), 0);
  auto spin = [](WorkerControl&) {
    while (!StopSignalled()) std::this_thread::sleep_for(1ms);
  };
  ThreadSlot slot("test");
  ASSERT_TRUE(slot.Start([](WorkerControl& c) {
    while (!c.CheckPoint()) std::this_thread::sleep_for(1ms);
  }));
  slot.Pause();
  WorkerThread loose;
  ASSERT_TRUE(loose.Start(spin));
  std::atomic<pid_t> watched{CurrentTid()};
  StartIdleStarvationGuard(watched);
  std::atomic<bool> stuck{true};
  WorkerThread stuckOne;
  ASSERT_TRUE(stuckOne.Start([&](WorkerControl&) {
    while (stuck) std::this_thread::sleep_for(1ms);
  }));
  EXPECT_EQ(RunningWorkers(), 4);

  BeginShutdown();
  EXPECT_FALSE(StopAllWorkersAndWait(300ms));
  EXPECT_EQ(RunningWorkers(), 1);  // only the one that never looks at its stop signal
  EXPECT_FALSE(slot.Busy());
  EXPECT_FALSE(slot.Start(spin));
  EXPECT_FALSE(WorkerThread().Start(spin));
  stuck = false;
  EXPECT_TRUE(StopAllWorkersAndWait(5s));
  EXPECT_EQ(RunningWorkers(), 0);
  ResetShutdownForTesting();
}

// Called on a worker (exit() on a worker thread), the wait does not wait for that worker.
TEST(Shutdown, AWorkerDoesNotWaitForItself) {
  ThreadSlot slot("test");
  std::atomic<int> result{-1};
  ASSERT_TRUE(slot.Start([&](WorkerControl&) { result = StopAllWorkersAndWait(5s); }));
  ASSERT_TRUE(slot.Wait(10s));
  EXPECT_EQ(result, 1);  // not a time-out
}

}  // namespace
}  // namespace pixavue
