/*
 * Defines the program's one table of commands and the lookups over it. A row of BuildTable ties a
 * command id to its menu level and text, the menu states that disable, enable, add, remove or
 * rename it, its keys and keys-page text, its help panel, its script word, and the function that
 * runs it with an int argument. CommandTable builds the rows once, and FindCommand and
 * FindScriptCommand index them by id and by script word on first use. CommandToRun follows a row's
 * actsAs to the row that really runs; DispatchCommand runs it and passes the outcome to
 * ApplyCommandOutcome, which logs it and rebuilds the palette, the display or the layout.
 */
#include "shell/command_table.h"

#include <unordered_map>

#include "color/display_palette.h"
#include "core/help_panels.h"
#include "core/picture.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/display.h"
#include "transform/crop.h"
#include "transform/resize.h"

// Each row names only the columns it fills; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pixavue {

namespace {

using L = MenuLevel;

// The table's arg column is a plain int, so each FixedResize value goes in as its integer and
// FixedResizeCommand gets it back through CommandContext::arg(); one run function then serves
// every fixed resize row, from "+10 %" to the fit-screen sizes.
constexpr int Arg(FixedResize resize) { return static_cast<int>(resize); }

// The states that take the menus' picture commands away while the program is busy, while a
// slide show runs, and while zoomed in, and give them back.
const StateSet kOffWhenBusy{kMenuBusy};
const StateSet kOnWhenIdle{kMenuIdle};
// Menus that must also be off while a slide show plays add the slide-show start to the busy state,
// and the matching set below turns them back on at the slide-show end as well as at idle.
const StateSet kOffWhenBusyOrShowing{kMenuBusy, kMenuSlideShowStarted};
const StateSet kOnWhenIdleOrShown{kMenuIdle, kMenuSlideShowEnded};

// The rows. Menu items are in menu order within their level; rows outside the menus are placed
// where their keys read best on the keys page (each key table lists its keys in row order).
std::vector<CommandSpec> BuildTable() {
  return {
      // ---- "Misc." -------------------------------------------------------------------------
      {.id = kCmdMiscMenu, .menu = L::kTop, .opens = L::kMisc, .text = "Misc.",
       .separator = Separator::kBeforeInSystemMenu, .help = kHelpMisc},
      {.id = kCmdQuit, .menu = L::kMisc, .text = "Quit\tAlt+F4", .popupOnly = true,
       .keys = {{"Alt+F4", {1, 2}}, {"F10", {4}}, Added("Ctrl+Q", {1, 2})},
       .keyText = "Quit Pixavue", .help = kHelpMisc,
       .run = QuitCommand},
      {.id = kCmdToggleTitleBar, .menu = L::kMisc, .text = "~Toggle Title Bar\tT",
       .disabledIn = kOffWhenBusy, .enabledIn = kOnWhenIdle, .keys = {{"T", {1, 2, 4}}},
       .keyText = "Hide or show the title bar", .help = kHelpMisc,
       .scriptWord = "title_bar_toggle", .run = OnWindow},
      {.id = kCmdMoveWindow, .menu = L::kMisc, .text = "~Move Window\tM",
       .keys = {{"M", {1, 2, 4}}},
       .keyText = "Move the window with the arrow keys or the mouse", .help = kHelpMisc,
       .run = OnWindow},
      {.id = kCmdSaveWindowPositions, .menu = L::kMisc, .text = "Save Window Positions",
       .help = kHelpMisc, .run = OnWindow},

      // ---- "Files" -------------------------------------------------------------------------
      {.id = kCmdFilesMenu, .menu = L::kTop, .opens = L::kFiles, .text = "Files",
       .disabledIn = kOffWhenBusyOrShowing, .enabledIn = kOnWhenIdleOrShown,
       .actsAs = kCmdUnIconify},
      {.id = kCmdOpen, .menu = L::kFiles, .text = "~Open\tCtrl+O",
       .keys = {{"O", {1, 4}}, {"Ctrl+O", {1, 4}}}, .keyText = "Open File dialog",
       .help = kHelpOpen, .run = OnWindow},
      {.id = kCmdSave, .menu = L::kFiles, .text = "~Save\tS", .disabledIn = {kMenuSaveStarted},
       .enabledIn = {kMenuSaveEnded}, .keys = {{"S", {1}}}, .keyText = "Save the picture",
       .help = kHelpSave, .run = OnWindow},
      {.id = kCmdSlideShow, .menu = L::kFiles, .text = "SlideShow\tCtrl+S",
       .disabledIn = {kMenuZoomedIn}, .enabledIn = {kMenuZoomedOut},
       .keys = {{"Ctrl+S", {1, 4}}}, .keyText = "Slide show", .help = kHelpSlideShow,
       .run = OnWindow},
      {.id = kCmdPrint, .menu = L::kFiles, .text = "Print\tAlt+P", .keys = {{"Alt+P", {1, 4}}},
       .keyText = "Print", .help = kHelpPrint, .scriptWord = "print", .run = OnWindow},
      {.id = kCmdIconify, .menu = L::kFiles, .text = "Iconify\tCtrl+I",
       .keys = {{"Ctrl+I", {1}}}, .keyText = "Iconify: make the picture the file's icon",
       .help = kHelpIconify, .scriptWord = "iconify", .run = IconifyLoadedFileCommand},
      {.id = kCmdUnIconify, .menu = L::kFiles, .text = "UnIconify", .help = kHelpIconify,
       .scriptWord = "uniconify", .run = UnIconifyLoadedFileCommand},
      {.id = kCmdPipes, .menu = L::kFiles, .text = "Pipe Me Baby", .help = kHelpPipes,
       .run = OnWindow},

      // ---- "Edit" --------------------------------------------------------------------------
      {.id = kCmdEditMenu, .menu = L::kTop, .opens = L::kEdit, .text = "Edit",
       .disabledIn = {kMenuZoomedIn, kMenuBusy, kMenuSlideShowStarted},
       .enabledIn = {kMenuZoomedOut, kMenuIdle, kMenuSlideShowEnded}},
      {.menu = L::kEdit, .opens = L::kCopyPaste, .text = "Copy & Paste"},
      {.id = kCmdCopy, .menu = L::kCopyPaste, .text = "Copy...\tCtrl+Ins",
       .keys = {{"Ctrl+Ins", {1, 4}}}, .keyText = "Copy to the clipboard",
       .help = kHelpClipboard, .run = OnWindow},
      {.id = kCmdPaste, .menu = L::kCopyPaste, .text = "Paste...\tSh+Ins",
       .keys = {{"Shift+Ins", {1, 4}}}, .keyText = "Paste a new picture from the clipboard",
       .help = kHelpClipboard, .run = OnWindow},
      {.id = kCmdPasteIntoClipboard, .menu = L::kCopyPaste, .text = "Paste Into From Clipboard",
       .help = kHelpPasteInto, .run = OnWindow},
      {.id = kCmdPasteIntoFile, .menu = L::kCopyPaste, .text = "Paste Into From File",
       .help = kHelpPasteInto, .run = OnWindow},
      {.menu = L::kEdit, .opens = L::kColors, .text = "Colors"},
      {.id = kCmdColorControlCenter, .menu = L::kColors, .text = "Control Center\tAlt+C",
       .keys = {{"Alt+C", {1, 4}}}, .keyText = "Colour Control Center",
       .help = kHelpColorManipulations, .run = OnWindow},
      {.id = kCmdBwDither, .menu = L::kColors, .text = "BW Dither", .help = kHelpBwDither,
       .scriptWord = "bw_dither", .run = BwDitherCommand},
      {.id = kCmdReduceColors, .menu = L::kColors, .text = "Reduce Colors",
       .help = kHelpReduceColors, .run = OnWindow},
      {.id = kCmdGrayscale, .menu = L::kColors, .text = "~Go Grayhound\tG",
       .keys = {{"G", {1, 4}}}, .keyText = "Turn the picture grey (Go Grayhound)",
       .help = kHelpGrayscale, .scriptWord = "grayscale", .run = GrayscaleCommand},
      {.menu = L::kColors, .opens = L::kSystemColors, .text = "System Colors"},
      {.id = kCmdSystemColorsDither, .menu = L::kSystemColors, .text = "FS Dither",
       .help = kHelpSystemColors, .run = OnWindow},
      {.id = kCmdSystemColorsDistance, .menu = L::kSystemColors, .text = "Distance Method",
       .help = kHelpSystemColors, .scriptWord = "system_colors_distance",
       .run = SystemColorsDistanceCommand},
      {.id = kCmdResizeMenu, .menu = L::kEdit, .opens = L::kReSize, .text = "ReSize",
       .help = kHelpResize, .actsAs = kCmdResizeDouble},
      {.id = kCmdResizePlus10, .menu = L::kReSize, .text = "+10 %\t+",
       .keys = {{"+", {1}}, {"Shift++", {1, 4}}}, .keyText = "Enlarge the picture by 10 %",
       .help = kHelpResize, .run = FixedResizeCommand, .arg = Arg(FixedResize::kPlus10)},
      {.id = kCmdResizeMinus10, .menu = L::kReSize, .text = "-10 %\t-",
       .keys = {{"-", {1, 4}}}, .keyText = "Shrink the picture by 10 %", .help = kHelpResize,
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kMinus10)},
      {.id = kCmdCustomResize, .menu = L::kReSize, .text = "Custom", .help = kHelpResize,
       .run = OnWindow},
      {.id = kCmdFitScreenMenu, .menu = L::kReSize, .opens = L::kFitScreens,
       .text = "Fit Screens", .help = kHelpResize, .actsAs = kCmdFit640},
      {.id = kCmdFit640, .menu = L::kFitScreens, .text = "640 x 480", .help = kHelpResize, .scriptWord = "resize_640",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kFit640)},
      {.id = kCmdFit800, .menu = L::kFitScreens, .text = "800 x 600", .help = kHelpResize, .scriptWord = "resize_800",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kFit800)},
      {.id = kCmdFit1024, .menu = L::kFitScreens, .text = "1024 x 768", .help = kHelpResize, .scriptWord = "resize_1024",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kFit1024)},
      {.id = kCmdFitDisplayed, .menu = L::kFitScreens, .text = "Current Displayed Size",
       .help = kHelpResize, .run = FixedResizeCommand, .arg = Arg(FixedResize::kFitDisplayed)},
      {.id = kCmdCrop, .menu = L::kEdit, .text = "~Crop\tC", .keys = {{"C", {1, 4}}},
       .keyText = "Crop to the selection", .help = kHelpCrop, .scriptWord = "crop",
       .run = CropToSelectionCommand},
      {.id = kCmdAutoCropMenu, .menu = L::kEdit, .opens = L::kAutoCrop, .text = "Auto Crop",
       .help = kHelpAutoCrop, .actsAs = kCmdAutoCropRegular},
      {.id = kCmdAutoCropRegular, .menu = L::kAutoCrop, .text = "Regular",
       .help = kHelpAutoCrop, .scriptWord = "crop_regular",
       .run = AutoCropModeCommand, .arg = kAutoCropRegular},
      {.id = kCmdAutoCropStrict, .menu = L::kAutoCrop, .text = "Strict", .help = kHelpAutoCrop, .scriptWord = "crop_strict",
       .run = AutoCropModeCommand, .arg = kAutoCropStrict},
      {.id = kCmdAutoCropAverage, .menu = L::kAutoCrop, .text = "~Average\tA",
       .keys = {{"A", {1, 4}}}, .keyText = "Auto crop, average", .help = kHelpAutoCrop, .scriptWord = "crop_average",
       .run = AutoCropModeCommand, .arg = kAutoCropAverage},
      {.id = kCmdAutoCropLoose, .menu = L::kAutoCrop, .text = "Loose", .help = kHelpAutoCrop, .scriptWord = "crop_loose",
       .run = AutoCropModeCommand, .arg = kAutoCropLoose},
      {.id = kCmdCustomCrop, .menu = L::kAutoCrop, .text = "Custom\tCtrl+C",
       .keys = {{"Ctrl+C", {1, 4}}}, .keyText = "Auto crop with a custom value",
       .help = kHelpCustomCrop, .run = OnWindow},
      {.id = kCmdSmooth, .menu = L::kEdit, .text = "Smooth", .help = kHelpSmooth,
       .run = OnWindow},

      // ---- "Manipulations" -----------------------------------------------------------------
      {.id = kCmdManipulationsMenu, .menu = L::kTop, .opens = L::kManipulations,
       .text = "Manipulations", .disabledIn = kOffWhenBusyOrShowing,
       .enabledIn = kOnWhenIdleOrShown, .help = kHelpManipulations},
      {.id = kCmdFlipMenu, .menu = L::kManipulations, .opens = L::kFlip, .text = "Flip",
       .help = kHelpFlip, .actsAs = kCmdFlipVertical},
      {.id = kCmdFlipVertical, .menu = L::kFlip, .text = "Vertical\tCtrl+F",
       .keys = {{"Ctrl+F", {1, 4}}}, .keyText = "Flip vertically", .help = kHelpFlip, .scriptWord = "flip_v",
       .run = FlipCommand, .arg = 1},
      {.id = kCmdFlipHorizontal, .menu = L::kFlip, .text = "Horizontal\tAlt+F",
       .keys = {{"Alt+F", {1, 4}}}, .keyText = "Flip horizontally", .help = kHelpFlip, .scriptWord = "flip_h",
       .run = FlipCommand, .arg = 0},
      {.id = kCmdRotateMenu, .menu = L::kManipulations, .opens = L::kRotate, .text = "Rotate",
       .help = kHelpRotate, .actsAs = kCmdRotateClockwise},
      {.id = kCmdRotateClockwise, .menu = L::kRotate, .text = "ClockWise\tCtrl+R",
       .keys = {{"Ctrl+R", {1, 4}}}, .keyText = "Rotate clockwise", .help = kHelpRotate, .scriptWord = "rotate_clock",
       .run = RotateCommand, .arg = 0},
      {.id = kCmdRotateCounterClockwise, .menu = L::kRotate, .text = "CClockWise\tAlt+R",
       .keys = {{"Alt+R", {1, 4}}}, .keyText = "Rotate counter-clockwise",
       .help = kHelpRotate, .scriptWord = "rotate_count",
       .run = RotateCommand, .arg = 1},
      {.id = kCmdInvertColors, .menu = L::kManipulations, .text = "Invert Colors",
       .help = kHelpInvertColors, .scriptWord = "invert_colors",
       .run = InvertColorsCommand},
      {.id = kCmdZoomIn, .menu = L::kManipulations, .text = "~Zoom In\tZ",
       .keys = {{"Z", {1, 4}}}, .keyText = "Zoom in on the selection", .help = kHelpZoom, .scriptWord = "zoom_in",
       .run = ZoomInToSelectionCommand},
      {.id = kCmdZoomOut, .menu = L::kManipulations, .text = "~Zoom Out\t Alt+Z",
       .addedIn = {kMenuZoomedIn}, .removedIn = {kMenuZoomedOut}, .keys = {{"Alt+Z", {1, 4}}},
       .keyText = "Zoom out", .help = kHelpZoom, .scriptWord = "zoom_out",
       .run = ZoomBackOutCommand},

      // ---- Keys without a menu item --------------------------------------------------------
      {.id = kCmdBrighten, .keys = {{"B", {1, 4}}}, .keyText = "Brighten the colours",
       .help = kHelpBrighten, .run = BrightenCommand},
      {.id = kCmdDarken, .keys = {{"D", {1, 4}}}, .keyText = "Darken the colours",
       .help = kHelpDarken, .run = DarkenCommand},
      {.id = kCmdResizeDouble, .keys = {{"2", {1, 4}}}, .keyText = "Double the picture's size",
       .help = kHelpResize, .scriptWord = "resizex2",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kDouble)},
      {.id = kCmdResizeHalf, .keys = {{"Shift+2", {1, 4}}},
       .keyText = "Halve the picture's size", .help = kHelpResize, .scriptWord = "resize/2",
       .run = FixedResizeCommand,
       .arg = Arg(FixedResize::kHalf)},
      {.id = kCmdResizeTriple, .keys = {{"3", {1, 4}}}, .keyText = "Triple the picture's size",
       .help = kHelpResize, .scriptWord = "resizex3",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kTriple)},
      {.id = kCmdResizeThird, .keys = {{"Shift+3", {1, 4}}},
       .keyText = "One third of the picture's size", .help = kHelpResize, .scriptWord = "resize/3",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kThird)},
      {.id = kCmdResizeTimes4, .keys = {{"4", {1, 4}}},
       .keyText = "Four times the picture's size", .help = kHelpResize, .scriptWord = "resizex4",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kTimes4)},
      {.id = kCmdResizeFourth, .keys = {{"Shift+4", {1, 4}}},
       .keyText = "One fourth of the picture's size", .help = kHelpResize, .scriptWord = "resize/4",
       .run = FixedResizeCommand, .arg = Arg(FixedResize::kFourth)},
      {.id = kCmdNext, .keys = {{"N", {1, 2, 4}}, {"Ctrl+N", {1, 4}}},
       .keyText = "Next picture (slide show, or the Open File dialog's \"N\")",
       .help = kHelpSlideShow, .run = OnWindow},
      {.id = kCmdPrevious, .keys = {{"Ctrl+P", {1, 4}}},
       .keyText = "Previous picture (the Open File dialog's \"P\")",
       .help = kHelpOpenFileDialog, .run = OnWindow},
      {.id = kCmdAggressivePalette, .keys = {{"Alt+A", {1, 2, 3}}},
       .keyText = "Aggressive on Palette on or off (a high beep: on, a low beep: off)",
       .help = kHelpRefresh, .run = ToggleAggressivePaletteCommand},

      // ---- Additions: keys the original program left unbound --------------------------------
      // Moving through the current picture's folder as the Open File dialog lists it, full
      // screen and the main window's help. Not while busy; browsing goes on while a save runs.
      {.id = kCmdFolderNext, .keys = {Added("Right", {1, 4}), Added("PgDown", {1, 4})},
       .keyText = "Next picture of the folder, in the Open File dialog's order and mask, "
                  "going round at the end (the mouse wheel down does the same)",
       .help = kHelpOpenFileDialog, .run = OnWindow},
      {.id = kCmdFolderPrevious, .keys = {Added("Left", {1, 4}), Added("PgUp", {1, 4})},
       .keyText = "Previous picture of the folder (the mouse wheel up does the same)",
       .help = kHelpOpenFileDialog, .run = OnWindow},
      {.id = kCmdFolderFirst, .keys = {Added("Home", {1, 4})},
       .keyText = "First picture of the folder", .help = kHelpOpenFileDialog, .run = OnWindow},
      {.id = kCmdFolderLast, .keys = {Added("End", {1, 4})},
       .keyText = "Last picture of the folder", .help = kHelpOpenFileDialog, .run = OnWindow},
      {.id = kCmdFullScreen, .keys = {Added("F11", {1, 2, 4})},
       .keyText = "Full screen on or off: the picture fills the screen, black around it",
       .help = kHelpMainWindow, .run = OnWindow},
      {.id = kCmdLeaveFullScreen, .keys = {Added("Esc", {1, 2, 4})},
       .keyText = "Leave full screen", .help = kHelpMainWindow, .run = OnWindow},
      {.id = kCmdMainWindowHelp, .keys = {Added("F1", {1, 2, 4})},
       .keyText = "Help on the main window", .help = kHelpMainWindow, .run = OnWindow},

      // ---- The rest of the top level -------------------------------------------------------
      {.id = kCmdOptions, .menu = L::kTop, .text = "Options\tAlt+O", .disabledIn = kOffWhenBusy,
       .enabledIn = kOnWhenIdle, .keys = {{"Alt+O", {1, 2, 4}}},
       .keyText = "Options (the slide-show options while a show runs)", .help = kHelpOptions,
       .run = OnWindow},
      {.id = kCmdImageInfo, .menu = L::kTop, .text = "~Image Info\tI",
       .separator = Separator::kBefore, .disabledIn = kOffWhenBusy, .enabledIn = kOnWhenIdle,
       .keys = {{"I", {1, 2, 4}}}, .keyText = "Image information window",
       .help = kHelpImageInfo, .run = OnWindow},
      {.id = kCmdRefresh, .menu = L::kTop, .text = "~Refresh\tR", .disabledIn = kOffWhenBusy,
       .enabledIn = kOnWhenIdle, .keys = {{"R", {1, 2, 4}}},
       .keyText = "Refresh the display colours", .help = kHelpRefresh, .run = OnWindow},
      {.id = kCmdFloat, .menu = L::kTop, .text = "~Float\tF", .checkable = true,
       .keys = {{"F", {1, 2, 4}}}, .keyText = "Float: keep the window on top, on or off",
       .help = kHelpFloat, .run = OnWindow},
      {.id = kCmdHelpMenu, .menu = L::kTop, .opens = L::kHelp, .text = "Help",
       .separator = Separator::kBefore},
      {.id = kCmdHelpContents, .menu = L::kHelp, .text = "~Help Contents\tH",
       .keys = {{"H", {1, 2, 3, 4}}}, .keyText = "Help contents", .help = kHelpContents,
       .run = OnWindow},
      {.id = kCmdHelpIndex, .menu = L::kHelp, .text = "Help Index", .help = kHelpIndex,
       .run = OnWindow},
      {.id = kCmdKeysHelp, .menu = L::kHelp, .text = "~Keys Help\tK",
       .keys = {{"K", {1, 2, 3, 4}}}, .keyText = "Keys help (this page)", .help = kHelpKeys,
       .run = OnWindow},
      {.id = kCmdAbout, .menu = L::kHelp, .text = "About...", .run = OnWindow},

      // ---- Items at the end of the top level while work runs -------------------------------
      {.id = kCmdPauseSlideShow, .menu = L::kTop, .text = "Pause SlideShow",
       .addedIn = {kMenuSlideShowStarted}, .removedIn = {kMenuSlideShowEnded},
       .renamedIn = {{kMenuSlideShowPaused, "Restart SlideShow"},
                     {kMenuSlideShowResumed, "Pause SlideShow"}},
       .help = kHelpSlideShow, .run = OnWindow},
      {.id = kCmdStopSlideShow, .menu = L::kTop, .text = "Stop SlideShow",
       .addedIn = {kMenuSlideShowStarted}, .removedIn = {kMenuSlideShowEnded},
       .help = kHelpSlideShow, .run = OnWindow},
      {.id = kCmdLowPriorityDither, .menu = L::kTop, .text = "Low Priority Dither",
       .checkable = true, .addedIn = {kMenuDitherStarted}, .removedIn = {kMenuDitherEnded},
       .help = kHelpSystemColors, .run = OnWindow},
      {.id = kCmdPipesPriority, .menu = L::kTop, .text = "Reg. Priority the Pipes",
       .checkable = true, .checked = true, .addedIn = {kMenuPipesStarted},
       .removedIn = {kMenuPipesEnded}, .help = kHelpPipes, .run = OnWindow},
      {.id = kCmdStopPipes, .menu = L::kTop, .text = "Stop Pipeing",
       .addedIn = {kMenuPipesStarted}, .removedIn = {kMenuPipesEnded}, .help = kHelpPipes,
       .run = OnWindow},
      {.id = kCmdPauseScript, .menu = L::kTop, .text = "Pause Script",
       .addedIn = {kMenuScriptStarted}, .removedIn = {kMenuScriptEnded}, .help = kHelpScripts,
       .run = OnWindow},
      {.id = kCmdStopScript, .menu = L::kTop, .text = "Stop Script",
       .addedIn = {kMenuScriptStarted}, .removedIn = {kMenuScriptEnded}, .help = kHelpScripts,
       .run = OnWindow},

      // ---- Commands the program posts to itself --------------------------------------------
      {.id = kCmdLoad, .run = LoadFileCommand},
      {.id = kCmdBatchConvert, .run = BatchConvertCommand},
      {.id = kCmdPlaySlideShowFile, .run = OnWindow},
      {.id = kCmdRelayout, .run = RelayoutCommand},

      // ---- The window system's minimise (no command of the program) -------------------------
      {.id = kMinimiseWindow, .keys = {{"Space", {1, 2, 3, 4, 7}}},
       .keyText = "Minimise the window"},
  };
}

}  // namespace

