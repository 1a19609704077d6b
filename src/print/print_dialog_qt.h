// The "Pixavue Printing" dialog (dialog 1100) and the print job.
//
// The dialog lists the printer queues of the system (CUPS, through Qt), lays the picture out on
// the page in inches and either prints it as one stretched picture or writes it as EPS.
//
// Every control carries its number as object name and as the property "controlId":
//   1 "Print"  2 "Cancel"  1121 "Help"  1101 hidden default button (absorbs Enter)
//   153 "Printers:" list   1103 the chosen printer ("EPS File" in EPS mode)
//   1102 "Page Size:" text   1104 the distortion ("Distortion of" / "aspect ratio:")
//   fields: 1106 "Left:"  1107 "Right:"  1108 "Top:"  1109 "Base:"  1112 "Width"  1131 "Height"
//   1111 "Center Image"  1110 "Restore True Aspect Ratio"  1115 "LandScape"  1116 "EPS"
//   1117 "EPS Filename:"  1118 its field  1119 "Compress"  1120 "Preview"
//   fixed choices: 1123 "Left Margin"  1124 "Right Margin"  1125 "Image Width"
//                  1126 "Top Margin"  1127 "Base Margin"  1128 "Image Height"
// A field's text counts when the field loses the focus (or Enter is pressed in it); a script
// that fills a field calls CommitField afterwards.
#pragma once

#include <QDialog>
#include <QPrinterInfo>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/help_panels.h"
#include "core/operations.h"
#include "core/picture.h"
#include "print/print_layout.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;

namespace pixavue {

// What became of a print job.
struct PrintResult {
  bool ok = false;
  int jobId = 0;       // the CUPS job number when it was accepted
  std::string error;   // why not, as told to the user
};

// Prints the picture (pixels bottom row first) on `printer`'s queue as one picture stretched
// into the layout's rectangle, losslessly. `layout` is the dialog's (turned when `landscape`):
// in landscape the picture and the margins are turned a quarter for the portrait page. The
// document is named "Pixavue print". The job goes to CUPS as a PDF file, so that a job that
// CUPS refuses is reported (through the viewer alert), never dropped. Shows the wait pointer.
PrintResult PrintPicture(QPrinter& printer, const Picture& picture, const PrintLayout& layout,
                         bool landscape);

class PrintDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 1100,
    kPrint = 1,
    kCancel = 2,
    kPrinterList = 153,
    kDoNothing = 1101,
    kPageSize = 1102,
    kPrinterName = 1103,
    kDistortion = 1104,
    kLeft = 1106,
    kRight = 1107,
    kTop = 1108,
    kBase = 1109,
    kRestoreAspect = 1110,
    kCenter = 1111,
    kWidth = 1112,
    kLandscape = 1115,
    kEps = 1116,
    kEpsLabel = 1117,
    kEpsFileName = 1118,
    kCompress = 1119,
    kPreview = 1120,
    kHelp = 1121,
    kFixLeftMargin = 1123,
    kFixRightMargin = 1124,
    kFixImageWidth = 1125,
    kFixTopMargin = 1126,
    kFixBaseMargin = 1127,
    kFixImageHeight = 1128,
    kHeight = 1131,
  };
  static constexpr int kHelpPanel = kHelpPrint;

  // `picture` must stay as it is while the dialog is open (it is modal).
  explicit PrintDialog(const Picture& picture, QWidget* parent = nullptr);
  ~PrintDialog() override;

  // Takes the text of field `controlId` as if the field had lost the focus.
  void CommitField(int controlId);
  // Prints on `printer` (one that writes a PDF file, say) in place of the queues of the list:
  // the printer line names it and its page is the page, until a queue is chosen again.
  void UsePrinter(std::unique_ptr<QPrinter> printer);

  const PrintLayout& Layout() const { return layout_; }
  bool Landscape() const { return landscape_; }
  bool EpsMode() const { return eps_; }
  // The result of the last print job of this dialog (empty until one ran).
  const PrintResult& LastJob() const { return lastJob_; }

  // The fixed choices, kept for the whole run (both start at 0).
  static int HFixed();
  static int VFixed();
  static void ResetFixedChoicesForTesting();

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  void SelectQueue(int row);
  void TakePageOfPrinter();
  void ShowPrinterProperties(int row);
  void SetEpsMode(bool on);
  void ToggleLandscape();
  void RestoreAspectRatio();
  void PressPrint();
  bool PrintEps();
  void ShowAll();

  const Picture& picture_;
  PrintLayout layout_;
  bool landscape_ = false;
  bool eps_ = false;
  QList<QPrinterInfo> queues_;
  int queue_ = -1;
  std::unique_ptr<QPrinter> printer_;  // the chosen queue with its job properties
  PrintResult lastJob_;

  QListWidget* printerList_;
  QLabel* printerName_;
  QLabel* pageSize_;
  QLabel* distortion_;
  QLineEdit* fields_[6];  // left, right, width, top, base, height
  QCheckBox* landscapeBox_;
  QCheckBox* epsBox_;
  QLabel* epsLabel_;
  QLineEdit* epsFileName_;
  QCheckBox* compress_;
  QCheckBox* preview_;
  QButtonGroup* hGroup_;
  QButtonGroup* vGroup_;
};

// "Print": runs the dialog modally on the current picture. Whatever the user did, the
// outcome logs "Printed Image". `showHelp` receives the help panel when "Help" is pressed.
CommandOutcome RunPrintDialog(QWidget* parent, const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
