#include "platform/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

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
}

void WorkerControl::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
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

namespace {
thread_local WorkerControl* t_currentWorker = nullptr;

void RunBody(const std::shared_ptr<WorkerControl>& control,
             const std::function<void(WorkerControl&)>& body) {
  control->SetTid(CurrentTid());
  t_currentWorker = control.get();
  body(*control);
  t_currentWorker = nullptr;
}
}  // namespace

WorkerControl* CurrentWorker() { return t_currentWorker; }

bool CurrentWorkerStopRequested() {
  return t_currentWorker != nullptr && t_currentWorker->StopRequested();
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
  control_ = control;
  // Mark the slot busy before the thread runs so that a second start is refused at once, and
  // return only once the thread has published its id: callers set its priority right away.
  id_.store(-1);
  auto started = std::make_shared<EventSemaphore>();
  try {
    std::thread([this, control, started, body = std::move(body)] {
      id_.store(CurrentTid());
      started->Post();
      RunBody(control, body);
      id_.store(0);
      control->done_.Post();
    }).detach();
  } catch (...) {
    id_.store(0);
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
  control_ = std::make_shared<WorkerControl>();
  auto control = control_;
  try {
    std::thread([control, body = std::move(body)] {
      RunBody(control, body);
      control->done_.Post();
    }).detach();
  } catch (...) {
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
  while (workerId.load() != 0) {
    flag->store(true);
    // Sleep for the window, but notice the worker's end promptly.
    for (auto slept = std::chrono::milliseconds(0); slept < window && workerId.load() != 0;
         slept += step)
      std::this_thread::sleep_for(step);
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
  try {
    std::thread([&workerId] { IdleStarvationGuard(workerId); }).detach();
  } catch (...) {
  }
}

}  // namespace pixavue
