#include "shell/main_window_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "browse/open_file_dialog_qt.h"
#include "color/display_palette.h"
#include "transform/reduce_colors_dialog_qt.h"
#include "core/alerts.h"
#include "core/app_paths.h"
#include "core/operations.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "shell/save_dialog_qt.h"
#include "shell/save_worker.h"
#include "platform/control_ids_qt.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/batch.h"
#include "shell/commands.h"
#include "shell/drop_list.h"
#include "shell/help_pages.h"
#include "shell/help_qt.h"
#include "shell/info_window_qt.h"
#include "shell/internal_image.h"
#include "shell/key_tables.h"
#include "shell/loader.h"
#include "shell/menus_qt.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "transform/crop_dialog_qt.h"
#include "transform/resize_dialog_qt.h"


namespace pixavue {

void DebugLog(const std::string& line) {
  const char* path = std::getenv("PIXAVUE_DEBUG_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

namespace {

// Remembers the current folder and goes back to it (the file dialogs change folders).
class DirectoryShelter {
 public:
  DirectoryShelter() : dir_(CurrentDirectory()) {}
  ~DirectoryShelter() {
    if (!dir_.empty() && chdir(dir_.c_str()) != 0) {
      // The folder has gone meanwhile: stay where the dialog left us.
    }
  }

 private:
  std::string dir_;
};

// Hides a visible window for the duration and shows it again afterwards.
class WindowShelter {
 public:
  explicit WindowShelter(QWidget* window) : window_(window), wasVisible_(window->isVisible()) {
    if (wasVisible_) window_->hide();
  }
  ~WindowShelter() {
    if (wasVisible_) window_->show();
  }

 private:
  QWidget* window_;
  bool wasVisible_;
};

}  // namespace

MainWindow::MainWindow(QtPlatform* platform)
    : platform_(platform),
      client_(new ViewerWidget(this, this)),
      sizingMode_(SettingsSnapshot()->windowSizing),
      fixedWindow_(SettingsSnapshot()->fixedWindowSize != 0) {
  setObjectName("Viewer");
  title_ = QString::fromLatin1(kProgramTitle);
  setWindowTitle(title_);
  setMinimumSize(kMinClientWidth, kMinClientHeight);
  client_->setObjectName("ViewerClient");
  connect(client_, &ViewerWidget::resized, this, [this] {
    if (g_redrawBusy) return;
    if (g_loading) {
      client_->update();  // only re-centre the old bitmap while a load runs
    } else {
      RebuildDisplay();
    }
  });

  // The windows that live beside the main window, all hidden at first.
  help_ = new HelpWindow(this);
  help_->SetKeyTables(DefaultKeyTables());
  new QShortcut(QKeySequence(Qt::Key_Escape), help_, [this] { help_->hide(); });
  info_ = new InfoWindow(this);
  connect(info_, &InfoWindow::hideRequested, this, [this] { client_->setFocus(); });
  connect(info_, &InfoWindow::helpRequested, this, [this](int panel) { ShowHelp(panel); });

  OpenFileHooks hooks;
  QtPlatform* p = platform_;
  hooks.openFile = [p](const std::string& path) {
    SetCurrentFileText(path);
    p->PostCommand(kCmdLoad);
  };
  hooks.minimizeMain = [this] { showMinimized(); };
  hooks.activateMain = [this] {
    activateWindow();
    client_->setFocus();
  };
  hooks.showHelp = [this] { ShowHelp(kHelpOpenFileDialog); };
  hooks.currentFileChanged = [](const std::string& text) { SetCurrentFileText(text); };
  openDialog_ = new OpenFileDialog(std::move(hooks), this);
  // One "Current File" text: whoever sets the load command's copy, the dialog's label follows.
  QPointer<OpenFileDialog> dialog = openDialog_;
  SetCurrentFileListener([dialog](const std::string& text) {
    QMetaObject::invokeMethod(
        qApp,
        [dialog, text] {
          if (dialog) dialog->SetCurrentFileText(text);
        },
        Qt::AutoConnection);
  });
  if (!CurrentFileText().empty()) openDialog_->SetCurrentFileText(CurrentFileText());

  menus_ = new ProgramMenus(&menuModel_, this);
  connect(menus_, &ProgramMenus::commandTriggered, this, [this](int id) {
    switch (id) {
      case kSysRestore: showNormal(); break;
      case kSysMove: RunWindowCommand(kCmdMoveWindow); break;
      case kSysMinimize: showMinimized(); break;
      case kSysMaximize: showMaximized(); break;
      case kSysClose: CloseRequested(); break;
      default: Dispatch(id); break;
    }
  });
  connect(menus_, &ProgramMenus::helpRequested, this, [this](int panel) { ShowHelp(panel); });

  platform_->SetMainWindow(this);
  SetUpSystemPalette();
  // The first display is the built-in picture at its own size.
  ShowInternalImage(*SettingsSnapshot());
  resize(std::max(g_picture.width, kMinClientWidth), std::max(g_picture.height, kMinClientHeight));
  client_->resize(size());
  BuildBitmap(g_picture.width, g_picture.height);
  client_->setFocus();
}

MainWindow::~MainWindow() {
  SetCurrentFileListener(nullptr);
  platform_->SetMainWindow(nullptr);
}

void MainWindow::SetTitle(const QString& title) {
  title_ = title;
  ApplyTitle();
}

void MainWindow::ApplyTitle() {
  setWindowTitle(saving_ ? QString::fromLatin1(kSavingPrefix) + title_ : title_);
}

QSize MainWindow::displaySize() const { return client_->bitmap().size(); }
QPoint MainWindow::displayOffset() const { return client_->offset(); }

ViewGeometry MainWindow::View() const {
  return {client_->bitmap().width(), client_->bitmap().height(), client_->width(),
          client_->height()};
}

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
  QImage image;
  if (scaled) image = QImage(width, height, QImage::Format_RGB32);
  if (!scaled || image.isNull()) {
    // No memory for the display: the fatal alert, and the program ends through its close path
    // with exit code 1.
    client_->SetBitmap(QImage());
    FatalAlert(width == pic.width && height == pic.height
                   ? "Couldn't get enough memory to display"
                   : "Unable to allocate enough memory for resizing, sorry");
    return false;
  }
  // Expand through the palette once, so that a paint only copies the prepared bitmap.
  uint32_t colourTable[256];
  for (int i = 0; i < 256; ++i)
    colourTable[i] =
        0xFF000000u | (uint32_t{pic.red[i]} << 16) | (uint32_t{pic.green[i]} << 8) | pic.blue[i];
  ExpandDisplayRows(scaled.data(), width, height, colourTable,
                    reinterpret_cast<uint32_t*>(image.bits()),
                    static_cast<size_t>(image.bytesPerLine()) / 4);
  scaled.Reset();  // the copy goes as soon as the bitmap exists
  client_->SetBitmap(std::move(image));
  // The window's palette: none while the system colours are used, else the display palette.
  const bool systemColours = SettingsSnapshot()->displaySystemPalette != 0;
  SelectWindowPalette(systemColours ? PaletteHandle() : DisplayPalette());
  SetText(g_picture.info.displayResolution, "%d x %d", width, height);
  info_->Refresh(width, height);
  return true;
}

void MainWindow::LayoutAndShow() {
  g_redrawBusy = true;
  g_loading = true;
  MeasureFrame();
  if (titleHidden_) titleBarHeight_ = 0;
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
  in.minClientWidth = kMinClientWidth;
  in.minClientHeight = kMinClientHeight;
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
  if (!InBatchMode() && isVisible()) activateWindow();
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

int MainWindow::SaveWindowPositions() {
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
  return pixavue::SaveWindowPositions(g_paths.settings, pos);
}

void MainWindow::Dispatch(int commandId) { DispatchCommand(commandId, this); }

void MainWindow::ShowHelp(int panel) { help_->ShowHelp(panel); }

bool MainWindow::RunWindowCommand(int id) {
  auto helpHook = [this](int panel) { ShowHelp(panel); };
  switch (id) {
    case kCmdOpen:
      openDialog_->Reinitialize();
      return true;
    case kCmdSave:
      SaveCommand();
      return true;
    case kCmdCustomResize:
      ApplyCommandOutcome(RunCustomResizing(this, helpHook));
      return true;
    case kCmdCustomCrop:
      ApplyCommandOutcome(RunCustomCropping(this, View(), helpHook));
      return true;
    case kCmdReduceColors:
      ApplyCommandOutcome(RunReduceColors(this, helpHook));
      return true;
    case kCmdImageInfo:
      info_->ShowAndActivate();
      return true;
    case kCmdRefresh:
      client_->setFocus();
      return false;  // the dispatcher recolours and logs
    case kCmdSystemColorsDither:
      // The Open File dialog steps aside while the dither runs (back at its end, state 11).
      if (openDialog_->isVisible() && !g_systemColorSlot.Busy()) {
        openDialog_->hide();
        openHiddenForDither_ = true;
      }
      return false;  // the dispatcher starts the dither
    case kCmdNext:
      // No slide show runs: the Open File dialog's "N" when it is visible.
      openDialog_->PressNext();
      return true;
    case kCmdPrevious:
      openDialog_->PressPrevious();
      return true;
    case kCmdToggleTitleBar:
      ToggleTitleBar();
      return true;
    case kCmdMoveWindow:
      if (QWindow* w = windowHandle()) w->startSystemMove();
      return true;
    case kCmdFloat:
      ToggleFloat();
      return true;
    case kCmdLowPriorityDither: {
      const bool checked = !menuModel_.IsChecked(id);
      menuModel_.SetChecked(id, checked);
      menus_->Sync();
      if (checked)
        g_systemColorSlot.SetPriority(PriorityClass::Idle, 31);
      else
        g_systemColorSlot.SetPriority(PriorityClass::Regular, 0);
      return true;
    }
    case kCmdSaveWindowPositions:
      SaveWindowPositions();
      return true;
    case kCmdHelpContents:
    case kCmdHelpIndex:
    case kCmdKeysHelp:
      ShowHelp(id);
      return true;
    case kCmdAbout:
      ShowAbout();
      return true;
    default:
      return false;
  }
}

void MainWindow::SaveCommand() {
  if (saveDialogOpen_) return;  // a second Save while the dialog is open is ignored
  saveDialogOpen_ = true;
  std::optional<std::string> path;
  {
    DirectoryShelter directory;
    WindowShelter openDialog(openDialog_);
    path = RunSaveDialog(this, [this](int panel) { ShowHelp(panel); });
  }
  if (path && !path->empty()) {
    // The whole name: a shortened path would write somewhere the user did not choose.
    g_picture.loadName.Set(*path);
    const QSize shown = displaySize();
    StartSaveWorker(SaveJob{*path, shown.width(), shown.height()});
    SetStatusTitle(PictureTitle(*path));
    CopyText(g_picture.info.fileName, *path);
    AddOperation("Saved Image");
    info_->Refresh(shown.width(), shown.height());
  }
  saveDialogOpen_ = false;
}

void MainWindow::ShowAbout() {
  auto* box = new QMessageBox(QMessageBox::Information, "About Pixavue",
                              QString::fromLatin1(kProgramTitle) +
                                  "\n\nAn indexed-colour image viewer and converter.",
                              QMessageBox::Ok, this);
  box->setObjectName("1000");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void MainWindow::ToggleTitleBar() {
  const QRect geometry = this->geometry();
  titleHidden_ = !titleHidden_;
  setWindowFlag(Qt::FramelessWindowHint, titleHidden_);
  setGeometry(geometry);
  show();
  if (!titleHidden_) {
    SetStatusTitle(PictureTitle(g_picture.loadName.Get()));
    RebuildDisplay();
  }
}

void MainWindow::ToggleFloat() {
  const bool on = !menuModel_.IsChecked(kCmdFloat);
  menuModel_.SetChecked(kCmdFloat, on);
  menus_->Sync();
  const QRect geometry = this->geometry();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  setGeometry(geometry);
  show();
}

void MainWindow::SetMenuState(int state) {
  if (!menuModel_.SetState(state)) return;
  menus_->Sync();
  openDialog_->SetKeysEnabled(menuModel_.DialogKeys());
  if (state == kMenuDitherEnded && openHiddenForDither_) {
    openHiddenForDither_ = false;
    openDialog_->show();
  }
  if (state == kMenuSaveStarted || state == kMenuSaveEnded) {
    saving_ = state == kMenuSaveStarted;
    ApplyTitle();
  }
}

void MainWindow::EnableOpenButtons(bool enabled) { openDialog_->EnableOpenButtons(enabled); }

void MainWindow::OpenPopupMenu(const QPoint& globalPos) {
  QMenu* menu = menus_->popupMenu();
  menu->ensurePolished();
  menu->adjustSize();
  QPoint topLeft = globalPos;
  if (QAction* options = ProgramMenus::FindAction(menu, kCmdOptions)) {
    // "Options" under the pointer: the pointer a little inside the item, at its middle.
    const QRect item = menu->actionGeometry(options);
    topLeft -= QPoint(item.left() + std::min(12, item.width() / 2), item.center().y());
  }
  QScreen* screen = QGuiApplication::screenAt(globalPos);
  if (!screen) screen = this->screen();
  if (screen) {
    const QRect avail = screen->availableGeometry();
    const QSize size = menu->sizeHint();
    topLeft.setX(std::max(avail.left(), std::min(topLeft.x(), avail.right() + 1 - size.width())));
    topLeft.setY(std::max(avail.top(), std::min(topLeft.y(), avail.bottom() + 1 - size.height())));
  }
  menu->popup(topLeft);
}

void MainWindow::OpenSystemMenu() { menus_->systemMenu()->popup(client_->mapToGlobal(QPoint(0, 0))); }

bool MainWindow::AcceptsDrops() const { return menuModel_.IsEnabled(kCmdFilesMenu); }

void MainWindow::DropFiles(const std::vector<std::string>& files) {
  if (files.empty()) return;
  std::string name = files.front();
  if (files.size() > 1) {
    name = WriteDropList(files);
    if (name.empty()) {
      ErrorBox("Drop Error", "Couldn't write the list of the dropped files in " + TempDirectory());
      return;
    }
  }
  activateWindow();
  client_->setFocus();
  SetCurrentFileText(name);
  platform_->PostCommand(kCmdLoad);
}

void MainWindow::CloseRequested() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  client_->setFocus();
  openDialog_->hide();
  info_->hide();
  help_->hide();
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

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_Space && mods == Qt::AltModifier)) {
    OpenSystemMenu();
    event->accept();
    return;
  }
  if (const KeyTable* table = FindKeyTable(DefaultKeyTables(), keyTable())) {
    const int id = MatchKey(*table, event->key(), event->modifiers(), event->nativeScanCode());
    if (id == kMinimiseWindow) {
      showMinimized();
      event->accept();
      return;
    }
    if (id != 0) {
      event->accept();
      Dispatch(id);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const bool minimised = isMinimized();
    if (minimised && !minimised_) {
      info_->FollowMainWindow(true);
      if (openDialog_->isVisible()) openDialog_->showMinimized();
      aggressiveWhenMinimised_ = SettingsSnapshot()->aggressivePalette;
      ChangeSettings([](Settings& s) { s.aggressivePalette = 0; });
    } else if (!minimised && minimised_) {
      if (openDialog_->isVisible() && openDialog_->isMinimized()) openDialog_->showNormal();
      info_->FollowMainWindow(false);
      if (aggressiveWhenMinimised_) ChangeSettings([](Settings& s) { s.aggressivePalette = 1; });
    }
    minimised_ = minimised;
  }
  QWidget::changeEvent(event);
}

// ---- The client ----------------------------------------------------------------------------

ViewerWidget::ViewerWidget(MainWindow* window, QWidget* parent)
    : QWidget(parent), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setContextMenuPolicy(Qt::PreventContextMenu);  // button 2 is handled on its release
}

void ViewerWidget::SetBitmap(QImage bitmap) {
  bitmap_ = std::move(bitmap);
  ++bitmapSerial_;
}

QPoint ViewerWidget::offset() const {
  int32_t x = CentringOffset(width(), bitmap_.width());
  int32_t yFromBottom = CentringOffset(height(), bitmap_.height());
  return QPoint(x, height() - yFromBottom - bitmap_.height());
}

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
    const QPoint a = FromSelection(std::min(s.x1, s.x2), std::max(s.y1, s.y2));
    const QPoint b = FromSelection(std::max(s.x1, s.x2), std::min(s.y1, s.y2));
    const QRect outline(a, b);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(outline.adjusted(0, 0, -1, -1).normalized());
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(outline.adjusted(0, 0, -1, -1).normalized());
  }
  if (paintedSerial_ != bitmapSerial_) {
    paintedSerial_ = bitmapSerial_;
    if (!g_picture.loadName.Is(kInternalImageName) && !g_loading) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
      DebugLog("painted " + std::to_string(ms) + " " + std::to_string(bitmap_.width()) + "x" +
               std::to_string(bitmap_.height()) + " " + g_picture.loadName.Get());
    }
  }
  if (firstPaint_) {
    firstPaint_ = false;
    if (!InBatchMode() && SettingsSnapshot()->showInfoOnStartup) {
      MainWindow* window = window_;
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
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (QRect(offset(), QSize(MainWindow::kSystemMenuCorner, MainWindow::kSystemMenuCorner))
          .contains(pos)) {
    window_->OpenSystemMenu();
    event->accept();
    return;
  }
  // The rubber band: from the press point, kept inside the drawn picture.
  savedTitle_ = CurrentPlatform().StatusTitle();
  if (savedTitle_.empty()) savedTitle_ = window_->windowTitle().toStdString();
  setFocus();
  QPoint start = ToSelection(pos);
  int32_t x = start.x(), y = start.y();
  ClampToPicture(x, y, window_->View());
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
  if (x == g_selection.x2 && y == g_selection.y2) return;
  g_selection.x2 = x;
  g_selection.y2 = y;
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
    update();
  }
  event->accept();
}

void ViewerWidget::dragEnterEvent(QDragEnterEvent* event) {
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
