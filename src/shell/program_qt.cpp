#include "shell/program_qt.h"

#include <QApplication>
#include <QMetaObject>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "browse/directory_listing.h"
#include "color/display_palette.h"
#include "core/operations.h"
#include "platform/canvas.h"
#include "platform/canvas_qt.h"
#include "platform/platform_qt.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "core/app_paths.h"
#include "shell/automation_qt.h"
#include "shell/batch.h"
#include "shell/command_table.h"
#include "shell/loader.h"
#include "shell/debug_log.h"
#include "shell/main_window_qt.h"
#include "core/picture.h"
#include "shell/program.h"

namespace pixavue {

QtPlatform& ProgramPlatform() {
  static QtPlatform platform;
  return platform;
}

int RunProgram(const CommandLine& cl, const std::string& programPath, bool endAfterScript) {
  QtPlatform& platform = ProgramPlatform();
  SetPlatform(&platform);
  std::atexit(ExitProcedure);

  g_paths = ComputeProgramPaths(programPath.empty() ? "pixavue" : programPath);
  PublishSettings(Settings{});
  PublishSlideShowOptions(SlideShowOptions{});
  BuildDriveList();
  CountSystemColors();
  // The saved startup folder applies unless a file to show was named; the names of a batch
  // conversion are already absolute, so the folder change cannot redirect them.
  const int argumentCount = cl.mode == CommandLine::Mode::OpenFile    ? 1
                            : cl.mode == CommandLine::Mode::SlideShow ? 2
                            : cl.mode == CommandLine::Mode::Batch     ? 3
                                                                      : 0;
  LoadSettings(g_paths.settings, argumentCount);

  if (cl.mode == CommandLine::Mode::Batch) {
    g_batch.active = true;
    g_batch.input = cl.input;
    g_batch.output = cl.output;
    g_batch.slow = cl.slow;
    platform.SetBatchMode(true);
  }
  MainWindow window(&platform);

  if (cl.mode == CommandLine::Mode::Batch) {
    // Batch mode never shows a window.
    platform.PostCommand(kCmdBatchConvert);
  } else {
    // The menus and keys, then the window, placed once shown: only then does the window system
    // tell the frame's decoration sizes.
    window.SetMenuState(kMenuStartUp);
    window.show();
    window.RestoreWindowPositions();
    if (SettingsSnapshot()->noTitleBarOnStartup) platform.PostCommand(kCmdToggleTitleBar);
    if (cl.mode == CommandLine::Mode::OpenFile) {
      // Named on the command line: a script runs without a question.
      SetEndProgramAfterScript(endAfterScript);
      SetCurrentFileText(cl.file, LoadOrigin::kCommandLine);
      platform.PostCommand(kCmdLoad);
    } else if (cl.mode == CommandLine::Mode::SlideShow) {
      // Several files: a show of them with the slide-show options in force.
      StartSlideShow(window, cl.files, false, true);
    }
  }
  // Metafiles are drawn with QPainter, fitted to the screen less the window's frame.
  InstallQtCanvas();
  if (QScreen* screen = window.screen()) {
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    SetDrawingArea(screen->geometry().width() - frame.width(),
                   screen->geometry().height() - frame.height());
  }
  // exit() runs its handlers in reverse order of registration, and static objects first used
  // since the start (the JPEG gate, say) are destroyed at their place in that order. Registered
  // once more here, the exit procedure stops the workers before any of those go, should exit()
  // be called while the message loop runs; running it twice is harmless.
  std::atexit(ExitProcedure);
  int code = QApplication::exec();
  if (code == 0) code = platform.ExitCode();
  for (const std::string& line : OperationList()) DebugLog("operation " + line);
  // Every worker has ended before the main window, the application object and the static
  // objects go (a worker stuck beyond its safe points ends with the process, with this code).
  EndWorkers(code);
  return code;
}

}  // namespace pixavue
