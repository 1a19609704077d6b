/*
 * Runs a modal workbench that adjusts the shared picture's palette and applies whole-picture
 * operations, with undo through a ColorBackup. The constructor backs up g_picture and caches its
 * palette in base_. Test rewrites the palette from base_ plus the current offsets under
 * PictureMutex, then Recolour refreshes the display. Each operation changes g_picture under the
 * lock, then AfterOperation re-caches the palette and zeroes the offsets. Restore reloads the
 * backup for Forget It, Reset, Cancel Dither and closing. Smooth and FS Dither run on thread
 * slots; their completions are posted to the GUI thread and dropped unless generation_ still
 * matches, while SetWorking locks the controls.
 */
#include "transform/color_manipulation_dialog_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "color/bw_dither.h"
#include "color/order_palette.h"
#include "color/palette_commands.h"
#include "color/system_dither.h"
#include "core/alerts.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/dialog_kit_qt.h"
#include "platform/platform.h"
#include "platform/platform_qt.h"
#include "transform/reduce_colors_dialog_qt.h"
#include "transform/smooth.h"

namespace pixavue {

namespace {

constexpr const char* kErrorTitle = "Color Manipulations Error";
// This is the bound for every Wait and StopAndWait on a worker slot.
constexpr auto kWorkerWait = std::chrono::seconds(60);

// "Dynamic " keeps its state between openings of the workbench.
bool g_dynamic = false;

// Describes one offset row: its widget ids, spin range, slider length and conversion pair. Offsets
// and ShowMode index rows by kRed..kBright, so the table order must match those constants.
struct ChannelControl {
  const char* label;
  int sliderId, spinId;
  int minimum, maximum;  // spin range
  int sliderMaximum;
  int (*spinFromSlider)(int);
  int (*sliderFromSpin)(int);
};

const ChannelControl kChannelControls[] = {
    {"Red", 1401, 1402, -255, 255, 102, RgbSpinFromSlider, RgbSliderFromSpin},
    {"Green", 1403, 1404, -255, 255, 102, RgbSpinFromSlider, RgbSliderFromSpin},
    {"Blue", 1405, 1406, -255, 255, 102, RgbSpinFromSlider, RgbSliderFromSpin},
    {"Hue", 1407, 1408, -360, 360, 100, HueSpinFromSlider, HueSliderFromSpin},
    {"Sat.", 1409, 1410, -100, 100, 100, PercentSpinFromSlider, PercentSliderFromSpin},
    {"Value", 1411, 1412, -100, 100, 100, PercentSpinFromSlider, PercentSliderFromSpin},
    {"Bright or Dim", 1413, 1414, -255, 255, 102, RgbSpinFromSlider, RgbSliderFromSpin},
};

// Operations that touch pixels return early without pixels or with a zero dimension.
bool HavePicture() { return g_picture.pixels && g_picture.width > 0 && g_picture.height > 0; }

QPushButton* Button(QWidget* parent, const char* text, int id) {
  return MakeButton(text, id, parent);
}

}  // namespace

// ---- OffsetSpin ---------------------------------------------------------------------------------

OffsetSpin::OffsetSpin(int minimum, int maximum, QWidget* parent)
    : QSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  // The field takes any number a user types; the workbench resets one outside the range to 0.
  setRange(-99999, 99999);
  setValue(0);
  // valueChanged is emitted only when editing ends, not on each keystroke.
  setKeyboardTracking(false);
}

void OffsetSpin::stepBy(int steps) {
  // The arrows respect the real range although the field accepts more: at 255, stepping up sets
  // nothing.
  const int v = std::clamp(value() + steps, minimum_, maximum_);
  if (v != value()) setValue(v);
}

// Arrow enabling uses minimum_ and maximum_, not the wide range given to setRange.
QAbstractSpinBox::StepEnabled OffsetSpin::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (value() < maximum_) enabled |= StepUpEnabled;
  if (value() > minimum_) enabled |= StepDownEnabled;
  return enabled;
}

// ---- The workbench ----------------------------------------------------------------------------

