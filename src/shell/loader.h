// The loading pipeline: the load command, the load thread, and LoadPictureFile, which
// recognises a picture's format from its first bytes and runs that format's reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
};

// The fourteen tests on the first eight bytes (bytes past a short file's end are 0).
int RecognizeFormat(const uint8_t first[8]);

// A format's loading text and reader; reader is null for formats that cannot be read yet,
// which then take the unknown-format path.
struct FormatEntry {
  const char* loadingText;
  ReaderFn reader;
  bool getsColorCount;
};
const FormatEntry& FormatFor(int state);

// The Open File dialog's "Current File" text, which the load command reads. Any thread.
void SetCurrentFileText(const std::string& text);
std::string CurrentFileText();
// Called (on the setting thread, outside any lock) whenever the text changes, so that the
// dialog's label follows; nullptr removes the listener.
void SetCurrentFileListener(std::function<void(const std::string&)> listener);

// Reads g_picture.loadName and puts the picture, or the built-in one when anything fails, into
// g_picture, with the palette compacted and the display palette built. `options` are the
// load's own (its worker's snapshot): the reader, the colour reduction and the palette use them.
void LoadPictureFile(const Settings& options);

// Command 20: recognises a slide-show file or a script, or starts the load thread for a picture.
// Returns 0.
int LoadCommand();

// The load thread's body (also used by the batch conversion): takes a snapshot of the options in
// force and loads with it.
void LoadThreadBody(WorkerControl& control);
// Starts the load thread in the load slot; false when a load (or the table build) runs.
bool StartLoadThread();

// Hooks for the commands that the load command hands on (slide shows, scripts).
using ScriptStarter = bool (*)(const std::string& path);
void SetScriptStarter(ScriptStarter starter);

}  // namespace pixavue
