// A log for tests and measurements: lines appended to the file named by PIXAVUE_DEBUG_LOG (the
// operations list at exit, the moment a loaded picture is first painted).
#pragma once

#include <string>

namespace pixavue {

// Appends a line; nothing when PIXAVUE_DEBUG_LOG is not set.
void DebugLog(const std::string& line);

}  // namespace pixavue
