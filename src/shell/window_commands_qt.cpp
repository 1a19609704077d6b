#include "shell/window_commands_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cstring>
#include <optional>

#include "automation/clipboard_qt.h"
#include "browse/open_file_dialog_qt.h"
#include "color/display_palette.h"
#include "core/app_paths.h"
#include "core/save_state.h"
#include "core/thread_slots.h"
#include "platform/platform_qt.h"
#include "print/print_dialog_qt.h"
#include "settings/options_notebook_qt.h"
#include "settings/settings.h"
#include "shell/automation_qt.h"
#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/display.h"
#include "shell/help_qt.h"
#include "shell/info_window_qt.h"
#include "shell/key_tables.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "shell/menus_qt.h"
#include "transform/color_manipulation_dialog_qt.h"
#include "transform/crop_dialog_qt.h"
#include "transform/picture_commands.h"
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

// ---- Clipboard and paste-into ------------------------------------------------------------------

// A paste that changed the picture: its display palette in force, the line logged, the picture
// laid out again. A new picture also ends a zoom (the kept unzoomed picture belongs to the old
// one).
CommandOutcome Pasted(PasteOutcome pasted, const char* log) {
  if (!pasted.changed) return {};
  DropZoomBackup();
  SetDisplayPalette(std::move(pasted.displayPalette));
  CommandOutcome outcome = Logged(log);
  outcome.update = DisplayUpdate::kRelayout;
  return outcome;
}

// A picture file read for paste-into, beside the current picture.
bool ReadPasteFile(const std::string& path, PasteSource& out) {
  // A JPEG save holds the JPEG library and may wait for this thread (a box): let it finish
  // before the reader waits for the library. The user's input waits meanwhile, so no other
  // command (and no new save) starts in the middle of this one.
  while (JpegGate().PostCount() == 0 && g_saveSlot.Busy())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  Picture read;
  if (!ReadPictureFile(path, read, *SettingsSnapshot())) return false;
  out.pixels = std::move(read.pixels);
  out.width = read.width;
  out.height = read.height;
  out.colorCount = read.colorCount;
  std::memcpy(out.red, read.red, sizeof out.red);
  std::memcpy(out.green, read.green, sizeof out.green);
  std::memcpy(out.blue, read.blue, sizeof out.blue);
  return true;
}

// The windows of paste-into: the placement box is the main window's selection rectangle, and
// the dialog's keys are key table 6.
PasteHooks PasteHooksFor(MainWindow& w) {
  ViewerWidget* client = w.client();
  auto showBox = [client](const SelectionRect& box) {
    g_selection = box;
    client->update();
  };
  auto keys = [](const QKeyEvent& key) {
    const KeyTable* table = FindKeyTable(DefaultKeyTables(), 6);
    return table ? MatchKey(*table, key.key(), key.modifiers(), key.nativeScanCode()) : 0;
  };
  return QtPasteHooks(&w, w.View(), showBox, keys, ReadPasteFile);
}

CommandOutcome CopyCommand(MainWindow& w) {
  QtClipboardPort clipboard;
  if (!CopyToClipboard(clipboard, w.View(), g_selection)) return {};
  return Logged("Copied to clipboard");
}

CommandOutcome PasteCommand() {
  QtClipboardPort clipboard;
  // The history is emptied for the new picture, whose first line then tells where it came from.
  return Pasted(PasteFromClipboard(clipboard), "ClipBoard Paste");
}

CommandOutcome PasteIntoFromClipboardCommand(MainWindow& w) {
  QtClipboardPort clipboard;
  PasteOutcome pasted;
  {
    WindowShelter openDialog(w.openFileDialog());
    pasted = PasteIntoFromClipboard(clipboard, w.View(), PasteHooksFor(w));
  }
  return Pasted(std::move(pasted), "ClipBoard Paste Into");
}

CommandOutcome PasteIntoFromFileCommand(MainWindow& w) {
  PasteOutcome pasted;
  {
    DirectoryShelter directory;
    w.SetMenuState(kMenuBusy);
    {
      WindowShelter openDialog(w.openFileDialog());
      pasted = PasteIntoFromFile(w.View(), PasteHooksFor(w));
    }
    w.SetMenuState(kMenuIdle);
  }
  return Pasted(std::move(pasted), "ClipBoard Paste Into");
}

// ---- Printing and options ----------------------------------------------------------------------

CommandOutcome PrintCommand(MainWindow& w) {
  WindowShelter openDialog(w.openFileDialog());
  return RunPrintDialog(&w, w.HelpHook());
}

// While a show runs "Options" is the show's own.
CommandOutcome OptionsCommand(MainWindow& w) {
  if (SlideShowRunning()) {
    SlideShowOptionsDuringShow(w);
    return {};
  }
  OpenFileDialog* open = w.openFileDialog();
  OptionsNotebookHooks hooks;
  hooks.settingsPath = g_paths.settings;
  hooks.openDialogVisible = [open] { return open->isVisible(); };
  hooks.showOpenDialog = [open](bool visible) { open->setVisible(visible); };
  // The Open File dialog takes the options Apply has just published.
  hooks.applied = [open] { open->ApplySettings(); };
  hooks.showHelp = w.HelpHook();
  if (RunOptionsNotebook(&w, std::move(hooks)) != OptionsNotebook::kApply) return {};
  // The display takes the new sizing and window options, and a palette built afresh.
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  w.setSizingMode(options->windowSizing);
  w.setFixedWindow(options->fixedWindowSize != 0);
  CommandOutcome outcome;
  if (g_picture.pixels) {
    SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                          g_picture.colorCount, PaletteMode::ResetAndBuild, *options));
    outcome.update = DisplayUpdate::kRelayout;
  }
  return outcome;
}

CommandOutcome Browse(MainWindow& window, BrowseStep step) {
  window.BrowseFolder(step);
  return {};
}

const std::vector<WindowCommand> kWindowCommands = {
    {kCmdPrint, [](MainWindow& w, Row) { return PrintCommand(w); }},
    {kCmdCopy, [](MainWindow& w, Row) { return CopyCommand(w); }},
    {kCmdPaste, [](MainWindow&, Row) { return PasteCommand(); }},
    {kCmdPasteIntoClipboard, [](MainWindow& w, Row) { return PasteIntoFromClipboardCommand(w); }},
    {kCmdPasteIntoFile, [](MainWindow& w, Row) { return PasteIntoFromFileCommand(w); }},
    {kCmdOptions, [](MainWindow& w, Row) { return OptionsCommand(w); }},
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
