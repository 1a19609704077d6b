// What scripts and REXX macros ask of the program. The shell implements it: every call that
// touches the windows, the picture or the options runs on the GUI thread and returns when it is
// done there, so a script runs its commands strictly one after another, through the same path
// as keys and menus. Tests implement it with a recording fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/picture.h"
#include "settings/settings.h"
#include "transform/selection.h"

namespace pixavue {

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // ---- A script's start and end ----
  // Script menus with "Pause Script" and "Stop Script"; the Open File dialog hidden
  // (remembering whether it was visible).
  virtual void BeginScript() = 0;
  // Normal menus; the Open File dialog shown again if it was visible; the main window shown
  // again if "invisible" hid it.
  virtual void EndScript() = 0;
  // Asks the main window to close (a script or macro that ended with "exit").
  virtual void RequestClose() = 0;

  // ---- Commands ----
  // The command of the main window that a command word sends (the command table's script-word
  // column: "grayscale" sends "~Go Grayhound"); 0 for a word that sends none.
  virtual int CommandOfWord(std::string_view word) = 0;
  // Runs a command id as its menu item or key would, and returns when its handler has returned.
  virtual void RunCommand(int commandId) = 0;

  // ---- Options (changed only on the GUI thread) ----
  virtual std::shared_ptr<const Settings> Options() = 0;
  virtual void ChangeOptions(const std::function<void(Settings&)>& change) = 0;
  // Publishes a whole block (the one saved when the script started).
  virtual void PublishOptions(const Settings& options) = 0;
  // The TIFF compression of this run (not an option of the settings file).
  virtual void SetTiffCompression(int32_t compression) = 0;
  // The display's live fixed-window flag.
  virtual void SetFixedWindow(bool fixed) = 0;
  // The warnings switch: message boxes of load and display errors allowed.
  virtual void SetWarnings(bool on) = 0;
  virtual bool Warnings() = 0;

  // ---- The picture ----
  struct PictureState {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorCount = 0;
  };
  virtual PictureState CurrentPicture() = 0;
  // The size the picture is drawn at and the client it is centred in.
  virtual ViewGeometry View() = 0;
  // The current picture file name (the full path) and its change (the title follows:
  // "Pixavue V1.22a - name").
  virtual std::string FileName() = 0;
  virtual void SetFileName(const std::string& name) = 0;
  // Loads a file as the Open File dialog's "Open" does (a picture only: a script or macro is
  // taken as a picture that cannot be read) and returns when the load has ended.
  virtual void OpenFile(const std::string& path) = 0;
  virtual void ReduceColors(int32_t colors) = 0;
  virtual void ResizeTo(int32_t width, int32_t height) = 0;
  virtual void CustomAutoCrop(int32_t value) = 0;
  // Adds `delta` to every channel of the palette entries in use (kept within 0..255).
  virtual void AddToColors(int64_t delta) = 0;
  virtual void SetSelection(const SelectionRect& rect) = 0;
  // Worker commands: start the worker and return when it has ended. With `monitor` the
  // idle-starvation guard watches the worker.
  virtual void Smooth(int32_t weight, bool monitor) = 0;
  virtual void DitherToSystemColors(bool monitor) = 0;
  // Saves the picture under `path` with the options in force; the writer's result (0: written).
  virtual int SaveFile(const std::string& path, bool monitor) = 0;

  // ---- The main window ----
  virtual void MoveWindow(bool relative, int32_t x, int32_t y) = 0;
  virtual void SizeWindow(bool relative, int32_t width, int32_t height) = 0;
  // "visible" / "invisible": shows the window or hides it (no drawing while hidden).
  virtual void SetVisible(bool visible) = 0;
  struct WindowRect {
    int32_t x = 0, y = 0, width = 0, height = 0;  // lower-left corner on the screen, size
  };
  virtual WindowRect Window() = 0;

  // ---- The print dialog ----
  // Opens the print dialog ("Print") and returns once it is there; false when it could not
  // be opened (then nothing else is asked of it).
  virtual bool OpenPrintDialog() = 0;
  virtual void PrintSetText(int controlId, const std::string& text) = 0;
  virtual void PrintPress(int controlId) = 0;
  virtual void PrintCheck(int controlId, bool checked) = 0;
  virtual void PrintSelectPrinter(const std::string& prefix) = 0;

  // ---- Messages ----
  // The viewer alert ("Viewer", error icon, OK).
  virtual void Alert(const std::string& text) = 0;
  // A Yes/No question with the question icon, No the default; true for Yes.
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
};

}  // namespace pixavue
