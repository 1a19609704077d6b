/*
 * Connects worker threads running scripts, slide shows and pipes to the main window. Each worker
 * builds a host object and calls its methods. The hosts send GUI work through CallOnGuiThread,
 * either without waiting for a value or, through GuiValue, waiting for one. State that must
 * outlive a worker's stack is held in shared_ptrs captured by value into the posted lambdas. The
 * public functions at the end run on the GUI thread; they start, pause, resume and stop the worker
 * slots and keep the menu state and the Open File dialog in step.
 */
#include "shell/automation_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "automation/pipe.h"
#include "automation/pipe_dialog_qt.h"
#include "automation/script_runner.h"
#include "browse/open_file_dialog_qt.h"
#include "browse/slide_show.h"
#include "browse/slide_show_dialog_qt.h"
#include "browse/slide_show_file.h"
#include "color/display_palette.h"
#include "color/order_palette.h"
#include "color/palette_commands.h"
#include "core/alerts.h"
#include "core/app_paths.h"
#include "core/operations.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/control_ids_qt.h"
#include "platform/platform_qt.h"
#include "print/print_dialog_qt.h"
#include "settings/settings.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/display.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "shell/save_worker.h"
#include "transform/picture_commands.h"
#include "transform/smooth.h"

namespace pixavue {

namespace {

using namespace std::chrono_literals;

// How long "print" waits for the printing dialog to appear before it gives up.
constexpr auto kPrintDialogWait = 10s;
// OpenPrintDialog looks for the dialog every 100 ms, so it checks up to about a hundred times
// within kPrintDialogWait.
constexpr auto kPollStep = 100ms;

// Waits until the worker of `slot` has ended (or the program ends).
void WaitForSlot(ThreadSlot& slot) {
  while (slot.Busy() && !ShutdownBegun()) slot.Wait(200ms);
}

// The work a worker hands to the GUI thread. The lambdas take what they need by value: a worker
// stops waiting when the program begins to end, and its stack may be gone by then.
class GuiWork {
 protected:
  // The platform pointer is taken once, here, so later calls reach CallOnGuiThread through it.
  explicit GuiWork(MainWindow& window) : window_(&window), platform_(window.platform()) {}

  // Returns what CallOnGuiThread reports; callers that need no value ignore it.
  bool Gui(std::function<void()> f) { return platform_->CallOnGuiThread(std::move(f)); }
  // The value of `f` on the GUI thread; `fallback` when it did not run.
  template <class R, class F>
  R GuiValue(F f, R fallback) {
    // The result cell is seeded with the fallback and captured by value into the lambda, so the
    // lambda writes to live storage even if this frame has already returned when it runs.
    auto result = std::make_shared<R>(fallback);
    if (!platform_->CallOnGuiThread([result, f]() mutable { *result = f(); })) return fallback;
    return *result;
  }

