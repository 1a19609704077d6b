#include "core/app_paths.h"

#include <sys/stat.h>

#include <cstdlib>

namespace pixavue {

ProgramPaths g_paths;

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + extension;
  return path.substr(0, dot) + extension;
}

namespace {
void MakeDirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
  }
}

bool HasExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}
}  // namespace

ProgramPaths ComputeProgramPaths(const std::string& programPath) {
  ProgramPaths paths;
  const char* ini = std::getenv("PIXAVUEINI");
  if (ini && *ini) {
    paths.settings = std::string(ini) + "/Pixavue.ini";
    paths.palette = ReplaceExtension(paths.settings, ".pal");
  } else if (HasExtension(programPath)) {
    paths.settings = ReplaceExtension(programPath, ".ini");
    paths.palette = ReplaceExtension(programPath, ".pal");
  } else {
    std::string dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && xdg[0] == '/') {
      dir = std::string(xdg) + "/pixavue";
    } else {
      const char* home = std::getenv("HOME");
      dir = std::string(home && *home ? home : "/tmp") + "/.config/pixavue";
    }
    MakeDirs(dir);
    paths.settings = dir + "/Pixavue.ini";
    paths.palette = dir + "/Pixavue.pal";
  }
  paths.ditherTable = ReplaceExtension(paths.palette, ".dth");
  paths.pipeList = ReplaceExtension(paths.settings, ".pip");
  return paths;
}

}  // namespace pixavue
