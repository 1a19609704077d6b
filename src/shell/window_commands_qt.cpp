#include "shell/window_commands_qt.h"

#include <QWindow>

#include "browse/open_file_dialog_qt.h"
#include "core/thread_slots.h"
#include "shell/commands.h"
#include "shell/help_qt.h"
#include "shell/info_window_qt.h"
#include "shell/main_window_qt.h"
#include "transform/crop_dialog_qt.h"
#include "transform/reduce_colors_dialog_qt.h"
#include "transform/resize_dialog_qt.h"

namespace pixavue {

namespace {

using Row = const CommandSpec&;

CommandOutcome Logged(const char* log) {
  CommandOutcome outcome;
  outcome.log = log;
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
       // No slide show runs: the Open File dialog's "N" when it is visible.
       w.openFileDialog()->PressNext();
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
