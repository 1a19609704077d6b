// PNG writer (an addition to the formats of the original program): the 8-bit picture as an
// indexed PNG with the smallest bit depth that holds its palette (1, 2, 4 or 8 bits), or as a
// grey PNG when every palette colour is grey (then with the smallest depth whose levels hold
// the greys exactly). Encoded by libspng at zlib level 9 with the filtering it picks.
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows top row first. Returns 0 when written; reports the failure in a box
// titled "PNG Save Error" (warnings on) and returns non-zero otherwise.
int WritePNG(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options);

}  // namespace pixavue
