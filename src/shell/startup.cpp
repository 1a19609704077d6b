#include "shell/startup.h"

#include <chrono>
#include <string>
#include <thread>

#include "core/alerts.h"
#include "core/app_paths.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "shell/internal_image.h"

namespace pixavue {

namespace {

// The title of the picture on screen.
std::string CurrentPictureTitle() {
  const std::string name = g_picture.loadName.Get();
  return name == kInternalImageName ? std::string(kProgramTitle) : PictureTitle(name);
}

// After the build: "Pixavue is ready!" for a moment, then the picture's title again, unless
// something else (a load, a save) has taken the title meanwhile.
void ReturnToThePictureTitle(int afterMs) {
  if (CurrentPlatform().StatusTitle() != kDitherTableReadyTitle) return;
  for (int waited = 0; waited < afterMs; waited += 50) {
    if (StopSignalled()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (CurrentPlatform().StatusTitle() == kDitherTableReadyTitle)
    SetStatusTitle(CurrentPictureTitle());
}

}  // namespace

bool SetUpSystemPalette(const TableBuildStart& start) {
  if (!LoadSystemPaletteSnapshot(g_paths.palette)) return false;
  // In batch mode nobody can answer, and the conversion makes the table itself when it dithers.
  if (InBatchMode()) return false;
  if (!AskToBuildDitherTable()) return false;
  const std::string path = g_paths.ditherTable;
  if (!g_ditherTableSlot.Start([path, start](WorkerControl&) {
        BuildDitherTable(path, start.pacing);
        ReturnToThePictureTitle(start.readyShownMs);
      }))
    return false;
  g_ditherTableSlot.SetPriority(PriorityClass::Idle, 31);
  StartIdleStarvationGuard(g_ditherTableSlot.IdRef());
  return true;
}

}  // namespace pixavue
