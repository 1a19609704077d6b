// The options notebook "Pixavue Options" (dialog 2200): ten pages that edit a working copy of
// the options. "Apply" puts the copy into force (publishing the whole new block) and closes;
// "Save" writes it into the settings file and stays open; "Cancel" drops it.
//
// Every control carries its number as object name and as the property "controlId":
//   2201 the notebook; 1 "Apply", 65535 "Save", 2 "Cancel", 154 "Help"
//   Palette: 601 "Overide System Colors", 611 "Aggressive on Palette",
//            640 "Display Using System Palette"
//   Display: 603 "Scale, keep perspective", 604 "Scale, perspective can change",
//            628 "Fixed Window Size"
//   Dither:  605 "Quick", 635 "Gray", 609 "Best", 608 "Slow", 641 "Fine" (an addition),
//            2401 "Check Whether Quantizing Needed"
//   Jpeg:    637 "Quick", 633 "Built In", 638 "Best", 639 "Slow", 634 "Gray", 642 "Fine" (an
//            addition), 907 "Optimize",
//            606 "Smooth", 903 its factor (1..100), 610 "Jpeg Save Quality" (1..100)
//   Cropping: 203 "Custom Cropping Value" (5..100)
//   Directories: 618 "Startup Drive & Directory", 310 "Quick Dir", 312 "add", 619 "del"
//   Saves:   517 "Full Color", 519 "BW Dithered", 518 "Grayscale", 522 "Save at Displayed Size",
//            523 "Save at Low Priority", 533 "Iconify"
//   Open:    306 "Confirm on Delete", 303 "Browse Mode", 315 "Low Priority Read",
//            150 "Sort by date", 155 "Sort by Name", 629 "File Mask:"
//   Swapper: 624 "Use Swapper Check", 625 the drive
//   Misc:    620 "Show Image Info on Startup", 615 "Show Load Progress",
//            3303 "No Title Bar On Startup", 643 "Turn Photos Upright (EXIF)" (an addition)
#pragma once

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace pixavue {

// What the notebook needs from the rest of the program.
struct OptionsNotebookHooks {
  // The settings file "Save" writes.
  std::string settingsPath;
  // Whether the Open File dialog is shown, and showing or hiding it (the notebook hides it while
  // it is open).
  std::function<bool()> openDialogVisible;
  std::function<void(bool visible)> showOpenDialog;
  // "Apply": the Open File dialog takes the new options: when it was shown, the check boxes and
  // the sort order that changed; always its Quick Dir list.
  std::function<void(const Settings& before, const Settings& after, bool wasVisible)>
      updateOpenDialog;
  // Called after "Apply" has put the new options in force (the display takes them then).
  std::function<void()> applied;
  // "Help": the help panel of the page shown.
  std::function<void(int panel)> showHelp;
};

class OptionsNotebook : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 2200,
    kNotebook = 2201,
    kApply = 1,
    kSave = 65535,
    kCancel = 2,
    kHelp = 154,
    kQuickDir = 310,
    kAdd = 312,
    kDelete = 619,
    kStartupDir = 618,
    kFileMask = 629,
    kSwapperCheck = 624,
    kSwapperDrive = 625,
    kBrowseMode = 303,
    kUpright = 643,  // an addition: "Turn Photos Upright (EXIF)"
  };
  static constexpr int kFirstHelpPanel = 2210;

  explicit OptionsNotebook(OptionsNotebookHooks hooks, QWidget* parent = nullptr);

  // The working copy the pages edit.
  const Settings& Working() const { return working_; }

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  QWidget* NewPage(const QString& title);
  QCheckBox* Check(QWidget* page, const char* text, int id, int32_t Settings::*field);
  void Radios(QWidget* page, const QString& group, int32_t Settings::*field,
              std::initializer_list<std::tuple<const char*, int, int32_t>> buttons);
  void Spin(QWidget* page, const char* text, int id, int min, int max, int32_t Settings::*field);
  std::vector<std::string> ListEntries() const;
  bool Gather(bool forSave);
  void Apply();
  void Save();

  OptionsNotebookHooks hooks_;
  Settings working_;
  bool openDialogWasVisible_ = false;
  QTabWidget* notebook_;
  QLineEdit* startupDir_;
  QComboBox* quickDir_;
  QLineEdit* fileMask_;
  QCheckBox* swapperCheck_;
  QLineEdit* swapperDrive_;
};

// "Options" (no slide show running): the notebook, modally. Returns 1 after "Apply",
// 2 otherwise.
int RunOptionsNotebook(QWidget* parent, OptionsNotebookHooks hooks);

}  // namespace pixavue
