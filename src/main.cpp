// Pixavue: an indexed-colour image viewer and converter.
#include <QApplication>

#include <cstdlib>

#include "shell/program_qt.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort: run on its offscreen platform so that batch conversion
  // and scripts work on servers.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland) && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pixavue");
  return pixavue::RunProgram(argc, argv);
}
