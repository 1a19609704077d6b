// The small kit the dialogs are built with: control ids on every control, the row of push
// buttons at a dialog's foot ("OK", "Cancel", "Help", ...), spin buttons, check boxes and radio
// buttons with their ids, and a spin button coupled to a slider.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/control_ids_qt.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace pixavue {

// Gives a control its control id and returns it.
template <class W>
W* Tagged(W* control, int id) {
  SetControlId(control, id);
  return control;
}

// Marks a dialog with its dialog id (object name and the property "dialogId").
void SetDialogId(QWidget* dialog, int id);

// A push button with its control id. Enter presses it only when it is made the default
// button: a button never becomes the default by having the focus.
QPushButton* MakeButton(const QString& text, int id, QWidget* parent);

// The row of push buttons at the foot of a dialog, in the order given.
class ButtonRow {
 public:
  struct Button {
    QString text;
    int id;
  };
  // `defaultId` is the button Enter presses (0: none); with `stretch` the buttons keep to the
  // left of the row.
  ButtonRow(QWidget* parent, std::initializer_list<Button> buttons, int defaultId = 0,
            bool stretch = false);
  QHBoxLayout* layout() const { return layout_; }
  // The button with the control id (nullptr when the row has none).
  QPushButton* button(int id) const;

 private:
  QHBoxLayout* layout_;
  std::vector<QPushButton*> buttons_;
};

// A spin button with its control id, limits and value; typed text beyond the limits becomes
// the nearest limit.
QSpinBox* MakeSpinBox(int id, int minimum, int maximum, int value, QWidget* parent);
QCheckBox* MakeCheckBox(const QString& text, int id, bool checked, QWidget* parent);
// A radio button in `group`, where its control id is also its id.
QRadioButton* MakeRadio(const QString& text, int id, QButtonGroup* group, QWidget* parent);

// A spin button and a slider that show one value: moving the slider sets the spin button
// through `sliderToSpin`, a new spin value moves the slider through `spinToSlider`. A change
// counts (valueCommitted) when the slider moves (while it is dragged too) and when a spin value
// is committed: at once for the arrows, on Enter or when the field loses the focus for typed
// text. A committed spin value passes through `correct` first (a dialog that resets a typed
// value beyond its range to 0 says so there).
class SpinSlider : public QObject {
  Q_OBJECT
 public:
  struct Mapping {
    std::function<int(int)> sliderToSpin;  // default: the same number
    std::function<int(int)> spinToSlider;  // default: the same number
    std::function<int(int)> correct;       // default: every value is taken
  };
  // Couples two controls the dialog made (not owned; the pair belongs to the spin button).
  SpinSlider(QSpinBox* spin, QSlider* slider, Mapping mapping = {});
  // Makes both controls with their ids and ranges in `parent`; place them in any layout.
  struct Range {
    int spinMinimum, spinMaximum;
    int sliderMinimum, sliderMaximum;
  };
  static SpinSlider* Make(QWidget* parent, int spinId, int sliderId, const Range& range,
                          Mapping mapping = {});

  QSpinBox* spin() const { return spin_; }
  QSlider* slider() const { return slider_; }
  int value() const;
  // Shows a value in both controls without counting it as a change.
  void setValue(int value);

 signals:
  void valueCommitted(int value);

 private:
  void ShowOnSlider(int value);
  QSpinBox* spin_;
  QSlider* slider_;
  Mapping mapping_;
};

}  // namespace pixavue
