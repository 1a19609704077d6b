#include "transform/smooth_dialog_qt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/control_ids_qt.h"

namespace pixavue {

SmoothingDialog::SmoothingDialog(const SmoothingChoice& last, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Smoothing");
  setObjectName(QString::number(kDialogId));
  setProperty("dialogId", int{kDialogId});

  auto* prompt = new QLabel("Enter a weighting factor.", this);
  SetControlId(prompt, kPrompt);
  auto* range = new QLabel("0-100, 0 is no weight.", this);
  SetControlId(range, kRange);
  factor_ = new QSpinBox(this);
  SetControlId(factor_, kFactor);
  factor_->setRange(0, 100);
  factor_->setValue(last.factor);
  factor_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  ninePoints_ = new QCheckBox("Use 9 points", this);
  SetControlId(ninePoints_, kNinePoints);
  ninePoints_->setChecked(last.ninePoints);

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
  layout->addWidget(range);
  layout->addWidget(factor_);
  layout->addWidget(ninePoints_);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] {
    factor_->interpretText();  // a typed value counts without leaving the field
    done(kOk);
  });
  connect(cancel, &QPushButton::clicked, this, &SmoothingDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  factor_->setFocus();
}

SmoothingChoice SmoothingDialog::choice() const {
  SmoothingChoice c;
  c.factor = factor_->value();
  c.ninePoints = ninePoints_->isChecked();
  return c;
}

void SmoothingDialog::reject() { done(kCancel); }

std::optional<SmoothingChoice> RunSmoothingDialog(QWidget* parent,
                                                  const std::function<void(int)>& showHelp) {
  SmoothingDialog dialog(LastSmoothingChoice(), parent);
  if (showHelp) QObject::connect(&dialog, &SmoothingDialog::helpRequested, showHelp);
  if (dialog.exec() != SmoothingDialog::kOk) return std::nullopt;
  LastSmoothingChoice() = dialog.choice();
  return LastSmoothingChoice();
}

}  // namespace pixavue