  MainWindow* window_;
  QtPlatform* platform_;
};

// Screen geometry with the origin at the lower left, as scripts give window positions.
QRect ScreenOf(QWidget* w) {
  // Falls back to the primary screen, and to a 1024 x 768 rectangle when there is no screen at
  // all.
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The visible printing dialog, or nullptr.
PrintDialog* FindPrintDialog() {
  // A print dialog is recognised by its "dialogId" property, and only while it is visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->property("dialogId").toInt() == PrintDialog::kDialogId)
      return qobject_cast<PrintDialog*>(w);
  return nullptr;
}

// The Open File dialog steps aside while a script, a pipe or a show runs, and comes back after.
struct OpenDialogAside {
  bool wasVisible = false;
  void Hide(MainWindow* w) {
    // Visibility is recorded at Hide, so Restore shows only a dialog that was shown before.
    // Restore then clears the flag, so a second Restore does nothing.
    wasVisible = w->openFileDialog()->isVisible();
    if (wasVisible) w->openFileDialog()->hide();
  }
  void Restore(MainWindow* w) {
    if (wasVisible) w->openFileDialog()->show();
    wasVisible = false;
  }
};

// ==== Scripts ====================================================================================

std::atomic<bool> g_endProgramAfterScript{false};

// Methods that touch windows, options or display work post a lambda to the GUI thread;
// CurrentPicture, FileName and SetFileName read or write shared picture state directly from the
// worker.
class ProgramScriptHost : public ScriptHost, private GuiWork {
 public:
  explicit ProgramScriptHost(MainWindow& window)
      : GuiWork(window), state_(std::make_shared<State>()) {}

  void BeginScript() override {
    Gui([w = window_, st = state_] {
      st->openDialog.Hide(w);
      w->SetMenuState(kMenuScriptStarted);
    });
  }
  void EndScript() override {
    Gui([w = window_, st = state_] {
      // Teardown runs in the reverse order of BeginScript: the menu first, then the Open File
      // dialog, then the main window if the script hid it.
      w->SetMenuState(kMenuScriptEnded);
      st->openDialog.Restore(w);
      if (st->hidden) w->show();
      st->hidden = false;
    });
  }
  void RequestClose() override { platform_->RequestClose(0); }

  int CommandOfWord(std::string_view word) override {
    const CommandSpec* row = FindScriptCommand(word);
    // 0 means the word names no script command.
    return row ? row->id : 0;
  }
  void RunCommand(int commandId) override {
    Gui([w = window_, commandId] { w->Dispatch(commandId); });
  }

  std::shared_ptr<const Settings> Options() override { return SettingsSnapshot(); }
  void ChangeOptions(const std::function<void(Settings&)>& change) override {
    // `change` is copied into the lambda, so ChangeSettings runs on the GUI thread, as settings.h
    // requires, even after this call has returned.
    Gui([change] { ChangeSettings(change); });
  }
  void PublishOptions(const Settings& options) override {
    Gui([options] { PublishSettings(options); });
  }
  // The TIFF compression and the warnings flag are set straight from the worker thread, not
  // through the GUI thread.
  void SetTiffCompression(int32_t compression) override { g_tiffCompression = compression; }
  void SetFixedWindow(bool fixed) override {
    Gui([w = window_, fixed] { w->setFixedWindow(fixed); });
  }
  void SetWarnings(bool on) override { g_warnings = on; }
  bool Warnings() override { return g_warnings; }

  PictureState CurrentPicture() override {
    std::lock_guard lock(PictureMutex());
    return {g_picture.width, g_picture.height, g_picture.colorCount};
  }
  ViewGeometry View() override {
    // An empty ViewGeometry is returned when the GUI thread did not run the request.
    return GuiValue([w = window_] { return w->View(); }, ViewGeometry{});
  }
  std::string FileName() override { return g_picture.loadName.Get(); }
  void SetFileName(const std::string& name) override {
    g_picture.loadName.Set(name);
    SetStatusTitle(PictureTitle(name));
  }
  void OpenFile(const std::string& path) override {
    // As "open_file" sends the load command: a running load ends first. Only pictures: a
    // script or slide-show file named here is a picture that cannot be read.
    for (;;) {
      // Each pass waits for any running load, then tries to start this one on the GUI thread. If
      // the start is refused while the slot is idle, the method gives up; if another load has
      // taken the slot, it waits again.
      WaitForSlot(g_loadSlot);
      if (ShutdownBegun()) return;
      if (GuiValue([path] { return StartPictureLoad(path, OnLoadFailure::kBuiltInPicture); },
                   false))
        break;
      if (!g_loadSlot.Busy()) return;  // refused (the file is being saved)
    }
    // Returns only after the load it started has finished, so the script's next command sees the
    // new picture.
    WaitForSlot(g_loadSlot);
  }
  void ReduceColors(int32_t colors) override {
    Gui([colors] { ApplyQuietly(ReduceColorsCommand(colors)); });
  }
  void ResizeTo(int32_t width, int32_t height) override {
    Gui([width, height] { ApplyQuietly(CustomResizeCommand(width, height)); });
  }
  void CustomAutoCrop(int32_t value) override {
    Gui([w = window_, value] { ApplyQuietly(CustomAutoCropCommand(value, w->View())); });
  }
  void AddToColors(int64_t delta) override {
    Gui([delta] {
      // With no picture loaded, nothing changes and nothing is redrawn.
      if (!g_picture.pixels) return;
      {
        std::lock_guard lock(PictureMutex());
        // The palette is changed under the picture lock; the recolour outcome is applied after the
        // lock is released.
        AddToPalette(g_picture.red, g_picture.green, g_picture.blue, g_picture.colorCount, delta);
      }
      CommandOutcome outcome;
      outcome.update = DisplayUpdate::kRecolour;
      ApplyCommandOutcome(outcome);
    });
  }
  void SetSelection(const SelectionRect& rect) override {
    Gui([rect] { g_selection = rect; });
  }
  void Smooth(int32_t weight, bool monitor) override {
    // The status starts at -1 and is written by the smoothing callback. Any value other than kDone
    // once the worker has ended, including one never written, skips the redraw.
    auto status = std::make_shared<std::atomic<int>>(-1);
    const bool started = GuiValue(
        [weight, status] {
          return StartSmoothing(weight, [status](SmoothStatus s) {
            status->store(static_cast<int>(s));
          });
        },
        false);
    if (!started) return;
    // With monitoring on, the idle-starvation guard is given the smoothing slot's id.
    if (monitor) StartIdleStarvationGuard(g_smoothingSlot.IdRef());
    WaitForSlot(g_smoothingSlot);
    if (status->load() != static_cast<int>(SmoothStatus::kDone)) return;
    // The smoothed picture is shown from the GUI thread, with the options in force there.
    Gui([] {
      CommandOutcome outcome;
      outcome.update = DisplayUpdate::kRecolour;
      ApplyCommandOutcome(outcome);
    });
  }
  void DitherToSystemColors(bool monitor) override {
    if (!GuiValue([] { return StartSystemColourDither(); }, false)) return;
    if (monitor) StartIdleStarvationGuard(g_systemColorSlot.IdRef());
    WaitForSlot(g_systemColorSlot);
  }
  int SaveFile(const std::string& path, bool) override {
    // The result starts at 1, so a save whose callback never runs counts as failed.
    auto result = std::make_shared<std::atomic<int>>(1);
    for (;;) {
      WaitForSlot(g_saveSlot);
      if (ShutdownBegun()) return 1;
      const bool started = GuiValue(
          [w = window_, path, result] {
            // The picture size shown on screen at the moment the save starts is read on the GUI
            // thread and passed in the job.
            const QSize shown = w->displaySize();
            return StartSaveWorker(SaveJob{path, shown.width(), shown.height()},
                                   [result](int r) { result->store(r); });
          },
          false);
      if (started) break;
      if (!g_saveSlot.Busy()) return 1;
    }
    WaitForSlot(g_saveSlot);  // the save worker, started by the script, ended by now
    return result->load();
  }

  void MoveWindow(bool relative, int32_t x, int32_t y) override {
    Gui([w = window_, relative, x, y] {
      const QRect frame = w->frameGeometry();
      const QRect s = ScreenOf(w);
      if (relative) {
        // Example: a frame at (100, 300) moved by x 10, y 20 goes to (110, 280), that is, up on
        // screen.
        w->move(frame.x() + x, frame.y() - y);  // y counts upwards
      } else {
        // Absolute y is the frame's bottom edge, measured up from the screen's bottom. On a 1024 x
        // 768 screen, a 200-high frame at y 100 gets Qt top 768 - 100 - 200 = 468.
        w->move(s.x() + x, s.y() + s.height() - y - frame.height());
      }
    });
  }
  void SizeWindow(bool relative, int32_t width, int32_t height) override {
    Gui([w = window_, relative, width, height] {
      // Sizes are the frame's; its lower-left corner stays where it is.
      const QRect frame = w->frameGeometry();
      // The requested sizes are frame sizes, so the window decoration is subtracted before
      // resizing, and each client side is kept at least 1.
      const QSize decoration = frame.size() - w->geometry().size();
      const int fw = relative ? frame.width() + width : width;
      const int fh = relative ? frame.height() + height : height;
      w->resize(std::max(1, fw - decoration.width()), std::max(1, fh - decoration.height()));
      // The move uses the new frame height, so the bottom edge stays at the old frame.y() +
      // frame.height().
      w->move(frame.x(), frame.y() + frame.height() - w->frameGeometry().height());
    });
  }
  void SetVisible(bool visible) override {
    Gui([w = window_, st = state_, visible] {
      // Recorded so that EndScript shows the window again if the script left it hidden.
      st->hidden = !visible;
      if (visible) {
        w->show();
      } else {
        w->hide();
      }
    });
  }
  WindowRect Window() override {
    return GuiValue(
        [w = window_] {
          const QRect frame = w->frameGeometry();
          const QRect s = ScreenOf(w);
          // The inverse of MoveWindow's absolute case: a 200-high frame with Qt top 468 on a
          // 768-high screen reports y 100.
          return WindowRect{frame.x() - s.x(), s.height() - (frame.y() - s.y() + frame.height()),
                            frame.width(), frame.height()};
        },
        WindowRect{});
  }

  bool OpenPrintDialog() override {
    const CommandSpec* print = FindScriptCommand("print");
    if (!print) return false;
    // Posted, not sent: the dialog is modal, and the script fills it in while it is open.
    platform_->PostCommand(print->id);
    // Gives up with false after kPrintDialogWait, or as soon as shutdown begins.
    const auto until = std::chrono::steady_clock::now() + kPrintDialogWait;
    while (std::chrono::steady_clock::now() < until && !ShutdownBegun()) {
      if (GuiValue([] { return FindPrintDialog() != nullptr; }, false)) return true;
      std::this_thread::sleep_for(kPollStep);
    }
    return false;
  }
  void PrintSetText(int controlId, const std::string& text) override {
    Gui([controlId, text] {
      PrintDialog* dialog = FindPrintDialog();
      QLineEdit* field = dialog ? FindControl<QLineEdit>(dialog, controlId) : nullptr;
      if (!field) return;
      field->setText(QString::fromStdString(text));
      // The dialog is told of the new text through CommitField, after the field has been set.
      dialog->CommitField(controlId);
    });
  }
  void PrintPress(int controlId) override {
    Gui([controlId] {
      PrintDialog* dialog = FindPrintDialog();
      QAbstractButton* button = dialog ? FindControl<QAbstractButton>(dialog, controlId) : nullptr;
      // A missing or disabled control is skipped with no report to the script.
      if (button && button->isEnabled()) button->click();
      // A print the dialog refused (no queue) leaves no dialog open behind an unattended
      // script: it is cancelled.
      if (controlId == kPrintOk && (dialog = FindPrintDialog())) dialog->reject();
    });
  }
  void PrintCheck(int controlId, bool checked) override {
    Gui([controlId, checked] {
      PrintDialog* dialog = FindPrintDialog();
      QAbstractButton* box = dialog ? FindControl<QAbstractButton>(dialog, controlId) : nullptr;
      // Clicked, as a user does, so that the dialog follows the change.
      if (box && box->isEnabled() && box->isChecked() != checked) box->click();
    });
  }
  void PrintSelectPrinter(const std::string& prefix) override {
    Gui([prefix] {
      PrintDialog* dialog = FindPrintDialog();
      QListWidget* list = dialog ? FindControl<QListWidget>(dialog, kPrintPrinterList) : nullptr;
      if (!list) return;
      const QString start = QString::fromStdString(prefix);
      for (int row = 0; row < list->count(); ++row) {
        // Picks the first row whose text begins with the prefix, case-sensitively; with no match,
        // the current row stays as it was.
        if (list->item(row)->text().startsWith(start, Qt::CaseSensitive)) {
          list->setCurrentRow(row);
          return;
        }
      }
    });
  }

  // The text goes in as the argument to "%s", so a '%' in script text is printed, not taken as a
  // format.
  void Alert(const std::string& text) override { ViewerAlert("%s", text.c_str()); }
  bool AskYesNo(const std::string& title, const std::string& text) override {
    return pixavue::AskYesNo(title, text, false, MsgIcon::Question);
  }

 private:
  // What the GUI thread keeps for the script.
  struct State {
    OpenDialogAside openDialog;
    bool hidden = false;  // "invisible" hid the main window
  };

  // The operations of scripts that call the work directly (not through a command of the main
  // window) leave no line in the operations list.
  static void ApplyQuietly(CommandOutcome outcome) {
    // The log is cleared before the outcome is applied, so the operations list gains no entry.
    outcome.log.clear();
    ApplyCommandOutcome(outcome);
  }

  std::shared_ptr<State> state_;
};

// ==== Slide shows =============================================================================

// GUI thread only.
bool g_showPaused = false;
// Set by StartSlideShow and consumed and cleared by EndShow.
bool g_showOpenWasVisible = false;

class ProgramShowHost : public SlideShowHost, private GuiWork {
 public:
  ProgramShowHost(MainWindow& window, bool commandLine)
      : GuiWork(window), commandLine_(commandLine), systemColors_(std::make_shared<int32_t>(0)) {}

  void BeginShow() override {
    // Remembers the palette choice before the show's own systemColors replaces it, so EndShow can
    // put it back.
    Gui([w = window_, remembered = systemColors_] {
      *remembered = SettingsSnapshot()->displaySystemPalette;
      w->SetMenuState(kMenuSlideShowStarted);
      // Warnings stay off for the whole show; EndShow turns them on again.
      g_warnings = false;
      g_loadCancel = false;
    });
  }
  void ApplyShowOptions(const SlideShowOptions& o) override {
    Gui([w = window_, o] {
      // A new block is published only when the value differs, not once for every picture.
      if (SettingsSnapshot()->displaySystemPalette != o.systemColors)
        ChangeSettings([&](Settings& s) { s.displaySystemPalette = o.systemColors; });
      w->setFixedWindow(o.fixedWindow != 0);
      w->setSizingMode(o.sizingMode);
    });
  }
  bool ShowPicture(const std::string& path) override {
    // A show started from the command line keeps the current picture when a file fails; any other
    // show falls back to the built-in picture.
    const OnLoadFailure onFailure =
        commandLine_ ? OnLoadFailure::kKeepPicture : OnLoadFailure::kBuiltInPicture;
    // The options in force now, with the show's own just put in force for this picture.
    const LoadOutcome outcome = LoadPictureFile(path, onFailure, *SettingsSnapshot());
    if (outcome.loaded) ClearOperationList();
    if (outcome.loaded || onFailure == OnLoadFailure::kBuiltInPicture) {
      platform_->LayoutAndShow();
    } else {
      g_loading = false;  // the picture on screen stays as it is
    }
    return outcome.loaded;
  }
  // A show from the command line moves on after an unreadable file without waiting.
  bool WaitAfterUnreadable() override { return !commandLine_; }
  void EndShow() override {
    Gui([w = window_, remembered = systemColors_] {
      const std::shared_ptr<const Settings> settings = SettingsSnapshot();
      w->setFixedWindow(settings->fixedWindowSize != 0);
      w->setSizingMode(settings->windowSizing);
      // The palette choice is restored only when it differs from the remembered one.
      if (settings->displaySystemPalette != *remembered)
        ChangeSettings([v = *remembered](Settings& s) { s.displaySystemPalette = v; });
      w->SetMenuState(kMenuSlideShowEnded);
      if (g_showOpenWasVisible) w->openFileDialog()->show();
      g_showOpenWasVisible = false;
      g_showPaused = false;
      g_warnings = true;
      g_loadCancel = false;
    });
  }

 private:
  bool commandLine_;
  std::shared_ptr<int32_t> systemColors_;  // "Display Using System Palette" before the show
};

// ==== Pipes ===================================================================================

class ProgramPipeHost : public PipeHost, private GuiWork {
 public:
  explicit ProgramPipeHost(MainWindow& window)
      : GuiWork(window), openDialog_(std::make_shared<OpenDialogAside>()) {}

  void BeginPipes() override {
    Gui([w = window_, aside = openDialog_] {
      aside->Hide(w);
      w->SetMenuState(kMenuPipesStarted);
    });
  }
  void EndPipes() override {
    Gui([w = window_, aside = openDialog_] {
      w->SetMenuState(kMenuPipesEnded);
      aside->Restore(w);
    });
  }
  bool RunPipeDialog(PipeChoice& choice) override {
    auto chosen = std::make_shared<PipeChoice>();
    const bool run = GuiValue(
        [w = window_, chosen] {
          // The pipe dialog runs modally on the GUI thread; `choice` is written only when the
          // dialog returned true.
          return pixavue::RunPipeDialog(w, g_paths.pipeList, *chosen, w->HelpHook());
        },
        false);
    if (run) choice = *chosen;
    return run;
  }
  bool CopyPicture(IndexedPicture& out) override {
    std::lock_guard lock(PictureMutex());
    const Picture& pic = g_picture;
    // An empty or zero-sized picture cannot be copied.
    if (!pic.pixels || pic.width < 1 || pic.height < 1) return false;
    const size_t size = static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height);
    // One byte per pixel is copied, so 640 x 480 copies 307200 bytes. CheckSwapperSpace must
    // return 0 for `out.pixels` first.
    if (CheckSwapperSpace(out.pixels, size) != 0) return false;
    std::memcpy(out.pixels.data(), pic.pixels.data(), size);
    out.width = pic.width;
    out.height = pic.height;
    out.colorCount = pic.colorCount;
    std::memcpy(out.red, pic.red, sizeof out.red);
    std::memcpy(out.green, pic.green, sizeof out.green);
    std::memcpy(out.blue, pic.blue, sizeof out.blue);
    return true;
  }
  // When OrderPalette fails, the current picture is left as it was.
  void InstallPicture(IndexedPicture& p, const Settings& options) override {
    // As after a load: the palette compacted and ordered before the picture is shown.
    if (OrderPalette(p.pixels.data(), p.red, p.green, p.blue, p.width, p.height, &p.colorCount,
                     options) != 0)
      return;
    {
      std::lock_guard lock(PictureMutex());
      Picture& pic = g_picture;
      pic.pixels = std::move(p.pixels);
      pic.width = p.width;
      pic.height = p.height;
      pic.colorCount = p.colorCount;
      std::memcpy(pic.red, p.red, sizeof pic.red);
      std::memcpy(pic.green, p.green, sizeof pic.green);
      std::memcpy(pic.blue, p.blue, sizeof pic.blue);
      SetText(pic.info.resolution, "%d x %d", pic.width, pic.height);
    }
    // The display palette is built from g_picture after the lock is released, with the options
    // passed in.
    SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                          g_picture.colorCount, PaletteMode::Build, options));
    platform_->LayoutAndShow();
  }

