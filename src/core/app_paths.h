// Where the settings file, the system palette snapshot, the dither table and the pipe list live.
#pragma once

#include <string>

namespace pixavue {

struct ProgramPaths {
  std::string settings;     // Pixavue.ini
  std::string palette;      // Pixavue.pal
  std::string ditherTable;  // Pixavue.dth (the palette path with its extension replaced)
  std::string pipeList;     // Pixavue.pip (the settings path with its extension replaced)
};

// With PIXAVUEINI set to D: D/Pixavue.ini and D/Pixavue.pal. Otherwise, when the program's own
// path has an extension, beside the program with that extension replaced; when it has none
// (the Linux case), in $XDG_CONFIG_HOME/pixavue (default ~/.config/pixavue). The folder is
// created when missing; relative paths are made absolute against the current folder.
// Tools that only read the settings pass createFolders = false.
ProgramPaths ComputeProgramPaths(const std::string& programPath, bool createFolders = true);

// Replaces everything from the last '.' of the file name part by `extension` (which includes the
// dot); appends it when the name has no '.'.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

extern ProgramPaths g_paths;

// The folder the process runs in, whatever its length; "" when it cannot be told (for example
// when it was removed).
std::string CurrentDirectory();

}  // namespace pixavue
