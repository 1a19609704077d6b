// Notices when the native window of a top-level widget is destroyed by someone else (a window
// manager, "xdotool windowclose") while the widget still exists: Qt itself carries on as if the
// window were there. Only the X11 platform can tell; elsewhere the watch does nothing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pixavue {

class NativeWindowWatch : public QAbstractNativeEventFilter {
 public:
  // `gone` runs later on the GUI thread (queued), once per destruction.
  NativeWindowWatch(QWidget* window, std::function<void()> gone);
  ~NativeWindowWatch() override;
  NativeWindowWatch(const NativeWindowWatch&) = delete;
  NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> gone_;
};

}  // namespace pixavue
