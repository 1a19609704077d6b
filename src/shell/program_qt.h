#pragma once

#include <string>

#include "shell/program.h"

namespace pixavue {

class QtPlatform;

// The program's platform (created on first use). Tests answer its message boxes through its
// message hook before they run the program.
QtPlatform& ProgramPlatform();

// Starts the program (after the application object exists) with a command line that asks for
// a normal start, a file to open or a batch conversion, and runs its message loop. Returns the
// exit code.
int RunProgram(const CommandLine& commandLine, const std::string& programPath);

}  // namespace pixavue
