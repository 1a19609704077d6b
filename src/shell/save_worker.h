// Saving the current picture: the writer table, the format words of scripts and pixconvert, and
// the save worker, which copies the picture, prepares the copy for the chosen format and colour
// choice and hands it to that format's writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings.h"

namespace pixavue {

// TIFF compression for the run (not persisted): 1 none, 5 LZW, 32773 PackBits, 3 CCITT Group 3
// fax, 4 CCITT Group 4 fax; 0 until the TIFF dialog or a script sets it.
extern std::atomic<int32_t> g_tiffCompression;

// The extension a save format gives the file name (".gif" for 506, ...); empty for an unknown
// format.
const char* SaveFormatExtension(int32_t saveFormat);

// Whether a format's writer takes the rows bottom row first (the two BMP formats) or top row
// first (all others).
bool SaveFormatBottomUp(int32_t saveFormat);

// Sets the save format of `options` (and their "RLE Encode", or the run's TIFF compression,
// where the word says so) from a format word: gif, jpeg, os2, os2_rle, windoze, windoze_rle,
// tiff_none, tiff_packbits, tiff_lzw, tiff_fax3, tiff_fax4, x11, sun, targa, targa_rle,
// pbm_ascii, pbm_raw, pcx, and the addition png. False (nothing changed) for any other word.
bool ApplySaveFormatWord(const std::string& word, Settings& options);

// What one save needs besides the settings: the target and the size the picture is shown at
// ("Save at displayed size"; 0 x 0 when nothing is shown, which keeps the picture's own size).
struct SaveJob {
  std::string path;
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  // The save may use up the picture instead of copying it: its pixels are taken (rows turned in
  // place where the format wants them top row first) and are gone afterwards. For a caller that
  // saves and ends, such as pixconvert; the viewer keeps its picture, which a command may change
  // while the save runs.
  bool takePicture = false;
};

// The save worker's work, on the calling thread, with the save's options (format, colour choice,
// displayed size, the writers' own; a fax compression makes the colour choice "B/W Dithered"
// for this save): switches the menus to the saving state, copies the picture under the picture
// mutex (rows in the order the format wants; or takes it, see SaveJob::takePicture), resizes the
// copy to the displayed size when asked, applies the colour choice ("Grayscale" greys the
// palette, "B/W Dithered" and X11 bitmaps dither to black and white), puts black first in
// two-colour pictures, and calls the writer of the format (with the JPEG gate closed around the
// JPEG writer). The writers poll the worker's stop signal per row. Returns the writer's result:
// 0 when the file was written completely, kWriteStopped when the save was stopped (the target is
// then as it was).
int SavePicture(const SaveJob& job, const Settings& options);

// GUI thread: starts SavePicture on the save worker thread (the save slot) with a snapshot of
// the options in force, lowered to idle priority when "Save at low priority" is on and watched
// by the idle-starvation guard. A fax compression first switches the colour choice to "B/W
// Dithered" for later saves too. `finished`, when given, gets the writer's result on the worker
// before it ends (a script waits for it). False when a save already runs or the thread cannot
// be started.
bool StartSaveWorker(const SaveJob& job, std::function<void(int result)> finished = {});

}  // namespace pixavue