 private:
  std::shared_ptr<OpenDialogAside> openDialog_;
};

}  // namespace

// ---- Scripts -----------------------------------------------------------------------------------

bool StartScript(MainWindow& window, const std::string& path) {
  MainWindow* w = &window;
  // The worker builds its host on its own stack. When the program is to end after the script, it
  // asks to close with 0 if the script ran and 1 otherwise.
  return g_scriptSlot.Start([w, path](WorkerControl& control) {
    ProgramScriptHost host(*w);
    const bool ran = RunScriptFile(path, host, control, &g_scriptSlot.IdRef());
    if (g_endProgramAfterScript) w->platform()->RequestClose(ran ? 0 : 1);
  });
}

void SetEndProgramAfterScript(bool end) { g_endProgramAfterScript = end; }

void PauseOrRestartScript(MainWindow& window) {
  const MenuItem* item = window.menuModel().Find(kCmdPauseScript);
  if (!item || !g_scriptSlot.Busy()) return;
  // The paused state is read from the menu text: "Pause" in the item means the script is running.
  if (item->text.find("Pause") != std::string::npos) {
    g_scriptSlot.Pause();
    window.RenameMenuItem(kCmdPauseScript, "Restart Script");
  } else {
    g_scriptSlot.Resume();
    window.RenameMenuItem(kCmdPauseScript, "Pause Script");
  }
}

