// Running scripts: the commands of the script language, the blocks, and the script runner that
// a script file or a REXX macro runs in.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "automation/script_host.h"
#include "automation/script_parser.h"
#include "platform/threads.h"
#include "settings/settings.h"

namespace pixavue {

// The state of the one script (or macro) that runs. Its stop flag and pause gate are those of
// the worker it runs on: "Stop Script" requests stop, "Pause Script" closes the gate, and the
// runner looks at both before each command.
class ScriptSession {
 public:
  // `slotId` is the id of the thread the script runs on as its slot holds it (for the
  // idle-starvation guard of "priority_low"); nullptr when there is none (tests).
  ScriptSession(ScriptHost& host, WorkerControl& control,
                const std::atomic<pid_t>* slotId = nullptr)
      : host_(host), control_(control), slotId_(slotId) {}

  ScriptHost& Host() { return host_; }
  WorkerControl& Control() { return control_; }
  const std::atomic<pid_t>* SlotId() const { return slotId_; }

  // A safe point before each command: waits while paused; true when the script must end.
  bool MustEnd();
  bool Stopped() const;
  void Stop() { control_.RequestStop(); }
  // Waits `milliseconds` unless the script is stopped first; false when it was.
  bool Sleep(int64_t milliseconds);

  bool sayCommands = false;
  bool priorityMonitor = false;
  bool closeProgram = false;  // the script ended with "exit"
  std::vector<std::string> files;  // from the last "open_start" block
  std::vector<std::string> block;  // the last "begin" block

 private:
  ScriptHost& host_;
  WorkerControl& control_;
  const std::atomic<pid_t>* slotId_;
};

// Runs one command line (its first word already lower-cased) on the calling thread: 0 on
// success or when the command is ignored, 1 on an error (an unknown command with warnings on,
// an unknown save format, an empty name, a save that failed).
int RunScriptCommand(ScriptSession& session, const std::string& line);

// The files of an "open_start" block: every plain file (a link to one counts) that a pattern
// matches, patterns in order, the matches of one pattern in name order. False when more than
// `limit` files match (the list is then empty).
bool ExpandFilePatterns(const std::vector<std::string>& patterns, std::vector<std::string>& files,
                        size_t limit = kScriptFileLimit);

// Runs the items of a parsed script in order until one ends it (a command line with "exit" or
// "stop"), it is stopped, or the items run out. Sets session.closeProgram after "exit".
void RunScriptItems(ScriptSession& session, const ParsedScript& script);

// The options every script starts with (a script never saves at the displayed size, in grey or
// at low priority, never iconifies on save and never shows in the system colours).
void SetScriptDefaults(Settings& options);

// The script runner: reads the file at `path` (a script or a REXX macro), and runs it between
// the common start (script menus, the option block saved, the script's own defaults) and end
// (menus back, the option block published again, warnings on, the close request after "exit").
// A file that is neither ends silently; a script beyond the limits is refused with the viewer
// alert naming the line, before anything runs. False when nothing ran.
bool RunScriptFile(const std::string& path, ScriptHost& host, WorkerControl& control,
                   const std::atomic<pid_t>* slotId = nullptr);

}  // namespace pixavue
