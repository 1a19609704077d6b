// Control ids of dialog widgets: each control carries its number as object name and as the
// property "controlId", so that scripts and tests can address it.
#pragma once

#include <QString>
#include <QWidget>

namespace pixavue {

inline void SetControlId(QWidget* control, int id) {
  control->setObjectName(QString::number(id));
  control->setProperty("controlId", id);
}

template <class T>
T* FindControl(const QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

}  // namespace pixavue
