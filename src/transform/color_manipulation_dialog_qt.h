// The "Pixavue Color Manipulations" workbench (dialog 1400, or 2000 on 640- and 800-pixel-wide
// screens): palette shifts in RGB or HSV and brightness, tried on the main window with "Test"
// (or live with "Dynamic "), kept with "Make it So", undone with "Forget It" or "Reset"; and the
// operations BW Dither, Grayscale, Reduce Colors, Smooth, FS Dither and Distance Method, which can
// be undone the same way until the workbench closes.
//
// Every control carries its number as object name and as the property "controlId":
//   1401/1402 "Red" slider/spin     1403/1404 "Green"       1405/1406 "Blue"
//   1407/1408 "Hue"                 1409/1410 "Sat."        1411/1412 "Value"
//   1413/1414 "Bright or Dim"       1431..1437 their labels, in the same order
//   1415 "Dynamic "   1416 "Test"   1 "Make it So"   2 "Forget It"   1419 "Reset"
//   1420 "HSV"   1421 "RGB"   1422 "BW Dither"   1423 "Grayscale"   1424 "Reduce Colors"
//   1425 "Smooth"   1426 "FS Dither"   1427 "Dither at Low Priority"   1428 "Cancel Dither"
//   1429 "Distance Method"   1430 "Help"
#pragma once

#include <QDialog>
#include <QSpinBox>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/help_panels.h"
#include "core/operations.h"
#include "transform/color_manipulation.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace pixavue {

class SpinSlider;

// What the workbench asks of the rest of the program. Hooks left empty fall back to the
// defaults noted.
struct ColorManipulationHooks {
  // Makes the display palette from the picture's palette and redraws the main window
  // (default: the platform's RebuildDisplay).
  std::function<void()> recolour;
  // Hides or shows the main window while a worker runs or the workbench is minimised
  // (default: nothing).
  std::function<void(bool visible)> showMainWindow;
  // Shows a help panel ("Help"; nothing when empty).
  std::function<void(int panel)> showHelp;
  // "Reduce Colors": the number of colours to keep, or nothing when cancelled (default: the
  // "Reduce Colors" dialog).
  std::function<std::optional<int32_t>(int32_t colorCount)> askReduceColors;
  // "FS Dither": whether to go ahead (default: the question "Dithering Takes a Loooong Time, Go
  // Ahead?" titled "Duh?").
  std::function<bool()> confirmFsDither;
};

// A spin button for an offset: typed values outside its range are taken as 0; the arrows stop
// at the range's ends. Changes count when spinning ends or the field loses the focus.
class OffsetSpin : public QSpinBox {
  Q_OBJECT
 public:
  OffsetSpin(int minimum, int maximum, QWidget* parent = nullptr);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int minimum_, maximum_;
};

class ColorManipulationDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kLargeLayout = 1400,
    kSmallLayout = 2000,
    kMakeItSo = 1,
    kForgetIt = 2,
    kRedSlider = 1401, kRedSpin = 1402,
    kGreenSlider = 1403, kGreenSpin = 1404,
    kBlueSlider = 1405, kBlueSpin = 1406,
    kHueSlider = 1407, kHueSpin = 1408,
    kSaturationSlider = 1409, kSaturationSpin = 1410,
    kValueSlider = 1411, kValueSpin = 1412,
    kBrightSlider = 1413, kBrightSpin = 1414,
    kDynamic = 1415,
    kTest = 1416,
    kReset = 1419,
    kHsv = 1420,
    kRgb = 1421,
    kBwDither = 1422,
    kGrayscale = 1423,
    kReduceColors = 1424,
    kSmooth = 1425,
    kFsDither = 1426,
    kLowPriorityDither = 1427,
    kCancelDither = 1428,
    kDistanceMethod = 1429,
    kHelp = 1430,
    kFirstLabel = 1431,
  };
  static constexpr int kHelpPanel = kHelpColorManipulations;
  static constexpr const char* kTitle = "Pixavue Color Manipulations";

  // Dialog 2000 for screens 640 or 800 pixels wide, else 1400.
  static int LayoutForScreenWidth(int screenWidth);

  // Opens the workbench on the current picture: writes the backup (saying so, and leaving
  // "Forget It", "Reset" and "Cancel Dither" disabled, when it cannot), fills the base palette
  // and redraws the main window with the current palette.
  ColorManipulationDialog(int layoutId, ColorManipulationHooks hooks, QWidget* parent = nullptr);
  ~ColorManipulationDialog() override;

  int LayoutId() const { return layoutId_; }
  ColorMode Mode() const { return mode_; }
  const BasePalette& Base() const { return base_; }
  bool CanUndo() const { return backup_.Exists(); }
  const std::string& BackupPath() const { return backup_.Path(); }
  bool WorkerRunning() const { return worker_ != Worker::kNone; }

 public slots:
  // Esc and closing the window: the same as "Forget It" (a running worker is stopped first).
  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  enum Channel { kRed, kGreen, kBlue, kHue, kSaturation, kValue, kBright, kChannels };
  enum class Worker { kNone, kSmooth, kDither };

  void BuildControls();
  void LayOut();
  void ShowMode(ColorMode mode);
  void Committed();
  ColorOffsets Offsets() const;
  void ZeroOffsets();

  void Test();
  void MakeItSo();
  void ForgetIt();
  void Reset();
  void BwDither();
  void Grayscale();
  void ReduceColorsButton();
  void Smooth();
  void FsDither();
  void CancelDither();
  void DistanceMethod();

  // Reads the backup back into the picture; false (after saying why, and disabling what
  // depends on the backup) when it cannot.
  bool Restore();
  void DisableUndo();
  // After an operation: the base palette from the picture, the display, offsets to 0.
  void AfterOperation();
  void Recolour();
  void SetWorking(Worker worker);
  void WorkerFinished(Worker worker, int result, uint64_t generation);
  void StopWorker();
  void ShowDitherControls(bool shown);

  int layoutId_;
  ColorManipulationHooks hooks_;
  ColorBackup backup_;
  BasePalette base_;
  ColorMode mode_ = ColorMode::kRgb;
  Worker worker_ = Worker::kNone;
  uint64_t generation_ = 0;  // a worker's notification counts only for its own generation
  bool minimized_ = false;

  QLabel* labels_[kChannels] = {};
  QSlider* sliders_[kChannels] = {};
  OffsetSpin* spins_[kChannels] = {};
  SpinSlider* pairs_[kChannels] = {};
  QCheckBox* dynamic_ = nullptr;
  QCheckBox* lowPriority_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* makeItSo_ = nullptr;
  QPushButton* forgetIt_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* hsv_ = nullptr;
  QPushButton* rgb_ = nullptr;
  QPushButton* bwDither_ = nullptr;
  QPushButton* grayscale_ = nullptr;
  QPushButton* reduceColors_ = nullptr;
  QPushButton* smooth_ = nullptr;
  QPushButton* fsDither_ = nullptr;
  QPushButton* cancelDither_ = nullptr;
  QPushButton* distance_ = nullptr;
  QPushButton* help_ = nullptr;
  QTimer* progress_ = nullptr;
};

// "Control Center": the workbench on the current picture, in the layout for `screenWidth`. Returns the
// outcome: "Color Manipulations" in the history when it ended with "Make it So", and in any case
// the display palette rebuilt and the display redrawn. Nothing when there is no picture.
CommandOutcome RunColorManipulations(QWidget* parent, ColorManipulationHooks hooks,
                                     int screenWidth);

}  // namespace pixavue