void StopScript() {
  // Resumed first, so a paused script wakes up and can act on the stop request.
  g_scriptSlot.Resume();
  g_scriptSlot.RequestStop();
}

// ---- Slide shows ---------------------------------------------------------------------------

bool StartSlideShow(MainWindow& window, std::vector<std::string> names, bool openWasVisible,
                    bool commandLine) {
  MainWindow* w = &window;
  bool started = false;
  if (!names.empty()) {
    // Set before the worker starts, so EndShow finds the value.
    g_showOpenWasVisible = openWasVisible;
    g_showPaused = false;
    started = g_slidePlayerSlot.Start(
        [w, names = std::move(names), commandLine](WorkerControl& control) {
          ProgramShowHost host(*w, commandLine);
          PlaySlideShow(names, host, control);
        });
  }
  // When nothing started (an empty list, or a refused start), the Open File dialog that the caller
  // hid is shown again here.
  if (!started && openWasVisible) window.openFileDialog()->show();
  return started;
}

bool SlideShowRunning() { return g_slidePlayerSlot.Busy(); }

void SlideShowCommand(MainWindow& window) {
  OpenFileDialog* open = window.openFileDialog();
  const bool wasVisible = open->isVisible();
  if (wasVisible) open->hide();
  SlideShowDialogHooks hooks;
  hooks.settingsPath = g_paths.settings;
  hooks.showHelp = window.HelpHook();
  StartSlideShow(window, RunSlideShowDialog(&window, std::move(hooks)), wasVisible);
}

