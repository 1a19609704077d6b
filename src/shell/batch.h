// The unattended conversion of one file to an OS/2 bitmap (command line "-b IN OUT" or
// "-bs IN OUT").
#pragma once

#include "platform/threads.h"

namespace pixavue {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFatal = 1;
constexpr int kExitSaveNotStopped = 8;

// The batch thread: loads g_batch.input through the load thread, with the options in force
// (StartBatchConversion has switched "Display Using System Palette" on) (at idle priority under the
// starvation guard for a slow batch), writes the picture to g_batch.output with the BMP writer
// (OS/2 header, no run-length encoding, 256 colours) and asks the main window to close.
// The exit code is 0 when the file was written; 1 when the input could not be read (the
// built-in picture is not written in its place) or the output could not be written.
void BatchThreadBody(WorkerControl& control);

// The batch command: starts the batch thread (not tracked in a slot).
void StartBatchConversion();

}  // namespace pixavue
