// Feeds arbitrary bytes to the script language: the file is cut into lines and blocks, and
// every command line (and every stored block line) runs against a host that does nothing, with
// the script already stopped so that "pause" and "delay" return at once. Also the first-bytes
// classification of files and the pipe list and command line parsers.
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/pipe.h"
#include "automation/script_runner.h"
#include "core/file_kind.h"
#include "fuzz_support.h"

namespace {

using namespace pixavue;

// A ScriptHost whose picture, window, print and file actions do nothing. Only the options, the
// file name and the warnings flag are kept, so a later read returns what a script line earlier
// wrote. CommandOfWord answers 1 for every word, so no word is refused as an unknown command.
class NullHost : public ScriptHost {
 public:
  void BeginScript() override {}
  void EndScript() override {}
  void RequestClose() override {}
  int CommandOfWord(std::string_view) override { return 1; }
  void RunCommand(int) override {}
  std::shared_ptr<const Settings> Options() override { return options_; }
  // Applies the change to a copy and publishes a new shared object, so a pointer that Options()
  // returned earlier keeps the old values.
  void ChangeOptions(const std::function<void(Settings&)>& change) override {
    Settings copy = *options_;
    change(copy);
    options_ = std::make_shared<const Settings>(copy);
  }
  void PublishOptions(const Settings& o) override { options_ = std::make_shared<const Settings>(o); }
  void SetTiffCompression(int32_t) override {}
  void SetFixedWindow(bool) override {}
  void SetWarnings(bool on) override { warnings_ = on; }
  bool Warnings() override { return warnings_; }
  // Fixed answers: a 320 x 200 picture shown at 401 x 257.
  PictureState CurrentPicture() override { return {320, 200, 16}; }
  ViewGeometry View() override { return {320, 200, 401, 257}; }
  std::string FileName() override { return name_; }
  // Names are cut to 4096 characters, so a script that keeps setting long names cannot make the
  // host's memory grow without bound.
  void SetFileName(const std::string& name) override { name_ = name.substr(0, 4096); }
  void OpenFile(const std::string&) override {}
  void ReduceColors(int32_t) override {}
  void ResizeTo(int32_t, int32_t) override {}
  void CustomAutoCrop(int32_t) override {}
  void AddToColors(int64_t) override {}
  void SetSelection(const SelectionRect&) override {}
  void Smooth(int32_t, bool) override {}
  void DitherToSystemColors(bool) override {}
  int SaveFile(const std::string&, bool) override { return 0; }
  void MoveWindow(bool, int32_t, int32_t) override {}
  void SizeWindow(bool, int32_t, int32_t) override {}
  void SetVisible(bool) override {}
  WindowRect Window() override { return {}; }
  bool OpenPrintDialog() override { return true; }
  void PrintSetText(int, const std::string&) override {}
  void PrintPress(int) override {}
  void PrintCheck(int, bool) override {}
  void PrintSelectPrinter(const std::string&) override {}
  void Alert(const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }

 private:
  std::shared_ptr<const Settings> options_ = std::make_shared<const Settings>();
  std::string name_ = "/pics/photo.gif";
  bool warnings_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::QuietInput quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // These three parsers take the same bytes and their results are discarded; only a crash or a
  // sanitizer report counts.
  ClassifyFileStart(data, size);
  ParsePipeList(text);
  PipeCommand command;
  // The command parser only ever gets at most kPipeCommandLimit bytes of the input.
  PreparePipeCommand(text.substr(0, kPipeCommandLimit), "/tmp/in file", "/tmp/out", command);

  const ParsedScript script = ParseScript(text);
  // A script that the parser reports as an error must come with no items. If both are present, the
  // trap makes the fuzzer record the input as a crash.
  if (!script.error.empty() && !script.items.empty()) __builtin_trap();  // refused means nothing runs
  NullHost host;
  WorkerControl control;
  // The stop is requested before the session is built and is never cleared, so it holds for every
  // line that runs.
  control.RequestStop();
  ScriptSession session(host, control);
  for (const ScriptItem& item : script.items) {
    if (item.kind == ScriptItem::Kind::kCommand) {
      // Each command item must already respect kScriptLineLimit; a longer one is recorded as a
      // crash.
      if (item.text.size() > kScriptLineLimit) __builtin_trap();
      RunScriptCommand(session, item.text);
    } else if (item.kind == ScriptItem::Kind::kBeginBlock) {
      // A block is limited to kScriptBlockLimit stored lines. They run one by one in the same
      // session, so state set by earlier lines carries over to later ones; items of any other kind
      // are skipped.
      if (item.words.size() > kScriptBlockLimit) __builtin_trap();
      for (const std::string& line : item.words) RunScriptCommand(session, line);
    }
  }
  return 0;
}
