// The loading pipeline: the load command, the load thread, and LoadPictureFile, which
// recognises a picture's format from its first bytes and runs that format's reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/picture.h"
#include "core/save_state.h"
#include "formats/reader.h"
#include "platform/threads.h"

namespace pixavue {

// Format states, kept for the duration of one load.
enum FormatState : int {
  kFormatGif = 0,
  kFormatView = 1,  // files starting "VIEW" or "WEIV": no reader, handled as unknown
  kFormatPnm = 2,
  kFormatX11 = 3,
  kFormatSun = 4,
  kFormatUtahRle = 5,
  kFormatJpeg = 6,
  kFormatTiff = 7,
  kFormatBmp = 8,
  kFormatUnknown = 9,
  kFormatTarga = 10,
  kFormatPcx = 11,
  kFormatMetafile = 13,
  kFormatPng = 14,  // an addition: PNG, recognised by its signature
};

// The fourteen tests on the first eight bytes (bytes past a short file's end are 0), and the
// PNG signature before a file counts as unknown.
int RecognizeFormat(const uint8_t first[8]);

// A format's loading text and reader; reader is null for formats that cannot be read yet,
// which then take the unknown-format path.
struct FormatEntry {
  const char* loadingText;
  ReaderFn reader;
  bool getsColorCount;
};
const FormatEntry& FormatFor(int state);

// Who asked for the file in "Current File": only a file the user chose to open may run as a
// script or REXX macro; browsing (P and N) and everything the program loads by itself take such
// a file for a picture that cannot be read.
enum class LoadOrigin {
  kBrowsing,     // P, N, a selection in the list, anything the program sets
  kChosen,       // the Open File dialog's "Open" (or a double click), a single drop: scripts ask
  kCommandLine,  // the file named on the command line: scripts run without a question
};

// The Open File dialog's "Current File" text, which the load command reads. Any thread. A new
// text counts as browsing; SetCurrentFileText(text, origin) also says who chose it.
void SetCurrentFileText(const std::string& text);
void SetCurrentFileText(const std::string& text, LoadOrigin origin);
std::string CurrentFileText();
LoadOrigin CurrentFileOrigin();
// Called (on the setting thread, outside any lock) whenever the text changes, so that the
// dialog's label follows; nullptr removes the listener.
void SetCurrentFileListener(std::function<void(const std::string&)> listener);

// What a failed load leaves in g_picture.
enum class OnLoadFailure {
  kBuiltInPicture,  // the built-in picture ("Internal Image"): the tools, batch, slide shows
  kKeepPicture,     // the picture as it was (a load from the window must not lose the user's work)
};

struct LoadOutcome {
  bool loaded = false;
  // Why not, in one line that names the file, for runs without a window to say in their own
  // words: "/x.gif: No such file or directory". Empty after a successful load.
  std::string message;
  // A preview of the file was drawn while it loaded (the window must redraw what it covered
  // when the load fails and the picture on screen stays).
  bool previewed = false;
};

// Reads the file `name` into a new picture beside the current one. On success it becomes
// g_picture (load name `name`, palette compacted, display palette built, title set). On
// failure the note says why and, in the window, a box; then g_picture becomes the built-in
// picture or stays as it was (its note naming the failure), as `onFailure` says. Runs without a
// window (batch mode) show no box and ask no question of their own: an unknown format is not
// read as Targa there. `options` are the load's own (its worker's snapshot): the reader, the
// colour reduction and the palette use them.
LoadOutcome LoadPictureFile(const std::string& name, OnLoadFailure onFailure,
                            const Settings& options);
// The same for g_picture.loadName, falling back to the built-in picture.
LoadOutcome LoadPictureFile(const Settings& options);
// Reads the picture file `name` into `out` (palette compacted and ordered) as a load does,
// with its boxes, but leaves the current picture, its name and its title as they are.
bool ReadPictureFile(const std::string& name, Picture& out, const Settings& options);

// Command 20: recognises a slide-show file (command 1003 is posted), a script or REXX macro
// (run when the user chose it: at once for the command line, after a Yes to "Run the script
// FILE?" for the Open File dialog and a drop; otherwise it is loaded as a picture, which fails),
// or starts the load thread for a picture (which keeps the current picture when it fails). The
// origin goes back to browsing once the command has read it. Returns 0.
int LoadCommand();

// GUI thread: the part of the load command that starts the load thread for a picture file (the
// save conflict, a running load, the zoomed picture restored). False when no load started.
bool StartPictureLoad(const std::string& name, OnLoadFailure onFailure);

// The load thread: takes a snapshot of the options in force, then menus busy, LoadPictureFile,
// menus back, then the display set-up (unless a failed load kept the picture, which then stays
// on screen untouched). `outcome`, when given, receives the result before the thread ends.
void RunLoadThread(const std::string& name, OnLoadFailure onFailure,
                   LoadOutcome* outcome = nullptr);
// Starts it in the load slot; false when a load (or the table build) runs.
bool StartLoadThread(const std::string& name, OnLoadFailure onFailure,
                     LoadOutcome* outcome = nullptr);
// The load thread for g_picture.loadName with the built-in picture on failure.
void LoadThreadBody(WorkerControl& control);
bool StartLoadThread();

// The script runner the load command hands scripts and REXX macros to (the shell's, with the
// main window); nullptr: scripts are not run.
using ScriptStarter = std::function<bool(const std::string& path)>;
void SetScriptStarter(ScriptStarter starter);

// The text of the question asked before a script the user opened runs.
std::string RunScriptQuestion(const std::string& path);

}  // namespace pixavue
