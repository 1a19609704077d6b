// One slot per kind of worker thread; a non-zero id means such a worker runs.
#pragma once

#include "platform/threads.h"

namespace pixavue {

extern ThreadSlot g_loadSlot;         // load thread
extern ThreadSlot g_saveSlot;         // save worker
extern ThreadSlot g_floatSlot;        // keep-on-top thread
extern ThreadSlot g_slidePlayerSlot;  // slide-show player
extern ThreadSlot g_systemColorSlot;  // dither to the system colours
extern ThreadSlot g_smoothingSlot;    // smoothing
extern ThreadSlot g_scriptSlot;       // script runner
extern ThreadSlot g_pipeSlot;         // pipe runner
// The background build of the dither table at a first start. It has a slot of its own so that
// a file can be loaded (the one named on the command line, say) while the table is built.
extern ThreadSlot g_ditherTableSlot;

// The end of the program: begins the shutdown (no worker starts any more, every stop signal is
// set), raises the workers to regular priority so that they reach their next safe point soon,
// and waits up to `timeout` in all until every worker thread has ended. True when none runs.
bool StopAllWorkers(std::chrono::milliseconds timeout);

}  // namespace pixavue
