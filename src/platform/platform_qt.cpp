#include "platform/platform_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace pixavue {

QtPlatform::QtPlatform() = default;

void QtPlatform::SetMessageHook(MessageHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void QtPlatform::RunOnGuiThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

int QtPlatform::ShowBox(const MessageRequest& request) {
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
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  int result = box.exec();
  if (result == QMessageBox::Yes) return kAnswerYes;
  if (result == QMessageBox::No) return kAnswerNo;
  return request.buttons == MsgButtons::YesNo ? kAnswerNo : kAnswerOk;
}

int QtPlatform::ShowMessage(const MessageRequest& request) {
  MessageHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook) return hook(request);
  // Without a display, or in batch mode, nobody answers a box: write the text and take the
  // default answer.
  if (batch_ || QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    return request.defaultAnswer;
  }
  int answer = request.defaultAnswer;
  RunOnGuiThread([&] { answer = ShowBox(request); });
  return answer;
}

void QtPlatform::SetStatusTitle(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    title_ = text;
  }
  if (!window_) return;
  QString title = QString::fromStdString(text);
  MainWindowHooks* window = window_;
  QMetaObject::invokeMethod(this, [window, title] { window->SetTitle(title); },
                            Qt::QueuedConnection);
}

std::string QtPlatform::StatusTitle() {
  std::lock_guard lock(mutex_);
  return title_;
}

void QtPlatform::Beep(int, int) {
  QMetaObject::invokeMethod(this, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void QtPlatform::ErrorAlarm() { Beep(0, 0); }

void QtPlatform::SetMenuState(int state) {
  if (!window_) return;
  MainWindowHooks* window = window_;
  QMetaObject::invokeMethod(this, [window, state] { window->SetMenuState(state); },
                            Qt::QueuedConnection);
}

void QtPlatform::RequestClose(int exitCode) {
  if (exitCode != 0) exitCode_ = exitCode;
  MainWindowHooks* window = window_;
  QMetaObject::invokeMethod(
      this,
      [window] {
        if (window) {
          window->CloseRequested();
        } else {
          QCoreApplication::quit();
        }
      },
      Qt::QueuedConnection);
}

void QtPlatform::LayoutAndShow() {
  if (window_) RunOnGuiThread([this] { window_->LayoutAndShow(); });
}

void QtPlatform::RebuildDisplay() {
  if (window_) RunOnGuiThread([this] { window_->RebuildDisplay(); });
}

void QtPlatform::PostCommand(int commandId) {
  if (!window_) return;
  MainWindowHooks* window = window_;
  QMetaObject::invokeMethod(this, [window, commandId] { window->Dispatch(commandId); },
                            Qt::QueuedConnection);
}

void QtPlatform::EnableOpenButtons(bool) {}

void QtPlatform::ClearOperations() {}

}  // namespace pixavue
