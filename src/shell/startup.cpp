#include "shell/startup.h"

#include "color/system_dither.h"
#include "core/app_paths.h"
#include "core/thread_slots.h"

namespace pixavue {

bool SetUpSystemPalette() {
  if (!LoadSystemPaletteSnapshot(g_paths.palette)) return false;
  if (!AskToBuildDitherTable()) return false;
  const std::string path = g_paths.ditherTable;
  if (!g_loadSlot.Start([path](WorkerControl&) { BuildDitherTable(path); })) return false;
  g_loadSlot.SetPriority(PriorityClass::Idle, 31);
  StartIdleStarvationGuard(g_loadSlot.IdRef());
  return true;
}

}  // namespace pixavue
