#include "platform/platform_qt.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>

#include "platform/threads.h"

#if defined(__SANITIZE_THREAD__)
#define PIXAVUE_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PIXAVUE_THREAD_CHECKER 1
#endif
#endif
#ifdef PIXAVUE_THREAD_CHECKER
#include <sanitizer/tsan_interface.h>
// The thread checker's own annotations (its runtime defines them).
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace pixavue {

namespace {

// How often an open question looks whether it has settled.
constexpr int kSettledPollMs = 100;

// True on the thread that owns the widgets. Without a QApplication (before it exists, or after
// it is gone) there is no such thread and no widget may be created at all.
bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

// Qt's event queue hands a posted event to the GUI thread under locks of its own, which the
// thread checker does not see (Qt is not built with it); in its build the hand-off is stated
// explicitly: everything the posting thread wrote before posting is visible to the receiver.
inline void HandOver(const void* event) {
#ifdef PIXAVUE_THREAD_CHECKER
  __tsan_release(const_cast<void*>(event));
#else
  (void)event;
#endif
}
inline void TakeOver(const void* event) {
#ifdef PIXAVUE_THREAD_CHECKER
  __tsan_acquire(const_cast<void*>(event));
#else
  (void)event;
#endif
}

// Posts `event` after handing it over. The thread's list of posted events, which postEvent
// changes, is guarded by Qt's lock too; the checker sees the list's copies (memmove) but not
// the lock, so in its build the posting thread's accesses inside postEvent are left out.
void PostHandedOver(QObject* receiver, QEvent* event) {
  HandOver(event);
#ifdef PIXAVUE_THREAD_CHECKER
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
  QCoreApplication::postEvent(receiver, event);
#ifdef PIXAVUE_THREAD_CHECKER
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

// Work posted to the GUI thread (QtPlatform::Post, PostToGuiThread).
class WorkEvent : public QEvent {
 public:
  explicit WorkEvent(std::function<void()> work) : QEvent(Type()), work_(std::move(work)) {}
  static QEvent::Type Type() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  void Run() { work_(); }

 private:
  std::function<void()> work_;
};

// Runs the work events posted to it; lives on the GUI thread.
class WorkReceiver : public QObject {
 protected:
  bool event(QEvent* event) override {
    TakeOver(event);
    if (event->type() != WorkEvent::Type()) return QObject::event(event);
    static_cast<WorkEvent*>(event)->Run();
    return true;
  }
};

// One call that a worker hands to the GUI thread. Shared by both, so that either may leave.
struct GuiCall {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  std::function<void()> work;
};

}  // namespace

void PostToGuiThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Made by the first caller, whatever its thread, and handed to the GUI thread; it lives as
  // long as the process.
  static QObject* const receiver = [app] {
    auto* made = new WorkReceiver;
    made->moveToThread(app->thread());
    return made;
  }();
  PostHandedOver(receiver, new WorkEvent(std::move(work)));
}

QtPlatform::QtPlatform() = default;

bool QtPlatform::event(QEvent* event) {
  TakeOver(event);
  if (event->type() != WorkEvent::Type()) return QObject::event(event);
  static_cast<WorkEvent*>(event)->Run();
  return true;
}

void QtPlatform::Post(std::function<void()> work) {
  PostHandedOver(this, new WorkEvent(std::move(work)));
}

void QtPlatform::SetMessageHook(MessageHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

bool QtPlatform::CallOnGuiThread(std::function<void()> f) {
  if (ShutdownBegun()) return false;
  if (OnGuiThread()) {
    f();
    return true;
  }
  if (!QCoreApplication::instance()) return false;
  auto call = std::make_shared<GuiCall>();
  call->work = std::move(f);
  Post([call] {
    {
      std::lock_guard lock(call->mutex);
      if (call->abandoned || ShutdownBegun()) return;
    }
    call->work();
    {
      std::lock_guard lock(call->mutex);
      call->done = true;
    }
    call->finished.notify_all();
  });
  // Never a blocking queued call: the GUI thread may be leaving its event loop for good, so the
  // worker looks up now and then whether the program is ending.
  std::unique_lock lock(call->mutex);
  while (!call->done) {
    if (call->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return call->done; }))
      break;
    if (ShutdownBegun()) {
      call->abandoned = true;
      return false;
    }
  }
  return true;
}

