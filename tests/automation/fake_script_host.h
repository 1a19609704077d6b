// A script host that records what a script asked for, one line per call, so that tests can
// compare a script's effects with a list.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "automation/script_host.h"
#include "shell/command_table.h"

namespace pixavue::test {

// Every call that records takes `mutex_`, so `Events`, `Alerts` and the options can be read while
// a script calls the host from another thread.
class FakeScriptHost : public ScriptHost {
 public:
  // The options start as default `Settings` behind a shared pointer to const; they are always
  // replaced whole and never changed in place.
  FakeScriptHost() : options_(std::make_shared<const Settings>()) {}

  // What was asked, in order ("command 975", "open /a.gif", ...).
  std::vector<std::string> Events() {
    // Returns a copy, so the caller's list stays fixed while new events arrive.
    std::lock_guard lock(mutex_);
    return events_;
  }
  void ClearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Only the alert texts, in order; each alert also appears in the events as "alert " followed by
  // its text.
  std::vector<std::string> Alerts() {
    std::lock_guard lock(mutex_);
    return alerts_;
  }

  // Called at every RunCommand (after it is recorded), to act from inside a running script.
  std::function<void(int)> onCommand;

  // The public fields are what the queries return; tests set them before running a script, and the
  // methods read them without the lock, except `answers`.
  PictureState picture{320, 200, 16};
  ViewGeometry view{320, 200, 320, 200};
  WindowRect window{10, 20, 330, 230};
  std::string fileName = "/pics/photo.gif";
  bool warnings = true;
  bool printDialogOpens = true;
  int saveResult = 0;
  std::deque<bool> answers;  // AskYesNo answers; No when empty

  void BeginScript() override { Record("begin"); }
  void EndScript() override { Record("end"); }
  void RequestClose() override { Record("close"); }
  // The program's own table: the words that send commands are looked up where they live.
  int CommandOfWord(std::string_view word) override {
    const CommandSpec* row = FindScriptCommand(word);
    return row ? row->id : 0;
  }
  void RunCommand(int commandId) override {
    Record("command " + std::to_string(commandId));
    if (onCommand) onCommand(commandId);
  }
  std::shared_ptr<const Settings> Options() override {
    std::lock_guard lock(mutex_);
    return options_;
  }
  // The change is applied to a copy, which then replaces the options, so anyone already holding
  // the old pointer keeps an unchanged snapshot. `change` runs with the lock held, so it must not
  // call `Options` or any other method that takes `mutex_`.
  void ChangeOptions(const std::function<void(Settings&)>& change) override {
    std::lock_guard lock(mutex_);
    Settings copy = *options_;
    change(copy);
    options_ = std::make_shared<const Settings>(copy);
  }
  void PublishOptions(const Settings& options) override {
    // `Record` takes `mutex_` itself, so it is called before the lock below; `std::mutex` is not
    // recursive.
    Record("publish");
    std::lock_guard lock(mutex_);
    options_ = std::make_shared<const Settings>(options);
  }
  void SetTiffCompression(int32_t compression) override {
    Record("tiff " + std::to_string(compression));
  }
  void SetFixedWindow(bool fixed) override { Record(std::string("fixed ") + (fixed ? "1" : "0")); }
  // The flag is stored so that `Warnings()` returns what the script last set.
  void SetWarnings(bool on) override {
    warnings = on;
    Record(std::string("warnings ") + (on ? "1" : "0"));
  }
  bool Warnings() override { return warnings; }
  PictureState CurrentPicture() override { return picture; }
  ViewGeometry View() override { return view; }
  std::string FileName() override { return fileName; }
  void SetFileName(const std::string& name) override {
    fileName = name;
    Record("name " + name);
  }
  void OpenFile(const std::string& path) override {
    fileName = path;
    Record("open " + path);
  }
  void ReduceColors(int32_t colors) override { Record("reduce " + std::to_string(colors)); }
  void ResizeTo(int32_t width, int32_t height) override {
    Record("resize " + std::to_string(width) + " " + std::to_string(height));
  }
  void CustomAutoCrop(int32_t value) override { Record("autocrop " + std::to_string(value)); }
  void AddToColors(int64_t delta) override { Record("colors " + std::to_string(delta)); }
  void SetSelection(const SelectionRect& r) override {
    Record("selection " + std::to_string(r.x1) + " " + std::to_string(r.y1) + " " +
           std::to_string(r.x2) + " " + std::to_string(r.y2));
  }
  void Smooth(int32_t weight, bool monitor) override {
    Record("smooth " + std::to_string(weight) + (monitor ? " watched" : ""));
  }
  void DitherToSystemColors(bool monitor) override {
    Record(std::string("fs dither") + (monitor ? " watched" : ""));
  }
  int SaveFile(const std::string& path, bool) override {
    // The options are copied once, so the format and the RLE flag recorded here come from the same
    // snapshot.
    const Settings o = *Options();
    Record("save " + path + " as " + std::to_string(o.saveFormat) + " rle " +
           std::to_string(o.rleEncode));
    // Tests set `saveResult` to make the save report success or failure.
    return saveResult;
  }
  void MoveWindow(bool relative, int32_t x, int32_t y) override {
    Record(std::string(relative ? "move by " : "move to ") + std::to_string(x) + " " +
           std::to_string(y));
  }
  void SizeWindow(bool relative, int32_t w, int32_t h) override {
    Record(std::string(relative ? "size by " : "size to ") + std::to_string(w) + " " +
           std::to_string(h));
  }
  void SetVisible(bool visible) override { Record(visible ? "visible" : "invisible"); }
  WindowRect Window() override { return window; }
  bool OpenPrintDialog() override {
    Record("print dialog");
    // Setting `printDialogOpens` to false lets a test make the print dialog fail to open.
    return printDialogOpens;
  }
  void PrintSetText(int id, const std::string& text) override {
    Record("print text " + std::to_string(id) + " " + text);
  }
  void PrintPress(int id) override { Record("print press " + std::to_string(id)); }
  void PrintCheck(int id, bool on) override {
    Record("print check " + std::to_string(id) + (on ? " on" : " off"));
  }
  void PrintSelectPrinter(const std::string& prefix) override { Record("print printer " + prefix); }
  void Alert(const std::string& text) override {
    // Recorded in the events and kept separately in the alerts, each under its own lock.
    Record("alert " + text);
    std::lock_guard lock(mutex_);
    alerts_.push_back(text);
  }
  bool AskYesNo(const std::string& title, const std::string& text) override {
    // Recorded before the lock is taken, since `Record` locks too; each answer is used once and
    // then popped.
    Record("ask " + title + ": " + text);
    std::lock_guard lock(mutex_);
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

 private:
  void Record(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> alerts_;
  std::shared_ptr<const Settings> options_;
};

}  // namespace pixavue::test