// Shared run functions tell their rows apart by this value: FlipCommand gets 1 from the Vertical
// row and 0 from the Horizontal row, and RotateCommand gets 0 for clockwise and 1 for
// counter-clockwise.
int CommandContext::arg() const { return command.arg; }

// Every lookup below goes through this vector, and FindCommand and FindScriptCommand keep pointers
// to its rows.
const std::vector<CommandSpec>& CommandTable() {
  // A function-local static is built on the first call, once, even when threads call at the same
  // time; since it is const and never resized afterwards, the row pointers handed out elsewhere
  // stay valid for the life of the program.
  static const std::vector<CommandSpec> table = BuildTable();
  return table;
}

// Returns the row with this id, or null when no row has it.
const CommandSpec* FindCommand(int id) {
  // The map is built from the table on the first lookup only; rows added to BuildTable are picked
  // up without any other registration.
  static const std::unordered_map<int, const CommandSpec*> byId = [] {
    std::unordered_map<int, const CommandSpec*> map;
    // Rows whose id is kCmdNone are left out, so such an id is never found. With two rows of the
    // same id, emplace keeps the first and the later row cannot be reached by id.
    for (const CommandSpec& row : CommandTable())
      if (row.id != kCmdNone) map.emplace(row.id, &row);
    return map;
  }();
  // An unknown id, such as a dialog's own command, yields null rather than a default row; callers
  // must check for it.
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

// Resolves an id to the row whose function should run, or null when there is none to run.
const CommandSpec* CommandToRun(int id) {
  const CommandSpec* row = FindCommand(id);
  // A submenu item with actsAs stands for one of its entries: kCmdRotateMenu leads to the
  // kCmdRotateClockwise row, so choosing "Rotate" itself rotates clockwise. Only one step is
  // followed; when the target has an actsAs of its own, that is not followed further.
  if (row && row->actsAs != kCmdNone) row = FindCommand(row->actsAs);
  // Null both when the id or its actsAs target is unknown and when the row found has no run
  // function, like the top-level menu rows; so the window system's minimise row, which has keys
  // but no function, never runs here.
  return row && row->run ? row : nullptr;
}

// Maps a script or macro word to its row, e.g. "resize/2" to the kCmdResizeHalf row and "flip_v"
// to the Vertical flip row; null for a word no row names.
const CommandSpec* FindScriptCommand(std::string_view word) {
  // The keys are views of the rows' own scriptWord texts, which live as long as the table, so no
  // strings are copied; lookups compare the characters, so the caller's word need not outlive the
  // call.
  static const std::unordered_map<std::string_view, const CommandSpec*> byWord = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    // Only rows whose scriptWord has a first character are entered. The match is exact and
    // case-sensitive, and with a word named twice the first row in table order wins.
    for (const CommandSpec& row : CommandTable())
      if (*row.scriptWord) map.emplace(row.scriptWord, &row);
    return map;
  }();
  // A row found here is returned as it is, without CommandToRun's actsAs step or its check for a
  // run function.
  auto it = byWord.find(word);
  return it == byWord.end() ? nullptr : it->second;
}

