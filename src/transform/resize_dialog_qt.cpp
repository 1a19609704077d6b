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
#include "platform/control_ids_qt.h"

namespace pixavue {

namespace {

QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  SetControlId(button, id);
  button->setAutoDefault(false);
  return button;
}

QSpinBox* SideSpin(int value, int id, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  SetControlId(spin, id);
  spin->setRange(CustomResizeDialog::kMinSide, CustomResizeDialog::kMaxSide);
  spin->setValue(value);
  // Typed text counts once the user commits it (Enter or leaving the field); every arrow step
  // counts at once.
  spin->setKeyboardTracking(false);
  // Typed text outside the limits becomes the nearest limit.
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return spin;
}

}  // namespace

CustomResizeDialog::CustomResizeDialog(const QString& fileName, int32_t width, int32_t height,
                                       QWidget* parent)
    : QDialog(parent), width_(width > 0 ? width : 1), height_(height > 0 ? height : 1) {
  setWindowTitle("Custom Resizing");
  setObjectName(QString::number(kDialogId));
  setProperty("dialogId", int{kDialogId});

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

  keepAspect_ = new QCheckBox("Keep aspect ratio true", this);
  SetControlId(keepAspect_, kKeepAspect);
  keepAspect_->setChecked(true);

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

  QPushButton* ok = Button("OK", kOk, this);
  QPushButton* cancel = Button("Cancel", kCancel, this);
  QPushButton* help = Button("Help", kHelp, this);
  QPushButton* doNothing = Button("do nothing", kDoNothing, this);
  doNothing->setDefault(true);
  doNothing->setVisible(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  buttons->addWidget(doNothing);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(info);
  layout->addLayout(sizes);
  layout->addWidget(keepAspect_);
  layout->addLayout(scale);
  layout->addLayout(buttons);

  connect(widthSpin_, &QSpinBox::valueChanged, this, &CustomResizeDialog::WidthCommitted);
  connect(heightSpin_, &QSpinBox::valueChanged, this, &CustomResizeDialog::HeightCommitted);
  connect(keepAspect_, &QCheckBox::toggled, this, &CustomResizeDialog::ShowScale);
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

void CustomResizeDialog::reject() { done(kCancel); }

void CustomResizeDialog::WidthCommitted() {
  if (keepAspect_->isChecked()) {
    const QSignalBlocker block(heightSpin_);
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
  widthScale_->setText(QString("%1%").arg(int64_t{widthValue()} * 100 / width_));
  heightScale_->setText(QString("%1%").arg(int64_t{heightValue()} * 100 / height_));
}

CommandOutcome RunCustomResizing(QWidget* parent, const std::function<void(int)>& showHelp) {
  CustomResizeDialog dialog(QString::fromStdString(g_picture.loadName.Get()), g_picture.width,
                            g_picture.height, parent);
  if (showHelp) QObject::connect(&dialog, &CustomResizeDialog::helpRequested, showHelp);
  if (dialog.exec() != CustomResizeDialog::kOk) return {};
  return CustomResizeCommand(dialog.widthValue(), dialog.heightValue());
}

}  // namespace pixavue
