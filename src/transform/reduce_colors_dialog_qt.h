// The "Reduce Colors" dialog (dialog 700): how many of the picture's colours to keep.
#pragma once

#include <QDialog>

#include <functional>

#include "core/help_panels.h"
#include "transform/picture_commands.h"

class QSpinBox;

namespace pixavue {

class ReduceColorsDialog : public QDialog {
  Q_OBJECT
 public:
  // Control ids (OK 1 and Cancel 2 are also the dialog's results).
  enum : int {
    kDialogId = 700,
    kOk = 1,
    kCancel = 2,
    kPrompt = 701,
    kPromptLine2 = 702,
    kColors = 703,
    kHelp = 704,
  };
  static constexpr int kHelpPanel = kHelpReduceColors;
  static constexpr int kMinColors = 2;

  // Offers 2 .. colorCount, preset to colorCount.
  explicit ReduceColorsDialog(int32_t colorCount, QWidget* parent = nullptr);

  int32_t colors() const;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  QSpinBox* spin_;
};

// "Reduce Colors": asks for the number of colours and reduces the current picture to it, with the
// wait pointer shown meanwhile. A cancelled dialog returns an empty outcome.
CommandOutcome RunReduceColors(QWidget* parent, const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
