// BMP writer: OS/2 2.x or Windows header, 1, 4 or 8 bits per pixel, optionally run-length
// encoded (RLE4 / RLE8).
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows bottom row first. The header form follows the options' saveFormat
// (508: OS/2, anything else: Windows); their rleEncode asks for run-length encoding of
// 4- and 8-bit pictures. Returns 0 when written; reports and returns non-zero otherwise.
int WriteBMP(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
             const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
             const Settings& options);

}  // namespace pixavue
