// Steps of the main window's creation that need no window.
#pragma once

#include "color/system_dither.h"

namespace pixavue {

// How the first start's table build runs: its pacing, and how long "Pixavue is ready!" stays in
// the title before the picture's title comes back.
struct TableBuildStart {
  DitherTableBuildPacing pacing;
  int readyShownMs = 3000;
};

// Reads the system palette snapshot; on a first start (no palette file) writes it and offers the
// dither-table build, which then runs at idle priority in its own slot under the starvation
// guard (loads go on meanwhile). In batch mode nothing is asked: the conversion's dither makes
// the table. Returns true when the build was started.
bool SetUpSystemPalette(const TableBuildStart& start = {});

}  // namespace pixavue
