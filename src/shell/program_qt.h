#pragma once

namespace pixavue {

class QtPlatform;

// The program's platform (created on first use). Tests answer its message boxes through its
// message hook before they run the program.
QtPlatform& ProgramPlatform();

// Starts the program (after the application object exists) and runs its message loop.
// Returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace pixavue
