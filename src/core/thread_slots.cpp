/*
 * Defines one named slot per kind of worker and the shutdown routine. The routine begins the
 * shutdown, raises the priority of each busy slot's worker, and then waits for every worker to
 * end.
 */
#include "core/thread_slots.h"

namespace pixavue {

ThreadSlot g_loadSlot("load");
ThreadSlot g_saveSlot("save");
ThreadSlot g_floatSlot("float");
ThreadSlot g_slidePlayerSlot("slide show");
ThreadSlot g_systemColorSlot("system colours");
ThreadSlot g_smoothingSlot("smoothing");
ThreadSlot g_scriptSlot("script");
ThreadSlot g_pipeSlot("pipe");
ThreadSlot g_ditherTableSlot("dither table");

bool StopAllWorkers(std::chrono::milliseconds timeout) {
  BeginShutdown();
  ThreadSlot* slots[] = {&g_floatSlot,       &g_saveSlot,      &g_loadSlot,   &g_slidePlayerSlot,
                         &g_systemColorSlot, &g_smoothingSlot, &g_scriptSlot, &g_pipeSlot,
                         &g_ditherTableSlot};
  // Priorities are raised after BeginShutdown, so the stop signals are already set when a raised
  // worker next runs; idle slots are skipped.
  for (ThreadSlot* slot : slots)
    if (slot->Busy()) slot->SetPriority(PriorityClass::Regular, 31);
  // Untracked workers (batch, exit confirmation, starvation guards) are stopped and waited for
  // as well.
  return StopAllWorkersAndWait(timeout);
}

}  // namespace pixavue
