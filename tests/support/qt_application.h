// The application object of the offscreen Qt tests: created once per test program, on Qt's
// offscreen platform unless the run chose another.
#pragma once

#include <QApplication>

namespace pixavue::test {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "pixavue-test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QApplication::instance()) new QApplication(argc, argv);
}

}  // namespace pixavue::test