// Keys that act in windows other than the main one, listed for the keys page: each entry gives the
// window's key-table number, the key, the command it sends and its text.
const std::vector<OtherWindowKey>& OtherWindowKeys() {
  // Built once on the first call, like the command table; entries appear on the keys page in this
  // order.
  static const std::vector<OtherWindowKey> keys = {
      {5, "Ctrl+N", kCmdOpenDialogNext, "Next file in the list (the \"N\" button)"},
      {5, "Ctrl+P", kCmdOpenDialogPrevious, "Previous file in the list (the \"P\" button)"},
      {5, "Space", kCmdOpenDialogMinimise, "Minimise the main window"},
      {6, "J", kCmdPasteLeft, "Move the box 1 pixel left"},
      {6, "L", kCmdPasteRight, "Move the box 1 pixel right"},
      {6, "K", kCmdPasteDown, "Move the box 1 pixel down"},
      {6, "I", kCmdPasteUp, "Move the box 1 pixel up"},
      {6, "Alt+J", kCmdPasteLeft5, "Move the box 5 pixels left"},
      {6, "Alt+L", kCmdPasteRight5, "Move the box 5 pixels right"},
      {6, "Alt+K", kCmdPasteDown5, "Move the box 5 pixels down"},
      {6, "Alt+I", kCmdPasteUp5, "Move the box 5 pixels up"},
      {6, "+", kCmdResizePlus10, "Make the pasted picture larger"},
      {6, "Shift++", kCmdPasteLarger, "Make the pasted picture larger"},
      {6, "-", kCmdPasteSmaller, "Make the pasted picture smaller"},
  };
  // The reference stays valid for the rest of the program, since the vector is a function-local
  // static.
  return keys;
}

