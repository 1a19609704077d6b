// Sun raster writer: uncompressed standard Sun raster files, depth 8 with an RGB colour map, or
// depth 1 without a map for black-and-white pictures.
#pragma once

#include <cstdint>

namespace pixavue {

// Like a WriterFn (rows top row first) but with the colour choice in place of the options (519
// "B/W Dithered" or a colour count of 2 or less gives depth 1; 518 "Grayscale" writes the map's
// entries as grey levels) and one more argument that is not used (callers pass 1). Depth 1
// writes pixel value 0 as black (a set bit) and every other value as white. Returns 0 when
// written, 1 when the file could not be created, 2 when writing failed; failures are reported
// in a box titled "SUN Save Error" (warnings on).
int WriteSunRaster(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                   const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                   int32_t colorCount, int colorChoice, int unused);

}  // namespace pixavue