int ColorManipulationDialog::LayoutForScreenWidth(int screenWidth) {
  // Only widths of exactly 640 or 800 select the small layout.
  return screenWidth == 640 || screenWidth == 800 ? kSmallLayout : kLargeLayout;
}

ColorManipulationDialog::ColorManipulationDialog(int layoutId, ColorManipulationHooks hooks,
                                                 QWidget* parent)
    : QDialog(parent), layoutId_(layoutId), hooks_(std::move(hooks)) {
  setWindowTitle(kTitle);
  SetDialogId(this, layoutId_);
  if (parent) setWindowIcon(parent->windowIcon());
  BuildControls();
  LayOut();
  // ShowMode hides the HSV rows and ShowDitherControls(false) hides the dither controls until a
  // dither starts.
  ShowMode(ColorMode::kRgb);
  ShowDitherControls(false);

  // Accelerator table 7: the space bar minimises.
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, [this] { showMinimized(); });

  // Polled every 200 ms, only while an FS dither runs.
  progress_ = new QTimer(this);
  progress_->setInterval(200);
  connect(progress_, &QTimer::timeout, this, [this] {
    // The dither's progress ("FS Dither %d%% done.") is also the workbench's title.
    const std::string title = CurrentPlatform().StatusTitle();
    // rfind at position 0 is a prefix test.
    if (title.rfind("FS Dither", 0) == 0) setWindowTitle(QString::fromStdString(title));
  });

  std::string error;
  // width*height is computed in size_t, at one byte per pixel.
  if (!backup_.Create(g_picture.colorCount, g_picture.red, g_picture.green, g_picture.blue,
                      g_picture.pixels.data(),
                      static_cast<size_t>(g_picture.width) * static_cast<size_t>(g_picture.height),
                      &error)) {
    // The workbench still opens; only the undo buttons are disabled.
    ErrorBox(kErrorTitle, error + "\nChanges made here cannot be undone: \"Forget It\", \"Reset\" "
                                  "and \"Cancel Dither\" are not available.");
    DisableUndo();
  }
  // The cache is filled after the backup, so Test starts from the palette that was saved.
  base_.Fill(g_picture.red, g_picture.green, g_picture.blue);
  Recolour();
}

ColorManipulationDialog::~ColorManipulationDialog() {
  // The program may end with the workbench open: stop its worker; the backup goes with it.
  StopWorker();
}

