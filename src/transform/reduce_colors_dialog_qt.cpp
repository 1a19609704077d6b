#include "transform/reduce_colors_dialog_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/picture.h"
#include "platform/control_ids_qt.h"

namespace pixavue {

ReduceColorsDialog::ReduceColorsDialog(int32_t colorCount, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Reduce Colors");
  setObjectName(QString::number(kDialogId));
  setProperty("dialogId", int{kDialogId});

  auto* prompt = new QLabel("Enter the number of colors", this);
  SetControlId(prompt, kPrompt);
  auto* prompt2 = new QLabel("you want, >= 2", this);
  SetControlId(prompt2, kPromptLine2);
  spin_ = new QSpinBox(this);
  SetControlId(spin_, kColors);
  spin_->setRange(kMinColors, colorCount > kMinColors ? colorCount : kMinColors);
  spin_->setValue(colorCount);
  // Typed text outside the limits becomes the nearest limit.
  spin_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

  auto* ok = new QPushButton("OK", this);
  SetControlId(ok, kOk);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  SetControlId(cancel, kCancel);
  cancel->setAutoDefault(false);
  auto* help = new QPushButton("Help", this);
  SetControlId(help, kHelp);
  help->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(prompt2);
  layout->addWidget(spin_);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(cancel, &QPushButton::clicked, this, &ReduceColorsDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  spin_->setFocus();
}

int32_t ReduceColorsDialog::colors() const { return spin_->value(); }

void ReduceColorsDialog::reject() { done(kCancel); }

CommandOutcome RunReduceColors(QWidget* parent, const std::function<void(int)>& showHelp) {
  ReduceColorsDialog dialog(g_picture.colorCount, parent);
  if (showHelp) QObject::connect(&dialog, &ReduceColorsDialog::helpRequested, showHelp);
  if (dialog.exec() != ReduceColorsDialog::kOk) return {};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CommandOutcome outcome = ReduceColorsCommand(dialog.colors());
  QApplication::restoreOverrideCursor();
  return outcome;
}

}  // namespace pixavue
