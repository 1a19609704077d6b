#include "shell/main_window_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>

#include "color/display_palette.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "core/app_paths.h"
#include "core/alerts.h"
#include "shell/batch.h"
#include "shell/commands.h"
#include "shell/internal_image.h"
#include "shell/loader.h"
#include "core/picture.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "core/thread_slots.h"

namespace pixavue {

MainWindow::MainWindow(QtPlatform* platform)
    : platform_(platform),
      client_(new ViewerWidget(this)),
      sizingMode_(g_settings.windowSizing),
      fixedWindow_(g_settings.fixedWindowSize != 0) {
  setObjectName("Viewer");
  setWindowTitle(kProgramTitle);
  client_->setObjectName("ViewerClient");
  connect(client_, &ViewerWidget::resized, this, [this] {
    if (g_redrawBusy) return;
    if (g_loading) {
      client_->update();  // only re-centre the old bitmap while a load runs
    } else {
      RebuildDisplay();
    }
  });
  platform_->SetMainWindow(this);
  SetUpSystemPalette();
  // The first display is the built-in picture at its own size.
  ShowInternalImage();
  resize(g_picture.width, g_picture.height);
  client_->resize(size());
  BuildBitmap(g_picture.width, g_picture.height);
}

MainWindow::~MainWindow() { platform_->SetMainWindow(nullptr); }

void MainWindow::SetTitle(const QString& title) { setWindowTitle(title); }

QSize MainWindow::displaySize() const { return client_->bitmap().size(); }
QPoint MainWindow::displayOffset() const { return client_->offset(); }

void MainWindow::MeasureFrame() {
  QRect frame = frameGeometry();
  QRect inner = geometry();
  borderX_ = std::max(0, (frame.width() - inner.width()) / 2);
  int extra = frame.height() - inner.height();
  borderY_ = std::max(0, extra > 2 * borderX_ ? borderX_ : extra / 2);
  titleBarHeight_ = std::max(0, extra - 2 * borderY_);
}

bool MainWindow::BuildBitmap(int32_t width, int32_t height) {
  const Picture& pic = g_picture;
  if (!pic.pixels || pic.width <= 0 || pic.height <= 0) return false;
  Block scaled = ScaleForDisplay(pic.pixels.data(), pic.width, pic.height, width, height);
  if (!scaled) {
    FatalAlert(width == pic.width && height == pic.height
                   ? "Couldn't get enough memory to display"
                   : "Unable to allocate enough memory for resizing, sorry");
    std::exit(1);
  }
  // Expand through the palette once, so that a paint only copies the prepared bitmap.
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i)
    lut[i] = 0xFF000000u | (uint32_t{pic.red[i]} << 16) | (uint32_t{pic.green[i]} << 8) | pic.blue[i];
  QImage image(width, height, QImage::Format_RGB32);
  const int32_t rowBytes = DisplayRowBytes(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = scaled.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
    uint32_t* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int32_t x = 0; x < width; ++x) dst[x] = lut[src[x]];
  }
  client_->SetBitmap(std::move(image));
  // The window's palette: none while the system colours are used, else the display palette.
  SelectWindowPalette(g_settings.displaySystemPalette ? PaletteHandle() : DisplayPalette());
  SetText(g_picture.info.displayResolution, "%d x %d", width, height);
  return true;
}

void MainWindow::LayoutAndShow() {
  g_redrawBusy = true;
  g_loading = true;
  MeasureFrame();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QRect frame = frameGeometry();

  LayoutInput in;
  in.screenWidth = screenRect.width();
  in.screenHeight = screenRect.height();
  // Window positions use the origin at the lower left of the screen.
  in.frame = {frame.x() - screenRect.x(),
              screenRect.height() - (frame.y() - screenRect.y() + frame.height()), frame.width(),
              frame.height()};
  in.clientWidth = client_->width();
  in.clientHeight = client_->height();
  in.pictureWidth = g_picture.width;
  in.pictureHeight = g_picture.height;
  in.titleBarHeight = titleBarHeight_;
  in.borderX = borderX_;
  in.borderY = borderY_;
  in.sizingMode = sizingMode_;
  in.fixedWindow = fixedWindow_;
  FrameRect r = ComputeFrameRect(in);

  int32_t areaW = std::max(1, r.cx - 2 * borderX_);
  int32_t areaH = std::max(1, r.cy - 2 * borderY_ - titleBarHeight_);
  DisplaySize d = ComputeDisplaySize(sizingMode_, areaW, areaH, g_picture.width, g_picture.height);
  SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  BuildBitmap(d.width, d.height);

  move(screenRect.x() + r.x, screenRect.y() + screenRect.height() - r.y - r.cy);
  resize(areaW, areaH);
  client_->resize(areaW, areaH);
  g_selection = SelectionRect{};
  if (!InBatchMode()) activateWindow();
  client_->update();
  g_redrawBusy = false;
  g_loading = false;
}

