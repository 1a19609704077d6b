/*
 * Builds a modal dialog that asks for a new picture width and height and shows the file name and
 * the current size. The spin boxes report only committed values. Each commit runs WidthCommitted
 * or HeightCommitted, which, with the aspect lock on, recompute the other side from the stored
 * original size and then refresh the per-cent labels. RunCustomResizing builds the dialog from the
 * current picture and turns an OK into a resize command.
 */
#include "transform/resize_dialog_qt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/alerts.h"
#include "core/picture.h"
#include "platform/dialog_kit_qt.h"

namespace pixavue {

namespace {

// With keyboard tracking off, valueChanged fires only for committed values, so the aspect update
// does not run on every keystroke.
QSpinBox* SideSpin(int value, int id, QWidget* parent) {
  QSpinBox* spin =
      MakeSpinBox(id, CustomResizeDialog::kMinSide, CustomResizeDialog::kMaxSide, value, parent);
  // Typed text counts once the user commits it (Enter or leaving the field); every arrow step
  // counts at once.
  spin->setKeyboardTracking(false);
  return spin;
}

}  // namespace

CustomResizeDialog::CustomResizeDialog(const QString& fileName, int32_t width, int32_t height,
                                       QWidget* parent)
    : QDialog(parent), width_(width > 0 ? width : 1), height_(height > 0 ? height : 1) {
  setWindowTitle("Custom Resizing");
  SetDialogId(this, kDialogId);

  auto* info = new QGridLayout;
  auto addInfo = [&](int row, const char* caption, const QString& value, int id) {
    info->addWidget(new QLabel(caption, this), row, 0);
    auto* label = new QLabel(value, this);
    SetControlId(label, id);
    info->addWidget(label, row, 1);
  };
  addInfo(0, "File:", QString::fromStdString(BaseName(fileName.toStdString())), kFileName);
  addInfo(1, "Current Width: ", QString::number(width), kCurrentWidth);
  addInfo(2, "Current Height:", QString::number(height), kCurrentHeight);

  widthSpin_ = SideSpin(width, kWidth, this);
  heightSpin_ = SideSpin(height, kHeight, this);
  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel("Width", this), 0, 0);
  sizes->addWidget(new QLabel("Height", this), 0, 1);
  sizes->addWidget(widthSpin_, 1, 0);
  sizes->addWidget(heightSpin_, 1, 1);

  keepAspect_ = MakeCheckBox("Keep aspect ratio true", kKeepAspect, true, this);

  widthScale_ = new QLabel("100%", this);
  SetControlId(widthScale_, kWidthScale);
  heightScale_ = new QLabel("100%", this);
  SetControlId(heightScale_, kHeightScale);
  auto* scale = new QHBoxLayout;
  scale->addWidget(new QLabel("Scale", this));
  scale->addWidget(new QLabel("W:", this));
  scale->addWidget(widthScale_);
  scale->addWidget(new QLabel("H:", this));
  scale->addWidget(heightScale_);
  scale->addStretch();

  // Enter presses the hidden "do nothing" button: it commits typed text and closes nothing.
  const ButtonRow buttons(
      this, {{"OK", kOk}, {"Cancel", kCancel}, {"Help", kHelp}, {"do nothing", kDoNothing}},
      kDoNothing);
  buttons.button(kDoNothing)->setVisible(false);
  QPushButton* ok = buttons.button(kOk);
  QPushButton* cancel = buttons.button(kCancel);
  QPushButton* help = buttons.button(kHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(info);
  layout->addLayout(sizes);
  layout->addWidget(keepAspect_);
  layout->addLayout(scale);
  layout->addLayout(buttons.layout());

  connect(widthSpin_, &QSpinBox::valueChanged, this, &CustomResizeDialog::WidthCommitted);
  connect(heightSpin_, &QSpinBox::valueChanged, this, &CustomResizeDialog::HeightCommitted);
  connect(keepAspect_, &QCheckBox::toggled, this, &CustomResizeDialog::ShowScale);
  // The text is interpreted before done, so widthValue and heightValue, read after exec returns,
  // include it. interpretText also emits valueChanged, so the aspect update runs first.
  connect(ok, &QPushButton::clicked, this, [this] {
    // Text typed into a field that still has the focus counts as committed.
    if (widthSpin_->hasFocus()) widthSpin_->interpretText();
    if (heightSpin_->hasFocus()) heightSpin_->interpretText();
    done(kOk);
  });
  connect(cancel, &QPushButton::clicked, this, &CustomResizeDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  ShowScale();
  widthSpin_->setFocus();
}

int32_t CustomResizeDialog::widthValue() const { return widthSpin_->value(); }
int32_t CustomResizeDialog::heightValue() const { return heightSpin_->value(); }

// Returns 2 (kCancel) instead of QDialog::Rejected, which is 0, so exec results match the control
// ids.
void CustomResizeDialog::reject() { done(kCancel); }

void CustomResizeDialog::WidthCommitted() {
  if (keepAspect_->isChecked()) {
    const QSignalBlocker block(heightSpin_);
    // Blocking heightSpin_ keeps this set from running HeightCommitted, which would recompute the
    // width from the rounded height. Adding 0.999 rounds up any fraction above 0.001: for 640 x
    // 480, width 101 gives 75.75, so height 76, and width 100 gives exactly 75.
    heightSpin_->setValue(static_cast<int>(double(widthValue()) * height_ / width_ + 0.999));
  }
  ShowScale();
}

void CustomResizeDialog::HeightCommitted() {
  if (keepAspect_->isChecked()) {
    const QSignalBlocker block(widthSpin_);
    widthSpin_->setValue(static_cast<int>(double(heightValue()) * width_ / height_ + 0.999));
  }
  ShowScale();
}

void CustomResizeDialog::ShowScale() {
  // Truncated per cent of the original size: width 100 of 640 gives 10000 / 640, so 15%.
  widthScale_->setText(QString("%1%").arg(int64_t{widthValue()} * 100 / width_));
  heightScale_->setText(QString("%1%").arg(int64_t{heightValue()} * 100 / height_));
}

CommandOutcome RunCustomResizing(QWidget* parent, const std::function<void(int)>& showHelp) {
  CustomResizeDialog dialog(QString::fromStdString(g_picture.loadName.Get()), g_picture.width,
                            g_picture.height, parent);
  if (showHelp) QObject::connect(&dialog, &CustomResizeDialog::helpRequested, showHelp);
  // Any result other than kOk, including Esc or closing the window, gives an empty outcome and no
  // resize.
  if (dialog.exec() != CustomResizeDialog::kOk) return {};
  return CustomResizeCommand(dialog.widthValue(), dialog.heightValue());
}

}  // namespace pixavue
