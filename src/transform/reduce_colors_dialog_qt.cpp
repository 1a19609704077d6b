/*
 * Builds the modal "Reduce Colors" dialog: two prompt lines, a spin box for the colour count, and
 * an OK, Cancel and Help row. OK ends the dialog with kOk. Cancel, Esc and closing the window all
 * go through reject and end it with kCancel. Help emits helpRequested with the dialog's help
 * panel. RunReduceColors shows the dialog and, on OK only, runs ReduceColorsCommand.
 */
#include "transform/reduce_colors_dialog_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/picture.h"
#include "platform/dialog_kit_qt.h"

namespace pixavue {

ReduceColorsDialog::ReduceColorsDialog(int32_t colorCount, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Reduce Colors");
  SetDialogId(this, kDialogId);

  auto* prompt = Tagged(new QLabel("Enter the number of colors", this), kPrompt);
  auto* prompt2 = Tagged(new QLabel("you want, >= 2", this), kPromptLine2);
  // The range is 2 up to the larger of colorCount and 2, so a picture counted at 2 or fewer
  // colours offers only 2.
  spin_ = MakeSpinBox(kColors, kMinColors, colorCount > kMinColors ? colorCount : kMinColors,
                      colorCount, this);

  const ButtonRow buttons(this, {{"OK", kOk}, {"Cancel", kCancel}, {"Help", kHelp}}, kOk);
  QPushButton* ok = buttons.button(kOk);
  QPushButton* cancel = buttons.button(kCancel);
  QPushButton* help = buttons.button(kHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(prompt2);
  layout->addWidget(spin_);
  layout->addLayout(buttons.layout());

  connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(cancel, &QPushButton::clicked, this, &ReduceColorsDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  spin_->setFocus();
}

int32_t ReduceColorsDialog::colors() const { return spin_->value(); }

void ReduceColorsDialog::reject() { done(kCancel); }

CommandOutcome RunReduceColors(QWidget* parent, const std::function<void(int)>& showHelp) {
  ReduceColorsDialog dialog(g_picture.colorCount, parent);
  // Help is wired only when a handler was given; otherwise the signal reaches no receiver.
  if (showHelp) QObject::connect(&dialog, &ReduceColorsDialog::helpRequested, showHelp);
  if (dialog.exec() != ReduceColorsDialog::kOk) return {};
  // The wait pointer is shown only while the reduction runs, and is removed again before
  // returning.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CommandOutcome outcome = ReduceColorsCommand(dialog.colors());
  QApplication::restoreOverrideCursor();
  return outcome;
}

}  // namespace pixavue