void MainWindow::RebuildDisplay() {
  if (g_picture.pixels) {
    int32_t w = client_->width(), h = client_->height();
    if (w < 5 || h < 5) {
      g_redrawBusy = false;
      return;
    }
    g_redrawBusy = true;
    DisplaySize d = ComputeDisplaySize(sizingMode_, w, h, g_picture.width, g_picture.height);
    BuildBitmap(d.width, d.height);
  }
  g_selection = SelectionRect{};
  client_->update();
  g_redrawBusy = false;
}

void MainWindow::RestoreWindowPositions() {
  WindowPositions pos;
  if (!pixavue::ReadWindowPositions(g_paths.settings, pos)) return;
  openX_ = pos.openX;
  openY_ = pos.openY;
  infoX_ = pos.infoX;
  infoY_ = pos.infoY;
  MeasureFrame();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const int frameW = 320 + 2 * borderX_;
  const int frameH = 200 + 2 * borderY_ + titleBarHeight_;
  resize(320, 200);
  if (pos.neverSaved()) {
    move(s.x() + (s.width() - frameW) / 2, s.y() + (s.height() - frameH) / 2);
  } else {
    // Stored positions have their origin at the lower left of the screen.
    move(s.x() + pos.mainX, s.y() + s.height() - pos.mainY - frameH);
  }
}

void MainWindow::SaveWindowPositions() {
  MeasureFrame();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QRect frame = frameGeometry();
  const int32_t frameY = s.height() - (frame.y() - s.y() + frame.height());
  WindowPositions pos;
  pos.mainX = frame.x() - s.x();
  pos.mainY = StoredMainWindowY(frameY, frame.height(), borderY_, titleBarHeight_);
  pos.openX = openX_;
  pos.openY = openY_;
  pos.infoX = infoX_;
  pos.infoY = infoY_;
  pixavue::SaveWindowPositions(g_paths.settings, pos);
}

void MainWindow::Dispatch(int commandId) {
  if (commandId == kCmdSaveWindowPositions) {
    SaveWindowPositions();
    return;
  }
  DispatchCommand(commandId);
}

void MainWindow::SetMenuState(int) {}

void MainWindow::CloseRequested() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (g_saveSlot.Busy() && !closing_ && !ShutdownBegun()) {
    // A save still runs: pause it and let the exit-confirmation thread decide; it closes the
    // window again when the save has ended.
    g_saveSlot.Pause();
    static WorkerThread confirmation;
    QtPlatform* platform = platform_;
    if (confirmation.Start([platform](WorkerControl&) {
          ConfirmExitWhileSaving();
          platform->RequestClose(0);
        })) {
      hide();
      closing_ = true;
      event->ignore();
      return;
    }
    // The confirmation thread could not start: the close proceeds, and the end of the program
    // stops the save.
    g_saveSlot.Resume();
  }
  event->accept();
  // From here on the program ends: workers stop at their next safe point, no box is shown any
  // more, and nothing waits for this thread's event loop, which is about to be left.
  BeginShutdown();
  QCoreApplication::exit(platform_->ExitCode());
}

void MainWindow::resizeEvent(QResizeEvent*) { client_->resize(size()); }

ViewerWidget::ViewerWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint ViewerWidget::offset() const {
  int32_t x = CentringOffset(width(), bitmap_.width());
  int32_t yFromBottom = CentringOffset(height(), bitmap_.height());
  return QPoint(x, height() - yFromBottom - bitmap_.height());
}

void ViewerWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPoint at = offset();
  // Black bars around the picture, then the prepared bitmap.
  QRegion bars = QRegion(rect()) - QRegion(QRect(at, bitmap_.size()));
  for (const QRect& r : bars) p.fillRect(r, Qt::black);
  p.drawImage(at, bitmap_);
}

void ViewerWidget::resizeEvent(QResizeEvent*) { emit resized(); }

}  // namespace pixavue
