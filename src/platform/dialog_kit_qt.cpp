/*
 * Builds dialog controls that carry their ids through Tagged, the row of foot buttons, and
 * SpinSlider, which keeps a spin button and a slider in step. Each SpinSlider handler changes the
 * other control under a QSignalBlocker, so a change never echoes back and valueCommitted fires
 * once per user change. setValue blocks the spin button too, so values the dialog sets itself are
 * not reported.
 */
#include "platform/dialog_kit_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace pixavue {

// Same scheme as SetControlId, but under the property "dialogId".
void SetDialogId(QWidget* dialog, int id) {
  dialog->setObjectName(QString::number(id));
  dialog->setProperty("dialogId", id);
}

QPushButton* MakeButton(const QString& text, int id, QWidget* parent) {
  auto* button = Tagged(new QPushButton(text, parent), id);
  // Without auto-default, a focused button does not take Enter; only setDefault makes a button its
  // target.
  button->setAutoDefault(false);
  return button;
}

// The layout is made without a parent and is handed out by layout(); the buttons are children of
// `parent`.
ButtonRow::ButtonRow(QWidget* parent, std::initializer_list<Button> buttons, int defaultId,
                     bool stretch)
    : layout_(new QHBoxLayout) {
  for (const Button& spec : buttons) {
    QPushButton* button = MakeButton(spec.text, spec.id, parent);
    button->setDefault(spec.id == defaultId);
    layout_->addWidget(button);
    buttons_.push_back(button);
  }
  if (stretch) layout_->addStretch();
}

// A linear search by the "controlId" property that Tagged set; with duplicate ids, the first in
// row order wins.
QPushButton* ButtonRow::button(int id) const {
  for (QPushButton* button : buttons_)
    if (button->property("controlId").toInt() == id) return button;
  return nullptr;
}

QSpinBox* MakeSpinBox(int id, int minimum, int maximum, int value, QWidget* parent) {
  auto* spin = Tagged(new QSpinBox(parent), id);
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return spin;
}

QCheckBox* MakeCheckBox(const QString& text, int id, bool checked, QWidget* parent) {
  auto* box = Tagged(new QCheckBox(text, parent), id);
  box->setChecked(checked);
  return box;
}

QRadioButton* MakeRadio(const QString& text, int id, QButtonGroup* group, QWidget* parent) {
  auto* radio = Tagged(new QRadioButton(text, parent), id);
  group->addButton(radio, id);
  return radio;
}

// The SpinSlider is a child of the spin button, so it is deleted with it; any mapping left empty
// becomes the identity.
SpinSlider::SpinSlider(QSpinBox* spin, QSlider* slider, Mapping mapping)
    : QObject(spin), spin_(spin), slider_(slider), mapping_(std::move(mapping)) {
  if (!mapping_.sliderToSpin) mapping_.sliderToSpin = [](int p) { return p; };
  if (!mapping_.spinToSlider) mapping_.spinToSlider = [](int v) { return v; };
  if (!mapping_.correct) mapping_.correct = [](int v) { return v; };
  // Typed text counts once it is committed; every arrow step at once.
  spin_->setKeyboardTracking(false);
  slider_->setTracking(true);
  ShowOnSlider(spin_->value());
  // The spin button is blocked, so its own handler (and `correct`) does not run. The emitted value
  // is read back from the spin button, so a mapped position outside the spin range is reported
  // clamped.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    const QSignalBlocker block(spin_);
    spin_->setValue(mapping_.sliderToSpin(position));
    emit valueCommitted(spin_->value());
  });
  // Example with range 0..200 and a `correct` that turns values above 100 into 0: typing 150
  // stores 0, moves the slider to spinToSlider(0) and commits 0.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int value) {
    const int taken = mapping_.correct(value);
    if (taken != value) {
      const QSignalBlocker block(spin_);
      spin_->setValue(taken);
    }
    ShowOnSlider(taken);
    emit valueCommitted(taken);
  });
}

SpinSlider* SpinSlider::Make(QWidget* parent, int spinId, int sliderId, const Range& range,
                             Mapping mapping) {
  // The spin button starts at its minimum; the constructor then moves the slider to match.
  QSpinBox* spin = MakeSpinBox(spinId, range.spinMinimum, range.spinMaximum, range.spinMinimum,
                               parent);
  auto* slider = Tagged(new QSlider(Qt::Horizontal, parent), sliderId);
  slider->setRange(range.sliderMinimum, range.sliderMaximum);
  return new SpinSlider(spin, slider, std::move(mapping));
}

int SpinSlider::value() const { return spin_->value(); }

// The slider follows the spin button's value after range clamping: with range 0..100,
// setValue(150) leaves 100 in the spin button and spinToSlider(100) on the slider.
void SpinSlider::setValue(int value) {
  const QSignalBlocker block(spin_);
  spin_->setValue(value);
  ShowOnSlider(spin_->value());
}

void SpinSlider::ShowOnSlider(int value) {
  const QSignalBlocker block(slider_);
  slider_->setValue(mapping_.spinToSlider(value));
}

}  // namespace pixavue
