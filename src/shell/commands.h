// Command ids carried by menu items, keys, posted commands and script commands, and the
// dispatcher that runs them on the main thread.
#pragma once

#include <string>

#include "transform/picture_commands.h"
#include "transform/selection.h"

namespace pixavue {

enum CommandId : int {
  kCmdLoad = 20,
  kCmdOptions = 100,
  kCmdOpen = 101,
  kCmdQuit = 109,
  kCmdFilesMenu = 110,
  kCmdHelpContents = 601,
  kCmdAbout = 602,
  kCmdHelpIndex = 603,
  kCmdKeysHelp = 604,
  kCmdSave = 950,
  kCmdSlideShow = 951,
  kCmdManipulations = 952,
  kCmdFlipMenu = 953,
  kCmdFlipVertical = 954,
  kCmdFlipHorizontal = 955,
  kCmdRotateMenu = 956,
  kCmdRotateClockwise = 957,
  kCmdRotateCounterClockwise = 958,
  kCmdBrighten = 959,
  kCmdDarken = 960,
  kCmdBwDither = 961,
  kCmdSmooth = 962,
  kCmdCustomResize = 966,
  kCmdCustomCrop = 974,
  kCmdGrayscale = 975,
  kCmdImageInfo = 984,
  kCmdRefresh = 985,
  kCmdPauseSlideShow = 986,
  kCmdStopSlideShow = 987,
  kCmdInvertColors = 988,
  kCmdNext = 989,
  kCmdBatchConvert = 990,
  kCmdPrint = 993,
  kCmdCopy = 994,
  kCmdPaste = 995,
  kCmdSystemColorsDistance = 996,
  kCmdSystemColorsDither = 997,
  kCmdPrevious = 998,
  kCmdToggleTitleBar = 1001,
  kCmdSaveWindowPositions = 1002,
  kCmdPlaySlideShowFile = 1003,
  kCmdPasteIntoClipboard = 1012,
  kCmdPasteIntoFile = 1016,
  kCmdAggressivePalette = 1017,
  kCmdLowPriorityDither = 1019,
  kCmdColorControlCenter = 1021,
  kCmdRelayout = 1023,
  kCmdIconify = 1024,
  kCmdPipes = 1025,
  kCmdPipesPriority = 1026,
  kCmdStopPipes = 1027,
  kCmdStopScript = 1037,
  kCmdPauseScript = 1039,
  kCmdMoveWindow = 1040,
  kCmdUnIconify = 1041,
  kCmdFloat = 1042,
};

// What the dispatcher asks of the main window: the geometry of the display, and the commands
// that need windows (dialogs, the information, help and Open File windows, the frame).
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual ViewGeometry View() const = 0;
  // Runs a command that needs the windows; false when the host has nothing to do for it (the
  // dispatcher then runs its own action).
  virtual bool RunWindowCommand(int commandId) = 0;
};

// Runs one command on the main thread. Returns 0 for every handled id (ids without an action
// get the default handling, which does nothing).
int DispatchCommand(int commandId, CommandHost* host = nullptr);

// What a picture command leaves to the dispatcher: its line in the operations list and the
// display update.
void ApplyCommandOutcome(const CommandOutcome& outcome);

// Commands of features that do not exist yet: they answer with a message box.
bool IsUnavailableCommand(int commandId);
// The text of that box.
std::string UnavailableText(int commandId);

// The system-colour dither ("FS Dither", 997), run on its worker thread: busy menus with
// "Low Priority Dither", the dither, then the display rebuilt in the system colours.
void SystemColourDitherBody();

}  // namespace pixavue
