/*
 * Keeps the process-wide platform pointer and implements HeadlessPlatform, which records every
 * call under one mutex so that tests and tools can read copies of the records afterwards.
 * CurrentPlatform returns the installed platform, or a built-in HeadlessPlatform when none is
 * installed. ShowMessage takes scripted answers in queue order and falls back to the request's
 * default answer. Clear resets every record and the answer queue, but leaves the echo setting as
 * it was.
 */
#include "platform/platform.h"

#include <atomic>
#include <cstdio>

namespace pixavue {

namespace {
HeadlessPlatform& BuiltInPlatform() {
  // A function-local static, so it is built on the first call and its construction is thread-safe.
  static HeadlessPlatform platform;
  return platform;
}
// Null means the built-in platform is used. The release store in SetPlatform pairs with the
// acquire load in CurrentPlatform, so a platform built before it is installed is seen fully built
// by any thread.
std::atomic<Platform*> g_platform{nullptr};
}  // namespace

Platform& CurrentPlatform() {
  Platform* p = g_platform.load(std::memory_order_acquire);
  return p ? *p : BuiltInPlatform();
}

void SetPlatform(Platform* platform) { g_platform.store(platform, std::memory_order_release); }

int HeadlessPlatform::ShowMessage(const MessageRequest& request) {
  // Each queued answer is consumed at most once, even when several threads ask at the same time.
  // For example, after QueueAnswer(kAnswerYes), the first question gets 6 and the next gets its
  // defaultAnswer.
  int answer;
  bool echo;
  {
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    } else {
      answer = request.defaultAnswer;
    }
    messages_.push_back({request, answer});
    echo = echo_;
  }
  // Printing happens after the lock is released, so slow stderr output never holds up other
  // recorders.
  if (echo) std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
  return answer;
}

// title_ holds only the latest title for StatusTitle, while titles_ keeps every one in order.
void HeadlessPlatform::SetStatusTitle(const std::string& text) {
  std::lock_guard lock(mutex_);
  title_ = text;
  titles_.push_back(text);
}

std::string HeadlessPlatform::StatusTitle() {
  std::lock_guard lock(mutex_);
  return title_;
}

void HeadlessPlatform::Beep(int hertz, int milliseconds) {
  std::lock_guard lock(mutex_);
  beeps_.emplace_back(hertz, milliseconds);
}

void HeadlessPlatform::ErrorAlarm() {
  std::lock_guard lock(mutex_);
  ++errorAlarms_;
}

void HeadlessPlatform::SetMenuState(int state) {
  std::lock_guard lock(mutex_);
  menuStates_.push_back(state);
}

void HeadlessPlatform::RequestClose(int exitCode) {
  std::lock_guard lock(mutex_);
  closeRequested_ = true;
  closeExitCode_ = exitCode;
}

void HeadlessPlatform::LayoutAndShow() {
  std::lock_guard lock(mutex_);
  ++layouts_;
}

// This call is not recorded; Layouts counts only LayoutAndShow calls.
void HeadlessPlatform::RebuildDisplay() {}

void HeadlessPlatform::PostCommand(int commandId) {
  std::lock_guard lock(mutex_);
  posted_.push_back(commandId);
}

void HeadlessPlatform::EnableOpenButtons(bool) {}


std::vector<int> HeadlessPlatform::PostedCommands() {
  std::lock_guard lock(mutex_);
  return posted_;
}

int HeadlessPlatform::Layouts() {
  std::lock_guard lock(mutex_);
  return layouts_;
}

void HeadlessPlatform::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void HeadlessPlatform::SetEcho(bool echo) {
  std::lock_guard lock(mutex_);
  echo_ = echo;
}

std::vector<HeadlessPlatform::Shown> HeadlessPlatform::Messages() {
  std::lock_guard lock(mutex_);
  return messages_;
}
std::vector<std::string> HeadlessPlatform::Titles() {
  std::lock_guard lock(mutex_);
  return titles_;
}
std::vector<std::pair<int, int>> HeadlessPlatform::Beeps() {
  std::lock_guard lock(mutex_);
  return beeps_;
}
std::vector<int> HeadlessPlatform::MenuStates() {
  std::lock_guard lock(mutex_);
  return menuStates_;
}
int HeadlessPlatform::ErrorAlarms() {
  std::lock_guard lock(mutex_);
  return errorAlarms_;
}
bool HeadlessPlatform::CloseRequested() {
  std::lock_guard lock(mutex_);
  return closeRequested_;
}
int HeadlessPlatform::CloseExitCode() {
  std::lock_guard lock(mutex_);
  return closeExitCode_;
}
void HeadlessPlatform::Clear() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  messages_.clear();
  titles_.clear();
  title_.clear();
  beeps_.clear();
  menuStates_.clear();
  posted_.clear();
  layouts_ = 0;
  errorAlarms_ = 0;
  closeRequested_ = false;
  closeExitCode_ = 0;
}

}  // namespace pixavue
