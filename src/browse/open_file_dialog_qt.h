// The Open File dialog: the program's file browser. A modeless dialog created once and then
// shown and hidden; its "Current File:" text names the file the load command opens. Every
// navigation in it changes the process's current directory, and its lists always show the
// current directory.
//
// Every control carries its number as object name and as the property "controlId", so that
// scripts and tests can address it:
//   308 "Current File:" text     305 "File Mask:" field       155 / 150 sort "Name" / "Date"
//   153 file list                151 directory list           152 drive box
//   310 Quick Dir box            317 history box              316 "H Dir:" check box
//   306 "Confirm on Delete"      315 "Low Priority Open"      303 "Browse Mode"
//   1 "Open"  2 "Cancel"  304 "Delete"  301 "Help"  313 "P"  314 "N"
//   1101 the invisible button that receives the Enter key
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "browse/directory_listing.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace pixavue {

// What the dialog asks of the rest of the program. Hooks left empty fall back to the
// defaults noted.
struct OpenFileHooks {
  // Opens the file (full path): the shell sets the load name from it and posts the load
  // command. Called after "Current File:" holds the path. `chosen` is true for "Open", Enter
  // and a double click, false for "P" and "N" (browsing never runs a script).
  std::function<void(const std::string& path, bool chosen)> openFile;
  // Whether a picture is being loaded (default: the load slot is busy).
  std::function<bool()> loadRunning;
  // Sets or clears the load-cancel flag (default: g_loadCancel).
  std::function<void(bool cancel)> setLoadCancel;
  // Moves the running load to idle priority or back (default: the load slot's thread).
  std::function<void(bool idle)> setLoadPriority;
  // Minimises the main window (Space; default: minimises the parent window).
  std::function<void()> minimizeMain;
  // Gives the main window the focus (default: activates the parent window).
  std::function<void()> activateMain;
  // Shows the dialog's help page ("Help"; nothing when empty).
  std::function<void()> showHelp;
  // The "Current File:" text changed (the shell keeps the load command's copy equal to it).
  std::function<void(const std::string& text)> currentFileChanged;
};

class OpenFileDialog : public QDialog {
  Q_OBJECT

 public:
  // The first initialisation: check boxes, sort order and mask from the options, the Quick Dir
  // list, the history with the current directory, and (in "Browse Mode") the lists.
  explicit OpenFileDialog(OpenFileHooks hooks, QWidget* parent = nullptr);
  ~OpenFileDialog() override;

  // The "Current File:" text.
  void SetCurrentFileText(const std::string& text);
  const std::string& CurrentFileText() const { return currentFile_; }

  // Enables or disables "Open", "P" and "N" (a load disables them while it runs). Any thread.
  void EnableOpenButtons(bool enabled);
  // Press "N" / "P" when the dialog is visible (the main window's next and previous commands).
  void PressNext();
  void PressPrevious();
  // The "Open" command: re-activates a visible dialog, otherwise re-initialises and shows it.
  void Reinitialize();
  // The main window's browsing keys, shown or hidden: opens the next, previous, first or last
  // file of the list, seen from the "Current File:" text when it names a file that exists (the
  // line chosen or opened last, also one that failed to load), else from `picture` (the picture
  // on screen; empty for none). The lists follow that file's folder first when they show
  // another one or none.
  void Browse(BrowseStep step, const std::string& picture);
  // Switches the dialog's own keys (Ctrl+N, Ctrl+P, Space in the lists) on or off; the menus'
  // busy state takes them away while a load runs.
  void SetKeysEnabled(bool enabled);
  // The options notebook changed settings: takes over the three check boxes and the sort order
  // (re-sorting the file list) and refills the Quick Dir list.
  void ApplySettings();

  // The control with the given number, or nullptr.
  QWidget* Control(int id) const;
  bool ListsFilled() const { return listsFilled_; }
  // The files in the order of the file list.
  const std::vector<FileEntry>& Entries() const { return entries_; }
  // The folders of the history box, in order.
  const std::vector<std::string>& History() const { return history_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void InitFromSettings();
  void FillQuickDirs();
  void FillDriveBox();
  void FillOpenLists();
  void FillFileList();
  void EmptyLists();
  void AddCurrentDirToHistory();
  bool ChangeDirectory(const std::string& dir);

  // "Open": the current file text names a file (open it) or masks (apply them).
  void OpenCurrent(bool chosen = true);
  // A mask text, possibly with a folder in front: change to the folder, list with the mask.
  void ApplyMask(const std::string& text);
  void OnEnter();
  void OnCancel();
  void OnDelete();
  void OnNext(bool forward);
  void OnFileSelectionChanged();
  void OnFileActivated(int row, bool chosen = true);
  void OnDirectoryActivated(int row);
  void OnDriveChosen(int index);
  void OnQuickDirChosen(int index);
  void OnHistoryChosen(int index);
  void OnSortChosen(int order);
  void OnHistoryWide(bool wide);
  void OnMaskEdited(const QString& text);
  int SelectedFileRow() const;
  void ActivateMain();

  OpenFileHooks hooks_;
  std::string currentFile_;
  std::string listingMask_;
  std::string shownDir_;  // the folder the lists show
  std::vector<FileEntry> entries_;
  std::vector<std::string> subdirs_;
  std::vector<std::string> history_;
  bool listsFilled_ = false;
  int shownSort_ = 0;  // the order the file list is sorted in

  QLabel* currentFileLabel_ = nullptr;
  QLineEdit* maskEdit_ = nullptr;
  QRadioButton* sortName_ = nullptr;
  QRadioButton* sortDate_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QListWidget* dirList_ = nullptr;
  QLabel* driveLabel_ = nullptr;
  QComboBox* driveBox_ = nullptr;
  QComboBox* quickDirBox_ = nullptr;
  QComboBox* historyBox_ = nullptr;
  QCheckBox* historyWide_ = nullptr;
  QCheckBox* confirmDelete_ = nullptr;
  QCheckBox* lowPriority_ = nullptr;
  QCheckBox* browseMode_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* helpButton_ = nullptr;
  QPushButton* previousButton_ = nullptr;
  QPushButton* nextButton_ = nullptr;
  QPushButton* enterButton_ = nullptr;
  QShortcut* ctrlN_ = nullptr;
  QShortcut* ctrlP_ = nullptr;
  bool keysEnabled_ = true;
  int historyWidth_ = 0;
};

}  // namespace pixavue
