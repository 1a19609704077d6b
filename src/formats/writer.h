// What all image writers share: the calling convention and the result codes. Output goes
// through AtomicFile (core/atomic_file.h).
#pragma once

#include <cstdint>

#include "core/atomic_file.h"

namespace pixavue {

// path, pixels (row order as the save format needs), width, height, red, green, blue (copies),
// colour count. Returns 0 when written, non-zero on failure (the writer reports its own errors).
// Some writers take extra arguments after these.
using WriterFn = int (*)(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                         const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         int32_t colorCount);

// Writer results.
constexpr int kWriteOk = 0;
constexpr int kWriteOpenFailed = 1;  // the output file could not be created
constexpr int kWriteFailed = 2;      // writing, flushing or replacing the file failed
constexpr int kWriteNoMemory = 3;

// A writer's failure box, shown while the warnings switch is on: the writer's own text (e.g.
// "Couldn't open save file."), then on the lines below the file's name and the system's reason.
void WriterError(const char* title, const char* text, const AtomicFile& file);

}  // namespace pixavue
