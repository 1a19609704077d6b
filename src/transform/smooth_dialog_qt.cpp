/*
 * Builds the modal dialog that asks for the smoothing weighting factor (0..100) and whether to use
 * nine points, preset from the last confirmed choice; choice reads both controls back.
 * RunSmoothingDialog runs it and stores the result in LastSmoothingChoice only on OK, so a cancel
 * leaves the next preset unchanged.
 */
#include "transform/smooth_dialog_qt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/dialog_kit_qt.h"

namespace pixavue {

SmoothingDialog::SmoothingDialog(const SmoothingChoice& last, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Smoothing");
  SetDialogId(this, kDialogId);

  auto* prompt = Tagged(new QLabel("Enter a weighting factor.", this), kPrompt);
  auto* range = Tagged(new QLabel("0-100, 0 is no weight.", this), kRange);
  factor_ = MakeSpinBox(kFactor, 0, 100, last.factor, this);
  ninePoints_ = MakeCheckBox("Use 9 points", kNinePoints, last.ninePoints, this);

  const ButtonRow buttons(this, {{"OK", kOk}, {"Help", kHelp}, {"Cancel", kCancel}}, kOk);
  QPushButton* ok = buttons.button(kOk);
  QPushButton* help = buttons.button(kHelp);
  QPushButton* cancel = buttons.button(kCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(range);
  layout->addWidget(factor_);
  layout->addWidget(ninePoints_);
  layout->addLayout(buttons.layout());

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

// Returns 2 (kCancel) instead of QDialog::Rejected (0), so the kOk check in RunSmoothingDialog
// treats Esc and closing the window as a cancel.
void SmoothingDialog::reject() { done(kCancel); }

std::optional<SmoothingChoice> RunSmoothingDialog(QWidget* parent,
                                                  const std::function<void(int)>& showHelp) {
  SmoothingDialog dialog(LastSmoothingChoice(), parent);
  // The help signal is connected only when a handler is given; otherwise it has no receiver.
  if (showHelp) QObject::connect(&dialog, &SmoothingDialog::helpRequested, showHelp);
  if (dialog.exec() != SmoothingDialog::kOk) return std::nullopt;
  LastSmoothingChoice() = dialog.choice();
  return LastSmoothingChoice();
}

}  // namespace pixavue
