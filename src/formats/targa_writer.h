// Targa writer: 24-bit true-colour or 8-bit greyscale Truevision TGA files, uncompressed or
// run-length encoded, bottom-left origin, without a colour map.
#pragma once

#include <cstdint>

#include "formats/writer.h"

namespace pixavue {

// A WriterFn taking rows top row first, with the run-length flag (0: "TARGA", 1: "TARGA (RLE)").
// Writes greyscale when the options' saveColors is "Grayscale" (every entry below the colour count
// becomes (11 red + 16 green + 5 blue) / 32) or when those entries are all grey already; true
// colour otherwise. Returns 0 when written; reports the failure in a box titled "Targa Error"
// (warnings on) and returns non-zero otherwise.
int WriteTarga(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
               const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t colorCount,
               const Settings& options, int rle);

}  // namespace pixavue
