#include "core/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pixavue {

ProgramPaths g_paths;

std::string CurrentDirectory() {
  char* dir = getcwd(nullptr, 0);  // any length
  if (!dir) return {};
  std::string result = dir;
  std::free(dir);
  return result;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + extension;
  return path.substr(0, dot) + extension;
}

namespace {
// Creates `dir` and the folders above it that are missing (failures show later, when the files
// in it cannot be written).
void MakeDirs(const std::string& dir, mode_t mode) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), mode);
  }
}

// The start-up folder can change once the settings are read: a relative folder is taken
// against the folder the program was started in, so that the files stay where they were found.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::string dir = CurrentDirectory();
  if (dir.empty()) return path;
  return (dir == "/" ? "/" : dir + "/") + path;
}

bool HasExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}
}  // namespace

ProgramPaths ComputeProgramPaths(const std::string& programPath, bool createFolders) {
  ProgramPaths paths;
  const char* ini = std::getenv("PIXAVUEINI");
  if (ini && *ini) {
    const std::string dir = Absolute(ini);
    if (createFolders) MakeDirs(dir, 0777);  // a folder the user named: made as mkdir -p would (less the umask)
    paths.settings = dir + "/Pixavue.ini";
    paths.palette = ReplaceExtension(paths.settings, ".pal");
  } else if (HasExtension(programPath)) {
    const std::string program = Absolute(programPath);
    paths.settings = ReplaceExtension(program, ".ini");
    paths.palette = ReplaceExtension(program, ".pal");
  } else {
    std::string dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && xdg[0] == '/') {
      dir = std::string(xdg) + "/pixavue";
    } else {
      const char* home = std::getenv("HOME");
      dir = std::string(home && *home ? home : "/tmp") + "/.config/pixavue";
    }
    if (createFolders) MakeDirs(dir, 0700);
    paths.settings = dir + "/Pixavue.ini";
    paths.palette = dir + "/Pixavue.pal";
  }
  paths.ditherTable = ReplaceExtension(paths.palette, ".dth");
  paths.pipeList = ReplaceExtension(paths.settings, ".pip");
  return paths;
}

}  // namespace pixavue