// Carries out what a command's run function asked for after it returned, so the functions
// themselves only report a log text and a kind of display update.
void ApplyCommandOutcome(const CommandOutcome& outcome) {
  // An empty log text means the command adds nothing to the operations list.
  if (!outcome.log.empty()) AddOperation(outcome.log);
  // Rebuilds the display palette from the picture's current colours and colour count, under the
  // options in force at this moment; a fresh snapshot is taken on each call, so options published
  // since the command began are used.
  auto newPalette = [](PaletteMode mode) {
    // The new palette is built first and then installed, so the redraw or layout that follows in
    // each case already uses it.
    SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                          g_picture.colorCount, mode, *SettingsSnapshot()));
  };
  // An update value that no case names falls out of the switch, and nothing is redrawn.
  switch (outcome.update) {
    // Size or place changed but not the colours: the window is laid out again and shown with the
    // palette it already has.
    case DisplayUpdate::kRelayout:
      CurrentPlatform().LayoutAndShow();
      break;
    // Colours changed but not the size: Build mode works from the existing display palette, and
    // the picture is redrawn in place without a new layout.
    case DisplayUpdate::kRecolour:
      newPalette(PaletteMode::Build);
      CurrentPlatform().RebuildDisplay();
      break;
    // The same redraw, but ResetAndBuild first clears the display palette, so no colours of the
    // earlier picture are carried into the new one.
    case DisplayUpdate::kRecolourAfresh:
      newPalette(PaletteMode::ResetAndBuild);
      CurrentPlatform().RebuildDisplay();
      break;
    // Both the colours and the size changed: a new palette, then a full layout and show rather
    // than only a redraw.
    case DisplayUpdate::kRepaletteLayout:
      newPalette(PaletteMode::Build);
      CurrentPlatform().LayoutAndShow();
      break;
    // The command did its work without touching the screen, or has already updated it itself.
    case DisplayUpdate::kNone:
      break;
  }
}

