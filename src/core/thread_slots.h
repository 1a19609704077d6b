// One slot per kind of worker thread; a non-zero id means such a worker runs.
#pragma once

#include "platform/threads.h"

namespace pixavue {

extern ThreadSlot g_loadSlot;         // load thread, or the dither-table build
extern ThreadSlot g_saveSlot;         // save worker
extern ThreadSlot g_floatSlot;        // keep-on-top thread
extern ThreadSlot g_slideShowSlot;    // slide-show player
extern ThreadSlot g_systemColorSlot;  // dither to the system colours
extern ThreadSlot g_smoothingSlot;    // smoothing
extern ThreadSlot g_scriptSlot;       // script runner
extern ThreadSlot g_pipeSlot;         // pipe runner

// Asks every running worker to stop and waits up to `perThread` for each (the exit procedure).
void StopAllWorkers(std::chrono::milliseconds perThread);

}  // namespace pixavue
