// Worker threads, event semaphores and thread priorities.
//
// Workers are never suspended or killed from outside: each has a stop token and a pause gate
// that it checks at its safe points (per row, per picture, per command). "Kill" means request
// stop and wait; "suspend" means close the pause gate.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pixavue {

// An event semaphore: posted or reset, with a post count; waiters wake when it is posted.
class EventSemaphore {
 public:
  explicit EventSemaphore(bool posted = false) : count_(posted ? 1 : 0) {}
  void Post();
  // Returns the post count it had and sets it to 0.
  int Reset();
  int PostCount();
  void Wait();
  // False on timeout.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_;
};

// The state a worker shares with whoever controls it.
class WorkerControl {
 public:
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
  void RequestStop();
  void Pause();
  void Resume();
  bool Paused();
  // Whether the pause gate is closed, without taking the lock (for the per-row safe points).
  bool PauseRequested() const { return gateClosed_.load(std::memory_order_relaxed); }
  // A safe point: waits while the pause gate is closed (or until stop is requested).
  // Returns true when the worker should stop.
  bool CheckPoint();
  // Waits `duration` unless stop is requested first (the pause gate is not looked at). Returns
  // true when the worker should stop.
  bool SleepFor(std::chrono::milliseconds duration);
  pid_t Tid() const { return tid_.load(); }
  void SetTid(pid_t tid) { tid_.store(tid); }

 private:
  friend class ThreadSlot;
  friend class WorkerThread;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gateClosed_{false};  // mirrors paused_
  std::atomic<pid_t> tid_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool paused_ = false;
  EventSemaphore done_;
};

// The control of the worker running on the calling thread, or nullptr.
WorkerControl* CurrentWorker();
// Convenience for code deep inside a worker: true when its stop was requested.
bool CurrentWorkerStopRequested();

// ---- The end of the program ----------------------------------------------------------------
// From BeginShutdown on, every worker's stop signal is set, no new worker starts and the
// platform shows no more message boxes. It is not undone (tests excepted).
void BeginShutdown();
bool ShutdownBegun();
void ResetShutdownForTesting();

namespace detail {
extern std::atomic<bool> g_shutdownBegun;
extern constinit thread_local WorkerControl* t_currentWorker;
}  // namespace detail

// The stop signal that long loops poll (per row, per cell, per pixel where it is cheap): true
// when the calling thread's worker was asked to stop or the program is ending.
inline bool StopSignalled() {
  if (detail::g_shutdownBegun.load(std::memory_order_relaxed)) return true;
  const WorkerControl* worker = detail::t_currentWorker;
  return worker != nullptr && worker->StopRequested();
}

// The safe point of a long loop that may be paused from outside (the writers call it once per
// row: the end of the program pauses a running save while it asks what to do): waits while the
// calling worker's pause gate is closed, then says whether to stop (StopSignalled). While the
// gate is open it costs a few relaxed loads.
inline bool SafePoint() {
  WorkerControl* worker = detail::t_currentWorker;
  if (worker != nullptr && worker->PauseRequested()) worker->CheckPoint();
  return StopSignalled();
}

// Asks every running worker thread (in a slot or not, the starvation guard included) to stop,
// opens their pause gates and waits until all of them have ended or `timeout` has passed. The
// calling thread's own worker is not waited for. True when no other worker runs any more.
bool StopAllWorkersAndWait(std::chrono::milliseconds timeout);
// Worker threads that have not ended yet (the calling thread's own worker included).
int RunningWorkers();

// Priority classes as the program uses them: idle runs at nice 19; regular at nice 0, a
// negative delta (less urgent) at a small positive nice value. Failures are ignored.
enum class PriorityClass { Idle, Regular };
void SetThreadPriority(pid_t tid, PriorityClass cls, int delta);
pid_t CurrentTid();

// One slot per kind of worker: holds the running worker's thread id (0 when none runs).
class ThreadSlot {
 public:
  explicit ThreadSlot(const char* name) : name_(name) {}

  // Starts `body` on a new thread unless one already runs; false if busy or not started (no
  // worker starts once the program is ending). The slot is cleared when the body returns.
  bool Start(std::function<void(WorkerControl&)> body);
  const char* Name() const { return name_; }
  pid_t Id() const { return id_.load(); }
  bool Busy() const { return id_.load() != 0; }
  const std::atomic<pid_t>& IdRef() const { return id_; }

  void RequestStop();
  void Pause();
  void Resume();
  // Requests stop, opens the pause gate and waits for the body to end. True if it ended.
  bool StopAndWait(std::chrono::milliseconds timeout);
  // Waits for the running body (if any) to end. True if it ended within the timeout.
  bool Wait(std::chrono::milliseconds timeout);
  void SetPriority(PriorityClass cls, int delta);
  std::shared_ptr<WorkerControl> Control();

 private:
  const char* name_;
  std::atomic<pid_t> id_{0};
  std::mutex mutex_;
  std::shared_ptr<WorkerControl> control_;
};

// Runs a thread that is not tracked in a slot (batch conversion, rubber band, ...).
class WorkerThread {
 public:
  // False when the thread could not be started (or the program is ending).
  bool Start(std::function<void(WorkerControl&)> body);
  bool Wait(std::chrono::milliseconds timeout);
  std::shared_ptr<WorkerControl> Control() { return control_; }

 private:
  std::shared_ptr<WorkerControl> control_;
};

// Watches a worker that runs at idle priority: a canary thread at idle priority clears a flag
// every 100 ms; when the flag stays set for `window` (idle work gets no processor time) the
// worker is raised to regular priority and the watch ends. It also ends when the watched id
// becomes 0, or when the calling thread is told to stop. Returns true when it raised the
// worker. Runs on the calling thread.
bool IdleStarvationGuard(const std::atomic<pid_t>& workerId,
                         std::chrono::milliseconds window = std::chrono::seconds(3));
// Runs IdleStarvationGuard on a worker thread of its own (so the exit waits for it too) and
// returns at once.
void StartIdleStarvationGuard(const std::atomic<pid_t>& workerId);

}  // namespace pixavue
