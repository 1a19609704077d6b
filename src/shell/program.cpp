#include "shell/program.h"

#include <chrono>

#include "shell/picture.h"
#include "shell/thread_slots.h"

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

void ExitProcedure() {
  // Workers are asked to stop; those that do not stop in time end with the process.
  StopAllWorkers(std::chrono::milliseconds(500));
}

}  // namespace pixavue
