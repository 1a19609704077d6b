#include "transform/crop_dialog_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/settings.h"
#include "platform/control_ids_qt.h"

namespace pixavue {

CustomCropDialog::CustomCropDialog(int32_t preset, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Custom Cropping");
  setObjectName(QString::number(kDialogId));
  setProperty("dialogId", int{kDialogId});

  auto* prompt = new QLabel("Select a cropping value", this);
  SetControlId(prompt, kPrompt);
  spin_ = new QSpinBox(this);
  SetControlId(spin_, kValue);
  spin_->setRange(kMinValue, kMaxValue);
  spin_->setValue(preset);
  // Typed text outside the limits becomes the nearest limit.
  spin_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

  auto* ok = new QPushButton("OK", this);
  SetControlId(ok, kOk);
  ok->setDefault(true);
  auto* help = new QPushButton("Help", this);
  SetControlId(help, kHelp);
  help->setAutoDefault(false);
  auto* cancel = new QPushButton("Cancel", this);
  SetControlId(cancel, kCancel);
  cancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(help);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(spin_);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] {
    const int32_t chosen = value();
    ChangeSettings([chosen](Settings& s) { s.cropValue = chosen; });
    done(kOk);
  });
  connect(cancel, &QPushButton::clicked, this, &CustomCropDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  spin_->setFocus();
}

int32_t CustomCropDialog::value() const { return spin_->value(); }

void CustomCropDialog::reject() { done(kCancel); }

CommandOutcome RunCustomCropping(QWidget* parent, const ViewGeometry& view,
                                 const std::function<void(int)>& showHelp) {
  CustomCropDialog dialog(SettingsSnapshot()->cropValue, parent);
  if (showHelp) QObject::connect(&dialog, &CustomCropDialog::helpRequested, showHelp);
  if (dialog.exec() != CustomCropDialog::kOk) return {};
  return CustomAutoCropCommand(SettingsSnapshot()->cropValue, view);
}

}  // namespace pixavue
