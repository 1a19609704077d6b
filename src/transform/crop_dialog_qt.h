// The "Custom Cropping" dialog (dialog 200): the threshold percentage of the custom auto-crop.
#pragma once

#include <QDialog>

#include <functional>

#include "core/help_panels.h"
#include "transform/picture_commands.h"

class QSpinBox;

namespace pixavue {

class CustomCropDialog : public QDialog {
  Q_OBJECT
 public:
  // Control ids (OK 1 and Cancel 2 are also the dialog's results). The spin button has the id
  // of the same value on the options notebook's "Cropping" page.
  enum : int {
    kDialogId = 200,
    kOk = 1,
    kCancel = 2,
    kPrompt = 201,
    kHelp = 202,
    kValue = 203,
  };
  static constexpr int kHelpPanel = kHelpCustomCrop;
  static constexpr int kMinValue = 5;
  static constexpr int kMaxValue = 100;

  // Preset to `preset` (the "Custom Cropping Value" setting).
  explicit CustomCropDialog(int32_t preset, QWidget* parent = nullptr);

  int32_t value() const;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  QSpinBox* spin_;
};

// "Custom" auto-cropping: asks for the custom cropping value; OK stores it in the settings
// ("Custom Cropping Value") and auto-crops with it. A cancelled dialog returns an empty outcome.
CommandOutcome RunCustomCropping(QWidget* parent, const ViewGeometry& view,
                                 const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
