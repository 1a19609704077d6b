// The "File Save" dialog (dialog 500) with its two small sub-dialogs, "JPEG Save" and "TIFF
// Compression". The dialog picks the file name, the format, the colour choice and the save
// options; the caller starts the save worker with the name it returns.
//
// Every control carries its number as object name and as the property "controlId":
//   "File Save":  1 "Save"  2 "Cancel"  522 "Help"
//     501 "Save as:" field   502 file list   503 directory list   504 drive box
//     505 Quick Dir box      155 / 150 sort "Name" / "Date"
//     format radios (the values of saveFormat): 506 "GIF"  507 "JPEG"  508 "OS2 BMP"
//       511 "Wndz BMP"  513 "TIFF"  514 "X11 BMP"  515 "Sun Raster"  516 "TARGA"
//       528 "PBM (ASCII)"  529 "PBM (RAW)"  530 "TARGA (RLE)"  532 "PCX"
//       540 "PNG" (an addition, after the original choices)
//     colour radios (the values of saveColors): 517 "Full"  518 "Grayscale"  519 "B/W Dithered"
//     check boxes: 509 "Save at displayed size"  510 "RLE Encode"  512 "Save at low priority"
//       521 "Iconify"
//   "JPEG Save" (10010): 10011 quality spin  10012 "Optimize"  10013 "Smooth on"
//     10014 "Smooth Factor" spin  1 "OK"  2 "Cancel"  10015 "Help"
//   "TIFF Compression" (10029): 10030 "None"  10031 "LZW"  10032 "PackBits"
//     10033 "CCITT Fax Group 3"  10034 "CCITT Fax Group 4"  1 "OK"  2 "Cancel"  10035 "Help"
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/directory_listing.h"
#include "core/help_panels.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace pixavue {

// "JPEG Save": quality and smoothing factor (stored on OK only), "Optimize" and "Smooth on"
// (stored as soon as they are clicked).
class JpegSaveDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 10010,
    kOk = 1,
    kCancel = 2,
    kQuality = 10011,
    kOptimize = 10012,
    kSmooth = 10013,
    kSmoothFactor = 10014,
    kHelp = 10015,
  };
  static constexpr int kHelpPanel = kHelpJpegSave;

  explicit JpegSaveDialog(QWidget* parent = nullptr);

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  QSpinBox* quality_;
  QSpinBox* smoothFactor_;
};

// "TIFF Compression": "None" is selected when it opens; however it ends (OK, Cancel, Esc), the
// selected button sets the TIFF compression of the run.
class TiffCompressionDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 10029,
    kOk = 1,
    kCancel = 2,
    kNone = 10030,
    kLzw = 10031,
    kPackBits = 10032,
    kFax3 = 10033,
    kFax4 = 10034,
    kHelp = 10035,
  };
  static constexpr int kHelpPanel = kHelpTiffCompression;

  explicit TiffCompressionDialog(QWidget* parent = nullptr);

  void done(int result) override;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;

 private:
  QButtonGroup* choices_;
};

class SaveFileDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 500,
    kSave = 1,
    kCancel = 2,
    kSaveAs = 501,
    kFiles = 502,
    kDirectories = 503,
    kDrive = 504,
    kQuickDir = 505,
    kDisplayedSize = 509,
    kRleEncode = 510,
    kLowPriority = 512,
    kIconify = 521,
    kHelp = 522,
    kSortByDate = 150,
    kSortByName = 155,
  };
  static constexpr int kHelpPanel = kHelpSave;
  // "Save as:" holds a whole Linux path (PATH_MAX less its terminating zero).
  static constexpr int kSaveAsLimit = 4095;

  // Opens with `saveAs` in "Save as:" and the lists showing `folder` (an absolute path; the
  // root when empty). Check boxes and radios follow the options in force, and change them at
  // once (ChangeSettings). The dialog never changes the process's current directory.
  SaveFileDialog(const std::string& saveAs, const std::string& folder,
                 QWidget* parent = nullptr);

  // After the dialog ended with kSave: the full path to save to (a relative "Save as:" text is
  // taken in the folder the lists showed; a leading "~" is the home folder). Never shortened.
  const std::string& SavePath() const { return savePath_; }

  // The "Save as:" text (UTF-8).
  std::string SaveAsText() const;
  // The folder the lists show.
  const std::string& Folder() const { return folder_; }
  // The files in the order of the file list.
  const std::vector<FileEntry>& Entries() const { return entries_; }

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FillDriveBox();
  void FillLists();
  void FillFileList();
  void ChangeFolder(const std::string& dir);
  void SetSaveAs(const std::string& text);

  void OnFormatClicked(int format);
  void OnSortChosen(int order);
  void OnFileChosen(int row);
  void OnDirectoryActivated(int row);
  void OnDriveChosen(int index);
  void OnQuickDirChosen(int index);
  void OnSave();

  std::string folder_;
  std::string savePath_;
  std::vector<FileEntry> entries_;
  std::vector<std::string> subdirs_;
  int shownSort_ = 0;

  QLineEdit* saveAs_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QListWidget* dirList_ = nullptr;
  QComboBox* driveBox_ = nullptr;
  QComboBox* quickDirBox_ = nullptr;
  QButtonGroup* formats_ = nullptr;
  QButtonGroup* colors_ = nullptr;
  QButtonGroup* sort_ = nullptr;
};

// The "Save" command's dialog: opens "File Save" on the current picture's name and the
// process's current directory, and puts `sortOrder` back when it ends (the dialog's own
// "Name"/"Date" choice does not outlive it). Returns the full path to save to, or nothing when
// the dialog was cancelled. `showHelp` receives the help panel of "Help" in any of the three
// dialogs.
std::optional<std::string> RunSaveDialog(QWidget* parent,
                                         const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