void ColorManipulationDialog::BuildControls() {
  for (int c = 0; c < kChannels; ++c) {
    const ChannelControl& spec = kChannelControls[c];
    labels_[c] = Tagged(new QLabel(spec.label, this), kFirstLabel + c);
    sliders_[c] = Tagged(new QSlider(Qt::Horizontal, this), spec.sliderId);
    sliders_[c]->setRange(0, spec.sliderMaximum);
    spins_[c] = Tagged(new OffsetSpin(spec.minimum, spec.maximum, this), spec.spinId);
    // A typed value outside the spin's range becomes 0.
    const int minimum = spec.minimum, maximum = spec.maximum;
    // The filter turns a typed value outside the spin range into 0, so 400 typed into Red becomes
    // 0. Each committed value may trigger a dynamic Test.
    pairs_[c] = new SpinSlider(
        spins_[c], sliders_[c],
        {spec.spinFromSlider, spec.sliderFromSpin,
         [minimum, maximum](int v) { return v < minimum || v > maximum ? 0 : v; }});
    connect(pairs_[c], &SpinSlider::valueCommitted, this, [this] { Committed(); });
  }
  dynamic_ = MakeCheckBox("Dynamic ", kDynamic, g_dynamic, this);
  // Writing the global keeps the box's state for the next opening.
  connect(dynamic_, &QCheckBox::toggled, this, [](bool on) { g_dynamic = on; });
  lowPriority_ = MakeCheckBox("Dither at Low Priority", kLowPriorityDither, false, this);
  // Only the dither slot's priority changes; smoothing is unaffected.
  connect(lowPriority_, &QCheckBox::toggled, this, [](bool idle) {
    if (idle)
      g_systemColorSlot.SetPriority(PriorityClass::Idle, 31);
    else
      g_systemColorSlot.SetPriority(PriorityClass::Regular, 0);
  });

  test_ = Button(this, "Test", kTest);
  makeItSo_ = Button(this, "Make it So", kMakeItSo);
  forgetIt_ = Button(this, "Forget It", kForgetIt);
  reset_ = Button(this, "Reset", kReset);
  hsv_ = Button(this, "HSV", kHsv);
  rgb_ = Button(this, "RGB", kRgb);
  bwDither_ = Button(this, "BW Dither", kBwDither);
  grayscale_ = Button(this, "Grayscale", kGrayscale);
  reduceColors_ = Button(this, "Reduce Colors", kReduceColors);
  smooth_ = Button(this, "Smooth", kSmooth);
  fsDither_ = Button(this, "FS Dither", kFsDither);
  cancelDither_ = Button(this, "Cancel Dither", kCancelDither);
  distance_ = Button(this, "Distance Method", kDistanceMethod);
  help_ = Button(this, "Help", kHelp);

  connect(test_, &QPushButton::clicked, this, [this] { Test(); });
  connect(makeItSo_, &QPushButton::clicked, this, [this] { MakeItSo(); });
  connect(forgetIt_, &QPushButton::clicked, this, [this] { ForgetIt(); });
  connect(reset_, &QPushButton::clicked, this, [this] { Reset(); });
  connect(hsv_, &QPushButton::clicked, this, [this] { ShowMode(ColorMode::kHsv); });
  connect(rgb_, &QPushButton::clicked, this, [this] { ShowMode(ColorMode::kRgb); });
  connect(bwDither_, &QPushButton::clicked, this, [this] { BwDither(); });
  connect(grayscale_, &QPushButton::clicked, this, [this] { Grayscale(); });
  connect(reduceColors_, &QPushButton::clicked, this, [this] { ReduceColorsButton(); });
  connect(smooth_, &QPushButton::clicked, this, [this] { Smooth(); });
  connect(fsDither_, &QPushButton::clicked, this, [this] { FsDither(); });
  connect(cancelDither_, &QPushButton::clicked, this, [this] { CancelDither(); });
  connect(distance_, &QPushButton::clicked, this, [this] { DistanceMethod(); });
  connect(help_, &QPushButton::clicked, this, [this] {
    if (hooks_.showHelp) hooks_.showHelp(kHelpPanel);
  });
}

// Both layouts hold the same controls: the large one has long sliders and two rows of buttons,
// the small one (for 640- and 800-pixel screens) short sliders and a block of buttons.
void ColorManipulationDialog::LayOut() {
  const bool small = layoutId_ == kSmallLayout;
  auto* sliders = new QGridLayout;
  for (int c = 0; c < kChannels; ++c) {
    sliders_[c]->setMinimumWidth(small ? 140 : 320);
    sliders->addWidget(labels_[c], c, 0);
    sliders->addWidget(sliders_[c], c, 1);
    sliders->addWidget(spins_[c], c, 2);
  }
  auto* checks = new QHBoxLayout;
  checks->addWidget(dynamic_);
  checks->addWidget(lowPriority_);
  checks->addStretch();
  auto* buttons = new QGridLayout;
  QPushButton* order[] = {test_,     makeItSo_,     forgetIt_, reset_,    hsv_,
                          rgb_,      bwDither_,     grayscale_, reduceColors_, smooth_,
                          fsDither_, cancelDither_, distance_, help_};
  // Buttons fill row by row: 7 columns give two full rows, and 4 columns give four rows, the last
  // holding two buttons.
  const int columns = small ? 4 : 7;
  int i = 0;
  for (QPushButton* b : order) {
    buttons->addWidget(b, i / columns, i % columns);
    ++i;
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sliders);
  layout->addLayout(checks);
  layout->addLayout(buttons);
}

