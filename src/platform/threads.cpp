#include "platform/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace pixavue {

void EventSemaphore::Post() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  cv_.notify_all();
}

int EventSemaphore::Reset() {
  std::lock_guard lock(mutex_);
  int old = count_;
  count_ = 0;
  return old;
}

int EventSemaphore::PostCount() {
  std::lock_guard lock(mutex_);
  return count_;
}

void EventSemaphore::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return count_ > 0; });
}

bool EventSemaphore::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return count_ > 0; });
}

void WorkerControl::RequestStop() {
  stop_.store(true);
  std::lock_guard lock(mutex_);
  cv_.notify_all();
}

void WorkerControl::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
  gateClosed_.store(true);
}

void WorkerControl::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
    gateClosed_.store(false);
  }
  cv_.notify_all();
}

bool WorkerControl::Paused() {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool WorkerControl::CheckPoint() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !paused_ || stop_.load(); });
  return stop_.load();
}

bool WorkerControl::SleepFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, duration, [&] { return stop_.load(); });
  return stop_.load();
}

namespace detail {
std::atomic<bool> g_shutdownBegun{false};
constinit thread_local WorkerControl* t_currentWorker = nullptr;
}  // namespace detail

namespace {

// Every worker thread is listed here from just before it starts until the very end of its
// thread function, so that the end of the program can stop them all and wait for them. The
// list is never destroyed: a thread may still deregister while static objects are torn down.
struct RunningList {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WorkerControl*> workers;
};
RunningList& Running() {
  static RunningList* list = new RunningList;
  return *list;
}

// False once the program is ending: then no worker starts any more.
bool Register(WorkerControl* control) {
  RunningList& r = Running();
  std::lock_guard lock(r.mutex);
  if (detail::g_shutdownBegun.load()) return false;
  r.workers.push_back(control);
  return true;
}

void Deregister(WorkerControl* control) {
  RunningList& r = Running();
  {
    std::lock_guard lock(r.mutex);
    std::erase(r.workers, control);
  }
  r.changed.notify_all();
}

void RunBody(WorkerControl& control, const std::function<void(WorkerControl&)>& body) {
  control.SetTid(CurrentTid());
  detail::t_currentWorker = &control;
  body(control);
  detail::t_currentWorker = nullptr;
}

}  // namespace

WorkerControl* CurrentWorker() { return detail::t_currentWorker; }

bool CurrentWorkerStopRequested() {
  return detail::t_currentWorker != nullptr && detail::t_currentWorker->StopRequested();
}

void BeginShutdown() {
  RunningList& r = Running();
  std::lock_guard lock(r.mutex);
  detail::g_shutdownBegun.store(true);
}

bool ShutdownBegun() { return detail::g_shutdownBegun.load(); }

void ResetShutdownForTesting() {
  RunningList& r = Running();
  std::lock_guard lock(r.mutex);
  detail::g_shutdownBegun.store(false);
}

bool StopAllWorkersAndWait(std::chrono::milliseconds timeout) {
  RunningList& r = Running();
  WorkerControl* self = detail::t_currentWorker;
  std::unique_lock lock(r.mutex);
  for (WorkerControl* w : r.workers) {
    if (w == self) continue;
    w->RequestStop();
    w->Resume();
  }
  return r.changed.wait_for(lock, timeout, [&] {
    return r.workers.empty() || (r.workers.size() == 1 && r.workers[0] == self);
  });
}

