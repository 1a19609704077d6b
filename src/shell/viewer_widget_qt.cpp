/*
 * The viewer draws the prepared bitmap centred on black bars with the selection's outline over it,
 * and turns mouse, wheel and drop events into selection changes and main-window calls. The
 * selection lives in the shared g_selection with its origin at the lower left, so ToSelection and
 * FromSelection flip y against the widget's height going in and out. A left press starts the
 * rubber band, moves extend it through DragTo, and the release finishes it. Meanwhile the title
 * shows the band's size and is put back from savedTitle_ afterwards.
 */
#include "shell/viewer_widget_qt.h"

#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>

#include "core/alerts.h"
#include "core/picture.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/command_table.h"
#include "shell/debug_log.h"
#include "shell/drop_list.h"
#include "shell/internal_image.h"
#include "shell/main_window_qt.h"
#include "shell/display.h"

namespace pixavue {

ViewerWidget::ViewerWidget(MainWindow* window, QWidget* parent)
    : QWidget(parent), window_(window) {
  // paintEvent covers every pixel, with bars over the rest of rect() and the bitmap inside, so Qt
  // need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setContextMenuPolicy(Qt::PreventContextMenu);  // button 2 is handled on its release
}

void ViewerWidget::SetBitmap(QImage bitmap, bool preview) {
  bitmap_ = std::move(bitmap);
  preview_ = preview;
  // A new serial makes paintEvent log this bitmap's first paint once, even when the same image is
  // set again.
  ++bitmapSerial_;
}

QPoint ViewerWidget::offset() const {
  int32_t x = CentringOffset(width(), bitmap_.width());
  int32_t yFromBottom = CentringOffset(height(), bitmap_.height());
  // CentringOffset's y is counted from the bottom; for a top-left position it becomes height -
  // yFromBottom - bitmap height, e.g. 600 - 100 - 400 = 100.
  return QPoint(x, height() - yFromBottom - bitmap_.height());
}

// For a 480-high widget, client y 0 becomes 479 and y 479 becomes 0.
QPoint ViewerWidget::ToSelection(const QPoint& p) const { return QPoint(p.x(), height() - 1 - p.y()); }

QPoint ViewerWidget::FromSelection(int32_t x, int32_t y) const {
  return QPoint(x, height() - 1 - y);
}

void ViewerWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPoint at = offset();
  // Black bars around the picture, then the prepared bitmap.
  QRegion bars = QRegion(rect()) - QRegion(QRect(at, bitmap_.size()));
  for (const QRect& r : bars) p.fillRect(r, Qt::black);
  if (!bitmap_.isNull()) p.drawImage(at, bitmap_);
  if (!g_selection.empty() || banding_) {
    // The selection's outline: a dotted white line over black, visible on any picture.
    const SelectionRect s = banding_ ? g_selection : OrderedSelection(g_selection);
    // Because y is flipped, the highest selection y gives the top edge on screen.
    const QPoint a = FromSelection(std::min(s.x1, s.x2), std::max(s.y1, s.y2));
    const QPoint b = FromSelection(std::max(s.x1, s.x2), std::min(s.y1, s.y2));
    const QRect outline(a, b);
    // The black line goes under the dotted white one, so the gaps between the dots show black.
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(outline.adjusted(0, 0, -1, -1).normalized());
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(outline.adjusted(0, 0, -1, -1).normalized());
  }
  if (paintedSerial_ != bitmapSerial_) {
    paintedSerial_ = bitmapSerial_;
    // Only previews and loaded pictures are logged: not the internal image, and not a bitmap shown
    // while a load runs.
    if (preview_ || (!g_picture.loadName.Is(kInternalImageName) && !g_loading)) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
      DebugLog(std::string(preview_ ? "preview painted " : "painted ") + std::to_string(ms) +
               " " + std::to_string(bitmap_.width()) + "x" + std::to_string(bitmap_.height()) +
               " " + g_picture.loadName.Get());
    }
  }
  if (firstPaint_) {
    firstPaint_ = false;
    if (!InBatchMode() && SettingsSnapshot()->showInfoOnStartup) {
      MainWindow* window = window_;
      // Queued so the info command runs after this paint returns rather than inside it; the window
      // pointer is copied so the lambda holds no reference to this widget.
      QMetaObject::invokeMethod(
          window,
          [window] {
            window->Dispatch(kCmdImageInfo);
            window->activateWindow();
            window->client()->setFocus();
          },
          Qt::QueuedConnection);
    }
  }
}

