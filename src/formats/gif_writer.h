// GIF writer: one non-interlaced "GIF87a" image with a global colour map and LZW data.
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows top row first. Duplicate palette entries are merged first, so that the
// colour map holds only distinct colours (2, 4, ... 256 entries, the unused ones black).
// The options' saveColors "B/W Dithered" writes the map black, white; "Grayscale" writes each
// entry as its grey value. Returns 0 when written; reports ("GIF Error") and returns
// kWriteOpenFailed or kWriteFailed otherwise, leaving any existing file of that name as it was.
int WriteGIF(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options);

}  // namespace pixavue
