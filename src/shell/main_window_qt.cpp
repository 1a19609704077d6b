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
#include <QThread>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "browse/open_file_dialog_qt.h"
#include "shell/automation_qt.h"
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

namespace {

constexpr int kAboutDialogId = 1000;

}  // namespace

DirectoryShelter::DirectoryShelter() : dir_(CurrentDirectory()) {}

DirectoryShelter::~DirectoryShelter() {
  if (!dir_.empty() && chdir(dir_.c_str()) != 0) {
    // The folder has gone meanwhile: stay where the dialog left us.
  }
}

WindowShelter::WindowShelter(QWidget* window) : window_(window), wasVisible_(window->isVisible()) {
  if (wasVisible_) window_->hide();
}

WindowShelter::~WindowShelter() {
  if (wasVisible_) window_->show();
}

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
  info_ = new InfoWindow(this);
  connect(info_, &InfoWindow::hideRequested, this, [this] { client_->setFocus(); });
  connect(info_, &InfoWindow::helpRequested, this, [this](int panel) { ShowHelp(panel); });

  OpenFileHooks hooks;
  QtPlatform* p = platform_;
  hooks.openFile = [p](const std::string& path, bool chosen) {
    SetCurrentFileText(path, chosen ? LoadOrigin::kChosen : LoadOrigin::kBrowsing);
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
    auto show = [dialog, text] {
      if (dialog) dialog->SetCurrentFileText(text);
    };
    if (QThread::currentThread() == qApp->thread()) {
      show();
    } else {
      PostToGuiThread(show);
    }
  });
  if (!CurrentFileText().empty()) openDialog_->SetCurrentFileText(CurrentFileText());

  menus_ = new ProgramMenus(&menuModel_, this);
  connect(menus_, &ProgramMenus::commandTriggered, this, [this](int id) {
    switch (id) {
      case kSysRestore: showNormal(); break;
      case kSysMove: Dispatch(kCmdMoveWindow); break;
      case kSysMinimize: showMinimized(); break;
      case kSysMaximize: showMaximized(); break;
      case kSysClose: CloseRequested(); break;
      default: Dispatch(id); break;
    }
  });
  connect(menus_, &ProgramMenus::helpRequested, this, [this](int panel) { ShowHelp(panel); });

  // A large JPEG shows its preview while it loads (never the picture: only the bitmap drawn).
  QPointer<MainWindow> self = this;
  SetPreviewSink([self](std::shared_ptr<const JpegPreview> preview, uint64_t load) {
    QMetaObject::invokeMethod(
        qApp,
        [self, preview, load] {
          if (self) self->ShowPreview(*preview, load);
        },
        Qt::QueuedConnection);
  });

  platform_->SetMainWindow(this);
  // The platform's title is the window's from the start, so that whoever puts a title back
  // (smoothing, the rubber band, Iconify) puts this one back.
  platform_->SetStatusTitle(kProgramTitle);
  SetScriptStarter([this](const std::string& path) { return StartScript(*this, path); });
  // A window destroyed by a window manager or another program: the program ends as if it
  // had been closed.
  watch_ = std::make_unique<NativeWindowWatch>(this, [this] { close(); });
  SetUpSystemPalette();
  // The first display is the built-in picture at its own size.
  ShowInternalImage(*SettingsSnapshot());
  resize(std::max(g_picture.width, kMinClientWidth), std::max(g_picture.height, kMinClientHeight));
  client_->resize(size());
  BuildBitmap(g_picture.width, g_picture.height);
  client_->setFocus();
}

MainWindow::~MainWindow() {
  SetScriptStarter(nullptr);
  SetPreviewSink(nullptr);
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

void MainWindow::ShowPreview(const JpegPreview& preview, uint64_t load) {
  if (!PreviewStillWanted(load) || !g_loading || g_redrawBusy) return;
  // The size the picture will take in the client as it is now, through the preview's colours.
  const DisplaySize d = ComputeDisplaySize(sizingMode_, std::max(1, client_->width()),
                                           std::max(1, client_->height()), preview.fullWidth,
                                           preview.fullHeight);
  Block scaled = ScaleForDisplay(preview.pixels.data(), preview.width, preview.height, d.width,
                                 d.height);
  QImage image;
  if (scaled) image = QImage(d.width, d.height, QImage::Format_RGB32);
  if (image.isNull()) return;  // no memory for a preview: the real picture comes anyway
  uint32_t colourTable[256];
  for (int i = 0; i < 256; ++i)
    colourTable[i] = 0xFF000000u | (uint32_t{preview.red[i]} << 16) |
                     (uint32_t{preview.green[i]} << 8) | preview.blue[i];
  ExpandDisplayRows(scaled.data(), d.width, d.height, colourTable,
                    reinterpret_cast<uint32_t*>(image.bits()),
                    static_cast<size_t>(image.bytesPerLine()) / 4);
  client_->SetBitmap(std::move(image), true);
  client_->update();
}

void MainWindow::LayoutAndShow() {
  if (fullScreen_) {
    // Full screen: the window stays as it is; the picture is fitted into it by the sizing mode.
    SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
    layoutArea_ = QSize();
    RebuildDisplay();
    g_loading = false;
    return;
  }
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
  // The picture is displayed for the client the fitting rules give; the window may be larger
  // (its smallest client), with the picture centred on black.
  const FrameRect fitted = ComputeFrameRect(in);
  const int32_t areaW = std::max(1, fitted.cx - 2 * borderX_);
  const int32_t areaH = std::max(1, fitted.cy - 2 * borderY_ - titleBarHeight_);
  const FrameRect r = KeepMinimumClient(fitted, in);
  const int32_t clientW = std::max(1, r.cx - 2 * borderX_);
  const int32_t clientH = std::max(1, r.cy - 2 * borderY_ - titleBarHeight_);
  layoutArea_ = QSize(areaW, areaH);
  layoutClient_ = QSize(clientW, clientH);
  DisplaySize d = ComputeDisplaySize(sizingMode_, areaW, areaH, g_picture.width, g_picture.height);
  SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  BuildBitmap(d.width, d.height);

  move(screenRect.x() + r.x, screenRect.y() + screenRect.height() - r.y - r.cy);
  resize(clientW, clientH);
  client_->resize(clientW, clientH);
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
    const QSize area = DisplayArea(w, h);
    DisplaySize d = ComputeDisplaySize(sizingMode_, area.width(), area.height(), g_picture.width,
                                       g_picture.height);
    BuildBitmap(d.width, d.height);
  }
  g_selection = SelectionRect{};
  client_->update();
  g_redrawBusy = false;
}

