// Program start: the command line and the exit procedure.
#pragma once

#include <string>
#include <vector>

namespace pixavue {

struct CommandLine {
  enum class Mode { Normal, OpenFile, Batch };
  Mode mode = Mode::Normal;
  std::string file;     // OpenFile: the file to open, made absolute
  std::string input;    // Batch
  std::string output;   // Batch
  bool slow = false;    // "-bs": read at idle priority
};

// none: normal start; one argument: a file to open; "-b"/"-bs" IN OUT: batch conversion;
// anything else: normal start. `currentDir` makes a relative file name absolute.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir);

// Stops the workers that still run and releases the picture (registered with atexit).
void ExitProcedure();

}  // namespace pixavue