void QtPlatform::PostToWindow(std::function<void(MainWindowHooks*)> f) {
  if (ShutdownBegun() || !QCoreApplication::instance()) return;
  Post([this, f = std::move(f)] {
    // The window in place when the work runs (it may have gone since the work was posted).
    MainWindowHooks* window = window_.load();
    if (window && !ShutdownBegun()) f(window);
  });
}

int QtPlatform::ShowBox(const MessageRequest& request) {
  if (ShutdownBegun() || !OnGuiThread()) return request.defaultAnswer;
  if (request.settled && request.settled()) return request.settledAnswer;
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(request.title));
  box.setText(QString::fromStdString(request.text));
  switch (request.icon) {
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
  }
  if (request.buttons == MsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(request.defaultAnswer == kAnswerYes ? QMessageBox::Yes : QMessageBox::No);
  } else if (request.buttons == MsgButtons::YesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(request.defaultAnswer == kAnswerYes  ? QMessageBox::Yes
                         : request.defaultAnswer == kAnswerNo ? QMessageBox::No
                                                              : QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // A question that settles while it is asked closes by itself.
  bool settled = false;
  QTimer poll;
  if (request.settled) {
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
      if (!request.settled()) return;
      settled = true;
      box.done(QMessageBox::Cancel);
    });
    poll.start(kSettledPollMs);
  }
  int result = box.exec();
  poll.stop();
  // A box closed by the end of the program (its event loop left) gives the default answer.
  if (ShutdownBegun()) return request.defaultAnswer;
  if (settled) return request.settledAnswer;
  if (result == QMessageBox::Yes) return kAnswerYes;
  if (result == QMessageBox::No) return kAnswerNo;
  if (request.buttons == MsgButtons::YesNoCancel) return kAnswerCancel;
  return request.buttons == MsgButtons::YesNo ? kAnswerNo : kAnswerOk;
}

int QtPlatform::ShowMessage(const MessageRequest& request) {
  if (request.settled && request.settled()) return request.settledAnswer;
  MessageHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  // Once the program is ending nobody is asked any more: the default answer, at once.
  if (ShutdownBegun()) return request.defaultAnswer;
  if (hook) return hook(request);
  // Without a display, or in batch mode, nobody answers a box: write the text and take the
  // default answer.
  if (batch_ || !QCoreApplication::instance() ||
      QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    return request.defaultAnswer;
  }
  auto answer = std::make_shared<std::atomic<int>>(request.defaultAnswer);
  CallOnGuiThread([answer, request] { answer->store(ShowBox(request)); });
  return answer->load();
}

void QtPlatform::SetStatusTitle(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    title_ = text;
  }
  // The text crosses threads as a std::string: a QString's shared data would be released on both
  // threads, partly inside Qt, where the thread checker cannot see it ordered.
  PostToWindow(
      [text](MainWindowHooks* window) { window->SetTitle(QString::fromStdString(text)); });
}

std::string QtPlatform::StatusTitle() {
  std::lock_guard lock(mutex_);
  return title_;
}

void QtPlatform::Beep(int, int) {
  if (ShutdownBegun() || !QCoreApplication::instance()) return;
  Post([] { QApplication::beep(); });
}

void QtPlatform::ErrorAlarm() { Beep(0, 0); }

void QtPlatform::SetMenuState(int state) {
  PostToWindow([state](MainWindowHooks* window) { window->SetMenuState(state); });
}

void QtPlatform::RequestClose(int exitCode) {
  if (exitCode != 0) exitCode_ = exitCode;
  if (!QCoreApplication::instance()) return;
  Post([this] {
    if (MainWindowHooks* window = window_.load()) {
      window->CloseRequested();
    } else {
      QCoreApplication::exit(exitCode_.load());
    }
  });
}

void QtPlatform::LayoutAndShow() {
  CallOnGuiThread([this] {
    if (MainWindowHooks* window = window_.load()) window->LayoutAndShow();
  });
}

void QtPlatform::RebuildDisplay() {
  CallOnGuiThread([this] {
    if (MainWindowHooks* window = window_.load()) window->RebuildDisplay();
  });
}

void QtPlatform::PostCommand(int commandId) {
  PostToWindow([commandId](MainWindowHooks* window) { window->Dispatch(commandId); });
}

void QtPlatform::EnableOpenButtons(bool enabled) {
  PostToWindow([enabled](MainWindowHooks* window) { window->EnableOpenButtons(enabled); });
}

}  // namespace pixavue
