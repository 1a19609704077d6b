// What a running save shares with the rest of the program: the JPEG gate and the name of the
// file being written.
#pragma once

#include <string>

#include "platform/threads.h"

namespace pixavue {

// The JPEG gate: posted while no JPEG save runs. A JPEG save resets it around the writer; a
// JPEG load waits for it, so the JPEG library serves one thread at a time.
EventSemaphore& JpegGate();

// The name of the file the save worker is writing (empty when none); the load command refuses
// to read it.
void SetFileBeingSaved(const std::string& name);
std::string FileBeingSaved();

}  // namespace pixavue
