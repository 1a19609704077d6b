// REXX macros: a file that begins "/*" runs in Regina REXX with the subcommand environment
// "Rexx2Pixavue" as its initial environment, so that every command string the macro issues
// runs as a script command. Two query commands give the macro values in RC.
//
// A macro can run any program through ADDRESS SYSTEM: it runs only when the user chose it (the
// command line, or a Yes to "Run the script FILE?").
#pragma once

#include <string>
#include <string_view>

#include "automation/script_runner.h"

namespace pixavue {

constexpr const char* kRexxEnvironment = "Rexx2Pixavue";

// The flags a subcommand handler gives the interpreter.
constexpr int kRexxOk = 0;
constexpr int kRexxError = 1;
constexpr int kRexxFailure = 2;

struct RexxReply {
  int flags = kRexxOk;
  std::string result;   // becomes RC
  int returnCode = 0;   // the handler's own return value
  bool endMacro = false;  // "exit": the macro ends at once
};

// The handler's work on one command string: an empty command fails; the first word is
// lower-cased; after "stop" (or "Stop Script") every command fails without running; the command
// runs as a script command (failure flag when it returns 1); "get_info" answers
// "w h colours x y width height", "get_filename" the current file name; "exit" ends the macro
// and has the program closed.
RexxReply HandleRexxCommand(ScriptSession& session, std::string_view command);

// Runs the macro at `path` (an absolute path) on the calling thread, with the environment
// registered on this thread for the time of the run. Errors of the interpreter (a syntax error,
// a file it cannot read) are shown in the viewer alert instead of going to standard error.
void RunRexxMacro(const std::string& path, ScriptSession& session);

}  // namespace pixavue
