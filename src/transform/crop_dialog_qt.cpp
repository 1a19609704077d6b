/*
 * Shows a small dialog with a spin button for the custom auto-crop threshold, from 5 to 100 and
 * preset from the settings. OK writes the chosen value to the settings and closes with result 1.
 * The runner then auto-crops with the value read back from the settings.
 */
#include "transform/crop_dialog_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/settings.h"
#include "platform/dialog_kit_qt.h"

namespace pixavue {

CustomCropDialog::CustomCropDialog(int32_t preset, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Custom Cropping");
  SetDialogId(this, kDialogId);

  auto* prompt = Tagged(new QLabel("Select a cropping value", this), kPrompt);
  spin_ = MakeSpinBox(kValue, kMinValue, kMaxValue, preset, this);

  // OK is the default button, so Enter in the spin field confirms.
  const ButtonRow buttons(this, {{"OK", kOk}, {"Help", kHelp}, {"Cancel", kCancel}}, kOk);
  QPushButton* ok = buttons.button(kOk);
  QPushButton* help = buttons.button(kHelp);
  QPushButton* cancel = buttons.button(kCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(spin_);
  layout->addLayout(buttons.layout());

  connect(ok, &QPushButton::clicked, this, [this] {
    const int32_t chosen = value();
    ChangeSettings([chosen](Settings& s) { s.cropValue = chosen; });
    done(kOk);
  });
  connect(cancel, &QPushButton::clicked, this, &CustomCropDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpPanel); });
  // Focus starts in the spin field, so typing replaces the preset.
  spin_->setFocus();
}

int32_t CustomCropDialog::value() const { return spin_->value(); }

// Esc, Cancel and closing the window all end with kCancel (2) instead of QDialog's Rejected (0),
// matching the control ids.
void CustomCropDialog::reject() { done(kCancel); }

CommandOutcome RunCustomCropping(QWidget* parent, const ViewGeometry& view,
                                 const std::function<void(int)>& showHelp) {
  CustomCropDialog dialog(SettingsSnapshot()->cropValue, parent);
  if (showHelp) QObject::connect(&dialog, &CustomCropDialog::helpRequested, showHelp);
  // Help does not close the dialog. Any result other than OK gives an empty outcome.
  if (dialog.exec() != CustomCropDialog::kOk) return {};
  // The threshold is read from the settings, where the OK handler stored it before calling done.
  return CustomAutoCropCommand(SettingsSnapshot()->cropValue, view);
}

}  // namespace pixavue
