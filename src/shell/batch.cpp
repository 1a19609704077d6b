#include "shell/batch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "color/display_palette.h"
#include "formats/bmp_writer.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/loader.h"
#include "core/picture.h"
#include "core/thread_slots.h"

namespace pixavue {

void BatchThreadBody(WorkerControl&) {
  // The options of the conversion ("Display Using System Palette" was switched on before the
  // thread started); the load thread takes the same block.
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  BuildDisplayPalette(nullptr, nullptr, nullptr, 0, PaletteMode::ResetOnly, *options);
  {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels.Reset();
  }

  int exitCode = kExitOk;
  LoadOutcome loaded;
  if (!StartLoadThread(g_batch.input, OnLoadFailure::kBuiltInPicture, &loaded)) {
    exitCode = kExitFatal;
  } else {
    // Give the load a moment to start, then, for a slow batch, let it read at idle priority.
    g_loadSlot.Wait(std::chrono::milliseconds(1000));
    if (g_batch.slow) {
      g_loadSlot.SetPriority(PriorityClass::Idle, 31);
      StartIdleStarvationGuard(g_loadSlot.IdRef());
    } else {
      g_loadSlot.SetPriority(PriorityClass::Regular, 0);
    }
    g_loadSlot.Wait(std::chrono::hours(24 * 365));

    if (!loaded.loaded) {
      // The input could not be read: writing the built-in picture would pass a failure off as
      // a conversion.
      std::fprintf(stderr, "pixavue: %s\n", loaded.message.c_str());
      exitCode = kExitFatal;
    } else {
      g_picture.colorCount = 256;
      // An uncompressed OS/2 bitmap, whatever the saved format: the writer gets a copy of the
      // options that asks for it.
      if (WriteBMP(g_batch.output.c_str(), g_picture.pixels.data(), g_picture.width,
                   g_picture.height, g_picture.red, g_picture.green, g_picture.blue, 256,
                   Os2BitmapOptions(*options)) != 0)
        exitCode = kExitFatal;
    }
  }
  CurrentPlatform().RequestClose(exitCode);
}

void StartBatchConversion() {
  // The conversion shows in the system's colours; set here, on the thread that owns the
  // options, before the batch and load threads take their snapshots.
  ChangeSettings([](Settings& s) { s.displaySystemPalette = 1; });
  static WorkerThread batchThread;
  batchThread.Start(BatchThreadBody);
}

}  // namespace pixavue