void PlaySlideShowFile(MainWindow& window) {
  const std::string path = g_picture.loadName.Get();
  OpenFileDialog* open = window.openFileDialog();
  const bool wasVisible = open->isVisible();
  if (wasVisible) open->hide();
  SlideShowFile file;
  const bool read = ReadSlideShowFile(path, file);
  // A drop slide-show file is deleted after reading, whether or not it could be read.
  if (IsDropSlideShow(path)) {
    std::remove(path.c_str());
    SetCurrentFileText("Drag Drop SlideShow");
  }
  if (!read) {
    if (g_warnings) ErrorBox("Open Error", "Couldn't open file " + path);
    if (wasVisible) open->show();
    return;
  }
  // Options carried in the file are put in force before the show begins.
  if (file.hasOptions) PublishSlideShowOptions(file.options);
  StartSlideShow(window, std::move(file.names), wasVisible);
}

void PauseOrRestartSlideShow(MainWindow& window) {
  if (!SlideShowRunning()) return;
  if (g_showPaused) {
    g_showPaused = false;
    window.SetMenuState(kMenuSlideShowResumed);
    g_slidePlayerSlot.Resume();
  } else {
    g_showPaused = true;
    g_slidePlayerSlot.Pause();
    window.SetMenuState(kMenuSlideShowPaused);
  }
}

