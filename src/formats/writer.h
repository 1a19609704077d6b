// What all image writers share: the calling convention, the result codes and the stop check.
// Output goes through AtomicFile (core/atomic_file.h).
#pragma once

#include <cstdint>

#include "core/atomic_file.h"
#include "platform/threads.h"
#include "settings/settings.h"

namespace pixavue {

// path, pixels (row order as the save format needs), width, height, red, green, blue (copies),
// colour count, and the options of the save (the snapshot its worker took when it started). A
// writer never reads the options in force itself. Returns 0 when written, non-zero on failure
// (the writer reports its own errors). Some writers take extra arguments after these.
using WriterFn = int (*)(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                         const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         int32_t colorCount, const Settings& options);

// Writer results.
constexpr int kWriteOk = 0;
constexpr int kWriteOpenFailed = 1;  // the output file could not be created
constexpr int kWriteFailed = 2;      // writing, flushing or replacing the file failed
constexpr int kWriteNoMemory = 3;
constexpr int kWriteStopped = 4;     // the save was stopped: nothing written, nothing said

// The writers' check once per row (as the readers poll LoadCancelled): waits while the save is
// paused and says whether it is to stop. A stopped writer returns kWriteStopped without a word;
// its AtomicFile, never committed, drops the partial output, so the target stays as it was and
// no temporary file is left.
inline bool WriteStopped() { return SafePoint(); }

// A writer's failure box, shown while the warnings switch is on: the writer's own text (e.g.
// "Couldn't open save file."), then on the lines below the file's name and the system's reason.
void WriterError(const char* title, const char* text, const AtomicFile& file);

}  // namespace pixavue
