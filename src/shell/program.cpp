#include "shell/program.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/alerts.h"
#include "shell/batch.h"

#include "core/picture.h"
#include "core/thread_slots.h"

namespace pixavue {

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir) {
  CommandLine cl;
  if (args.size() == 3 && (args[0] == "-b" || args[0] == "-bs")) {
    cl.mode = CommandLine::Mode::Batch;
    cl.input = args[1];
    cl.output = args[2];
    cl.slow = args[0] == "-bs";
  } else if (args.size() == 1) {
    cl.mode = CommandLine::Mode::OpenFile;
    const std::string& name = args[0];
    if (!name.empty() && name[0] == '/') {
      cl.file = name;
    } else if (currentDir.empty() || currentDir == "/") {
      cl.file = "/" + name;
    } else {
      cl.file = currentDir + "/" + name;
    }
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
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void ExitProcedure() { EndWorkers(g_exitCode.load()); }

void ConfirmExitWhileSaving(std::chrono::milliseconds round, int waitRounds,
                            std::chrono::milliseconds stopAttempt) {
  if (g_saveSlot.Busy() &&
      AskYesNo("Pixavue: Save Warning", "File Save not completed, complete before termination?")) {
    g_saveSlot.Resume();
    g_saveSlot.SetPriority(PriorityClass::Regular, 20);
    for (int i = 0; i < waitRounds && g_saveSlot.Busy(); ++i) std::this_thread::sleep_for(round);
  }
  if (g_saveSlot.Busy()) {
    g_saveSlot.Resume();
    g_saveSlot.SetPriority(PriorityClass::Idle, -5);
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i) stopped = g_saveSlot.StopAndWait(stopAttempt);
    // A save that cannot be stopped would be cut off in the middle: end at once and say so.
    if (!stopped) std::_Exit(kExitSaveNotStopped);
  }
}

}  // namespace pixavue
