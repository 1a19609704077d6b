#pragma once

namespace pixavue {

// Starts the program (after the application object exists) and runs its message loop.
// Returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace pixavue
