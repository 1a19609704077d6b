#include "shell/program.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/alerts.h"
#include "shell/batch.h"

#include "core/picture.h"
#include "core/thread_slots.h"

namespace pixavue {

namespace {

// A name made absolute against the starting folder, so that a later change of the current
// folder (the settings' startup folder) cannot make it name another file. Empty when the
// starting folder is unknown.
std::string MakeAbsolute(const std::string& name, const std::string& currentDir) {
  if (!name.empty() && name[0] == '/') return name;
  if (currentDir.empty()) return {};
  if (currentDir == "/") return "/" + name;
  return currentDir + "/" + name;
}

CommandLine Invalid(std::string error) {
  CommandLine cl;
  cl.mode = CommandLine::Mode::Invalid;
  cl.error = std::move(error);
  return cl;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir) {
  CommandLine cl;
  const bool batch = !args.empty() && (args[0] == "-b" || args[0] == "-bs");
  if (batch) {
    if (args.size() != 3) return Invalid(args[0] + " needs an input and an output file");
    cl.mode = CommandLine::Mode::Batch;
    cl.input = MakeAbsolute(args[1], currentDir);
    cl.output = MakeAbsolute(args[2], currentDir);
    if (cl.input.empty() || cl.output.empty())
      return Invalid("the current folder cannot be told: give the files as absolute paths");
    cl.slow = args[0] == "-bs";
    return cl;
  }
  if (args.size() == 1) {
    const std::string& arg = args[0];
    if (arg == "--help" || arg == "-h") {
      cl.mode = CommandLine::Mode::Help;
      return cl;
    }
    if (arg == "--version") {
      cl.mode = CommandLine::Mode::Version;
      return cl;
    }
  }
  std::vector<std::string> files;
  bool optionsEnd = false;
  for (const std::string& arg : args) {
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (!optionsEnd && arg.size() > 1 && arg[0] == '-') return Invalid("unknown option " + arg);
    files.push_back(arg);
  }
  if (files.empty()) return cl;  // none: the built-in picture
  // Without a known starting folder names stay relative: no folder change happens when a file
  // is named, so they still name the same files.
  for (std::string& file : files)
    if (!currentDir.empty()) file = MakeAbsolute(file, currentDir);
  if (files.size() == 1) {
    cl.mode = CommandLine::Mode::OpenFile;
    cl.file = files[0];
  } else {
    cl.mode = CommandLine::Mode::SlideShow;
    cl.files = std::move(files);
  }
  return cl;
}

namespace {
// The status the program ends with when a worker will not stop. An exit() that did not come
// through the main window's close path is the fatal one (code 1).
std::atomic<int> g_exitCode{kExitFatal};
}  // namespace

void EndWorkers(int exitCode, std::chrono::milliseconds timeout) {
  g_exitCode = exitCode;
  if (StopAllWorkers(timeout)) return;
  // A worker did not reach a safe point in time. Destroying the picture, the slots and the
  // settings under it would corrupt the heap; ending now skips those destructors, which only
  // free memory. Files are written beside their target and renamed, so no good file is lost.
  // A save that could not be stopped says so with its own code, as the close path's question does.
  std::fflush(nullptr);
  std::_Exit(g_saveSlot.Busy() ? kExitSaveNotStopped : exitCode);
}

const char* UsageText() {
  return "Usage: pixavue [FILE]\n"
         "       pixavue -b IN OUT      convert IN to an OS/2 bitmap OUT without a window\n"
         "       pixavue -bs IN OUT     the same, reading IN at low priority\n"
         "       pixavue FILE FILE...   show the pictures as a slide show\n"
         "       pixavue --help | --version\n"
         "FILE is a picture, a slide-show file or a script to open at start; use\n"
         "\"pixavue -- FILE\" for a name that begins with '-'. A script (or REXX macro)\n"
         "also runs without a display, on Qt's offscreen platform, and Pixavue ends with\n"
         "it. The settings live in $PIXAVUEINI, or else in $XDG_CONFIG_HOME/pixavue\n"
         "(~/.config/pixavue).\n";
}

const char* NoDisplayText() {
  return "pixavue: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "To convert a picture without a display: pixavue -b IN OUT, or run a script:\n"
         "pixavue SCRIPT\n"
         "To run anyway on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen pixavue [FILE]\n";
}

void ExitProcedure() { EndWorkers(g_exitCode.load()); }

namespace {

// "complete before termination?": a save that ends while the question is open answers it (the
// save is complete, as Yes asks), so the box does not stay on the screen after it.
int AskToCompleteTheSave() {
  MessageRequest question;
  question.title = "Pixavue: Save Warning";
  question.text = "File Save not completed, complete before termination?";
  question.buttons = MsgButtons::YesNo;
  question.icon = MsgIcon::Question;
  question.defaultAnswer = kAnswerNo;
  question.settled = [] { return !g_saveSlot.Busy(); };
  question.settledAnswer = kAnswerYes;
  return CurrentPlatform().ShowMessage(question);
}

}  // namespace

void ConfirmExitWhileSaving(std::chrono::milliseconds round, int waitRounds,
                            std::chrono::milliseconds stopAttempt) {
  if (g_saveSlot.Busy() && AskToCompleteTheSave() == kAnswerYes) {
    g_saveSlot.Resume();
    g_saveSlot.SetPriority(PriorityClass::Regular, 20);
    for (int i = 0; i < waitRounds && g_saveSlot.Busy(); ++i) std::this_thread::sleep_for(round);
  }
  if (g_saveSlot.Busy()) {
    // The stop comes before the pause gate opens: a paused save must not write another row.
    g_saveSlot.RequestStop();
    g_saveSlot.Resume();
    g_saveSlot.SetPriority(PriorityClass::Idle, -5);
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i) stopped = g_saveSlot.StopAndWait(stopAttempt);
    // A save that cannot be stopped would be cut off in the middle: end at once and say so.
    if (!stopped) std::_Exit(kExitSaveNotStopped);
  }
}

}  // namespace pixavue
