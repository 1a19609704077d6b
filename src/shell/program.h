// Program start: the command line and the exit procedure.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/app_paths.h"

namespace pixavue {

struct CommandLine {
  enum class Mode { Normal, OpenFile, SlideShow, Batch, Help, Version, Invalid };
  Mode mode = Mode::Normal;
  std::string file;     // OpenFile: the file to open, made absolute
  std::vector<std::string> files;  // SlideShow: the pictures to show, made absolute
  std::string input;    // Batch: made absolute, like the output, before anything changes
  std::string output;   //   the current folder (the settings' startup folder)
  bool slow = false;    // "-bs": read at idle priority
  std::string error;    // Invalid: what is wrong, for the line above the usage text
};

// none: normal start; one argument: a file to open; two or more: a slide show of them;
// "-b"/"-bs" IN OUT: batch conversion; "--help" (or "-h") and "--version"; after "--" every
// argument is a file, also one whose name begins with '-'. Anything else (an unknown option,
// "-b" without both names or with more) is Invalid.
// `currentDir` is the folder the program was started in ("" when it cannot be told), against
// which relative names are made absolute.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir);


// The usage text (for "--help" on standard output, after a malformed command line on standard
// error) and the text shown when there is no display to open a window on.
const char* UsageText();
const char* NoDisplayText();


// How long the end of the program waits for the workers to reach their next safe point (they
// poll their stop signal at least once per row, so this is only reached by a worker stuck
// outside the program, in a read from a slow device for instance).
constexpr std::chrono::milliseconds kWorkerStopTimeout{5000};

// The end of the program, run on the main thread once its message loop has ended (and before
// the application object and the main window go): asks every worker to stop and waits until
// all of them have ended. If one has not ended after `timeout`, the process ends at once with
// `exitCode`, or 8 when it is the save worker (std::_Exit): static objects are not destroyed
// under a running thread.
void EndWorkers(int exitCode, std::chrono::milliseconds timeout = kWorkerStopTimeout);

// Registered with atexit: however the process ends through exit(), no worker is left running
// while static objects are destroyed (as EndWorkers, with the exit code last given to
// EndWorkers, 1 when the program did not end through its main window).
void ExitProcedure();

// The exit-confirmation step, run on its own thread when the window is closed while a save
// runs (the save worker is paused by then). Asks "File Save not completed, complete before
// termination?"; on Yes resumes the save and waits up to `waitRounds` x `round` for it; if it
// still runs (or on No) asks it to stop up to 60 times, `stopAttempt` each, and ends the process
// at once with exit code 8 when it never stops. Returns when the save worker has ended; the
// caller then closes the window.
void ConfirmExitWhileSaving(std::chrono::milliseconds round = std::chrono::seconds(1),
                            int waitRounds = 60,
                            std::chrono::milliseconds stopAttempt = std::chrono::milliseconds(100));

}  // namespace pixavue