QSize MainWindow::DisplayArea(int32_t clientWidth, int32_t clientHeight) const {
  // The client the last layout made for a picture that needed less room: the picture keeps
  // the size that layout gave it.
  if (layoutArea_.isValid() && QSize(clientWidth, clientHeight) == layoutClient_)
    return layoutArea_;
  return QSize(clientWidth, clientHeight);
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

std::function<void(int)> MainWindow::HelpHook() {
  return [this](int panel) { ShowHelp(panel); };
}

CommandOutcome MainWindow::RunWindowCommand(const CommandSpec& command) {
  const WindowCommand* window = FindWindowCommand(command.id);
  return window ? window->run(*this, command) : CommandOutcome{};
}

bool MainWindow::ToggleCheck(int commandId) {
  const bool checked = !menuModel_.IsChecked(commandId);
  menuModel_.SetChecked(commandId, checked);
  menus_->Sync();
  return checked;
}

void MainWindow::RenameMenuItem(int commandId, const std::string& text) {
  menuModel_.SetText(commandId, text);
  menus_->Sync();
}

void MainWindow::HideOpenDialogDuringDither() {
  if (!openDialog_->isVisible()) return;
  openDialog_->hide();
  openHiddenForDither_ = true;
}

void MainWindow::BrowseFolder(BrowseStep step) {
  const bool named = g_picture.pixels && !g_picture.loadName.Is(kInternalImageName);
  openDialog_->Browse(step, named ? g_picture.loadName.Get() : std::string());
}

void MainWindow::ToggleFullScreen() {
  if (fullScreen_) {
    LeaveFullScreen();
    return;
  }
  normalGeometry_ = geometry();
  fullScreen_ = true;
  showFullScreen();  // the client's new size rebuilds the display
}

void MainWindow::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  showNormal();
  if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
  // Fitted again: the picture may have changed meanwhile.
  LayoutAndShow();
}

void MainWindow::WheelTurned(int angleDelta) {
  if (angleDelta == 0) return;
  if ((wheelTurn_ < 0) != (angleDelta < 0)) wheelTurn_ = 0;
  wheelTurn_ += angleDelta;
  // One step per notch (120); a fast turn does not queue several loads.
  if (std::abs(wheelTurn_) < 120) return;
  const int key = wheelTurn_ < 0 ? Qt::Key_PageDown : Qt::Key_PageUp;
  wheelTurn_ = 0;
  if (const KeyTable* table = FindKeyTable(DefaultKeyTables(), keyTable()))
    if (const int id = MatchKey(*table, key, Qt::NoModifier); id > 0) Dispatch(id);
}

void MainWindow::SaveCommand() {
  if (saveDialogOpen_) return;  // a second Save while the dialog is open is ignored
  saveDialogOpen_ = true;
  std::optional<std::string> path;
  {
    DirectoryShelter directory;
    WindowShelter openDialog(openDialog_);
    path = RunSaveDialog(this, HelpHook());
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
  box->setObjectName(QString::number(kAboutDialogId));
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
  const bool on = ToggleCheck(kCmdFloat);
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
  // One file dropped is chosen as "Open" chooses it (a script asks first); several become a
  // slide show.
  SetCurrentFileText(name, files.size() == 1 ? LoadOrigin::kChosen : LoadOrigin::kBrowsing);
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
    if (fullScreen_ && !minimised && !(windowState() & Qt::WindowFullScreen)) {
      // Full screen left through the window manager: fitted again as by F11.
      fullScreen_ = false;
      QMetaObject::invokeMethod(this, [this] { LayoutAndShow(); }, Qt::QueuedConnection);
    }
  }
  QWidget::changeEvent(event);
}

}  // namespace pixavue
