// The client of the main window ("Viewer"): draws the prepared bitmap (never the picture's
// pixels) centred on black with the selection rectangle, and takes the mouse: button 1 drags
// the selection (the rubber band), a click in the picture's top-left corner opens the system
// menu, button 2 opens the pop-up menu, and files can be dropped on it.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

#include "transform/selection.h"

namespace pixavue {

class MainWindow;

class ViewerWidget : public QWidget {
  Q_OBJECT
 public:
  ViewerWidget(MainWindow* window, QWidget* parent);
  // `preview`: a load's preview, drawn until the loaded picture replaces it.
  void SetBitmap(QImage bitmap, bool preview = false);
  const QImage& bitmap() const { return bitmap_; }
  bool showingPreview() const { return preview_; }
  QPoint offset() const;
  bool banding() const { return banding_; }

 signals:
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A client point in the selection's coordinates (origin at the lower left).
  QPoint ToSelection(const QPoint& p) const;
  QPoint FromSelection(int32_t x, int32_t y) const;
  void DragTo(const QPoint& p);

  MainWindow* window_;
  QImage bitmap_;
  bool preview_ = false;
  uint64_t bitmapSerial_ = 0;
  uint64_t paintedSerial_ = 0;
  bool firstPaint_ = true;
  bool banding_ = false;
  // The press was in the system-menu corner: a click there opens the system menu and keeps
  // the selection there was before it.
  bool cornerPress_ = false;
  SelectionRect selectionBefore_;
  int32_t startX_ = 0, startY_ = 0;
  std::string savedTitle_;
};

}  // namespace pixavue
