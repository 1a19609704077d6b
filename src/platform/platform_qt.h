// The platform seam for the Qt program: message boxes, the title line, beeps and display
// requests, callable from any thread (work is marshalled to the GUI thread).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace pixavue {

// Runs `work` later on the GUI thread, from any thread. It travels as an event of its own, which
// Qt deletes on that thread once it has run: after the hand-off nothing of it is touched by the
// posting thread (a queued functor's slot object can be freed by either thread, and the thread
// checker cannot see that ordered through Qt's own, uninstrumented reference count). Nothing
// happens without an application object. The work must check itself that what it touches still
// exists.
void PostToGuiThread(std::function<void()> work);

// What the platform asks of the main window.
class MainWindowHooks {
 public:
  virtual ~MainWindowHooks() = default;
  virtual void SetTitle(const QString& title) = 0;
  virtual void LayoutAndShow() = 0;
  virtual void RebuildDisplay() = 0;
  virtual void Dispatch(int commandId) = 0;
  virtual void SetMenuState(int state) = 0;
  virtual void CloseRequested() = 0;
  // The Open File dialog's "Open", "P" and "N" buttons (a load disables them).
  virtual void EnableOpenButtons(bool) {}
};

// Work for the main window is marshalled to the GUI thread; a thread other than the GUI thread
// never touches a widget. Once the program is ending (ShutdownBegun) no message box is created
// and nothing more is sent to the window: a worker asking a question gets the default answer
// at once, and a worker waiting for the GUI thread stops waiting.
class QtPlatform : public QObject, public Platform {
  Q_OBJECT
 public:
  QtPlatform();

  // GUI thread only (the window's constructor and destructor).
  void SetMainWindow(MainWindowHooks* window) { window_.store(window); }

  int ShowMessage(const MessageRequest& request) override;
  void SetStatusTitle(const std::string& text) override;
  std::string StatusTitle() override;
  void Beep(int hertz, int milliseconds) override;
  void ErrorAlarm() override;
  void SetMenuState(int state) override;
  void RequestClose(int exitCode) override;
  bool IsHeadless() const override { return false; }
  void LayoutAndShow() override;
  void RebuildDisplay() override;
  void PostCommand(int commandId) override;
  void EnableOpenButtons(bool enabled) override;

  // In batch mode no window is ever shown: messages go to standard error and questions take
  // their default answer, as without a display.
  void SetBatchMode(bool batch) { batch_ = batch; }

  // The exit status the program ends with (set by RequestClose).
  int ExitCode() const { return exitCode_.load(); }

  // Tests answer message boxes through this instead of a real box (nullptr: real boxes).
  using MessageHook = std::function<int(const MessageRequest&)>;
  void SetMessageHook(MessageHook hook);

  // GUI thread: shows the box of `request` and returns its answer (the default answer when the
  // program is ending, the settled answer when the question settles while it is open).
  static int ShowBox(const MessageRequest& request);

  // Runs `f` on the GUI thread and waits for it to finish (at once on the GUI thread). `f` must
  // not refer to the caller's stack: a worker stops waiting when the program begins to end (f
  // then runs later or never). False when f did not (or may not yet have) run: no application,
  // or the program is ending.
  bool CallOnGuiThread(std::function<void()> f);

 protected:
  bool event(QEvent* event) override;

 private:
  // Runs `work` later on the GUI thread. It travels as an event of its own, which Qt deletes on
  // that thread once it has run: after the hand-off nothing of it is touched by the posting
  // thread (a queued functor's slot object can be freed by either thread, which the thread
  // checker cannot see ordered through Qt's uninstrumented reference count).
  void Post(std::function<void()> work);
  // Runs `f` with the main window later on the GUI thread (dropped once the program is ending
  // or when there is no window by then).
  void PostToWindow(std::function<void(MainWindowHooks*)> f);

  std::atomic<MainWindowHooks*> window_{nullptr};
  std::mutex mutex_;
  std::string title_;
  MessageHook hook_;
  std::atomic<int> exitCode_{0};
  std::atomic<bool> batch_{false};
};

}  // namespace pixavue
