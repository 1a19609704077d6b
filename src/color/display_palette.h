// The logical palette the main window shows a picture with, and how many of the picture's
// colours the display can really show.
//
// Displays are true colour: a logical palette is a plain array of 0x00RRGGBB entries. The
// counting of system colours and free palette slots and the colours text are kept as on a
// palette-managed display, so that the image information reads the same.
#pragma once

#include <cstdint>
#include <memory>

#include "core/picture.h"
#include "settings/settings.h"

namespace pixavue {

// Palette creation options.
constexpr uint32_t kPalettePureColor = 0x1;         // pure colours, no dithered approximation
constexpr uint32_t kPaletteOverrideDefaults = 0x2;  // may take over the system's default colours

// A logical palette. `serial` is unique per created palette, so callers can tell palettes apart
// even when their entries are equal.
struct LogicalPalette {
  uint64_t serial = 0;
  uint32_t options = 0;
  int32_t count = 0;
  uint32_t entries[256] = {};  // 0x00RRGGBB
};
// A palette handle; empty (nullptr) stands for "no palette" (a null palette handle). The palette
// is released when the last holder lets go of it.
using PaletteHandle = std::shared_ptr<const LogicalPalette>;

// Creates a palette of `count` consecutive 0x00RRGGBB entries. Empty when count is outside
// 1..256 or memory runs out.
PaletteHandle CreatePalette(const uint32_t* entries, int32_t count, uint32_t options);

// The distinct colours the system uses for its own window elements, in the order found.
struct SystemColorTable {
  uint8_t red[41] = {};
  uint8_t green[41] = {};
  uint8_t blue[41] = {};
  int32_t count = 0;  // always 256 - FreePaletteSlots()
};
extern SystemColorTable g_systemColorTable;

// Palette entries a picture can claim without displacing a system colour (256 until
// CountSystemColors has run).
int32_t FreePaletteSlots();

// Counts the distinct colours of the system colour indices -50 .. -10 into the system colour
// table and lowers the free slots by one for each. Run once at start.
void CountSystemColors();
// The same over any list of 0x00RRGGBB colours (at most 41 distinct ones are kept); starts
// from 256 free slots and an empty table. CountSystemColors uses it; tests set up the counts
// with it.
void CountSystemColorsFrom(const uint32_t* colors, int count);

// The palette that was in effect for the main window before the program first replaced it.
// Captured by the first BuildDisplayPalette call and never again.
struct InitialPalette {
  uint32_t entries[256] = {};
  int32_t count = 0;
  bool captured = false;
};
extern InitialPalette g_initialPalette;

// The palette selected into the main window. The display selects the display palette here;
// resetting puts the initial palette back. Before anything is selected the window uses the
// platform's default palette: the 256 system palette colours (platform/system_palette.h), which
// is therefore what the initial palette captures on first use.
PaletteHandle SelectedWindowPalette();
void SelectWindowPalette(PaletteHandle palette);

enum class PaletteMode : int {
  Build = 0,          // build the picture's palette only
  ResetAndBuild = 1,  // put the initial palette back into the window, then build
  ResetOnly = 2,      // only put the initial palette back; returns no palette
};

// Builds the logical palette for n colours red[i], green[i], blue[i] (i < n, n in 1..256) and
// writes the outcome ("Got all %d colors." ...) into `info.colors`; `options` are those of the
// calling job ("Overide System Colors" lets the palette take the system's colours). Returns
// the new palette, empty when none could be created ("Couldn't create palette" through the
// viewer alert while the warnings switch is on, unless the calling worker is being stopped or
// the program is ending) and always in mode ResetOnly. The palette is not selected here.
PaletteHandle BuildDisplayPalette(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                  int32_t n, PaletteMode mode, const Settings& options,
                                  PictureInfo& info = g_picture.info);

// Whether the display palette is realised again whenever the system reports a palette change:
// "Aggressive on Palette" is on and the dither table is not being built (the build leaves the
// option as the user set it, so a toggle meanwhile is kept).
bool AggressivePaletteInEffect(const Settings& options);

// For tests: forgets the captured initial palette and the window's selection.
void ResetDisplayPaletteStateForTesting();

}  // namespace pixavue
