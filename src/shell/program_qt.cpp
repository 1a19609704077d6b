#include "shell/program_qt.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdlib>
#include <string>

#include "color/display_palette.h"
#include "platform/platform_qt.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "core/app_paths.h"
#include "shell/batch.h"
#include "shell/commands.h"
#include "shell/loader.h"
#include "shell/main_window_qt.h"
#include "core/picture.h"
#include "shell/program.h"

namespace pixavue {

int RunProgram(const CommandLine& cl, const std::string& programPath) {
  static QtPlatform platform;
  SetPlatform(&platform);
  std::atexit(ExitProcedure);

  g_paths = ComputeProgramPaths(programPath.empty() ? "pixavue" : programPath);
  g_settings = Settings{};
  g_slideShow = SlideShowOptions{};
  CountSystemColors();
  // The saved startup folder applies unless a file to show was named; the names of a batch
  // conversion are already absolute, so the folder change cannot redirect them.
  const int argumentCount = cl.mode == CommandLine::Mode::OpenFile ? 1
                            : cl.mode == CommandLine::Mode::Batch  ? 3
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
    // Placed once shown: only then does the window system tell the frame's decoration sizes.
    window.show();
    window.RestoreWindowPositions();
    if (cl.mode == CommandLine::Mode::OpenFile) {
      SetCurrentFileText(cl.file);
      platform.PostCommand(kCmdLoad);
    }
  }
  int code = QApplication::exec();
  return code != 0 ? code : platform.ExitCode();
}

}  // namespace pixavue
