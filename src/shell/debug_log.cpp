/*
 * Appends a line to the file named by PIXAVUE_DEBUG_LOG, reopened on each call; unset or empty
 * skips it.
 */
#include "shell/debug_log.h"

#include <cstdlib>
#include <fstream>

namespace pixavue {

void DebugLog(const std::string& line) {
  const char* path = std::getenv("PIXAVUE_DEBUG_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

}  // namespace pixavue