int RunningWorkers() {
  RunningList& r = Running();
  std::lock_guard lock(r.mutex);
  return static_cast<int>(r.workers.size());
}

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void SetThreadPriority(pid_t tid, PriorityClass cls, int delta) {
  if (tid == 0) return;
  int nice = 0;
  if (cls == PriorityClass::Idle) {
    nice = 19;
  } else if (delta < 0) {
    nice = delta < -19 ? 19 : -delta;
  }
  // Raising priority again may be refused for an ordinary user; the thread then goes on as it is.
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

bool ThreadSlot::Start(std::function<void(WorkerControl&)> body) {
  std::lock_guard lock(mutex_);
  if (id_.load() != 0) return false;
  auto control = std::make_shared<WorkerControl>();
  if (!Register(control.get())) return false;
  control_ = control;
  // Mark the slot busy before the thread runs so that a second start is refused at once, and
  // return only once the thread has published its id: callers set its priority right away.
  id_.store(-1);
  auto started = std::make_shared<EventSemaphore>();
  try {
    std::thread([this, control, started, body = std::move(body)]() mutable {
      id_.store(CurrentTid());
      started->Post();
      RunBody(*control, body);
      body = nullptr;  // what the body captured goes while the worker still counts as running
      id_.store(0);
      control->done_.Post();
      Deregister(control.get());  // the last touch of shared state
    }).detach();
  } catch (...) {
    id_.store(0);
    Deregister(control.get());
    return false;
  }
  started->Wait();
  return true;
}

std::shared_ptr<WorkerControl> ThreadSlot::Control() {
  std::lock_guard lock(mutex_);
  return control_;
}

void ThreadSlot::RequestStop() {
  if (auto c = Control(); c && Busy()) c->RequestStop();
}
void ThreadSlot::Pause() {
  if (auto c = Control(); c && Busy()) c->Pause();
}
void ThreadSlot::Resume() {
  if (auto c = Control()) c->Resume();
}

bool ThreadSlot::Wait(std::chrono::milliseconds timeout) {
  auto c = Control();
  if (!c) return true;
  return c->done_.WaitFor(timeout);
}

bool ThreadSlot::StopAndWait(std::chrono::milliseconds timeout) {
  auto c = Control();
  if (!c) return true;
  c->RequestStop();
  c->Resume();
  return c->done_.WaitFor(timeout);
}

void ThreadSlot::SetPriority(PriorityClass cls, int delta) {
  pid_t id = id_.load();
  if (id > 0) SetThreadPriority(id, cls, delta);
}

bool WorkerThread::Start(std::function<void(WorkerControl&)> body) {
  auto control = std::make_shared<WorkerControl>();
  if (!Register(control.get())) return false;
  control_ = control;
  try {
    std::thread([control, body = std::move(body)]() mutable {
      RunBody(*control, body);
      body = nullptr;
      control->done_.Post();
      Deregister(control.get());
    }).detach();
  } catch (...) {
    Deregister(control.get());
    return false;
  }
  return true;
}

bool WorkerThread::Wait(std::chrono::milliseconds timeout) {
  return !control_ || control_->done_.WaitFor(timeout);
}

bool IdleStarvationGuard(const std::atomic<pid_t>& workerId, std::chrono::milliseconds window) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread canary([flag, stop] {
    SetThreadPriority(CurrentTid(), PriorityClass::Idle, 0);
    while (!stop->load()) {
      flag->store(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  bool raised = false;
  const auto step = std::chrono::milliseconds(50);
  while (workerId.load() != 0 && !StopSignalled()) {
    flag->store(true);
    // Sleep for the window, but notice the worker's end (or our own stop) promptly.
    for (auto slept = std::chrono::milliseconds(0);
         slept < window && workerId.load() != 0 && !StopSignalled(); slept += step)
      std::this_thread::sleep_for(step);
    if (StopSignalled()) break;
    pid_t id = workerId.load();
    if (id != 0 && flag->load()) {
      if (id > 0) SetThreadPriority(id, PriorityClass::Regular, 0);
      raised = true;
      break;
    }
  }
  stop->store(true);
  canary.join();
  return raised;
}

void StartIdleStarvationGuard(const std::atomic<pid_t>& workerId) {
  WorkerThread guard;
  guard.Start([&workerId](WorkerControl&) { IdleStarvationGuard(workerId); });
}

}  // namespace pixavue
