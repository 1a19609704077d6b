// PCX writer: version 5, run-length encoded ZSoft PCX. Pictures of more than 16 colours are
// written as 8 bits in one plane with a 256-colour map after the image data; smaller ones as
// 1 bit per pixel in 1 to 4 planes with the colours in the header's 16-entry map.
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows top row first. Returns 0 when written; reports the failure in a box
// titled "PCX Save Error" (warnings on) and returns non-zero otherwise.
int WritePCX(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options);

}  // namespace pixavue