void ViewerWidget::resizeEvent(QResizeEvent*) { emit resized(); }

void ViewerWidget::mousePressEvent(QMouseEvent* event) {
  // Other buttons are only accepted; button 2 acts on its release.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  const QPoint pos = event->position().toPoint();
  // A press in the picture's top-left corner starts a rubber band like anywhere else; only a
  // click there (released without a rectangle) opens the system menu.
  cornerPress_ =
      QRect(offset(), QSize(MainWindow::kSystemMenuCorner, MainWindow::kSystemMenuCorner))
          .contains(pos);
  selectionBefore_ = g_selection;
  // The rubber band: from the press point, kept inside the drawn picture.
  savedTitle_ = CurrentPlatform().StatusTitle();
  if (savedTitle_.empty()) savedTitle_ = window_->windowTitle().toStdString();
  setFocus();
  QPoint start = ToSelection(pos);
  int32_t x = start.x(), y = start.y();
  ClampToPicture(x, y, window_->View());
  // A press outside the picture moves the cursor to the clamped point, so the band starts under
  // the pointer.
  if (x != start.x() || y != start.y()) QCursor::setPos(mapToGlobal(FromSelection(x, y)));
  startX_ = x;
  startY_ = y;
  g_selection = SelectionRect{x, y, x, y};
  banding_ = true;
  update();
  event->accept();
}

void ViewerWidget::DragTo(const QPoint& pos) {
  QPoint p = ToSelection(pos);
  int32_t x = p.x(), y = p.y();
  ClampToPicture(x, y, window_->View());
  // An unchanged end point skips the title and the repaint.
  if (x == g_selection.x2 && y == g_selection.y2) return;
  g_selection.x2 = x;
  g_selection.y2 = y;
  // Both ends count: from x 10 to x 14 the title shows 5.
  SetStatusTitleF("%d X %d", std::abs(x - startX_) + 1, std::abs(y - startY_) + 1);
  update();
}

void ViewerWidget::mouseMoveEvent(QMouseEvent* event) {
  if (banding_ && (event->buttons() & Qt::LeftButton)) DragTo(event->position().toPoint());
  event->accept();
}

void ViewerWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    window_->OpenPopupMenu(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && banding_) {
    DragTo(event->position().toPoint());
    banding_ = false;
    SetStatusTitle(savedTitle_);
    // More than 3 pixels each way keeps the rectangle; a click removes any selection.
    g_selection = FinishSelection(startX_, startY_, g_selection.x2, g_selection.y2);
    // A click in the corner leaves an empty selection; the one from before the press comes back
    // and the system menu opens.
    const bool menuClick = cornerPress_ && g_selection.empty();
    cornerPress_ = false;
    if (menuClick) g_selection = selectionBefore_;
    update();
    if (menuClick) window_->OpenSystemMenu();
  }
  event->accept();
}

void ViewerWidget::wheelEvent(QWheelEvent* event) {
  // The plain vertical wheel browses the folder (an addition); with keys held it does nothing.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // The raw vertical angle delta is passed on; its sign gives the direction.
  if (mods == Qt::NoModifier) window_->WheelTurned(event->angleDelta().y());
  event->accept();
}

void ViewerWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Entry needs at least one local file in the URI list; dragMoveEvent only checks AcceptsDrops
  // again.
  if (window_->AcceptsDrops() && event->mimeData()->hasFormat("text/uri-list") &&
      !LocalFilesFromUriList(event->mimeData()->data("text/uri-list").toStdString()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ViewerWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (window_->AcceptsDrops())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ViewerWidget::dropEvent(QDropEvent* event) {
  if (!window_->AcceptsDrops() || !event->mimeData()->hasFormat("text/uri-list")) {
    event->ignore();
    return;
  }
  // The list is read again at the drop, and an empty one is ignored.
  std::vector<std::string> files =
      LocalFilesFromUriList(event->mimeData()->data("text/uri-list").toStdString());
  if (files.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  window_->DropFiles(files);
}

}  // namespace pixavue
