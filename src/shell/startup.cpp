#include "shell/startup.h"

#include "color/system_dither.h"
#include "core/app_paths.h"
#include "core/picture.h"
#include "core/thread_slots.h"

namespace pixavue {

bool SetUpSystemPalette() {
  if (!LoadSystemPaletteSnapshot(g_paths.palette)) return false;
  // In batch mode nobody can answer, and the conversion makes the table itself when it dithers.
  if (InBatchMode()) return false;
  if (!AskToBuildDitherTable()) return false;
  const std::string path = g_paths.ditherTable;
  if (!g_ditherTableSlot.Start([path](WorkerControl&) { BuildDitherTable(path); })) return false;
  g_ditherTableSlot.SetPriority(PriorityClass::Idle, 31);
  StartIdleStarvationGuard(g_ditherTableSlot.IdRef());
  return true;
}

}  // namespace pixavue
