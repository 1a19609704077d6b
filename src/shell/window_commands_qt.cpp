#include "shell/window_commands_qt.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <optional>

#include "browse/open_file_dialog_qt.h"
#include "core/thread_slots.h"
#include "platform/platform_qt.h"
#include "print/print_dialog_qt.h"
#include "shell/automation_qt.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/help_qt.h"
#include "shell/info_window_qt.h"
#include "shell/main_window_qt.h"
#include "transform/color_manipulation_dialog_qt.h"
#include "transform/crop_dialog_qt.h"
#include "transform/reduce_colors_dialog_qt.h"
#include "transform/resize_dialog_qt.h"
#include "transform/smooth_dialog_qt.h"

namespace pixavue {

namespace {

using Row = const CommandSpec&;

CommandOutcome Logged(const char* log) {
  CommandOutcome outcome;
  outcome.log = log;
  return outcome;
}

// The display palette made from the picture's palette, and the display rebuilt.
void Recolour() {
  CommandOutcome redraw;
  redraw.update = DisplayUpdate::kRecolour;
  ApplyCommandOutcome(redraw);
}

// "Smooth": the "Smoothing" dialog, then the smoothing on its worker. The Open File dialog steps
// aside while it runs; when it ends the display is rebuilt, from the new picture or from the
// old one that a stopped smoothing leaves as it was. Only a smoothing that replaced the picture
// is logged.
CommandOutcome Smooth(MainWindow& w) {
  const std::optional<SmoothingChoice> choice = RunSmoothingDialog(&w, w.HelpHook());
  if (!choice) return {};
  QPointer<OpenFileDialog> open = w.openFileDialog();
  const bool openWasVisible = open->isVisible();
  const bool started = StartSmoothing(choice->ThreadFactor(), [open, openWasVisible](
                                                                  SmoothStatus status) {
    // On the worker: the dialog comes back first, then the worker waits for the redraw.
    if (status == SmoothStatus::kDone) AddOperation("Smoothed Image");
    if (openWasVisible)
      PostToGuiThread([open] {
        if (open) open->show();
      });
    Recolour();
  });
  if (started && openWasVisible) open->hide();
  return {};
}

// "Control Center": the colour workbench, with the Open File and information windows out of
// the way while it is open. Its outcome: "Color Manipulations" when its changes were kept, and
// in any case the display palette and the display rebuilt.
CommandOutcome ColorControlCenter(MainWindow& w) {
  CommandOutcome outcome;
  WindowShelter open(w.openFileDialog());
  WindowShelter info(w.infoWindow());
  ColorManipulationHooks hooks;
  hooks.recolour = Recolour;
  hooks.showMainWindow = [&w](bool visible) { w.setVisible(visible); };
  hooks.showHelp = w.HelpHook();
  const QScreen* screen = w.screen();
  outcome = RunColorManipulations(&w, std::move(hooks), screen ? screen->geometry().width() : 0);
  // However the workbench was closed (minimised, say), the main window is back.
  if (!w.isVisible()) w.show();
  return outcome;
}

CommandOutcome Browse(MainWindow& window, BrowseStep step) {
  window.BrowseFolder(step);
  return {};
}

const std::vector<WindowCommand> kWindowCommands = {
    {kCmdOpen,
     [](MainWindow& w, Row) {
       w.openFileDialog()->Reinitialize();
       return CommandOutcome{};
     }},
    {kCmdSave,
     [](MainWindow& w, Row) {
       w.SaveCommand();
       return CommandOutcome{};
     }},
    {kCmdCustomResize, [](MainWindow& w, Row) { return RunCustomResizing(&w, w.HelpHook()); }},
    {kCmdCustomCrop,
     [](MainWindow& w, Row) { return RunCustomCropping(&w, w.View(), w.HelpHook()); }},
    {kCmdReduceColors, [](MainWindow& w, Row) { return RunReduceColors(&w, w.HelpHook()); }},
    {kCmdSmooth, [](MainWindow& w, Row) { return Smooth(w); }},
    {kCmdColorControlCenter, [](MainWindow& w, Row) { return ColorControlCenter(w); }},
    {kCmdImageInfo,
     [](MainWindow& w, Row) {
       w.infoWindow()->ShowAndActivate();
       return CommandOutcome{};
     }},
    {kCmdRefresh,
     [](MainWindow& w, Row) {
       w.client()->setFocus();
       return RefreshColours();
     }},
    {kCmdSystemColorsDither,
     [](MainWindow& w, Row) {
       if (!StartSystemColourDither()) return CommandOutcome{};
       // The Open File dialog steps aside while the dither runs (back at its end).
       w.HideOpenDialogDuringDither();
       return Logged("System Colors, Dithered");
     }},
    {kCmdNext,
     [](MainWindow& w, Row) {
       // The next picture of a show; without one, the Open File dialog's "N" when it is
       // visible.
       if (!NextSlide()) w.openFileDialog()->PressNext();
       return CommandOutcome{};
     }},
    {kCmdPrevious,
     [](MainWindow& w, Row) {
       w.openFileDialog()->PressPrevious();
       return CommandOutcome{};
     }},
    {kCmdToggleTitleBar,
     [](MainWindow& w, Row) {
       w.ToggleTitleBar();
       return CommandOutcome{};
     }},
    {kCmdMoveWindow,
     [](MainWindow& w, Row) {
       if (QWindow* handle = w.windowHandle()) handle->startSystemMove();
       return CommandOutcome{};
     }},
    {kCmdFloat,
     [](MainWindow& w, Row) {
       w.ToggleFloat();
       return CommandOutcome{};
     }},
    {kCmdLowPriorityDither,
     [](MainWindow& w, Row row) {
       if (w.ToggleCheck(row.id))
         g_systemColorSlot.SetPriority(PriorityClass::Idle, 31);
       else
         g_systemColorSlot.SetPriority(PriorityClass::Regular, 0);
       return CommandOutcome{};
     }},
    {kCmdSaveWindowPositions,
     [](MainWindow& w, Row) {
       w.SaveWindowPositions();
       return CommandOutcome{};
     }},
    {kCmdHelpContents,
     [](MainWindow& w, Row row) {
       w.ShowHelp(row.help);
       return CommandOutcome{};
     }},
    {kCmdHelpIndex,
     [](MainWindow& w, Row row) {
       w.ShowHelp(row.help);
       return CommandOutcome{};
     }},
    {kCmdKeysHelp,
     [](MainWindow& w, Row row) {
       w.ShowHelp(row.help);
       return CommandOutcome{};
     }},
    {kCmdPrint,
     [](MainWindow& w, Row) {
       // The Open File dialog steps aside while the printing dialog is open.
       OpenFileDialog* open = w.openFileDialog();
       const bool wasVisible = open->isVisible();
       if (wasVisible) open->hide();
       CommandOutcome outcome = RunPrintDialog(&w, w.HelpHook());
       if (wasVisible) open->show();
       return outcome;
     }},
    {kCmdOptions,
     [](MainWindow& w, Row row) {
       // While a show runs "Options" is the show's own.
       if (!SlideShowRunning()) return NotAvailableYet(CommandContext{row, &w});
       SlideShowOptionsDuringShow(w);
       return CommandOutcome{};
     }},
    // ---- Slide shows ----
    {kCmdSlideShow,
     [](MainWindow& w, Row) {
       SlideShowCommand(w);
       return CommandOutcome{};
     }},
    {kCmdPlaySlideShowFile,
     [](MainWindow& w, Row) {
       PlaySlideShowFile(w);
       return CommandOutcome{};
     }},
    {kCmdPauseSlideShow,
     [](MainWindow& w, Row) {
       PauseOrRestartSlideShow(w);
       return CommandOutcome{};
     }},
    {kCmdStopSlideShow,
     [](MainWindow&, Row) {
       StopRunningSlideShow();
       return CommandOutcome{};
     }},
    // ---- Pipes ----
    {kCmdPipes,
     [](MainWindow& w, Row) { return StartPipe(w) ? Logged("Piped Something") : CommandOutcome{}; }},
    {kCmdPipesPriority,
     [](MainWindow& w, Row) {
       TogglePipePriority(w);
       return CommandOutcome{};
     }},
    {kCmdStopPipes,
     [](MainWindow&, Row) {
       StopPipe();
       return CommandOutcome{};
     }},
    // ---- Scripts ----
    {kCmdPauseScript,
     [](MainWindow& w, Row) {
       PauseOrRestartScript(w);
       return CommandOutcome{};
     }},
    {kCmdStopScript,
     [](MainWindow&, Row) {
       StopScript();
       return CommandOutcome{};
     }},
    {kCmdAbout,
     [](MainWindow& w, Row) {
       w.ShowAbout();
       return CommandOutcome{};
     }},
    // Additions: browsing the folder, full screen, the main window's help.
    {kCmdFolderNext, [](MainWindow& w, Row) { return Browse(w, BrowseStep::kNext); }},
    {kCmdFolderPrevious, [](MainWindow& w, Row) { return Browse(w, BrowseStep::kPrevious); }},
    {kCmdFolderFirst, [](MainWindow& w, Row) { return Browse(w, BrowseStep::kFirst); }},
    {kCmdFolderLast, [](MainWindow& w, Row) { return Browse(w, BrowseStep::kLast); }},
    {kCmdFullScreen,
     [](MainWindow& w, Row) {
       w.ToggleFullScreen();
       return CommandOutcome{};
     }},
    {kCmdLeaveFullScreen,
     [](MainWindow& w, Row) {
       w.LeaveFullScreen();
       return CommandOutcome{};
     }},
    {kCmdMainWindowHelp,
     [](MainWindow& w, Row row) {
       w.ShowHelp(row.help);
       return CommandOutcome{};
     }},
};

}  // namespace

const std::vector<WindowCommand>& WindowCommands() { return kWindowCommands; }

const WindowCommand* FindWindowCommand(int id) {
  for (const WindowCommand& command : kWindowCommands)
    if (command.id == id) return &command;
  return nullptr;
}

}  // namespace pixavue
