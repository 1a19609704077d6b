#pragma once

#include <string>

#include "shell/program.h"

namespace pixavue {

class QtPlatform;

// The program's platform (created on first use). Tests answer its message boxes through its
// message hook before they run the program.
QtPlatform& ProgramPlatform();

// Starts the program (after the application object exists) with a command line that asks for
// a normal start, a file to open, a slide show or a batch conversion, and runs its message
// loop. With `endAfterScript` (a script named on the command line of a run without a display)
// the program ends when that script ends. Returns the exit code.
int RunProgram(const CommandLine& commandLine, const std::string& programPath,
               bool endAfterScript = false);

}  // namespace pixavue
