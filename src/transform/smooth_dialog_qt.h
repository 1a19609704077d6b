// The "Smoothing" dialog (dialog 1800): the weighting factor and "Use 9 points".
#pragma once

#include <QDialog>

#include <functional>
#include <optional>

#include "core/help_panels.h"
#include "transform/smooth.h"

class QCheckBox;
class QSpinBox;

namespace pixavue {

class SmoothingDialog : public QDialog {
  Q_OBJECT
 public:
  // Control ids (OK 1 and Cancel 2 are also the dialog's results).
  enum : int {
    kDialogId = 1800,
    kOk = 1,
    kCancel = 2,
    kPrompt = 1801,
    kRange = 1802,
    kFactor = 1803,
    kNinePoints = 1804,
    kHelp = 1805,
  };
  static constexpr int kHelpPanel = kHelpSmooth;

  // Preset to `last`.
  explicit SmoothingDialog(const SmoothingChoice& last, QWidget* parent = nullptr);

  SmoothingChoice choice() const;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  QSpinBox* factor_;
  QCheckBox* ninePoints_;
};

// "Smooth": the dialog, preset to the last values; OK keeps the values for the next time and
// returns them. Empty when cancelled.
std::optional<SmoothingChoice> RunSmoothingDialog(QWidget* parent,
                                                  const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
