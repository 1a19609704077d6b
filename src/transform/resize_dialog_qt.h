// The "Custom Resizing" dialog (dialog 360): a new width and height for the picture, with an
// aspect-ratio lock and the scale in per cent.
#pragma once

#include <QDialog>

#include <functional>

#include "core/help_panels.h"
#include "transform/picture_commands.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace pixavue {

class CustomResizeDialog : public QDialog {
  Q_OBJECT
 public:
  // Control ids (OK 1 and Cancel 2 are also the dialog's results).
  enum : int {
    kDialogId = 360,
    kOk = 1,
    kCancel = 2,
    kFileName = 361,
    kCurrentWidth = 362,
    kCurrentHeight = 363,
    kWidth = 364,
    kHeight = 365,
    kKeepAspect = 366,
    kWidthScale = 367,
    kHeightScale = 368,
    kDoNothing = 369,  // hidden default button: absorbs the Enter key
    kHelp = 370,
  };
  static constexpr int kHelpPanel = kHelpResize;
  static constexpr int kMinSide = 5;
  static constexpr int kMaxSide = 4000;

  // `fileName` is shown without its directory; width and height are the picture's.
  CustomResizeDialog(const QString& fileName, int32_t width, int32_t height,
                     QWidget* parent = nullptr);

  int32_t widthValue() const;
  int32_t heightValue() const;

 signals:
  void helpRequested(int panel);

 public slots:
  void reject() override;  // Cancel, Esc and closing the window: result 2

 private:
  void WidthCommitted();
  void HeightCommitted();
  void ShowScale();

  int32_t width_, height_;
  QSpinBox* widthSpin_;
  QSpinBox* heightSpin_;
  QCheckBox* keepAspect_;
  QLabel* widthScale_;
  QLabel* heightScale_;
};

// "Custom" resizing: asks for the size of the current picture and resizes it on OK. A cancelled
// dialog returns an empty outcome. `showHelp` receives the help panel when "Help" is pressed.
CommandOutcome RunCustomResizing(QWidget* parent, const std::function<void(int)>& showHelp = {});

}  // namespace pixavue
