#include "automation/rexx_environment.h"

#define INCL_REXXSAA
#include <rexxsaa.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace pixavue {

namespace {

constexpr const char* kExitName = "PixavueMessages";
constexpr size_t kMessageLimit = 4000;  // characters of interpreter messages kept for the alert

// What the handler and the exit of the running macro share; one macro runs per thread.
struct MacroRun {
  ScriptSession* session = nullptr;
  std::string messages;
  bool ended = false;  // "exit" halted the macro: its "interrupted" message is not shown
};
thread_local MacroRun* t_run = nullptr;

// Regina installs handlers for SIGINT, SIGTERM and SIGHUP when a macro starts and leaves them
// in place; the program keeps its own: they are put back at every command and at the end.
class SignalKeeper {
 public:
  SignalKeeper() {
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void Restore() const {
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr int kCount = 3;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[kCount];
};
thread_local const SignalKeeper* t_signals = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

APIRET APIENTRY CommandHandler(PRXSTRING command, PUSHORT flags, PRXSTRING result) {
  if (t_signals) t_signals->Restore();
  if (!t_run || !t_run->session) {
    *flags = RXSUBCOM_FAILURE;
    result->strlength = 0;
    return 0;
  }
  std::string_view text;
  if (command && command->strptr) text = std::string_view(command->strptr, command->strlength);
  RexxReply reply = HandleRexxCommand(*t_run->session, text);
  *flags = static_cast<USHORT>(reply.flags);
  const size_t n = reply.result.size();
  if (n > 0) {
    // The interpreter's buffer holds 256 bytes; a longer result gets one of its own, which the
    // interpreter frees.
    if (n > result->strlength || !result->strptr) {
      char* buffer = static_cast<char*>(RexxAllocateMemory(static_cast<ULONG>(n)));
      if (!buffer) {
        *flags = RXSUBCOM_FAILURE;
        result->strlength = 0;
        return 0;
      }
      result->strptr = buffer;
    }
    std::memcpy(result->strptr, reply.result.data(), n);
  }
  result->strlength = static_cast<ULONG>(n);
  if (reply.endMacro) {
    t_run->ended = true;
    // The macro stops before its next clause.
    RexxSetHalt(static_cast<LONG>(getpid()), static_cast<LONG>(gettid()));
  }
  return static_cast<APIRET>(reply.returnCode);
}

// Interpreter messages (errors and trace lines) come here instead of standard error.
LONG APIENTRY MessageExit(LONG function, LONG subfunction, PEXIT parameters) {
  if (function != RXSIO || subfunction != RXSIOTRC || !t_run) return RXEXIT_NOT_HANDLED;
  if (t_run->ended) return RXEXIT_HANDLED;
  const auto* p = reinterpret_cast<RXSIOTRC_PARM*>(parameters);
  std::string& messages = t_run->messages;
  if (messages.size() < kMessageLimit && p->rxsio_string.strptr) {
    messages.append(p->rxsio_string.strptr,
                    std::min<size_t>(p->rxsio_string.strlength, kMessageLimit - messages.size()));
    messages += '\n';
  }
  return RXEXIT_HANDLED;
}

}  // namespace

RexxReply HandleRexxCommand(ScriptSession& session, std::string_view command) {
  RexxReply reply;
  if (command.empty()) {
    reply.flags = kRexxFailure;
    reply.returnCode = 1;
    return reply;
  }
  size_t i = 0;
  while (i < command.size() && IsBlank(command[i])) ++i;
  const std::string line = LowerFirstWord(command.substr(i));
  // A safe point of the macro: "Pause Script" holds it here, before the command runs.
  if (session.MustEnd() || line == "stop") {
    session.Stop();
    reply.flags = kRexxFailure;
    return reply;
  }
  reply.flags = RunScriptCommand(session, line) == 0 ? kRexxOk : kRexxFailure;
  ScriptHost& host = session.Host();
  if (line == "get_info") {
    const ScriptHost::PictureState picture = host.CurrentPicture();
    const ScriptHost::WindowRect window = host.Window();
    char text[100];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d", picture.width, picture.height,
                  picture.colorCount, window.x, window.y, window.width, window.height);
    reply.result = text;
  } else if (line == "get_filename") {
    reply.result = host.FileName();
  } else if (line == "exit") {
    session.closeProgram = true;
    session.Stop();
    reply.endMacro = true;
  }
  return reply;
}

void RunRexxMacro(const std::string& path, ScriptSession& session) {
  MacroRun run;
  run.session = &session;
  const SignalKeeper signals;
  t_run = &run;
  t_signals = &signals;

  // Registrations belong to the thread that runs the macro.
  RexxRegisterSubcomExe(kRexxEnvironment, CommandHandler, nullptr);
  RexxRegisterExitExe(kExitName, MessageExit, nullptr);
  RXSYSEXIT exits[] = {{const_cast<char*>(kExitName), RXSIO}, {nullptr, RXENDLST}};
  SHORT returnCode = 0;
  RXSTRING result{0, nullptr};
  const APIRET status = RexxStart(0, nullptr, path.c_str(), nullptr, kRexxEnvironment,
                                  RXCOMMAND, exits, &returnCode, &result);
  if (result.strptr) RexxFreeMemory(result.strptr);
  RexxDeregisterExit(kExitName, nullptr);
  RexxDeregisterSubcom(kRexxEnvironment, nullptr);
  signals.Restore();
  t_signals = nullptr;
  t_run = nullptr;

  if (run.ended) return;
  if (status != 0) {
    std::string text = run.messages;
    if (text.empty()) {
      char buffer[80];
      std::snprintf(buffer, sizeof buffer, " (error %ld)", static_cast<long>(status));
      text = "REXX could not run " + path + buffer;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    session.Host().Alert(text);
  } else if (!run.messages.empty()) {
    // Trace output of a macro that ran: where the interpreter would have put it.
    std::fputs(run.messages.c_str(), stderr);
  }
}

}  // namespace pixavue
