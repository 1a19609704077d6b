/*
 * Keeps the name of the file being saved under its own mutex, copied in and out, and creates the
 * JPEG gate on first use.
 */
#include "core/save_state.h"

#include <mutex>

namespace pixavue {

namespace {
std::mutex g_savingMutex;
std::string g_fileBeingSaved;
}  // namespace

EventSemaphore& JpegGate() {
  static EventSemaphore gate(true);
  return gate;
}

void SetFileBeingSaved(const std::string& name) {
  std::lock_guard lock(g_savingMutex);
  g_fileBeingSaved = name;
}

std::string FileBeingSaved() {
  std::lock_guard lock(g_savingMutex);
  return g_fileBeingSaved;
}

}  // namespace pixavue