void ColorManipulationDialog::ShowMode(ColorMode mode) {
  mode_ = mode;
  const bool hsv = mode == ColorMode::kHsv;
  // Rows before kHue show in RGB mode and kHue..kValue in HSV. Bright or Dim lies outside the
  // loop, so it is always visible; it applies in both modes.
  for (int c = kRed; c <= kValue; ++c) {
    const bool shown = (c >= kHue) == hsv;
    labels_[c]->setVisible(shown);
    sliders_[c]->setVisible(shown);
    spins_[c]->setVisible(shown);
  }
}

void ColorManipulationDialog::Committed() {
  // No dynamic preview while a worker owns the picture.
  if (dynamic_->isChecked() && worker_ == Worker::kNone) Test();
}

ColorOffsets ColorManipulationDialog::Offsets() const {
  ColorOffsets o;
  o.red = spins_[kRed]->value();
  o.green = spins_[kGreen]->value();
  o.blue = spins_[kBlue]->value();
  o.hue = spins_[kHue]->value();
  o.saturation = spins_[kSaturation]->value();
  o.value = spins_[kValue]->value();
  o.bright = spins_[kBright]->value();
  return o;
}

void ColorManipulationDialog::ZeroOffsets() {
  for (SpinSlider* pair : pairs_) pair->setValue(0);
}

void ColorManipulationDialog::Recolour() {
  if (hooks_.recolour)
    hooks_.recolour();
  else
    CurrentPlatform().RebuildDisplay();
}

// base_ is left alone, so repeating Test with the same offsets gives the same palette instead of
// compounding.
void ColorManipulationDialog::Test() {
  {
    std::lock_guard lock(PictureMutex());
    ApplyColorOffsets(base_, mode_, Offsets(), g_picture.colorCount, g_picture.red,
                      g_picture.green, g_picture.blue);
  }
  Recolour();
}

void ColorManipulationDialog::MakeItSo() {
  Test();
  // Dropping the backup keeps the adjusted palette; RunColorManipulations logs this result.
  backup_.Remove();
  done(kMakeItSo);
}

void ColorManipulationDialog::ForgetIt() {
  if (!Restore()) return;  // said why; the workbench stays open
  backup_.Remove();
  done(kForgetIt);
}

// The worker is stopped first so it cannot overwrite the restored picture. The result is kForgetIt
// even when no backup could be restored.
void ColorManipulationDialog::reject() {
  StopWorker();
  if (backup_.Exists()) Restore();
  backup_.Remove();
  done(kForgetIt);
}

void ColorManipulationDialog::Reset() {
  // This restores without closing; a failed read disables undo through Restore.
  Restore();
}

// The backup is read into locals, so the picture is unchanged on failure. The file is kept, so
// Reset can be repeated. On failure, DisableUndo removes the backup and greys out Forget It, Reset
// and Cancel Dither.
bool ColorManipulationDialog::Restore() {
  int32_t colors = 0;
  uint8_t red[256], green[256], blue[256];
  Block pixels;
  std::string error;
  if (!backup_.Read(colors, red, green, blue, pixels, &error)) {
    ErrorBox(kErrorTitle, error);
    DisableUndo();
    return false;
  }
  {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels = std::move(pixels);
    g_picture.colorCount = colors;
    std::memcpy(g_picture.red, red, 256);
    std::memcpy(g_picture.green, green, 256);
    std::memcpy(g_picture.blue, blue, 256);
  }
  AfterOperation();
  return true;
}

void ColorManipulationDialog::DisableUndo() {
  backup_.Remove();
  forgetIt_->setEnabled(false);
  reset_->setEnabled(false);
  cancelDither_->setEnabled(false);
}

// Re-caching before Recolour and zeroing after make the next Test start from the new palette with
// no offsets.
void ColorManipulationDialog::AfterOperation() {
  base_.Fill(g_picture.red, g_picture.green, g_picture.blue);
  Recolour();
  ZeroOffsets();
}

void ColorManipulationDialog::BwDither() {
  if (!HavePicture()) return;
  int result;
  {
    std::lock_guard lock(PictureMutex());
    result = pixavue::BWDither(g_picture.pixels.data(), g_picture.width, g_picture.height,
                               g_picture.red, g_picture.green, g_picture.blue,
                               &g_picture.colorCount);
  }
  // A nonzero result leaves the cache and offsets as they were.
  if (result == 0) AfterOperation();
}

