// The "Pixavue Pipeing" dialog (dialog 1700): the command line of the filter to run, the list of
// favourite command lines kept in "Pixavue.pip", and the kind of file the picture is handed over
// as.
//
// Every control carries its number as object name and as the property "controlId":
//   1705 "Pipe To Run:" field (250 characters)   1703 "Pipes Defined:" list
//   1701 "PPM"  1702 "PGM"  1704 "PBM" radios     1710 "Raw" check box
//   312 "Add"  619 "Delete"  1707 "Select"  416 "Save"  1 "Run"  2 "Cancel"  1706 "Help"
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "automation/pipe.h"
#include "core/help_panels.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;

namespace pixavue {

class PipeDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kDialogId = 1700,
    kRun = 1,
    kCancel = 2,
    kAdd = 312,
    kSave = 416,
    kDelete = 619,
    kPpm = 1701,
    kPgm = 1702,
    kList = 1703,
    kPbm = 1704,
    kCommand = 1705,
    kHelp = 1706,
    kSelect = 1707,
    kRaw = 1710,
  };
  static constexpr int kHelpPanel = kHelpPipes;

  // Reads the pipe list at `pipeListPath` (a missing file gives an empty list).
  explicit PipeDialog(std::string pipeListPath, QWidget* parent = nullptr);

  // What the dialog holds: the command line, the kind and the raw flag.
  PipeChoice Choice() const;
  // The list's entries, in the order shown (descending).
  std::vector<std::string> Entries() const;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  void Insert(const QString& entry);
  void OnSave();

  std::string pipeListPath_;
  QLineEdit* command_ = nullptr;
  QListWidget* list_ = nullptr;
  QButtonGroup* kinds_ = nullptr;
  QCheckBox* raw_ = nullptr;
};

// Runs the dialog modally; false when cancelled or when "Pipe To Run:" is empty.
bool RunPipeDialog(QWidget* parent, const std::string& pipeListPath, PipeChoice& choice,
                   const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