void StopRunningSlideShow() {
  if (!SlideShowRunning()) return;
  g_showPaused = false;
  g_loadCancel = true;  // a picture being read stops early
  g_slidePlayerSlot.RequestStop();
  // Resumed after the stop request, so a paused show wakes up and ends.
  g_slidePlayerSlot.Resume();
  SlideShowAdvance().Post();  // a waiting show wakes at once
}

bool NextSlide() {
  if (!SlideShowRunning()) return false;
  SlideShowAdvance().Post();
  return true;
}

void SlideShowOptionsDuringShow(MainWindow& window) {
  // The show holds still while its options change, then goes on at regular priority.
  g_slidePlayerSlot.Pause();
  SlideShowOptionsDialog dialog(g_paths.settings, &window);
  QObject::connect(&dialog, &SlideShowOptionsDialog::helpRequested, &window,
                   [&window](int panel) { window.ShowHelp(panel); });
  dialog.exec();
  // After the dialog, the show continues at regular priority.
  g_slidePlayerSlot.SetPriority(PriorityClass::Regular, 0);
  // A show the user had paused stays paused.
  if (!g_showPaused) g_slidePlayerSlot.Resume();
}

// ---- Pipes -----------------------------------------------------------------------------------

bool StartPipe(MainWindow& window) {
  MainWindow* w = &window;
  return g_pipeSlot.Start([w](WorkerControl& control) {
    ProgramPipeHost host(*w);
    RunPipe(host, control);
  });
}

void TogglePipePriority(MainWindow& window) {
  // Checked: regular priority; the check taken away: idle priority.
  const bool regular = window.ToggleCheck(kCmdPipesPriority);
  // The new check state decides the priority: checked runs at regular priority, unchecked at idle
  // priority.
  SetPipePriority(!regular);
}

void StopPipe() { g_pipeSlot.RequestStop(); }

}  // namespace pixavue
