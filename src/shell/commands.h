// The handlers of the command table's rows (the commands that need no window; those that do
// are in window_commands_qt.cpp). Each runs on the GUI thread and returns what happens next.
#pragma once

#include <string>

#include "shell/command_table.h"

namespace pixavue {

// The rows whose command needs windows: asks the host (nothing without one).
CommandOutcome OnWindow(const CommandContext& c);
// Features that do not exist yet: a box saying so (UnavailableText).
CommandOutcome NotAvailableYet(const CommandContext& c);

// Files and program.
CommandOutcome LoadFileCommand(const CommandContext& c);
CommandOutcome BatchConvertCommand(const CommandContext& c);
CommandOutcome QuitCommand(const CommandContext& c);
CommandOutcome RelayoutCommand(const CommandContext& c);
// "Iconify" and "UnIconify" on the file named by the load name (the icon is made of the part
// under the selection, if any).
CommandOutcome IconifyLoadedFileCommand(const CommandContext& c);
CommandOutcome UnIconifyLoadedFileCommand(const CommandContext& c);

// Picture geometry: arg is the FixedResize, the auto-crop mode, 1 for a vertical flip, 1 for
// a counter-clockwise rotation.
CommandOutcome FixedResizeCommand(const CommandContext& c);
CommandOutcome CropToSelectionCommand(const CommandContext& c);
CommandOutcome AutoCropModeCommand(const CommandContext& c);
CommandOutcome ZoomInToSelectionCommand(const CommandContext& c);
CommandOutcome ZoomBackOutCommand(const CommandContext& c);
CommandOutcome FlipCommand(const CommandContext& c);
CommandOutcome RotateCommand(const CommandContext& c);

// Colours.
CommandOutcome BrightenCommand(const CommandContext& c);
CommandOutcome DarkenCommand(const CommandContext& c);
CommandOutcome InvertColorsCommand(const CommandContext& c);
CommandOutcome GrayscaleCommand(const CommandContext& c);
CommandOutcome BwDitherCommand(const CommandContext& c);
CommandOutcome SystemColorsDistanceCommand(const CommandContext& c);
CommandOutcome ToggleAggressivePaletteCommand(const CommandContext& c);

// The parts of window commands that need no window.
// "Refresh": the display palette built afresh, logged.
CommandOutcome RefreshColours();
// "FS Dither": starts the system-colour dither on its worker (false when it could not start).
bool StartSystemColourDither();

// The system-colour dither ("FS Dither"), run on its worker thread: busy menus with
// "Low Priority Dither", the dither, then the display rebuilt in the system colours.
void SystemColourDitherBody();

}  // namespace pixavue
