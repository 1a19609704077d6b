// The "Slide Show" dialog (dialog 400), where the list of a show is put together, saved and
// loaded, and its options dialog "Side Show Options" (dialog 520).
//
// The dialog browses folders of its own: it never changes the process's current folder.
//
// Every control carries its number as object name and as the property "controlId":
//   "Slide Show" (400): 151 "Directory" list   310 "Quick Dir" box   152 "Drive:" box
//     155 / 150 sort "Name" / "Date"   153 file list (several lines)   408 "*.gif"   409 "*.jpg"
//     407 "*.*"   412 mask field   404 "Mask->"   401 "Add ->"   403 "<- Remove"
//     415 "Selected Files:" (several lines)   411 "Timed"   405 "Manual"   450 "Loop"
//     1 "Start"   2 "Cancel"   413 "Help"   416 "Save"   406 "Options"   417 "Load"
//   "Side Show Options" (520): 521 "Fixed Window Size"   450 "Loop"   522 "Randomize files"
//     523 "Low Priority"   524 "Display W\System Colors"   411 "Timed"   405 "Manual"
//     604 "Aspect Ratio can distort"   603 "Keep Aspect Ratio True"
//     504 "Auto Resize with Constant Width"   503 "Auto Resize with Constant Height"
//     602 "Use Sliders" (hidden)   525 "Time (sec):" field   1 "OK"   526 "Help"   416 "Save"
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "browse/directory_listing.h"
#include "core/help_panels.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace pixavue {

// "Side Show Options": every check box and radio button changes the published slide-show
// options at once; "OK" takes the time and closes; "Save" takes the time and writes the options
// into the settings file (its slide-show block), leaving the dialog open.
class SlideShowOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 520,
    kOk = 1,
    kManual = 405,
    kTimed = 411,
    kSave = 416,
    kLoop = 450,
    kFixedWindow = 521,
    kRandomize = 522,
    kLowPriority = 523,
    kSystemColors = 524,
    kSeconds = 525,
    kHelp = 526,
  };
  static constexpr int kHelpPanel = kHelpSlideShowOptions;

  // `settingsPath`: the settings file "Save" writes into.
  explicit SlideShowOptionsDialog(std::string settingsPath, QWidget* parent = nullptr);

 signals:
  void helpRequested(int panel);

 private:
  void TakeSeconds();
  std::string settingsPath_;
  QLineEdit* seconds_ = nullptr;
};

// What the "Slide Show" dialog asks of the program; empty hooks take the defaults noted.
struct SlideShowDialogHooks {
  // The file to save the list to (save) or to load a list from; empty when the user cancelled.
  // Default: the system's file dialog, titled "Pixavue SlideShow Save" / "Pixavue SlideShow
  // Open", offering "*.sls".
  std::function<std::string(bool save)> chooseFile;
  // "Options". Default: "Side Show Options" modally, saving into `settingsPath`.
  std::function<void()> runOptions;
  std::function<void(int panel)> showHelp;
  std::string settingsPath;
};

class SlideShowDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 400,
    kStart = 1,
    kCancel = 2,
    kSortDate = 150,
    kDirectories = 151,
    kDrives = 152,
    kFiles = 153,
    kSortName = 155,
    kQuickDirs = 310,
    kAdd = 401,
    kRemove = 403,
    kMask = 404,
    kManual = 405,
    kOptions = 406,
    kAll = 407,
    kGif = 408,
    kJpg = 409,
    kTimed = 411,
    kMaskText = 412,
    kHelp = 413,
    kSelected = 415,
    kSave = 416,
    kLoad = 417,
    kLoop = 450,
  };
  static constexpr int kHelpPanel = kHelpSlideShow;
  static constexpr int kPerPress = 1000;  // lines "Add ->" and "<- Remove" move at most

  explicit SlideShowDialog(SlideShowDialogHooks hooks = {}, QWidget* parent = nullptr);

  // The lines of "Selected Files:" (full paths), in order.
  std::vector<std::string> SelectedFiles() const;
  // The folder the lists show.
  const std::string& Folder() const { return folder_; }
  // Shows another folder (as a choice in the directory list does).
  void GoTo(const std::string& folder);
  // The names of the file list, in its order.
  std::vector<std::string> FileNames() const;

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  void Fill();
  void FillFileList();
  void SelectFiles(const std::function<bool(const std::string& lowerName)>& test);
  void AddSelected();
  void RemoveSelected();
  void ShowOptions();
  void Save();
  void Load();

  SlideShowDialogHooks hooks_;
  std::string folder_;
  std::vector<FileEntry> entries_;
  std::vector<std::string> subdirs_;
  QListWidget* files_ = nullptr;
  QListWidget* directories_ = nullptr;
  QListWidget* selected_ = nullptr;
  QComboBox* drives_ = nullptr;
  QComboBox* quickDirs_ = nullptr;
  QLineEdit* maskText_ = nullptr;
  QRadioButton* sortName_ = nullptr;
  QRadioButton* sortDate_ = nullptr;
  QRadioButton* timed_ = nullptr;
  QRadioButton* manual_ = nullptr;
  QCheckBox* loop_ = nullptr;
};

// "SlideShow": runs the dialog modally; the play list on "Start" (empty when cancelled or when
// nothing is selected).
std::vector<std::string> RunSlideShowDialog(QWidget* parent, SlideShowDialogHooks hooks = {});

}  // namespace pixavue
