// Steps of the main window's creation that need no window.
#pragma once

namespace pixavue {

// Reads the system palette snapshot; on a first start (no palette file) writes it and offers the
// dither-table build, which then runs at idle priority in the load slot under the starvation
// guard. Returns true when the build was started.
bool SetUpSystemPalette();

}  // namespace pixavue