// Runs the command with this id, whether it came from a key, a menu, a script or a message the
// program posted to itself, and applies its outcome.
int DispatchCommand(int id, CommandHost* host) {
  // An id with no runnable row, after the actsAs step, is ignored without an error.
  if (const CommandSpec* row = CommandToRun(id)) {
    // The context carries the row, so the run function can read its arg and text, together with
    // the host that may be null for callers without one.
    const CommandContext context{*row, host};
    // The outcome is applied right after the function returns, on the same thread, so the next
    // dispatched command sees the updated palette and layout.
    ApplyCommandOutcome(row->run(context));
  }
  // The result is 0 whether or not anything ran, so it cannot tell callers that a command was
  // unknown.
  return 0;
}

// True only for ids that resolve to a runnable row whose function is NotAvailableYet; unknown ids
// and rows without a function give false.
bool IsUnavailableCommand(int id) {
  const CommandSpec* row = CommandToRun(id);
  // The test compares the function itself, so a row stays "unavailable" until its run column names
  // a real function.
  return row && row->run == NotAvailableYet;
}

// Builds the message shown for a command that is not available yet, named as its menu item reads.
std::string UnavailableText(int id) {
  const CommandSpec* row = CommandToRun(id);
  std::string name;
  // An unknown id leaves the name empty, and the fallback text below is used.
  if (row) {
    // The name is the menu text up to its tab, without the tildes: "~Zoom Out\t Alt+Z" becomes
    // "Zoom Out".
    for (const char* c = row->text; *c && *c != '\t'; ++c)
      if (*c != '~') name += *c;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  // Trailing dots and spaces were removed just above, so "Copy...\tCtrl+Ins" gives "Copy"; a name
  // with nothing left after that, or a row with no menu text, falls back to this phrase.
  if (name.empty()) name = "This command";
  // With "Copy", the result reads: "Copy" is not available yet in this version of Pixavue.
  return "\"" + name + "\" is not available yet in this version of Pixavue.";
}

}  // namespace pixavue
