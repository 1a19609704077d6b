// The seam between the Qt-free core and the desktop.
//
// Readers, writers, colour processing and the loading pipeline reach message boxes, the title
// line, beeps and menu states only through this interface. The program installs the Qt
// implementation (platform_qt.h); tests, pixdump and runs without a display use HeadlessPlatform.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pixavue {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgIcon { Error, Warning, Question, Information };

// Message box answers, numbered as the script language and the dialogs expect them.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

struct MessageRequest {
  std::string title;
  std::string text;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::Error;
  // The answer a platform that cannot ask gives (and the default button of a real box).
  int defaultAnswer = kAnswerOk;
  // A question that the program can settle while it is being asked (a save that ends while
  // "complete before termination?" is on the screen): polled while the box is open; once it
  // returns true the box closes by itself with `settledAnswer`.
  std::function<bool()> settled;
  int settledAnswer = kAnswerOk;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a modal message box; any thread may call it. Returns the answer.
  virtual int ShowMessage(const MessageRequest& request) = 0;
  // Sets the main window's title (the status line); any thread may call it.
  virtual void SetStatusTitle(const std::string& text) = 0;
  virtual std::string StatusTitle() = 0;
  // Sounds a beep of the given frequency and length (the GUI rings the bell once).
  virtual void Beep(int hertz, int milliseconds) = 0;
  // The error alarm that precedes the viewer alert.
  virtual void ErrorAlarm() = 0;
  // Switches the menus to one of their states (busy 4, idle 5, ...).
  virtual void SetMenuState(int state) = 0;
  // Asks the main window to close through its normal close path; `exitCode` becomes the
  // program's exit status (1 after a fatal alert).
  virtual void RequestClose(int exitCode) = 0;
  // True for runs without any window (batch conversion, tools, tests).
  virtual bool IsHeadless() const = 0;
  // The display set-up after the picture's size or pixels changed: fit the window, rebuild the
  // bitmap and draw it. RebuildDisplay keeps the window where it is (colour changes).
  virtual void LayoutAndShow() = 0;
  virtual void RebuildDisplay() = 0;
  // Posts a command to the main window (asynchronous).
  virtual void PostCommand(int commandId) = 0;
  // Enables or disables the Open File dialog's "Open", "P" and "N" buttons.
  virtual void EnableOpenButtons(bool enabled) = 0;
};

// The platform in use. Starts as a process-wide HeadlessPlatform that writes messages to stderr.
Platform& CurrentPlatform();
// Installs a platform (not owned; nullptr restores the built-in headless one).
void SetPlatform(Platform* platform);

// Records everything and answers questions from a queue of scripted answers, else with the
// request's default answer. Message texts are echoed to stderr unless echo is switched off.
class HeadlessPlatform : public Platform {
 public:
  struct Shown {
    MessageRequest request;
    int answer;
  };

  int ShowMessage(const MessageRequest& request) override;
  void SetStatusTitle(const std::string& text) override;
  std::string StatusTitle() override;
  void Beep(int hertz, int milliseconds) override;
  void ErrorAlarm() override;
  void SetMenuState(int state) override;
  void RequestClose(int exitCode) override;
  bool IsHeadless() const override { return true; }
  void LayoutAndShow() override;
  void RebuildDisplay() override;
  void PostCommand(int commandId) override;
  void EnableOpenButtons(bool enabled) override;

  void QueueAnswer(int answer);
  void SetEcho(bool echo);

  // Snapshots of what was recorded (thread-safe copies).
  std::vector<Shown> Messages();
  std::vector<std::string> Titles();
  std::vector<std::pair<int, int>> Beeps();
  std::vector<int> MenuStates();
  std::vector<int> PostedCommands();
  int Layouts();  // LayoutAndShow calls
  int ErrorAlarms();
  bool CloseRequested();
  int CloseExitCode();
  void Clear();

 private:
  std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<Shown> messages_;
  std::vector<std::string> titles_;
  std::string title_;
  std::vector<std::pair<int, int>> beeps_;
  std::vector<int> menuStates_;
  std::vector<int> posted_;
  int layouts_ = 0;
  int errorAlarms_ = 0;
  bool closeRequested_ = false;
  int closeExitCode_ = 0;
  bool echo_ = true;
};

}  // namespace pixavue