void ColorManipulationDialog::Grayscale() {
  {
    std::lock_guard lock(PictureMutex());
    // Only the palette changes, so no HavePicture check is made.
    GreyPalette(g_picture.red, g_picture.green, g_picture.blue, g_picture.colorCount);
  }
  AfterOperation();
}

void ColorManipulationDialog::ReduceColorsButton() {
  if (!HavePicture()) return;
  std::optional<int32_t> target;
  if (hooks_.askReduceColors) {
    target = hooks_.askReduceColors(g_picture.colorCount);
  } else {
    ReduceColorsDialog dialog(g_picture.colorCount, this);
    if (hooks_.showHelp) connect(&dialog, &ReduceColorsDialog::helpRequested, this, hooks_.showHelp);
    if (dialog.exec() == ReduceColorsDialog::kOk) target = dialog.colors();
  }
  // Having no target means the colour count prompt was cancelled.
  if (!target) return;
  {
    std::lock_guard lock(PictureMutex());
    pixavue::ReduceColors(g_picture.pixels.data(), g_picture.red, g_picture.green, g_picture.blue,
                          g_picture.width, g_picture.height, &g_picture.colorCount, *target);
  }
  AfterOperation();
}

void ColorManipulationDialog::DistanceMethod() {
  if (!HavePicture()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pixavue::MapToSystemByDistance();
  AfterOperation();
  QApplication::restoreOverrideCursor();
}

// ---- The two workers ----------------------------------------------------------------------------

void ColorManipulationDialog::SetWorking(Worker worker) {
  worker_ = worker;
  const bool idle = worker == Worker::kNone;
  for (QPushButton* b : {test_, makeItSo_, hsv_, rgb_, bwDither_, grayscale_, reduceColors_,
                         smooth_, fsDither_, distance_})
    b->setEnabled(idle);
  forgetIt_->setEnabled(idle && backup_.Exists());
  reset_->setEnabled(idle && backup_.Exists());
  dynamic_->setEnabled(idle);
  for (int c = 0; c < kChannels; ++c) {
    sliders_[c]->setEnabled(idle);
    spins_[c]->setEnabled(idle);
  }
}

void ColorManipulationDialog::ShowDitherControls(bool shown) {
  cancelDither_->setVisible(shown);
  lowPriority_->setVisible(shown);
  // Cancelling is possible only with a backup, because it restores the picture.
  cancelDither_->setEnabled(shown && backup_.Exists());
}

void ColorManipulationDialog::Smooth() {
  if (!HavePicture() || worker_ != Worker::kNone) return;
  const int factor = LastSmoothingChoice().ThreadFactor();
  // The callback may run off the GUI thread, so it posts its result. The QPointer drops it if the
  // dialog is gone, and the generation drops it if it was cancelled.
  const uint64_t generation = ++generation_;
  QPointer<ColorManipulationDialog> self(this);
  const bool started = StartSmoothing(factor, [self, generation](SmoothStatus status) {
    PostToGuiThread([self, status, generation] {
      if (self) self->WorkerFinished(Worker::kSmooth, static_cast<int>(status), generation);
    });
  });
  // The title, main window and controls change only when the worker actually started.
  if (!started) return;
  setWindowTitle("Pixavue Smoothing");
  if (hooks_.showMainWindow) hooks_.showMainWindow(false);
  SetWorking(Worker::kSmooth);
}

void ColorManipulationDialog::FsDither() {
  if (!HavePicture() || worker_ != Worker::kNone) return;
  const bool goAhead = hooks_.confirmFsDither
                           ? hooks_.confirmFsDither()
                           : AskYesNo("Duh?", "Dithering Takes a Loooong Time, Go Ahead?");
  if (!goAhead) return;
  const uint64_t generation = ++generation_;
  QPointer<ColorManipulationDialog> self(this);
  const bool started = g_systemColorSlot.Start([self, generation](WorkerControl&) {
    const int result = DitherCurrentPicture();
    PostToGuiThread([self, result, generation] {
      if (self) self->WorkerFinished(Worker::kDither, result, generation);
    });
  });
  if (!started) return;
  // The dither starts at idle priority 31. The check box is set with signals blocked so its
  // handler does not set the priority again, and Dynamic is turned off.
  g_systemColorSlot.SetPriority(PriorityClass::Idle, 31);
  dynamic_->setChecked(false);
  {
    QSignalBlocker block(lowPriority_);
    lowPriority_->setChecked(true);
  }
  if (hooks_.showMainWindow) hooks_.showMainWindow(false);
  SetWorking(Worker::kDither);
  ShowDitherControls(true);
  progress_->start();
}

void ColorManipulationDialog::WorkerFinished(Worker worker, int result, uint64_t generation) {
  // Completions are ignored after CancelDither or StopWorker bumped the generation, or when
  // another worker is current.
  if (generation != generation_ || worker != worker_) return;  // cancelled meanwhile
  ThreadSlot& slot = worker == Worker::kDither ? g_systemColorSlot : g_smoothingSlot;
  // The completion is posted before the worker body returns, so the slot is joined here.
  slot.Wait(kWorkerWait);  // the notification is the body's last step
  progress_->stop();
  SetWorking(Worker::kNone);
  ShowDitherControls(false);
  setWindowTitle(kTitle);
  // A dither that was stopped (the program is ending) leaves its pixels half converted.
  if (worker == Worker::kDither && result == 2 && backup_.Exists()) {
    Restore();
  } else {
    AfterOperation();
  }
  // A minimised workbench keeps the main window hidden.
  if (hooks_.showMainWindow && !minimized_) hooks_.showMainWindow(true);
}

void ColorManipulationDialog::CancelDither() {
  if (worker_ != Worker::kDither) return;
  // The generation is bumped before stopping, so any completion already posted is ignored.
  ++generation_;  // its notification no longer counts
  g_systemColorSlot.StopAndWait(kWorkerWait);
  progress_->stop();
  SetWorking(Worker::kNone);
  ShowDitherControls(false);
  setWindowTitle(kTitle);
  dynamic_->setChecked(false);
  // The half-dithered picture is replaced by the backup.
  Restore();
  if (hooks_.showMainWindow && !minimized_) hooks_.showMainWindow(true);
}

// Does not restore the picture: reject restores afterwards, and on destruction backup_'s
// destructor deletes the file.
void ColorManipulationDialog::StopWorker() {
  if (worker_ == Worker::kNone) return;
  ++generation_;
  ThreadSlot& slot = worker_ == Worker::kDither ? g_systemColorSlot : g_smoothingSlot;
  slot.StopAndWait(kWorkerWait);
  progress_->stop();
  SetWorking(Worker::kNone);
  ShowDitherControls(false);
  setWindowTitle(kTitle);
  if (hooks_.showMainWindow) hooks_.showMainWindow(true);
}

void ColorManipulationDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool minimized = isMinimized();
  if (minimized == minimized_) return;
  minimized_ = minimized;
  // Make it So is hidden while minimised. Restoring the window brings back the main window only
  // when no worker is running.
  makeItSo_->setVisible(!minimized);
  if (hooks_.showMainWindow) {
    if (minimized)
      hooks_.showMainWindow(false);
    else if (worker_ == Worker::kNone)
      hooks_.showMainWindow(true);
  }
}

CommandOutcome RunColorManipulations(QWidget* parent, ColorManipulationHooks hooks,
                                     int screenWidth) {
  // With no picture, the default outcome is returned and no dialog opens.
  if (!HavePicture()) return {};
  ColorManipulationDialog dialog(ColorManipulationDialog::LayoutForScreenWidth(screenWidth),
                                 std::move(hooks), parent);
  const int result = dialog.exec();
  CommandOutcome outcome;
  if (result == ColorManipulationDialog::kMakeItSo) outcome.log = "Color Manipulations";
  // A recolour is always requested, because Test, Forget It or Reset may have changed the palette
  // whatever the result.
  outcome.update = DisplayUpdate::kRecolour;
  return outcome;
}

}  // namespace pixavue
