// Steps of the main window's creation that need no window.
#pragma once

namespace pixavue {

// Reads the system palette snapshot; on a first start (no palette file) writes it and offers the
// dither-table build, which then runs at idle priority in its own slot under the starvation
// guard (loads go on meanwhile). In batch mode nothing is asked: the conversion's dither makes
// the table. Returns true when the build was started.
bool SetUpSystemPalette();

}  // namespace pixavue
