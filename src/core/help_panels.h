// The help panels that menus, keys and dialogs ask for. A command's own page has the number of
// its command id; the other panels (dialogs, overview pages) have numbers of their own.
#pragma once

#include "core/command_ids.h"

namespace pixavue {

enum HelpPanel : int {
  kHelpOptions = kCmdOptions,            // options notebook
  kHelpOpen = kCmdOpen,                  // the Open command
  kHelpOpenFileDialog = 300,             // the Open File dialog (its "Help" button is 301)
  kHelpOpenFileDialogButton = 301,
  kHelpSlideShowOptions = 520,           // slide-show options dialog
  kHelpContents = kCmdHelpContents,
  kHelpIndex = kCmdHelpIndex,
  kHelpKeys = kCmdKeysHelp,
  kHelpMainWindow = 610,                 // the main window, menus and the mouse
  kHelpFormats = 611,                    // picture formats read and written
  kHelpCommandLine = 612,                // command line and batch conversion
  kHelpScripts = 613,                    // scripts and REXX macros
  kHelpSave = kCmdSave,                  // "File Save" dialog
  kHelpSlideShow = kCmdSlideShow,        // "Slide Show" dialog
  kHelpManipulations = kCmdManipulationsMenu,
  kHelpFlip = kCmdFlipMenu,
  kHelpRotate = kCmdRotateMenu,
  kHelpBrighten = kCmdBrighten,
  kHelpDarken = kCmdDarken,
  kHelpBwDither = kCmdBwDither,
  kHelpSmooth = kCmdSmooth,              // smoothing dialog
  kHelpResize = kCmdResizeMenu,          // "Custom Resizing" dialog
  kHelpReduceColors = kCmdReduceColors,  // "Reduce Colors" dialog
  kHelpCrop = kCmdCrop,
  kHelpAutoCrop = kCmdAutoCropMenu,
  kHelpCustomCrop = kCmdCustomCrop,      // "Custom Cropping" dialog
  kHelpGrayscale = kCmdGrayscale,
  kHelpZoom = kCmdZoomIn,
  kHelpImageInfo = kCmdImageInfo,        // the Image Information window
  kHelpRefresh = kCmdRefresh,
  kHelpInvertColors = kCmdInvertColors,
  kHelpPrint = kCmdPrint,                // "Pixavue Printing" dialog
  kHelpClipboard = kCmdCopy,                 // copy and paste
  kHelpPasteInto = kCmdPasteIntoClipboard,   // paste-into and the "Pixavue Paste Into" dialog
  kHelpSystemColors = kCmdSystemColorsDither,
  kHelpColorManipulations = kCmdColorControlCenter,  // "Pixavue Color Manipulations" dialog
  kHelpIconify = kCmdIconify,
  kHelpPipes = kCmdPipes,                // "Pixavue Pipeing" dialog
  kHelpMisc = kCmdMiscMenu,              // title bar, moving the window, window positions, quit
  kHelpFloat = kCmdFloat,
  kHelpJpegSave = 10010,                 // "JPEG Save" dialog
  kHelpTiffCompression = 10029,          // "TIFF Compression" dialog
  kHelpOptionsFirstPage = 2210,          // the options notebook's pages, in notebook order:
                                         // Palette, Display, Dither, Jpeg, Cropping,
                                         // Directories, Saves, Open, Swapper, Misc (2210..2219)
};
constexpr int kOptionsPageCount = 10;
// Help panel of the options notebook page with the given index (0 = "Palette").
constexpr int OptionsPageHelpPanel(int pageIndex) { return kHelpOptionsFirstPage + pageIndex; }

}  // namespace pixavue
