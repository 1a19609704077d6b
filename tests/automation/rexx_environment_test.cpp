// REXX macros through Regina: the handler's answers, RC and the conditions a macro sees, "stop"
// and "exit", interpreter errors in the alert, and the program's signal handlers kept.
#include "automation/rexx_environment.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "automation/fake_script_host.h"
#include "support/test_support.h"

namespace pixavue {
namespace {

using Events = std::vector<std::string>;

// Runs REXX macros written to a scratch folder and reads back the lines they write.
class RexxTest : public test::PixavueTest {
 protected:
  // The body follows a leading REXX comment, which is what marks a file as a macro, and a line
  // that sets f to the results file for lineout.
  std::string Macro(const std::string& body) {
    std::string path = dir_.File("macro.rex");
    std::ofstream(path, std::ios::binary) << "/* a test macro */\n"
                                          << "f = '" << Results() << "'\n"
                                          << body;
    return path;
  }
  std::string Results() const { return dir_.File("results.txt"); }
  // A missing results file reads as no lines, which is how a macro that wrote nothing shows up.
  std::vector<std::string> ResultLines() {
    std::ifstream in(Results());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs a macro the way the script runner does: on a thread of its own.
  void RunOnThread(const std::string& path) {
    // The thread is joined at once, so the by-reference captures stay valid and the test sees
    // closeProgram_ only after the macro has ended.
    std::thread([&] {
      ScriptSession session(host_, control_);
      RunRexxMacro(path, session);
      closeProgram_ = session.closeProgram;
    }).join();
  }

  test::FakeScriptHost host_;
  WorkerControl control_;
  test::ScratchDir dir_;
  bool closeProgram_ = false;
};

// Command words ignore case and leading blanks; the words after the first reach the command. An
// empty or unknown command fails. Once "stop" is handled, every later command fails without
// running, so only flip_h's command and the unknown command's alert are recorded.
TEST_F(RexxTest, HandlerAnswers) {
  ScriptSession session(host_, control_);
  struct Case {
    std::string command;
    int flags;
    std::string result;
  } cases[] = {
      {"", kRexxFailure, ""},
      {"  GET_INFO", kRexxOk, "320 200 16 10 20 330 230"},
      {"Get_Filename", kRexxOk, "/pics/photo.gif"},
      {"Flip_H Now", kRexxOk, ""},
      {"frobnicate", kRexxFailure, ""},
      {"stop", kRexxFailure, ""},
      {"grayscale", kRexxFailure, ""},  // after "stop" nothing runs
      {"get_info", kRexxFailure, ""},
  };
  for (const Case& c : cases) {
    RexxReply reply = HandleRexxCommand(session, c.command);
    EXPECT_EQ(reply.flags, c.flags) << c.command;
    EXPECT_EQ(reply.result, c.result) << c.command;
  }
  EXPECT_EQ(host_.Events(), (Events{"command 955", "alert Bad script command, frobnicate"}));

  // A fresh control is needed because the first session has been stopped; EXIT both ends the macro
  // and asks to close the program.
  WorkerControl freshControl;
  ScriptSession fresh(host_, freshControl);
  RexxReply exit = HandleRexxCommand(fresh, "EXIT");
  EXPECT_TRUE(exit.endMacro);
  EXPECT_TRUE(fresh.closeProgram);
}

TEST_F(RexxTest, MacroSeesResultsAndConditions) {
  host_.fileName = "/pics/" + std::string(300, 'n') + ".gif";  // longer than RC's 256 bytes
  const std::string path = Macro(
      "'get_info'\n"
      "call lineout f, 'info' rc\n"
      "'GET_FILENAME'\n"
      "call lineout f, 'name' rc\n"
      "call on error name raised\n"
      "call on failure name raised\n"
      "''\n"
      "'grayscale'\n"
      "call lineout f, 'gray' rc\n"
      "'stop'\n"
      "'grayscale'\n"
      "call lineout f, 'end'\n"
      "call lineout f\n"
      "exit\n"
      "raised:\n"
      "  call lineout f, 'raised' condition('C') '['condition('D')']'\n"
      "  return\n");
  RunOnThread(path);
  // RC carries the whole file name even past 256 bytes. The empty command '' fails and raises
  // ERROR with an empty description. "stop" itself answers with failure, and so does the grayscale
  // after it.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{
                               "info 320 200 16 10 20 330 230",
                               "name " + host_.fileName,
                               // Regina raises ERROR for the failure flag.
                               "raised ERROR []",
                               "gray 0",  // Regina's RC for an empty result
                               "raised ERROR [stop]",
                               "raised ERROR [grayscale]",
                               "end",
                           }));
  EXPECT_EQ(host_.Events(), (Events{"command 975"}));  // the grayscale after "stop" never ran
  EXPECT_TRUE(host_.Alerts().empty());
  EXPECT_FALSE(closeProgram_);
}

// Commands after 'exit' never run, so the results file stays empty. The script's closing steps are
// recorded, ending with "close".
TEST_F(RexxTest, ExitEndsTheMacroAndClosesTheProgram) {
  const std::string path = Macro(
      "'flip_v'\n"
      "'exit'\n"
      "call lineout f, 'after exit'\n"
      "'flip_h'\n");
  host_.ClearEvents();
  RunScriptFile(path, host_, control_);
  EXPECT_EQ(host_.Events(), (Events{"begin", "command 954", "end", "publish", "fixed 0",
                                    "warnings 1", "close"}));
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_TRUE(host_.Alerts().empty());  // no "interrupted" message
}

// The syntax error on the macro's second line yields exactly one alert, holding the interpreter's
// message and the macro's path.
TEST_F(RexxTest, InterpreterErrorsGoToTheAlert) {
  const std::string path = Macro("say 'fine'\nx = = 3\n");
  RunOnThread(path);
  ASSERT_EQ(host_.Alerts().size(), 1u);
  EXPECT_NE(host_.Alerts()[0].find("Invalid expression"), std::string::npos) << host_.Alerts()[0];
  EXPECT_NE(host_.Alerts()[0].find(path), std::string::npos) << host_.Alerts()[0];
}

// A SIGHUP handler set before the macros run must still be in place afterwards, and SIGTERM must
// keep its default disposition.
TEST_F(RexxTest, ProgramKeepsItsSignalHandlers) {
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &mine, &before), 0);
  // The first macro sends a command to the handler and the second sends none, so both ways through
  // the interpreter are checked.
  RunOnThread(Macro("'flip_v'\n"));
  RunOnThread(Macro("nop\n"));  // a macro that issues no command at all
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  struct sigaction term {};
  sigaction(SIGTERM, nullptr, &term);
  EXPECT_EQ(term.sa_handler, SIG_DFL);
  // The SIGHUP handler found at the start is put back so later tests are unaffected.
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace pixavue
