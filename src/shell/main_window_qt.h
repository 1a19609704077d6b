// The main window: a frame whose title is the status line, and the "Viewer" client that shows
// the picture scaled by the sizing mode and centred on black.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/platform_qt.h"
#include "shell/display.h"

namespace pixavue {

class ViewerWidget;

class MainWindow : public QWidget, public MainWindowHooks {
  Q_OBJECT
 public:
  explicit MainWindow(QtPlatform* platform);
  ~MainWindow() override;

  // MainWindowHooks (GUI thread).
  void SetTitle(const QString& title) override;
  void LayoutAndShow() override;
  void RebuildDisplay() override;
  void Dispatch(int commandId) override;
  void SetMenuState(int state) override;
  void CloseRequested() override;

  ViewerWidget* client() const { return client_; }
  // Size of the bitmap currently drawn and its offset in the client (origin at the top left).
  QSize displaySize() const;
  QPoint displayOffset() const;
  int32_t sizingMode() const { return sizingMode_; }
  void setSizingMode(int32_t mode) { sizingMode_ = mode; }
  void setFixedWindow(bool fixed) { fixedWindow_ = fixed; }

  // Places the window from the settings file (centred on the screen when never saved).
  void RestoreWindowPositions();
  // Command 1002: stores the window positions in the settings file.
  void SaveWindowPositions();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Builds the drawn bitmap from the picture at the given display size.
  bool BuildBitmap(int32_t width, int32_t height);
  void MeasureFrame();

  QtPlatform* platform_;
  ViewerWidget* client_;
  int32_t sizingMode_;
  bool fixedWindow_;
  int32_t titleBarHeight_ = 0;
  int32_t borderX_ = 0;
  int32_t borderY_ = 0;
  bool closing_ = false;
  int32_t openX_ = 0, openY_ = 0, infoX_ = 0, infoY_ = 0;  // positions of the other windows
};

// The client window: draws the prepared bitmap, never the picture's pixels.
class ViewerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ViewerWidget(QWidget* parent);
  void SetBitmap(QImage bitmap) { bitmap_ = std::move(bitmap); }
  const QImage& bitmap() const { return bitmap_; }
  QPoint offset() const;

 signals:
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage bitmap_;
};

}  // namespace pixavue
