// The program's help: one HTML page per help panel, compiled into the program. The "Pixavue
// Help" window (help_qt.h) shows them; this part only builds the pages and needs no Qt.
#pragma once

#include <string>
#include <vector>

#include "shell/key_tables.h"

namespace pixavue {

// Panels that menus, keys and dialogs ask for. A menu item asks for the panel with its own
// CommandId (100, 101, 950, 951, 952, 953, 956, 959, 960, 961, 963, 967, 968, 969, 975, 976,
// 984, 988); dialogs use the names below.
enum HelpPanel : int {
  kHelpOptions = 100,             // options notebook (also command 100)
  kHelpOpen = 101,                // the Open command
  kHelpOpenFileDialog = 300,      // the Open File dialog (its "Help" button is 301)
  kHelpOpenFileDialogButton = 301,
  kHelpSlideShowOptions = 520,    // slide-show options dialog
  kHelpContents = 601,
  kHelpIndex = 603,
  kHelpKeys = 604,
  kHelpMainWindow = 610,          // the main window, menus and the mouse
  kHelpFormats = 611,             // picture formats read and written
  kHelpCommandLine = 612,         // command line and batch conversion
  kHelpScripts = 613,             // scripts and REXX macros
  kHelpSave = 950,                // "File Save" dialog
  kHelpSlideShow = 951,           // "Slide Show" dialog
  kHelpManipulations = 952,
  kHelpFlip = 953,
  kHelpRotate = 956,
  kHelpBrighten = 959,
  kHelpDarken = 960,
  kHelpBwDither = 961,
  kHelpSmooth = 962,              // smoothing dialog
  kHelpResize = 963,              // "Custom Resizing" dialog
  kHelpReduceColors = 967,        // "Reduce Colors" dialog
  kHelpCrop = 968,
  kHelpAutoCrop = 969,
  kHelpCustomCrop = 974,          // "Custom Cropping" dialog
  kHelpGrayscale = 975,
  kHelpZoom = 976,
  kHelpImageInfo = 984,           // the Image Information window
  kHelpRefresh = 985,
  kHelpInvertColors = 988,
  kHelpPrint = 993,               // "Pixavue Printing" dialog
  kHelpClipboard = 994,
  kHelpSystemColors = 997,
  kHelpColorManipulations = 1021, // "Pixavue Color Manipulations" dialog
  kHelpIconify = 1024,
  kHelpPipes = 1025,              // "Pixavue Pipeing" dialog
  kHelpMisc = 1038,               // title bar, moving the window, window positions, quit
  kHelpFloat = 1042,
  kHelpJpegSave = 10010,          // "JPEG Save" dialog
  kHelpTiffCompression = 10029,   // "TIFF Compression" dialog
  kHelpOptionsFirstPage = 2210,   // the options notebook's pages, in notebook order:
                                  // Palette, Display, Dither, Jpeg, Cropping, Directories,
                                  // Saves, Open, Swapper, Misc (2210 .. 2219)
};
constexpr int kOptionsPageCount = 10;
// Help panel of the options notebook page with the given index (0 = "Palette").
constexpr int OptionsPageHelpPanel(int pageIndex) { return kHelpOptionsFirstPage + pageIndex; }

// Every panel that has a page of its own, in contents order.
std::vector<int> HelpPanels();

// The panel whose page shows `panel`: itself when it has a page, the page that covers it for a
// command without one (954 "Vertical" shows the "Flip" page), else the contents.
int ResolveHelpPanel(int panel);

// Title of a page (the panel must have a page of its own; "" otherwise).
std::string HelpPageTitle(int panel);

// The complete HTML document shown for `panel` (resolved as above). The keys page lists the
// given tables.
std::string HelpPageHtml(int panel, const std::vector<KeyTable>& tables = DefaultKeyTables());

// The keys page: every binding of every table, table by table.
std::string KeysPageHtml(const std::vector<KeyTable>& tables);

// Link target of a page inside the help ("panel-950.html"), and the panel of such a target
// (0 when it is none).
std::string HelpPageName(int panel);
int HelpPanelFromName(const std::string& name);

}  // namespace pixavue
