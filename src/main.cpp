// Pixavue: an indexed-colour image viewer and converter.
#include <QApplication>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_kind.h"
#include "core/picture.h"
#include "shell/program.h"
#include "shell/program_qt.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

QtMessageHandler g_qtHandler = nullptr;

// Qt warns at every start when XDG_RUNTIME_DIR is not set (servers, su, cron jobs) and then
// uses a folder of its own: nothing a user can or needs to act on. Everything else passes.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (g_qtHandler) {
    g_qtHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  using pixavue::CommandLine;
  // Output into a pipe or FIFO whose reader has gone (pixavue -b IN /dev/stdout | ...) is a
  // write error that the writer reports, not a silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The command line is read before anything else: with the starting folder, before the
  // settings' startup folder can change it; and help, version and mistakes need no display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine cl = pixavue::ParseCommandLine(args, pixavue::CurrentDirectory());
  switch (cl.mode) {
    case CommandLine::Mode::Help:
      std::fputs(pixavue::UsageText(), stdout);
      return 0;
    case CommandLine::Mode::Version:
      std::printf("%s\n", pixavue::kProgramTitle);
      return 0;
    case CommandLine::Mode::Invalid:
      std::fprintf(stderr, "pixavue: %s\n%s", cl.error.c_str(), pixavue::UsageText());
      return 2;
    default:
      break;
  }

  // Without a display Qt would abort. Batch conversion and scripts (which convert pictures on
  // servers) run on Qt's offscreen platform; a script ends the program when it ends. A window
  // nobody can see would wait for ever, so say so and stop (unless the user chose a platform).
  bool endAfterScript = false;
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    const bool script =
        cl.mode == CommandLine::Mode::OpenFile && pixavue::RunsCode(pixavue::ClassifyFile(cl.file));
    if (cl.mode != CommandLine::Mode::Batch && !script) {
      std::fputs(pixavue::NoDisplayText(), stderr);
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    endAfterScript = script;
  }
  g_qtHandler = qInstallMessageHandler(FilterQtMessages);

  const std::string programPath = argc > 0 ? argv[0] : "";
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pixavue");
  return pixavue::RunProgram(cl, programPath, endAfterScript);
}
