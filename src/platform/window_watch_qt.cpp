#include "platform/window_watch_qt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWindow>

#include <xcb/xcb.h>

namespace pixavue {

namespace {

// The native window the widget's platform window has now (0: none).
uint64_t CurrentNativeWindow(QWidget* widget) {
  QWindow* window = widget ? widget->windowHandle() : nullptr;
  return window && window->handle() ? window->winId() : 0;
}

}  // namespace

NativeWindowWatch::NativeWindowWatch(QWidget* window, std::function<void()> gone)
    : window_(window), gone_(std::move(gone)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !window_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
  const uint64_t id = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
  if (id == 0 || id != CurrentNativeWindow(window_)) return false;
  // Qt itself makes a window anew when its frame flags change, and the old window's end may
  // come in before the platform window has its new one: looked at again once the event has
  // been handled, only a window that is still the widget's is gone.
  QPointer<QWidget> window = window_;
  std::function<void()> gone = gone_;
  QMetaObject::invokeMethod(
      window,
      [window, gone, id] {
        if (window && CurrentNativeWindow(window) == id) gone();
      },
      Qt::QueuedConnection);
  return false;
}

}  // namespace pixavue
